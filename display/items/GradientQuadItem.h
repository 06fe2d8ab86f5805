#pragma once
// An untextured Direct3D rectangle whose four corners carry their own colour
// and alpha, so that Gouraud shading draws a gradient: fades, tinted bars.
#include <cstdint>

#include "display/items/ItemGeometry.h"
#include "display/items/RenderItem.h"

namespace pmk {

class GradientQuadItem : public RenderItem {
public:
    GradientQuadItem() = default;

    int GetKind() const override { return kGradientQuad; }
    int32_t GetX() const override { return x_; }
    int32_t GetY() const override { return y_; }
    void SetPosition(int32_t x, int32_t y) override;
    void SetStretchSize(int32_t w, int32_t h) override;
    void SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) override;
    void MoveBy(int32_t dx, int32_t dy) override { SetPosition(x_ + dx, y_ + dy); }
    bool HitTest(int32_t x, int32_t y, bool testPixel) const override;
    bool GetBounds(Rect* out) const override;
    // 0 drawn or invisible, 1 no display, 2 no Direct3D device, 4 the draw failed.
    int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) override;
    int Restore() override { return 0; }

    // An opaque colour draws without blending whatever corner alphas were set before. 0.
    int Setup(int32_t w, int32_t h, uint32_t argb, int32_t x, int32_t y);
    void SetSize(int32_t w, int32_t h);
    void SetSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y);
    void SetBlendStates(uint8_t enable, uint8_t src, uint8_t dest) { blend_ = {enable, src, dest}; }
    void SetBlendMode(bool additive, int32_t alpha);
    void SetColor(uint32_t rgb);
    void SetCornerColors(uint32_t rgb0, uint32_t rgb1, uint32_t rgb2, uint32_t rgb3);
    void SetCornerColor(uint32_t corner, uint32_t rgb);
    void SetAlpha(int32_t alpha);
    void SetCornerAlphas(int32_t a0, int32_t a1, int32_t a2, int32_t a3);
    void SetCornerAlpha(uint32_t corner, int32_t alpha);
    // Turned by angle (1/512 turns) about anchor 0..4; not stored.
    void SetRotation(int32_t angle, int anchor);

    const ColorVertex* Vertices() const { return vertices_; }
    const BlendStates& Blend() const { return blend_; }

private:
    int32_t ShownWidth() const { return stretchWidth_ != 0 ? stretchWidth_ : width_; }
    int32_t ShownHeight() const { return stretchHeight_ != 0 ? stretchHeight_ : height_; }

    BlendStates blend_;
    ColorVertex vertices_[4];
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t stretchWidth_ = 0;
    int32_t stretchHeight_ = 0;
};

}  // namespace pmk
