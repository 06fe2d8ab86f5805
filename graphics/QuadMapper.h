#pragma once
// The quadrilateral mapper: draws a 32-bit source onto a 32-bit destination
// so that four source points land on four destination points, interpolating
// along edges and spans in 12.20 fixed point held in 64 bits. Points run
// top-left, top-right, bottom-left, bottom-right.
#include <cstdint>

#include "framework/core/Rect.h"
#include "graphics/TrigTables.h"

namespace pmk {

class ImageSurface;

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// One corner of the destination quad while the mapper sorts them.
struct QuadVertex {
    int32_t index;
    int32_t x;
    int32_t y;
};
// Top to bottom, then left to right.
bool CompareQuadVertex(const QuadVertex& a, const QuadVertex& b);

// Direction 0 maps a source rect onto a destination quad (the span reaches
// the right edge's source point); 1 a source quad onto a destination rect
// (the span stops one step short). The clip rect must lie inside the
// destination. A pixel is written only where its texel lies inside the
// source's clip rect. 0 done (also nothing drawn); 1 the source's row table
// cannot be built.
int QuadMapCopy(ImageSurface* dst, ImageSurface* src, const Point dstPoints[4], const Point srcPoints[4],
                const Rect& clip, uint8_t direction);
// Texels equal to the key (the whole word) are left out.
int QuadMapCopyKeyed(ImageSurface* dst, ImageSurface* src, const Point dstPoints[4], const Point srcPoints[4],
                     const Rect& clip, uint8_t direction, uint32_t key);
// B, G, R move toward the texel by weight(opacityRow[texel alpha]); the
// destination alpha stays. Plain and Mmx agree.
int QuadMapAlpha(ImageSurface* dst, ImageSurface* src, const Point dstPoints[4], const Point srcPoints[4],
                 const Rect& clip, uint8_t direction, const uint8_t* opacityRow);
int QuadMapAlphaMmx(ImageSurface* dst, ImageSurface* src, const Point dstPoints[4], const Point srcPoints[4],
                    const Rect& clip, uint8_t direction, const uint8_t* opacityRow);

// Entries for drawing code that places a picture by corners or by a matrix
// rather than through the blits; nothing is marked. Copy writes whole texels
// (the source's key not consulted), Alpha blends by texel alpha x opacity.
enum class QuadBlend : uint8_t { Copy, Alpha };
// The box a rotation turns: the source rect (null: the whole source) scaled by
// the 16.16 scale and placed at (x, y), corners top-left, top-right,
// bottom-left, bottom-right; and the point it turns about (pivot's low byte:
// 1 top right, 2 bottom left, 3 bottom right, 4 centre, else top left).
struct RotationBox {
    int64_t x[4];
    int64_t y[4];
    int64_t pivotX;
    int64_t pivotY;
};
RotationBox ScaledRotationBox(const Rect* sourceRect, const ImageSurface* source, int pivot, int32_t x, int32_t y,
                              int32_t scale);

// The source rect (null: the source's clip rect) onto the parallelogram whose
// outer top-left, top-right and bottom-left corners are given, each rounded
// to the nearest pixel; the fourth corner completes it. The clip (null: the
// destination's clip rect) is cut to the destination's clip rect. changed
// receives the corners' bounds cut to the clip (empty: nothing). 0 done;
// 1 either surface has no pixels; 2 either is not 32-bit; 3 the source's row
// table cannot be built.
int MapRectToParallelogram(ImageSurface* dst, ImageSurface* src, const Rect* sourceRect, const PointD corners[3],
                           QuadBlend blend, uint8_t opacity, const Rect* clip, Rect* changed);
// The same with the corners of the source rect sent through
// x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5.
int MapRectByMatrix(ImageSurface* dst, ImageSurface* src, const Rect* sourceRect, const double matrix[6],
                    QuadBlend blend, uint8_t opacity, const Rect* clip, Rect* changed);

}  // namespace pmk
