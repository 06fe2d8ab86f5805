#include "graphics/BlitClip.h"

#include <algorithm>

namespace pmk {

int ClipBlitRects(int32_t x, int32_t y, Rect* src, Rect* dst, const Rect* clip, const Size* size) {
    if (!clip) return 1;
    const int64_t srcW = src->Width(), srcH = src->Height();
    if (!size) {
        *dst = Rect{x, y, static_cast<int32_t>(x + srcW), static_cast<int32_t>(y + srcH)};
        if (clip->left > x) {
            src->left += clip->left - x;
            dst->left = clip->left;
        }
        if (clip->top > y) {
            src->top += clip->top - y;
            dst->top = clip->top;
        }
        const int64_t overRight = x + srcW - clip->right, overBottom = y + srcH - clip->bottom;
        if (overRight > 0) {
            src->right -= static_cast<int32_t>(overRight);
            dst->right = clip->right;
        }
        if (overBottom > 0) {
            src->bottom -= static_cast<int32_t>(overBottom);
            dst->bottom = clip->bottom;
        }
        return src->IsEmpty() ? -1 : 0;
    }
    const int64_t w = size->width, h = size->height;
    *dst = Rect{x, y, x + size->width, y + size->height};
    if (w == 0 || h == 0) return -1;
    // Each source edge moves in proportion, with the sizes taken before any cut.
    if (clip->left > dst->left) {
        src->left += static_cast<int32_t>((int64_t{clip->left} - dst->left) * srcW / w);
        dst->left = clip->left;
    }
    if (clip->top > dst->top) {
        src->top += static_cast<int32_t>((int64_t{clip->top} - dst->top) * srcH / h);
        dst->top = clip->top;
    }
    if (clip->right < dst->right) {
        src->right -= static_cast<int32_t>((int64_t{dst->right} - clip->right) * srcW / w);
        dst->right = clip->right;
    }
    if (clip->bottom < dst->bottom) {
        src->bottom -= static_cast<int32_t>((int64_t{dst->bottom} - clip->bottom) * srcH / h);
        dst->bottom = clip->bottom;
    }
    return src->IsEmpty() || dst->IsEmpty() ? -1 : 0;
}

bool ClipRectTo(Rect* r, const Rect* clip) {
    if (!clip) return false;
    r->left = std::max(r->left, clip->left);
    r->right = std::min(r->right, clip->right);
    if (r->left >= r->right) return false;
    r->top = std::max(r->top, clip->top);
    r->bottom = std::min(r->bottom, clip->bottom);
    return r->top < r->bottom;
}

bool IntersectRects(Rect* out, const Rect& a, const Rect& b) {
    const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) return false;
    if (out) *out = r;
    return true;
}

}  // namespace pmk
