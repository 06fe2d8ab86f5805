/*
 * Keeps four coloured corner vertices in step with a position and a size, and hands them to
 * Direct3D as one strip. Moves and size changes go through SetPosition, which rebuilds the corners
 * from the stretched size, or from the natural size on an axis whose stretch is 0. Colour setters
 * replace the RGB bits and alpha setters the top byte, so either can change without disturbing the
 * other. Rotation lives only in the vertices, so the next placement undoes it.
 */
#include "display/items/GradientQuadItem.h"

#include "display/items/TriangleItem.h"
#include "graphics/BlitClip.h"

namespace pmk {

int GradientQuadItem::Setup(int32_t w, int32_t h, uint32_t argb, int32_t x, int32_t y) {
    x_ = y_ = 0;
    // Cleared before SetPosition below, which would otherwise place the corners with the old
    // stretch.
    stretchWidth_ = stretchHeight_ = 0;
    width_ = w;
    height_ = h;
    const bool opaque = (argb >> 24) == 255;
    blend_ = BlendStates::ForAlpha(opaque);
    if (!opaque) {
        // SetColor keeps the alpha byte, so it is written here: 0x80FF0000 gives every corner
        // alpha 128 and turns blending on.
        for (ColorVertex& v : vertices_) SetAlphaByte(v.diffuse, argb >> 24);
    }
    SetPosition(x, y);
    SetColor(argb);
    return 0;
}

void GradientQuadItem::SetPosition(int32_t x, int32_t y) {
    PlaceQuadCorners(vertices_, x, y, ShownWidth(), ShownHeight());
    x_ = x;
    y_ = y;
}

void GradientQuadItem::SetStretchSize(int32_t w, int32_t h) {
    stretchWidth_ = w;
    stretchHeight_ = h;
    SetPosition(x_, y_);
}

void GradientQuadItem::SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) {
    stretchWidth_ = w;
    stretchHeight_ = h;
    SetPosition(x, y);
}

void GradientQuadItem::SetSize(int32_t w, int32_t h) {
    width_ = w;
    height_ = h;
    SetPosition(x_, y_);
}

void GradientQuadItem::SetSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) {
    width_ = w;
    height_ = h;
    SetPosition(x, y);
}

void GradientQuadItem::SetBlendMode(bool additive, int32_t alpha) {
    blend_ = BlendStates::Mode(additive);
    // Keeps the low byte, so 256 becomes 0, where SetAlpha would clamp it to 255.
    for (ColorVertex& v : vertices_) SetAlphaByte(v.diffuse, static_cast<uint32_t>(alpha) & 0xFF);
}

void GradientQuadItem::SetColor(uint32_t rgb) { SetQuadColors(vertices_, {rgb, rgb, rgb, rgb}); }

void GradientQuadItem::SetCornerColors(uint32_t rgb0, uint32_t rgb1, uint32_t rgb2, uint32_t rgb3) {
    SetQuadColors(vertices_, {rgb0, rgb1, rgb2, rgb3});
}

void GradientQuadItem::SetCornerColor(uint32_t corner, uint32_t rgb) { SetQuadCorner(vertices_, corner, rgb); }

void GradientQuadItem::SetAlpha(int32_t alpha) { SetQuadAlphas(vertices_, {alpha, alpha, alpha, alpha}); }

void GradientQuadItem::SetCornerAlphas(int32_t a0, int32_t a1, int32_t a2, int32_t a3) {
    SetQuadAlphas(vertices_, {a0, a1, a2, a3});
}

void GradientQuadItem::SetCornerAlpha(uint32_t corner, int32_t alpha) { SetQuadCornerAlpha(vertices_, corner, alpha); }

void GradientQuadItem::SetRotation(int32_t angle, int anchor) {
    // Starts from upright corners, so repeated calls do not add up: the angle is absolute.
    SetPosition(x_, y_);
    int64_t px = 0, py = 0;
    AnchorOffset(anchor, ShownWidth(), ShownHeight(), &px, &py);
    // A 100 x 50 quad at (10, 20) with anchor 4 turns about (60, 45).
    TurnVertices(vertices_, 4, x_ + px, y_ + py, angle);
}

// The upright rectangle, whatever the rotation; HitTest inherits this.
bool GradientQuadItem::GetBounds(Rect* out) const {
    *out = Rect{x_, y_, x_ + ShownWidth(), y_ + ShownHeight()};
    return true;
}

bool GradientQuadItem::HitTest(int32_t x, int32_t y, bool) const {
    Rect b;
    GetBounds(&b);
    return x >= b.left && y >= b.top && x < b.right && y < b.bottom;
}

int GradientQuadItem::Render(platform::DirectDrawSurface*, const Rect*, Display* display) {
    if (!IsVisible()) return 0;
    if (!display) return 1;
    // The strip's triangles are corners 0-1-2 and 1-2-3, which relies on the order
    // PlaceQuadCorners uses.
    return DrawColorVertices(this, display, blend_, kPrimitiveTriangleStrip, vertices_, 4);
}

}  // namespace pmk
