/*
 * Clips a source rectangle against the target area, then copies it with BltFast at its own size or
 * with Blt when stretched.
 */
#include "display/items/SurfaceItemBlit.h"

#include "graphics/BlitClip.h"

namespace pmk {

using namespace platform;

int BlitItemSurface(DirectDrawSurface* target, DirectDrawSurface* surface, Rect src, bool keyed, int32_t x, int32_t y,
                    int32_t stretchWidth, int32_t stretchHeight, const Rect* clip) {
    Rect dst;
    if (stretchWidth == 0 && stretchHeight == 0) {
        // src is a by-value copy, so the clipping can trim it without touching the caller's
        // rectangle.
        if (ClipBlitRects(x, y, &src, &dst, clip, nullptr) != 0) return 0;
        const RECT from{src.left, src.top, src.right, src.bottom};
        const uint32_t flags = (keyed ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY) | DDBLTFAST_WAIT;
        // BltFast takes only a top left corner, so the size drawn comes from the trimmed source.
        if (FAILED(target->BltFast(uint32_t(dst.left), uint32_t(dst.top), surface, &from, flags))) return 3;
        return 0;
    }
    // A 64 x 32 source with a stretch of 200 x 0 is drawn 200 x 32.
    const Size size{stretchWidth != 0 ? stretchWidth : src.Width(), stretchHeight != 0 ? stretchHeight : src.Height()};
    if (ClipBlitRects(x, y, &src, &dst, clip, &size) != 0) return 0;
    const RECT from{src.left, src.top, src.right, src.bottom};
    const RECT to{dst.left, dst.top, dst.right, dst.bottom};
    if (FAILED(target->Blt(&to, surface, &from, keyed ? DDBLT_KEYSRC : 0, nullptr))) return 2;
    return 0;
}

}  // namespace pmk
