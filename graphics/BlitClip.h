#pragma once
// Rectangle clipping for blits outside ImageSurface: device surfaces and
// display items.
#include "framework/core/Rect.h"

namespace pmk {

// Clips a blit of src at x, y (stretched to size when given) against clip.
// 0 something to draw (src and dst written); -1 nothing; 1 no clip rect.
// The source is not cut to any source clip rect here.
int ClipBlitRects(int32_t x, int32_t y, Rect* src, Rect* dst, const Rect* clip, const Size* size);
// Cuts r to clip; false when nothing is left or clip is null (r unchanged then).
bool ClipRectTo(Rect* r, const Rect* clip);
// True and the intersection written (when out is given) when a and b overlap.
bool IntersectRects(Rect* out, const Rect& a, const Rect& b);

}  // namespace pmk
