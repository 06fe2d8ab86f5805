/*
 * Places three coloured vertices from stored offsets, a position and a scale, and draws them
 * without a texture. The offsets are the lasting shape: SetPosition derives the vertices from
 * them, and the moving, scaling and reshaping calls end there. Colours and alphas are written
 * straight into the vertices and survive a move, whereas a turn does not. DrawColorVertices takes
 * any RenderItem and primitive type, and Render uses it for one triangle.
 */
#include "display/items/TriangleItem.h"

namespace pmk {

int DrawColorVertices(const RenderItem* item, Display* display, const BlendStates& blend, uint32_t primitive,
                      const ColorVertex* vertices, int32_t count) {
    platform::Direct3DDevice* device = display->GetDevice();
    if (!device) return 2;
    // These vertices are drawn by colour alone, so null takes the place of a texture bound by an
    // earlier item.
    display->SetTexture(nullptr);
    SendBlendStates(item->GetOwnerList(), display, blend);
    if (platform::FAILED(device->DrawPrimitive(primitive, kColorVertexFormat, vertices, uint32_t(count), 0))) return 4;
    return 0;
}

int TriangleItem::Setup(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t argb,
                        int32_t x, int32_t y) {
    const int32_t xs[3] = {x0, x1, x2};
    const int32_t ys[3] = {y0, y1, y2};
    return SetupArrays(xs, ys, argb, x, y);
}

int TriangleItem::SetupArrays(const int32_t* xs, const int32_t* ys, uint32_t argb, int32_t x, int32_t y) {
    if (!xs || !ys) return 1;
    // Setup starts again from this scale, so a scale set earlier is lost.
    scale_ = 0x10000;
    x_ = y_ = 0;
    for (int i = 0; i < 3; ++i) {
        offsetsX_[i] = xs[i];
        offsetsY_[i] = ys[i];
        vertices_[i].diffuse = argb;
    }
    // The flag is true only for full alpha: 0xFFFF0000 passes true, 0x80FF0000 false. SetAlpha and
    // the vertex alpha setters leave blend_ as chosen here.
    blend_ = BlendStates::ForAlpha((argb >> 24) == 255);
    SetPosition(x, y);
    return 0;
}

void TriangleItem::SetPosition(int32_t x, int32_t y) {
    // Working from the offsets rather than the current vertices keeps repeated moves and scalings
    // from piling up rounding.
    PlaceOffsets(vertices_, 3, offsetsX_, offsetsY_, x, y, scale_);
    x_ = x;
    y_ = y;
}

// One factor serves both axes, so the second size is ignored.
void TriangleItem::SetStretchSize(int32_t scale, int32_t) {
    scale_ = scale;
    SetPosition(x_, y_);
}

void TriangleItem::SetStretchSizeAndPosition(int32_t scale, int32_t, int32_t x, int32_t y) {
    scale_ = scale;
    SetPosition(x, y);
}

void TriangleItem::SetBlendMode(bool additive, int32_t alpha) {
    blend_ = BlendStates::Mode(additive);
    // The low byte is taken before SetAlpha clamps, so 256 arrives there as 0.
    SetAlpha(alpha & 0xFF);
}

bool TriangleItem::SetVertex(int32_t index, int32_t x, int32_t y) {
    if (index < 0 || index > 2) return false;
    offsetsX_[index] = x;
    offsetsY_[index] = y;
    // Placing all three vertices again also drops any turn.
    SetPosition(x_, y_);
    return true;
}

void TriangleItem::SetVertices(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t xs[3] = {x0, x1, x2};
    const int32_t ys[3] = {y0, y1, y2};
    for (int i = 0; i < 3; ++i) {
        offsetsX_[i] = xs[i];
        offsetsY_[i] = ys[i];
    }
    SetPosition(x_, y_);
}

void TriangleItem::SetColor(uint32_t rgb) {
    for (ColorVertex& v : vertices_) SetRgb(v.diffuse, rgb);
}

bool TriangleItem::SetVertexColor(int32_t index, uint32_t rgb) {
    if (index < 0 || index > 2) return false;
    SetRgb(vertices_[index].diffuse, rgb);
    return true;
}

void TriangleItem::SetVertexColors(uint32_t rgb0, uint32_t rgb1, uint32_t rgb2) {
    const uint32_t rgb[3] = {rgb0, rgb1, rgb2};
    for (int i = 0; i < 3; ++i) SetRgb(vertices_[i].diffuse, rgb[i]);
}

void TriangleItem::SetAlpha(int32_t alpha) {
    for (ColorVertex& v : vertices_) SetAlphaByte(v.diffuse, ClampAlpha(alpha));
}

bool TriangleItem::SetVertexAlpha(int32_t index, int32_t alpha) {
    if (index < 0 || index > 2) return false;
    SetAlphaByte(vertices_[index].diffuse, ClampAlpha(alpha));
    return true;
}

void TriangleItem::SetVertexAlphas(int32_t a0, int32_t a1, int32_t a2) {
    const int32_t a[3] = {a0, a1, a2};
    for (int i = 0; i < 3; ++i) SetAlphaByte(vertices_[i].diffuse, ClampAlpha(a[i]));
}

void TriangleItem::SetRotation(int32_t angle, int anchor) {
    // Back to the unturned shape first, so the angle is absolute and not added to an earlier turn.
    SetPosition(x_, y_);
    int64_t px = 0, py = 0;
    if (anchor == 4) {
        // Anchor 4 is the mean of the three vertices relative to the position. With x_ at 10 and
        // vertices at 10, 40 and 70, (120 - 30) / 3 gives 30, so the pivot is at x 40.
        px = (int64_t{static_cast<int64_t>(vertices_[0].x)} + static_cast<int64_t>(vertices_[1].x) +
              static_cast<int64_t>(vertices_[2].x) - 3 * int64_t{x_}) /
             3;
        py = (int64_t{static_cast<int64_t>(vertices_[0].y)} + static_cast<int64_t>(vertices_[1].y) +
              static_cast<int64_t>(vertices_[2].y) - 3 * int64_t{y_}) /
             3;
    } else {
        int32_t w = 0, h = 0;
        // Other anchors are measured on the extent of the placed vertices, so the scale is already
        // included.
        PlacedExtent(vertices_, 3, &w, &h);
        AnchorOffset(anchor, w, h, &px, &py);
    }
    TurnVertices(vertices_, 3, x_ + px, y_ + py, angle);
}

int TriangleItem::Render(platform::DirectDrawSurface*, const Rect*, Display* display) {
    if (!IsVisible()) return 0;
    if (!display) return 1;
    return DrawColorVertices(this, display, blend_, kPrimitiveTriangleList, vertices_, 3);
}

}  // namespace pmk
