#pragma once
// "sp_change": replaces the picture of a sprite slot (old sprite O) by another
// (new sprite N) while a motion path plays. Mode 0 switches first and moves N;
// mode 1 moves O and switches at the end; mode 2 moves a composite sprite that
// cross-fades from O's picture to N's. With size matching the moving picture
// grows or shrinks from O's width to N's on the way, and the end position is
// corrected so N lands where the transformed O would be. Pictures are placed
// through their images' stored offsets. From an accepted set-up on the effect
// owns O (which gives its picture back itself).
#include <cstdint>
#include <memory>

#include "effects/base/EffectNames.h"
#include "effects/sprite/SpPanimeEffect.h"
#include "framework/core/Rect.h"

namespace pmk {

class ImageBase;
class ImageSurface;

class SpChangeEffect : public SpPanimeEffect {
public:
    // The working modes: 0, 1 and 2 as the caller gives them; 3 composite
    // where N's picture is the narrower; 4 mode 1 without size matching while
    // setting up; 5 composite of an unturned O without size matching.
    enum Mode : uint8_t {
        kSwitchFirst = 0,
        kMoveThenSwitch = 1,
        kComposite = 2,
        kCompositeShrink = 3,
        kMovePlain = 4,
        kCompositePlain = 5
    };

    static EffectObject* Create(int32_t index);
    SpChangeEffect();
    ~SpChangeEffect() override;

    int Update(uint32_t now) override;
    const char* GetName() const override { return kSpChangeName; }
    // {N, O (handed over when accepted), text, mode 0..2, priority of the
    // composite sprite, size matching, ms per segment (0 as 1), boost}: 0
    // running; 1 no list, N no sprite or in no draw list, O missing, or
    // another mode; 2 O is stretched (modes 0 and 2); 3 the text did not
    // parse; 4 the list refused (O stays the caller's).
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // As sp_panime's, but x and y are where N ends and the pivots N's own.
    int QueryV(const ArgWord* args) override;
    void Stop() override;
    void ApplySegment(const MotionKey& b, double t) override;

    uint8_t WorkingMode() const { return mode_; }
    bool SizeMatching() const { return sizeMatching_; }
    const Sprite* CompositeSprite() const { return compositeSprite_.get(); }
    const ImageSurface* CompositeImage() const { return composite_.get(); }

private:
    int SetupComposite(Sprite* n, Sprite* o, int32_t priority);
    Sprite* NewSprite() const;
    // Share of the path's total time passed, 0..1.
    double Progress() const;

    Sprite* old_ = nullptr;
    bool ownsOld_ = false;
    DrawableRef new_;
    std::unique_ptr<ImageSurface> composite_;
    std::unique_ptr<Sprite> compositeSprite_;
    std::unique_ptr<ImageSurface> scaled_;
    uint8_t mode_ = 0;
    bool sizeMatching_ = false;
    double scale_ = 1.0;
    int32_t screenW_ = 0, screenH_ = 0;
    int32_t newPivotX_ = 0, newPivotY_ = 0;
    int32_t progressiveX_ = 0, progressiveY_ = 0;
    int32_t endX_ = 0, endY_ = 0;
    bool firstUpdate_ = true;
    bool stopped_ = false;
    uint32_t startTick_ = 0;
    uint32_t elapsed_ = 0;
    const ImageBase* imageA_ = nullptr;
    const ImageBase* imageB_ = nullptr;
    uint8_t lastLevel_ = 0;
    int32_t ax_ = 0, bx_ = 0, ay_ = 0, by_ = 0;
    Rect clearRects_[3];
    int32_t clearCount_ = 0;
    Rect fadeOutRects_[4];
    int32_t fadeOutCount_ = 0;
};

}  // namespace pmk
