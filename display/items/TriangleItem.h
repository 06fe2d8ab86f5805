#pragma once
// A coloured, untextured Direct3D triangle given as three offsets from a
// position; scaled by a 16.16 factor and turned about an anchor.
#include <cstdint>

#include "display/items/ItemGeometry.h"
#include "display/items/RenderItem.h"

namespace pmk {

class TriangleItem : public RenderItem {
public:
    TriangleItem() = default;

    int GetKind() const override { return kTriangle; }
    int32_t GetX() const override { return x_; }
    int32_t GetY() const override { return y_; }
    void SetPosition(int32_t x, int32_t y) override;
    // The width is the 16.16 scale; the height is not used.
    void SetStretchSize(int32_t scale, int32_t) override;
    void SetStretchSizeAndPosition(int32_t scale, int32_t, int32_t x, int32_t y) override;
    void MoveBy(int32_t dx, int32_t dy) override { SetPosition(x_ + dx, y_ + dy); }
    bool HitTest(int32_t, int32_t, bool) const override { return false; }
    bool Intersects(const RenderItem*) const override { return false; }
    bool GetBounds(Rect*) const override { return false; }
    // 0 drawn or invisible, 1 no display, 2 no Direct3D device, 4 the draw failed.
    int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) override;
    int Restore() override { return 0; }

    int Setup(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t argb, int32_t x,
              int32_t y);
    // 1 when an array is null.
    int SetupArrays(const int32_t* xs, const int32_t* ys, uint32_t argb, int32_t x, int32_t y);
    void SetBlendStates(uint8_t enable, uint8_t src, uint8_t dest) { blend_ = {enable, src, dest}; }
    void SetBlendMode(bool additive, int32_t alpha);
    // False for an index outside 0..2.
    bool SetVertex(int32_t index, int32_t x, int32_t y);
    void SetVertices(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void SetColor(uint32_t rgb);
    bool SetVertexColor(int32_t index, uint32_t rgb);
    void SetVertexColors(uint32_t rgb0, uint32_t rgb1, uint32_t rgb2);
    void SetAlpha(int32_t alpha);
    bool SetVertexAlpha(int32_t index, int32_t alpha);
    void SetVertexAlphas(int32_t a0, int32_t a1, int32_t a2);
    // Anchor 4 turns about the mean of the placed offsets; not stored.
    void SetRotation(int32_t angle, int anchor);

    const ColorVertex* Vertices() const { return vertices_; }
    const BlendStates& Blend() const { return blend_; }

private:
    BlendStates blend_;
    ColorVertex vertices_[3];
    int32_t offsetsX_[3] = {};
    int32_t offsetsY_[3] = {};
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t scale_ = 0x10000;
};

// The three shape items draw untextured: the stage-0 texture is unbound first.
int DrawColorVertices(const RenderItem* item, Display* display, const BlendStates& blend, uint32_t primitive,
                      const ColorVertex* vertices, int32_t count);

}  // namespace pmk
