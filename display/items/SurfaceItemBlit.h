#pragma once
// The one way image and effect items put a device surface on the back surface.
#include <cstdint>

#include "framework/core/Rect.h"
#include "platform/ddraw/DirectDraw.h"

namespace pmk {

// Puts src of surface at (x, y) on target, stretched to stretchWidth x stretchHeight where
// either is non-zero (the other keeps the source's), cut to clip; a keyed surface skips its key.
// 0 drawn or nothing to draw; 3 a failed plain blit, 2 a failed stretched one.
int BlitItemSurface(platform::DirectDrawSurface* target, platform::DirectDrawSurface* surface, Rect src, bool keyed,
                    int32_t x, int32_t y, int32_t stretchWidth, int32_t stretchHeight, const Rect* clip);

}  // namespace pmk
