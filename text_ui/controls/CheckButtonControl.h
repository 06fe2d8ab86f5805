#pragma once
// The toggle button scripts create: one frame of an image strip per state
// (ToggleFrameTable) in its own sprite. A radio leader moves, hides,
// re-prioritises and fades its members with itself.
#include <cstdint>

#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "text_ui/controls/ToggleButtonBase.h"

namespace pmk {

class DrawList;

class CheckButtonControl : public ToggleButtonBase {
public:
    CheckButtonControl() = default;
    ~CheckButtonControl() override;

    int GetX() const override { return sprite_.GetX(); }
    int GetY() const override { return sprite_.GetY(); }
    void SetPosition(int32_t x, int32_t y) override;
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return sprite_.IsVisible(); }
    int SetPriority(int32_t priority, int32_t group, bool keepIfSame) override;
    int GetPriority() const override { return priority_; }
    void SetAlpha(int32_t alpha) override;
    int GetAlpha() const override { return sprite_.GetAlpha(); }

    void Release() override;
    int SetState(uint8_t state) override;
    bool PixelHitTest(int32_t x, int32_t y) override { return sprite_.HitTest(x, y, true); }

    // 0; 1 no list, no surface or one without pixels, a type above 3, or a
    // leader that leads no group; -1 other failure (also a strip narrower than
    // its frames). Radio types without a leader become a leader, on.
    virtual int CreateFromSurface(DrawList* list, int32_t priority, int32_t* result, ImageSurface* surface,
                                  uint8_t type, bool hasDisabledFrames, ToggleButtonBase* leader, int32_t x, int32_t y,
                                  int blendMode, int32_t alpha, int32_t group);
    // As CreateFromSurface, from a file: 2 when it cannot be loaded.
    virtual int CreateFromFile(DrawList* list, int32_t priority, int32_t* result, const char* fileName, uint8_t type,
                               bool hasDisabledFrames, ToggleButtonBase* leader, int32_t x, int32_t y, int blendMode,
                               int32_t alpha, int32_t keyX, int32_t keyY, int32_t group);

    bool IsCreated() const { return drawList_ != nullptr; }
    const Sprite& GetSprite() const { return sprite_; }
    Sprite& GetSprite() { return sprite_; }
    ImageSurface& GetOwnImage() { return image_; }
    int32_t ShownFrame() const { return frameWidth_ ? sprite_.GetSourceRect().left / frameWidth_ : -1; }

private:
    void BeginCreate(DrawList* list);
    int Finish(ImageSurface* image, int32_t* result, uint8_t type, bool hasDisabledFrames, ToggleButtonBase* leader,
               int32_t x, int32_t y, int blendMode, int32_t alpha, int32_t priority, int32_t group);
    int32_t FrameFor(uint8_t state) const;

    DrawList* drawList_ = nullptr;
    int32_t priority_ = 0;
    ImageSurface image_;
    ImageSurface* borrowed_ = nullptr;
    Sprite sprite_;
};

}  // namespace pmk
