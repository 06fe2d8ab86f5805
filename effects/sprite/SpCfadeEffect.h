#pragma once
// "sp_cfade": cross-fades a sprite's old picture into its new one. Where the
// two overlap on screen both are composed into one work image shown by a
// sprite of the effect's own, so the overlap never lets the background show
// through mid-fade; otherwise the two sprites' opacities are faded against
// each other. The effect owns the old sprite from set-up on (which owns its picture).
#include <cstdint>
#include <memory>

#include "display/scene/DrawableRef.h"
#include "effects/base/EffectNames.h"
#include "framework/core/Rect.h"
#include "resources/EffectObject.h"

namespace pmk {

class ImageBase;
class ImageSurface;
class Sprite;

class SpCfadeEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);
    SpCfadeEffect();
    // The old sprite goes with the effect.
    ~SpCfadeEffect() override;

    int32_t GetTypeCode() const override { return kTypeSpriteEffect; }
    // -1 once the duration has passed (after Stop), else 0.
    int Update(uint32_t now) override;
    void Finish() override { Stop(); }
    const char* GetName() const override { return kSpCfadeName; }
    uint8_t GetKind() const override { return kEffectSprite; }
    // target: the Canvas of the sprites' layer. {new sprite, old sprite
    // (handed over), priority of the composite sprite, duration ms (0 as 1),
    // boost}: 0 running; 1 no list; 2 the new drawable is no sprite; 3 neither
    // shows an image; 4 both do but the new sprite is in no draw list or there
    // is no canvas; 5 the canvas has no image; 6 the list refused (the old
    // sprite stays the caller's); 7 no memory for the work image.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // The end state: the new sprite shown at full opacity, the others hidden.
    void Stop();

    bool Composite() const { return composite_; }
    const ImageSurface* WorkImage() const { return work_.get(); }
    const Sprite* CompositeSprite() const { return compositeSprite_.get(); }

private:
    void ShowLevel(uint32_t elapsed);
    Sprite* NewSprite() const;

    std::unique_ptr<Sprite> oldSprite_;
    DrawableRef newSprite_;
    std::unique_ptr<ImageSurface> work_;
    std::unique_ptr<Sprite> compositeSprite_;
    uint32_t duration_ = 1;
    const ImageBase* oldImage_ = nullptr;
    const ImageBase* newImage_ = nullptr;
    bool composite_ = false;
    int32_t oldX_ = 0, newX_ = 0, oldY_ = 0, newY_ = 0;
    Rect oldSource_, newSource_;
    Rect clearRects_[3];
    int32_t clearCount_ = 0;
    Rect fadeOutRects_[4];
    int32_t fadeOutCount_ = 0;
    bool firstUpdate_ = true;
    uint8_t lastLevel_ = 0;
    uint32_t startTick_ = 0;
};

}  // namespace pmk
