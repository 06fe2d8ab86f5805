/*
 * Draws a four-cornered area of one 32-bit surface into a four-cornered area of another, and
 * builds scaling with rotation on top of that. Both rotating methods turn a rectangle into corners
 * and pass them to BltQuad or BltQuadAlpha, unless the TVP GL library is present and can take the
 * draw. The quad methods share PrepareQuad, which checks the surfaces and settles the drawing
 * area, and MarkQuad, which reports the changed area once the mapper has run. Corner arrays run by
 * rows, top left, top right, bottom left, bottom right, and not round the outline.
 */
#include <algorithm>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/QuadMapper.h"
#include "graphics/TrigTables.h"
#include "graphics/TvpglLibrary.h"

namespace pmk {
namespace {

// A rect's corners as the mapper's points: the last column and row are inside.
void RectPoints(const Rect& r, Point out[4]) {
    // A rect from 0 to 64 gives the points 0 and 63, since right and bottom lie one past the last
    // pixel.
    out[0] = Point{r.left, r.top};
    out[1] = Point{r.right - 1, r.top};
    out[2] = Point{r.left, r.bottom - 1};
    out[3] = Point{r.right - 1, r.bottom - 1};
}

// The rect at x, y scaled and turned about the pivot by the 16.16 table.
void RotatedCorners(const Rect* sourceRect, const ImageSurface* source, int pivot, int32_t x, int32_t y, int angle,
                    int32_t scale, Point out[4]) {
    const RotationBox box = ScaledRotationBox(sourceRect, source, pivot, x, y, scale);
    // The table holds 512 steps to a turn and the mask wraps negative indices. Going back 128
    // steps, a quarter turn, makes a sine of the cosine. Angle 128 reads entries 384 and 256, so
    // ca is 0 and sa is -65536: a corner 10 to the right of the pivot lands 10 above it.
    const int64_t ca = gTrigTables->cosine[(-angle) & 511];
    const int64_t sa = gTrigTables->cosine[(-angle - 128) & 511];
    const int64_t px = box.pivotX, py = box.pivotY;
    for (int i = 0; i < 4; ++i) {
        const int64_t dx = box.x[i] - px, dy = box.y[i] - py;
        // The products are 64-bit because a scaled offset times a 16.16 factor can outgrow 32
        // bits. The shift rounds down, also for negative offsets.
        const int64_t rx = px + ((dx * ca - dy * sa) >> 16), ry = py + ((dy * ca + dx * sa) >> 16);
        // Large scales can push a corner past the 32-bit range; clamping keeps it on its own side
        // instead of letting it wrap round.
        out[i] = Point{static_cast<int32_t>(std::clamp<int64_t>(rx, INT32_MIN, INT32_MAX)),
                       static_cast<int32_t>(std::clamp<int64_t>(ry, INT32_MIN, INT32_MAX))};
    }
}

}  // namespace

// Returns true when there is something to draw. On false the caller returns *result as it stands:
// 1 for missing pixels, 2 for a depth other than 32, and 0 when clipping leaves no area, which
// counts as success. The area is written only once the checks have passed.
bool ImageSurface::PrepareQuad(const ImageSurface* source, const Rect* clip, Rect* area, int* result) const {
    if (!bits_ || !source || !source->GetBits()) {
        *result = 1;
        return false;
    }
    if (bpp_ != 32 || source->GetBitsPerPixel() != 32) {
        *result = 2;
        return false;
    }
    *result = 0;
    *area = clip ? *clip : clip_;
    return ClipToClipRect(area);
}

// Takes the box around the four corners, whatever their order, and cuts it to the drawing area, so
// that pixels the clip kept out are not reported as changed.
void ImageSurface::MarkQuad(const Point points[4], const Rect& area) {
    Rect r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < 4; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    const Rect cut{std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
                   std::min(r.bottom, area.bottom)};
    // Corners wholly to one side of the area give a cut whose edges cross, and then nothing is
    // marked.
    if (!cut.IsEmpty()) MarkChanged(cut);
}

// Only the low byte of direction reaches the mapper. BltToQuad passes 0 and BltFromQuad passes 1.
int ImageSurface::BltQuad(ImageSurface* source, const Point dstPoints[4], const Point srcPoints[4], const Rect* clip,
                          int direction) {
    Rect area;
    int result;
    if (!PrepareQuad(source, clip, &area, &result)) return result;
    const uint8_t dir = static_cast<uint8_t>(direction);
    // Its own failure (no row table) draws nothing; the area is marked all the same.
    if (source->GetColorKey() != kNoColorKey)
        QuadMapCopyKeyed(this, source, dstPoints, srcPoints, area, dir, source->GetColorKey());
    else
        QuadMapCopy(this, source, dstPoints, srcPoints, area, dir);
    MarkQuad(dstPoints, area);
    return 0;
}

int ImageSurface::BltQuadAlpha(ImageSurface* source, const Point dstPoints[4], const Point srcPoints[4], int opacity,
                               const Rect* clip, int direction) {
    Rect area;
    int result;
    if (!PrepareQuad(source, clip, &area, &result)) return result;
    // The row holds the products of this opacity with every byte value: for opacity 128, entry 200
    // is (128 * 200 + 127) / 255 = 100. Only the low byte of opacity counts, so 256 acts as 0.
    const uint8_t* row = gMulTable[static_cast<uint8_t>(opacity)];
    const uint8_t dir = static_cast<uint8_t>(direction);
    if (gHasMmx)
        QuadMapAlphaMmx(this, source, dstPoints, srcPoints, area, dir, row);
    else
        QuadMapAlpha(this, source, dstPoints, srcPoints, area, dir, row);
    MarkQuad(dstPoints, area);
    return 0;
}

int ImageSurface::BltToQuad(ImageSurface* source, const Point dstPoints[4], const Rect* sourceRect, const Rect* clip) {
    // Tested here because the default rectangle is read from the source before PrepareQuad can
    // check it.
    if (!source) return 1;
    Point points[4];
    RectPoints(sourceRect ? *sourceRect : *source->GetClipRectPtr(), points);
    return BltQuad(source, dstPoints, points, clip, 0);
}

int ImageSurface::BltFromQuad(ImageSurface* source, const Point srcPoints[4], const Rect* dstRect, const Rect* clip) {
    if (!source) return 1;
    Point points[4];
    RectPoints(dstRect ? *dstRect : clip_, points);
    return BltQuad(source, points, srcPoints, clip, 1);
}

int ImageSurface::BltRotate(ImageSurface* source, int pivot, int32_t x, int32_t y, int angle, int32_t scale,
                            const Rect* sourceRect, const Rect* clip) {
    // LibraryRotate makes none of these checks itself and uses the trig tables at once, so they
    // must come before either route is chosen.
    if (!gTrigTables || !bits_ || !source || !source->GetBits()) return 1;
    if (bpp_ != 32 || source->GetBitsPerPixel() != 32) return 2;
    // A source with a colour key goes through the mapper, where BltQuad picks the keyed copy.
    if (gTvpglLibrary && source->GetColorKey() == kNoColorKey)
        return LibraryRotate(source, pivot, x, y, angle, scale, sourceRect, 0, 255);
    Point corners[4];
    RotatedCorners(sourceRect, source, pivot, x, y, angle, scale, corners);
    return BltToQuad(source, corners, sourceRect, clip);
}

int ImageSurface::BltRotateAlpha(ImageSurface* source, int pivot, int32_t x, int32_t y, int angle, int32_t scale,
                                 int opacity, const Rect* sourceRect, const Rect* clip) {
    if (!gTrigTables || !bits_ || !source || !source->GetBits()) return 1;
    if (bpp_ != 32 || source->GetBitsPerPixel() != 32) return 2;
    // No colour key test is needed here, as BltQuadAlpha does not look at the key either.
    if (gTvpglLibrary) return LibraryRotate(source, pivot, x, y, angle, scale, sourceRect, 2, opacity);
    Point corners[4], points[4];
    RotatedCorners(sourceRect, source, pivot, x, y, angle, scale, corners);
    RectPoints(sourceRect ? *sourceRect : *source->GetClipRectPtr(), points);
    return BltQuadAlpha(source, corners, points, opacity, clip, 0);
}

}  // namespace pmk
