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

// The blend states through the device's cache, when the item's list applies item states.
inline void SendBlendStates(const RenderList* list, Display* display, const BlendStates& b) {
    if (list == nullptr || !list->GetApplyItemStates()) return;
    display->SetAlphaBlendEnable(b.enable);
    display->SetSrcBlend(b.src);
    display->SetDestBlend(b.dest);
}

}  // namespace pmk
