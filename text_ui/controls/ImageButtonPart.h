#pragma once
// The push button scripts create: a horizontal strip of frames (normal,
// hover, pressed, disabled) in its own image or a borrowed one, shown one
// frame at a time by its own sprite in a draw list. The strip comes from an
// image file, from a surface, or is drawn once as a bevelled text button.
#include <cstdint>

#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "text_ui/controls/PushButtonControl.h"

namespace pmk {

class DrawList;

class ImageButtonPart : public PushButtonControl {
public:
    ImageButtonPart() = default;
    ~ImageButtonPart() override;

    int GetX() const override { return sprite_.GetX(); }
    int GetY() const override { return sprite_.GetY(); }
    void SetPosition(int32_t x, int32_t y) override { sprite_.SetPosition(x, y); }
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return sprite_.IsVisible(); }
    // 1 when not created.
    int SetPriority(int32_t priority, int32_t group, bool keepIfSame) override;
    int GetPriority() const override { return priority_; }
    void SetAlpha(int32_t alpha) override { sprite_.SetAlpha(static_cast<uint8_t>(alpha)); }
    int GetAlpha() const override { return sprite_.GetAlpha(); }

    void Release() override;
    int SetText(const char* text) override;
    int SetImageFile(const char* fileName) override;
    int SetState(uint8_t state) override;
    bool PixelHitTest(int32_t x, int32_t y) override { return sprite_.HitTest(x, y, true); }

    // 0; 1 not created, no list or the sprite in none.
    virtual int SetDrawList(DrawList* list);
    // 0; 1 no list, no surface or one without pixels; -1 other failure. The
    // surface is borrowed: the caller keeps it alive while the button lives.
    virtual int CreateFromSurface(DrawList* list, int32_t priority, ImageSurface* surface, bool hasDisabledFrame,
                                  bool hasHoverFrame, int32_t x, int32_t y, int blendMode, int32_t alpha,
                                  int32_t group);
    // 0; 1 no list or no name; 2 the image cannot be loaded; -1 other failure.
    virtual int CreateFromFile(DrawList* list, int32_t priority, const char* fileName, bool hasDisabledFrame,
                               bool hasHoverFrame, int32_t x, int32_t y, int blendMode, int32_t alpha, int32_t keyX,
                               int32_t keyY, int32_t group);
    // 0; 1 no list, or no font and a side under 8; 2 the surface cannot be
    // made; -1 other failure. Width or height 0 with a font: text + 8.
    virtual int CreateFromText(DrawList* list, int32_t priority, const char* text, FontBase* font, int32_t x,
                               int32_t y, int32_t width, int32_t height, bool hasDisabledFrame, int32_t group);
    // A face of the subclass's own in a frame (the scroll arrows draw a triangle); a plain button has none.
    virtual void DrawCaption(ImageSurface* surface, const Rect& rect, bool disabled) {}

    bool IsCreated() const { return drawList_ != nullptr; }
    const Sprite& GetSprite() const { return sprite_; }
    Sprite& GetSprite() { return sprite_; }
    ImageSurface& GetOwnImage() { return image_; }

private:
    // Release, keeping the list when it is the one asked for.
    void BeginCreate(DrawList* list);
    // The frames of an image already in place.
    int ShowStrip(ImageSurface* image, bool hasDisabledFrame, bool hasHoverFrame, int32_t x, int32_t y,
                  int blendMode, int32_t alpha, int32_t priority, int32_t group);
    int DrawTextStrip(const char* text, FontBase* font, int32_t width, int32_t height, bool hasDisabledFrame,
                      int32_t originX, int32_t originY);

    DrawList* drawList_ = nullptr;
    int32_t priority_ = 0;
    ImageSurface image_;
    ImageSurface* borrowed_ = nullptr;
    Sprite sprite_;
};

}  // namespace pmk
