/*
 * Cuts a blit's destination to a clip rectangle and moves the matching source edges by the same
 * amount, or in proportion when the blit is stretched. ClipBlitRects works on 64-bit copies, and
 * Finish narrows them back to the callers' rectangles. Two smaller helpers cut or intersect plain
 * rectangles in 32 bits.
 */
#include "graphics/BlitClip.h"

#include <algorithm>
#include <cstdint>

namespace pmk {

namespace {

// Edges in 64 bits: a position near the ends of the int32 range cannot wrap
// while it is cut to the clip.
struct WideRect {
    int64_t left, top, right, bottom;
    bool IsEmpty() const { return left >= right || top >= bottom; }
};

// Saturates instead of wrapping, so an edge beyond the int32 range stays at its end.
int32_t Narrow(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Both rectangles are written even when the result is -1, so the caller's src is changed then too.
int Finish(const WideRect& s, const WideRect& d, Rect* src, Rect* dst) {
    *src = Rect{Narrow(s.left), Narrow(s.top), Narrow(s.right), Narrow(s.bottom)};
    *dst = Rect{Narrow(d.left), Narrow(d.top), Narrow(d.right), Narrow(d.bottom)};
    return s.IsEmpty() || d.IsEmpty() ? -1 : 0;
}

}  // namespace

int ClipBlitRects(int32_t x, int32_t y, Rect* src, Rect* dst, const Rect* clip, const Size* size) {
    if (!clip) return 1;
    WideRect s{src->left, src->top, src->right, src->bottom};
    const int64_t srcW = s.right - s.left, srcH = s.bottom - s.top;
    if (!size) {
        WideRect d{x, y, x + srcW, y + srcH};
        if (clip->left > d.left) {
            s.left += clip->left - d.left;
            d.left = clip->left;
        }
        if (clip->top > d.top) {
            s.top += clip->top - d.top;
            d.top = clip->top;
        }
        if (d.right > clip->right) {
            s.right -= d.right - clip->right;
            d.right = clip->right;
        }
        if (d.bottom > clip->bottom) {
            s.bottom -= d.bottom - clip->bottom;
            d.bottom = clip->bottom;
        }
        // Both rectangles lost the same amounts and began at one size, so testing the source alone
        // is enough.
        Finish(s, d, src, dst);
        return s.IsEmpty() ? -1 : 0;
    }
    const int64_t w = size->width, h = size->height;
    WideRect d{x, y, x + w, y + h};
    // The proportional cuts below divide by w and h, so a zero size has to leave first.
    if (w == 0 || h == 0) {
        Finish(s, d, src, dst);
        return -1;
    }
    // Each source edge moves in proportion, with the sizes taken before any cut.
    if (clip->left > d.left) {
        // A source 100 wide stretched to 200 with 30 columns clipped loses 30 * 100 / 200 = 15
        // source columns; fractions are dropped.
        s.left += (clip->left - d.left) * srcW / w;
        d.left = clip->left;
    }
    if (clip->top > d.top) {
        s.top += (clip->top - d.top) * srcH / h;
        d.top = clip->top;
    }
    if (clip->right < d.right) {
        s.right -= (d.right - clip->right) * srcW / w;
        d.right = clip->right;
    }
    if (clip->bottom < d.bottom) {
        s.bottom -= (d.bottom - clip->bottom) * srcH / h;
        d.bottom = clip->bottom;
    }
    return Finish(s, d, src, dst);
}

bool ClipRectTo(Rect* r, const Rect* clip) {
    if (!clip) return false;
    r->left = std::max(r->left, clip->left);
    r->right = std::min(r->right, clip->right);
    // Returning here leaves top and bottom uncut although left and right are already changed.
    if (r->left >= r->right) return false;
    r->top = std::max(r->top, clip->top);
    r->bottom = std::min(r->bottom, clip->bottom);
    return r->top < r->bottom;
}

bool IntersectRects(Rect* out, const Rect& a, const Rect& b) {
    // The result is built in a local, so out may point at a or b; without an overlap out is not
    // written.
    const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) return false;
    if (out) *out = r;
    return true;
}

}  // namespace pmk
