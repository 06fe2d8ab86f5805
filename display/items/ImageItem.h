#pragma once
// A render item that blits a rectangle of a device image onto the back
// surface each frame, at a position, optionally scrolled inside the image and
// stretched. DirectDraw alone draws it.
#include <cstdint>

#include "display/items/RenderItem.h"

namespace pmk {

class ImageBase;

class ImageItem : public RenderItem {
public:
    ImageItem() { Reset(); }

    int GetKind() const override { return kImage; }
    int32_t GetX() const override { return x_; }
    int32_t GetY() const override { return y_; }
    void SetPosition(int32_t x, int32_t y) override { x_ = x, y_ = y; }
    void SetStretchSize(int32_t w, int32_t h) override { stretchWidth_ = w, stretchHeight_ = h; }
    void SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) override {
        SetStretchSize(w, h);
        SetPosition(x, y);
    }
    void MoveBy(int32_t dx, int32_t dy) override { x_ += dx, y_ += dy; }
    // Inside the bounds (left and top inclusive); with testPixel a keyed device image's pixel
    // there must differ from its key.
    bool HitTest(int32_t x, int32_t y, bool testPixel) const override;
    bool GetBounds(Rect* out) const override;
    // 0 drawn, nothing to draw or invisible; 1 no target, clip or usable image; 3 the BltFast
    // failed, 2 the stretching Blt.
    int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) override;
    int Restore() override { return 0; }

    // No image; scroll, position and stretched size 0 (the source rect stays).
    virtual void Reset();
    // 1 for an image without a device surface. The rect is cut to the image's clip rect (null:
    // the whole image).
    virtual int SetImage(ImageBase* image, const Rect* sourceRect, int32_t x, int32_t y);
    // Another image, everything else kept; 1 for one without a device surface.
    virtual int SwapImage(ImageBase* image);
    // False without a usable image.
    bool SetPlacement(int32_t scrollX, int32_t scrollY, const Rect* sourceRect);

    ImageBase* GetImage() const { return image_; }
    bool HasUsableImage() const { return image_ && Accepts(image_); }
    const Rect& SourceRect() const { return sourceRect_; }
    int32_t ScrollX() const { return scrollX_; }
    int32_t ScrollY() const { return scrollY_; }
    int32_t StretchWidth() const { return stretchWidth_; }
    int32_t StretchHeight() const { return stretchHeight_; }

protected:
    // Whether the image can be shown (its device surface exists).
    virtual bool Accepts(const ImageBase* image) const;
    // The source rect moved by the scroll offset and cut to the image's clip rect; false when empty.
    bool ScrolledSource(Rect* out) const;
    int Blit(platform::DirectDrawSurface* target, const Rect* clip) const;

    ImageBase* image_ = nullptr;  // not owned
    Rect sourceRect_;
    int32_t scrollX_ = 0;
    int32_t scrollY_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t stretchWidth_ = 0;
    int32_t stretchHeight_ = 0;
};

}  // namespace pmk
