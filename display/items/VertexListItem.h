#pragma once
// Any number of coloured, untextured Direct3D vertices drawn with a stored
// primitive type (points, lines, strips, fans or lists), given as offsets
// from a position; scaled by a 16.16 factor and turned about an anchor.
#include <cstdint>
#include <memory>

#include "display/items/ItemGeometry.h"
#include "display/items/RenderItem.h"

namespace pmk {

class VertexListItem : public RenderItem {
public:
    VertexListItem() = default;

    int GetKind() const override { return kVertexList; }
    int32_t GetX() const override { return x_; }
    int32_t GetY() const override { return y_; }
    // Nothing while not built.
    void SetPosition(int32_t x, int32_t y) override;
    void SetStretchSize(int32_t scale, int32_t) override;
    void SetStretchSizeAndPosition(int32_t scale, int32_t, int32_t x, int32_t y) override;
    void MoveBy(int32_t dx, int32_t dy) override { SetPosition(x_ + dx, y_ + dy); }
    bool HitTest(int32_t, int32_t, bool) const override { return false; }
    bool Intersects(const RenderItem*) const override { return false; }
    bool GetBounds(Rect*) const override { return false; }
    // 0 drawn or invisible, 1 no display or not built, 2 no Direct3D device, 4 the draw failed.
    int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) override;
    int Restore() override { return 0; }

    void Free();
    // count vertices at the offsets with one colour. With adopt the arrays (new[]) are the
    // item's from this call on, whatever the result. 0 ok; 1 a null array, a count not positive,
    // a primitive type outside 1..6, or no cosine table; 2 no memory.
    int Build(int32_t count, int32_t* xs, int32_t* ys, uint32_t argb, uint8_t primitiveType, bool adopt);
    void SetBlendStates(uint8_t enable, uint8_t src, uint8_t dest) { blend_ = {enable, src, dest}; }
    void SetBlendMode(bool additive, int32_t alpha);
    void SetPrimitiveType(uint8_t type) { primitiveType_ = type; }
    bool SetVertex(int32_t index, int32_t x, int32_t y);
    // The first two vertices; false with fewer than two.
    bool SetLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    bool SetColor(uint32_t rgb);
    bool SetAlpha(int32_t alpha);
    bool SetVertexColor(int32_t index, uint32_t rgb);
    bool SetVertexAlpha(int32_t index, int32_t alpha);
    bool SetRotation(int32_t angle, int anchor);

    int32_t Count() const { return count_; }
    const ColorVertex* Vertices() const { return vertices_.get(); }
    const BlendStates& Blend() const { return blend_; }
    uint8_t PrimitiveType() const { return primitiveType_; }

private:
    bool Built() const { return vertices_ != nullptr; }
    bool Valid(int32_t index) const { return Built() && index >= 0 && index < count_; }

    int32_t count_ = 0;
    std::unique_ptr<int32_t[]> offsetsX_;
    std::unique_ptr<int32_t[]> offsetsY_;
    std::unique_ptr<ColorVertex[]> vertices_;
    BlendStates blend_;
    uint8_t primitiveType_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t scale_ = 0x10000;
};

}  // namespace pmk
