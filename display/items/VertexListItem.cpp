/*
 * Keeps coloured vertices as unscaled offsets and places them afresh from those offsets whenever
 * position, scale or shape changes. Build has to succeed first: until then the placing, colour and
 * turning methods have no vertices to work on, and a visible item's Render returns 1. A turn
 * exists only in the placed vertices, so a later move, scale or vertex change drops it and
 * SetRotation has to be called again.
 */
#include "display/items/VertexListItem.h"

#include <algorithm>
#include <new>

#include "display/items/TriangleItem.h"

namespace pmk {

void VertexListItem::Free() {
    offsetsX_.reset();
    offsetsY_.reset();
    vertices_.reset();
    count_ = 0;
    x_ = y_ = 0;
    scale_ = 0x10000;
}

// A rejected argument returns before Free, so the previous list survives it, while a failed
// allocation leaves the item empty. Free also resets the scale, so a scale set before Build is
// lost.
int VertexListItem::Build(int32_t count, int32_t* xs, int32_t* ys, uint32_t argb, uint8_t primitiveType, bool adopt) {
    // Adopted arrays get their owners before the argument check, so the early return still deletes
    // them, even when just one of the two is null.
    std::unique_ptr<int32_t[]> givenX(adopt ? xs : nullptr);
    std::unique_ptr<int32_t[]> givenY(adopt ? ys : nullptr);
    if (!xs || !ys || count <= 0 || primitiveType < 1 || primitiveType > 6 || gTrigTables == nullptr) return 1;
    Free();
    if (adopt) {
        offsetsX_ = std::move(givenX);
        offsetsY_ = std::move(givenY);
    } else {
        offsetsX_.reset(new (std::nothrow) int32_t[size_t(count)]);
        offsetsY_.reset(new (std::nothrow) int32_t[size_t(count)]);
        if (!offsetsX_ || !offsetsY_) {
            Free();
            return 2;
        }
        std::copy(xs, xs + count, offsetsX_.get());
        std::copy(ys, ys + count, offsetsY_.get());
    }
    vertices_.reset(new (std::nothrow) ColorVertex[size_t(count)]);
    if (!vertices_) {
        Free();
        return 2;
    }
    count_ = count;
    for (int32_t i = 0; i < count; ++i) vertices_[i].diffuse = argb;
    // The top byte of argb picks the blend states: 0xFF336699 gives 255 and passes true,
    // 0x80336699 gives 128 and passes false.
    blend_ = BlendStates::ForAlpha((argb >> 24) == 255);
    primitiveType_ = primitiveType;
    // Needs count_, the offsets and vertices_ in place, since it fills the vertex positions from
    // them.
    SetPosition(0, 0);
    return 0;
}

void VertexListItem::SetPosition(int32_t x, int32_t y) {
    if (!Built()) return;
    PlaceOffsets(vertices_.get(), count_, offsetsX_.get(), offsetsY_.get(), x, y, scale_);
    x_ = x;
    y_ = y;
}

void VertexListItem::SetStretchSize(int32_t scale, int32_t) {
    scale_ = scale;
    SetPosition(x_, y_);
}

void VertexListItem::SetStretchSizeAndPosition(int32_t scale, int32_t, int32_t x, int32_t y) {
    scale_ = scale;
    SetPosition(x, y);
}

// The mask keeps the low byte before SetAlpha sees the value, so 256 arrives there as 0 rather
// than as a large alpha.
void VertexListItem::SetBlendMode(bool additive, int32_t alpha) {
    blend_ = BlendStates::Mode(additive);
    SetAlpha(alpha & 0xFF);
}

bool VertexListItem::SetVertex(int32_t index, int32_t x, int32_t y) {
    if (!Valid(index)) return false;
    offsetsX_[index] = x;
    offsetsY_[index] = y;
    SetPosition(x_, y_);
    return true;
}

bool VertexListItem::SetLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!Built() || count_ < 2) return false;
    offsetsX_[0] = x0;
    offsetsY_[0] = y0;
    offsetsX_[1] = x1;
    offsetsY_[1] = y1;
    SetPosition(x_, y_);
    return true;
}

bool VertexListItem::SetColor(uint32_t rgb) {
    if (!Built()) return false;
    for (int32_t i = 0; i < count_; ++i) SetRgb(vertices_[i].diffuse, rgb);
    return true;
}

// Changes only the vertices' alpha bytes; blend_ stays as Build or a blend setter left it.
bool VertexListItem::SetAlpha(int32_t alpha) {
    if (!Built()) return false;
    for (int32_t i = 0; i < count_; ++i) SetAlphaByte(vertices_[i].diffuse, ClampAlpha(alpha));
    return true;
}

bool VertexListItem::SetVertexColor(int32_t index, uint32_t rgb) {
    if (!Valid(index)) return false;
    SetRgb(vertices_[index].diffuse, rgb);
    return true;
}

bool VertexListItem::SetVertexAlpha(int32_t index, int32_t alpha) {
    if (!Valid(index)) return false;
    SetAlphaByte(vertices_[index].diffuse, ClampAlpha(alpha));
    return true;
}

// Placing again first undoes an earlier turn, so angles do not add up: turning by 30 twice leaves
// the list turned by 30. The extent is measured on the placed vertices, so the anchor follows the
// current scale.
bool VertexListItem::SetRotation(int32_t angle, int anchor) {
    if (!Built()) return false;
    SetPosition(x_, y_);
    int32_t w = 0, h = 0;
    PlacedExtent(vertices_.get(), count_, &w, &h);
    int64_t px = 0, py = 0;
    AnchorOffset(anchor, w, h, &px, &py);
    TurnVertices(vertices_.get(), count_, x_ + px, y_ + py, angle);
    return true;
}

int VertexListItem::Render(platform::DirectDrawSurface*, const Rect*, Display* display) {
    if (!IsVisible()) return 0;
    if (!display || !Built()) return 1;
    return DrawColorVertices(this, display, blend_, primitiveType_, vertices_.get(), count_);
}

}  // namespace pmk
