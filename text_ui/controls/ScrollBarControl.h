#pragma once
// The scroll bar scripts create: drawn at creation as bevelled bars in given
// colours, its thumb and track stretched along the bar by repeating their
// middle between fixed end caps, with an arrow button at each end.
#include <cstdint>
#include <memory>

#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "text_ui/controls/ImageControlBase.h"
#include "text_ui/controls/ScrollArrowButton.h"

namespace pmk {

class DrawList;

class ScrollBarControl : public ImageControlBase {
public:
    ScrollBarControl() = default;
    ~ScrollBarControl() override;

    void SetPosition(int32_t x, int32_t y) override;
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return thumbSprite_.IsVisible(); }
    // 1 when not created.
    int SetPriority(int32_t priority, int32_t group, bool keepIfSame) override;
    int GetPriority() const override { return priority_; }
    void SetAlpha(int32_t alpha) override;
    int GetAlpha() const override { return thumbSprite_.GetAlpha(); }

    void Release() override;
    int SetScrollPos(int32_t position) override;
    int SetThumbOffset(int32_t offset) override;
    int Step(bool forward) override;
    int SetRange(int32_t barLength, int32_t total, int32_t visible, int32_t position, int32_t endInset,
                 int32_t minThumb) override;
    int SetPartState(int32_t part, uint8_t state) override;
    bool TrackHitTest(int32_t x, int32_t y) override;

    // 0; 1 not created, no list or the thumb in none.
    virtual int SetDrawList(DrawList* list);
    // A drawn bar: 0; 1 no list or size under 8; 2 thumb image; 3 track
    // image; 4 or 5 arrow 1 or 2; -1 other failure.
    virtual int Create(DrawList* list, int32_t priority, int32_t x, int32_t y, bool vertical, int32_t size,
                       uint32_t faceColor, uint32_t trackColor, uint32_t hoverColor, uint32_t pressedColor,
                       uint32_t arrowColor, int32_t group);

    // From image files: the thumb (stretched between its caps when it has
    // any), an optional track likewise, optional arrow strips. 0; 1 no list or
    // no thumb file; 2 thumb image; 3 track image; 4 or 5 an arrow; -1 other.
    virtual int CreateFromImages(DrawList* list, int32_t priority, int32_t x, int32_t y, int32_t thumbX,
                                 int32_t thumbY, const char* thumbFile, int32_t thumbStartCap, int32_t thumbEndCap,
                                 const char* trackFile, int32_t trackStartCap, int32_t trackEndCap,
                                 const char* arrow1File, const char* arrow2File, bool hasDisabledFrames,
                                 bool vertical, int blendMode, int32_t alpha, int32_t keyX, int32_t keyY,
                                 int32_t group);

    void UpdateArrows();
    bool IsCreated() const { return drawList_ != nullptr; }
    const Sprite& GetThumbSprite() const { return thumbSprite_; }
    const Sprite* GetTrackSprite() const { return trackSprite_.get(); }
    const ImageSurface& GetThumbImage() const { return image_; }
    ScrollArrowButton* GetArrowButton(int32_t n) const {
        return n == 1 ? arrowButton1_.get() : n == 2 ? arrowButton2_.get() : nullptr;
    }

    // The source stretched to length along the axis: [0, startCap) copied,
    // the middle repeated, the end cap copied to the end. 0; 1 no source; 2
    // the target cannot be made.
    static int Stretch(ImageSurface* target, const ImageSurface& source, int32_t startCap, int32_t endCap,
                       int32_t length, bool vertical);

private:
    int DrawThumbSource(int32_t d, uint32_t face, uint32_t hover, uint32_t pressed);
    void MoveThumb();
    // The thumb and track sprites show the frame of the track state.
    void ShowFrame();
    int32_t FrameOf(uint8_t state) const { return state == 3 && !hasDisabledFrames_ ? 0 : state; }

    DrawList* drawList_ = nullptr;
    int32_t priority_ = 0;
    int32_t thumbFrameThickness_ = 0;
    int32_t trackFrameThickness_ = 0;
    ImageSurface image_;  // the thumb as shown, stretched from thumbSource_
    Sprite thumbSprite_;
    std::unique_ptr<ImageSurface> thumbSource_;
    std::unique_ptr<ImageSurface> trackImage_;
    std::unique_ptr<Sprite> trackSprite_;
    std::unique_ptr<ImageSurface> trackSource_;
    std::unique_ptr<ScrollArrowButton> arrowButton1_;
    std::unique_ptr<ScrollArrowButton> arrowButton2_;
    bool hasDisabledFrames_ = false;
};

}  // namespace pmk
