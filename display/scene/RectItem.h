#pragma once
// A solid rectangle of one colour at an opacity: tints, fade panels,
// selection bars. Blend modes: 0 blend, 2 add, 3 subtract; 1 is accepted and
// draws nothing.
#include <cstdint>

#include "display/scene/Drawable.h"

namespace pmk {

class RectItem : public Drawable {
public:
    static constexpr int kBlend = 0;
    static constexpr int kAdd = 2;
    static constexpr int kSubtract = 3;

    RectItem();

    int32_t GetWidth() const override { return width_; }
    int32_t GetHeight() const override { return height_; }
    int GetKind() const override { return kRectItem; }
    // 1 for a mode above 3.
    int SetBlendMode(int mode) override;
    bool SetPosition(int32_t x, int32_t y) override;
    bool MoveBy(int32_t dx, int32_t dy) override;
    // 0 in a dimension means the natural size.
    bool SetStretchSize(int32_t w, int32_t h) override;
    bool SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) override;
    // The rect is in item coordinates and is clamped in place.
    bool InvalidateImageRect(Rect* rect) override;
    // The whole rectangle is solid, so testPixel changes nothing.
    bool HitTest(int32_t x, int32_t y, bool testPixel) const override;
    bool Intersects(const Drawable* other) const override;
    const Rect* GetBoundsPtr() const override { return &bounds_; }
    void GetBounds(Rect* out) const override { *out = bounds_; }
    // 0 drawn or nothing to draw; 1 no target; 2 a mode that draws nothing; 3 the fill failed.
    int Draw(ImageSurface* target, Rect* out) override;
    void DrawClipped(ImageSurface* target, const Rect& clip) override;
    void Reset() override;

    // Alpha from the top byte, colour from the low 24 bits.
    int Setup(int32_t w, int32_t h, uint32_t argb, int32_t x, int32_t y);
    bool SetColor(uint32_t rgb);
    bool SetArgb(uint32_t argb);
    // Clears the stretched size.
    bool SetSize(int32_t w, int32_t h);
    bool SetSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y);
    uint32_t GetColor() const { return color_; }
    int32_t GetStretchWidth() const { return stretchWidth_; }
    int32_t GetStretchHeight() const { return stretchHeight_; }

private:
    void UpdateBounds();
    // 0 done; 2 a mode that draws nothing; 3 the fill failed.
    int Fill(ImageSurface* target, const Rect& rect) const;

    uint32_t color_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stretchWidth_ = 0;
    int32_t stretchHeight_ = 0;
    Rect bounds_;
};

}  // namespace pmk
