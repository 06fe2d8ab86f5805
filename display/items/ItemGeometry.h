#pragma once
// What the Direct3D render items share: their two vertex layouts, the blend
// values they choose between, clamped alpha and the fixed-point turn about a
// pivot.
#include <cstdint>

#include "display/device/Display.h"
#include "display/items/RenderList.h"
#include "graphics/TrigTables.h"

namespace pmk {

// XYZRHW | DIFFUSE.
struct ColorVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 1.0f;
    uint32_t diffuse = 0xFFFFFFFFu;
};
static_assert(sizeof(ColorVertex) == 20);
inline constexpr uint32_t kColorVertexFormat = 0x44;

// XYZRHW | DIFFUSE | TEX1.
struct TexturedVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 1.0f;
    uint32_t diffuse = 0xFFFFFFFFu;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(TexturedVertex) == 28);
inline constexpr uint32_t kTexturedVertexFormat = 0x144;

// Axis-aligned corners of a quad at (x, y), w x h: top-left, top-right, bottom-left, bottom-right,
// the far edges summed wide so a large position and size do not overflow.
template <class Vertex>
void PlaceQuadCorners(Vertex (&v)[4], int32_t x, int32_t y, int32_t w, int32_t h) {
    const auto left = static_cast<float>(x);
    const auto top = static_cast<float>(y);
    const auto right = static_cast<float>(int64_t{x} + w);
    const auto bottom = static_cast<float>(int64_t{y} + h);
    v[0].x = v[2].x = left;
    v[1].x = v[3].x = right;
    v[0].y = v[1].y = top;
    v[2].y = v[3].y = bottom;
}

inline constexpr uint32_t kPrimitiveTriangleList = 4;
inline constexpr uint32_t kPrimitiveTriangleStrip = 5;

inline constexpr uint8_t kBlendZero = 1;
inline constexpr uint8_t kBlendOne = 2;
inline constexpr uint8_t kBlendSrcAlpha = 5;
inline constexpr uint8_t kBlendInvSrcAlpha = 6;

struct BlendStates {
    uint8_t enable = 0;
    uint8_t src = kBlendOne;
    uint8_t dest = kBlendZero;
    // Opaque colours draw without blending, others with source alpha.
    static BlendStates ForAlpha(bool opaque) {
        return opaque ? BlendStates{0, kBlendOne, kBlendZero} : BlendStates{1, kBlendSrcAlpha, kBlendInvSrcAlpha};
    }
    static BlendStates Mode(bool additive) { return {1, kBlendSrcAlpha, additive ? kBlendOne : kBlendInvSrcAlpha}; }
};

inline uint32_t ClampAlpha(int32_t alpha) { return static_cast<uint32_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha); }
inline void SetRgb(uint32_t& diffuse, uint32_t rgb) { diffuse = (diffuse & 0xFF000000u) | (rgb & 0xFFFFFF); }
inline void SetAlphaByte(uint32_t& diffuse, uint32_t alpha) { diffuse = (diffuse & 0xFFFFFF) | alpha << 24; }

// Colour and alpha of a quad's four corners, for any vertex with a diffuse word.
template <class Vertex>
void SetQuadColors(Vertex (&v)[4], const uint32_t (&rgb)[4]) {
    for (int i = 0; i < 4; ++i) SetRgb(v[i].diffuse, rgb[i]);
}
template <class Vertex>
void SetQuadAlphas(Vertex (&v)[4], const int32_t (&alpha)[4]) {
    for (int i = 0; i < 4; ++i) SetAlphaByte(v[i].diffuse, ClampAlpha(alpha[i]));
}
template <class Vertex>
void SetQuadCorner(Vertex (&v)[4], uint32_t corner, uint32_t rgb) {
    if (corner <= 3) SetRgb(v[corner].diffuse, rgb);
}
template <class Vertex>
void SetQuadCornerAlpha(Vertex (&v)[4], uint32_t corner, int32_t alpha) {
    if (corner <= 3) SetAlphaByte(v[corner].diffuse, ClampAlpha(alpha));
}

// The pivot offset of an anchor for a box of w x h: 0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right, 4 centre; other anchors turn about the top-left.
inline void AnchorOffset(int anchor, int32_t w, int32_t h, int64_t* px, int64_t* py) {
    *px = anchor == 1 || anchor == 3 ? w : anchor == 4 ? (w >> 1) : 0;
    *py = anchor == 2 || anchor == 3 ? h : anchor == 4 ? (h >> 1) : 0;
}

// Turns the vertices about (cx, cy) by angle (1/512 turns; a point right of the pivot moves up
// for 128). Products in 64 bits, so offsets of any size turn without overflow. False while the
// cosine table does not exist.
template <class Vertex>
bool TurnVertices(Vertex* v, int n, int64_t cx, int64_t cy, int32_t angle) {
    if (gTrigTables == nullptr) return false;
    const int64_t s = gTrigTables->cosine[(-angle) & 511];
    const int64_t r = gTrigTables->cosine[(-angle - 128) & 511];
    for (int i = 0; i < n; ++i) {
        const int64_t o = static_cast<int64_t>(v[i].x) - cx;
        const int64_t t = static_cast<int64_t>(v[i].y) - cy;
        v[i].x = static_cast<float>(cx + ((s * o - r * t) >> 16));
        v[i].y = static_cast<float>(cy + ((r * o + s * t) >> 16));
    }
    return true;
}

// Places vertices at (x, y) plus their offsets; with a scale other than 1.0 (16.16) the offsets
// are measured from their minimum on each axis and scaled, in 64 bits.
inline void PlaceOffsets(ColorVertex* v, int32_t n, const int32_t* xs, const int32_t* ys, int32_t x, int32_t y,
                         int32_t scale) {
    if (n <= 0) return;
    int64_t minX = 0, minY = 0;
    if (scale != 0x10000) {
        minX = xs[0];
        minY = ys[0];
        for (int32_t i = 1; i < n; ++i) {
            minX = xs[i] < minX ? xs[i] : minX;
            minY = ys[i] < minY ? ys[i] : minY;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (scale == 0x10000) {
            v[i].x = static_cast<float>(int64_t{x} + xs[i]);
            v[i].y = static_cast<float>(int64_t{y} + ys[i]);
        } else {
            v[i].x = static_cast<float>(int64_t{x} + (((xs[i] - minX) * scale) >> 16));
            v[i].y = static_cast<float>(int64_t{y} + (((ys[i] - minY) * scale) >> 16));
        }
    }
}

// The placed vertices' bounding-box size, truncated.
inline void PlacedExtent(const ColorVertex* v, int32_t n, int32_t* w, int32_t* h) {
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (int32_t i = 1; i < n; ++i) {
        minX = v[i].x < minX ? v[i].x : minX;
        maxX = v[i].x > maxX ? v[i].x : maxX;
        minY = v[i].y < minY ? v[i].y : minY;
        maxY = v[i].y > maxY ? v[i].y : maxY;
    }
    *w = static_cast<int32_t>(maxX - minX);
    *h = static_cast<int32_t>(maxY - minY);
}

// The blend states through the device's cache, when the item's list applies item states.
inline void SendBlendStates(const RenderList* list, Display* display, const BlendStates& b) {
    if (list == nullptr || !list->GetApplyItemStates()) return;
    display->SetAlphaBlendEnable(b.enable);
    display->SetSrcBlend(b.src);
    display->SetDestBlend(b.dest);
}

}  // namespace pmk
