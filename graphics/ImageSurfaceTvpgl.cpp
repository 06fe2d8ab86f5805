/*
 * Passes drawing on to the TVP GL library through the function pointers in gTvpglHooks. The public
 * methods test the pixels, the depth and the library's presence, call one hook, and after success
 * let MarkLibraryRect report the area the library says it changed. LibraryRotate is the exception:
 * it relies on its callers for those tests and works out the rotated corners itself. The hooks
 * signal failure in two ways, some with a nonzero result and others with zero or false, so each
 * test has to match its hook.
 */
#include "graphics/ImageSurface.h"

#include <typeinfo>

#include "graphics/PixelBuffer.h"
#include "graphics/QuadMapper.h"
#include "graphics/TrigTables.h"
#include "graphics/TvpglLibrary.h"

namespace pmk {
namespace {

// Returns 0 for null and for image types without a known depth, which no caller accepts.
uint8_t DepthOf(const ImageBase* image) {
    // The exact-type test spares the usual image a dynamic_cast on every draw.
    if (image) {
        // This must stay behind the null test, because typeid of a dereferenced null pointer
        // throws. Classes derived from the two named here do not match exactly and are found by
        // the casts below.
        const std::type_info& type = typeid(*image);
        if (type == typeid(ImageSurface) || type == typeid(DibSurface))
            return static_cast<const DibSurface*>(image)->GetBitsPerPixel();
    }
    if (const auto* dib = dynamic_cast<const DibSurface*>(image)) return dib->GetBitsPerPixel();
    if (const auto* buffer = dynamic_cast<const PixelBuffer*>(image)) return buffer->GetBitsPerPixel();
    return 0;
}

bool Drawable(const ImageBase* image) { return image && image->GetBits(); }

}  // namespace

// The library leaves its last changed rectangle in a place all surfaces share, so this must run
// straight after the hook, before another call replaces it. A null or empty rectangle marks
// nothing.
void ImageSurface::MarkLibraryRect() {
    const Rect* changed = gTvpglHooks.lastRect;
    if (changed && !changed->IsEmpty()) MarkChanged(*changed);
}

// BltRotate and BltRotateAlpha have already tested the tables, the pixels, the depths and the
// library; a new caller must do the same.
int ImageSurface::LibraryRotate(const ImageSurface* source, int pivot, int32_t x, int32_t y, int angle, int32_t scale,
                                const Rect* sourceRect, int type, int opacity) {
    // The double table has to be built before cosineDouble is read below.
    if (!gTrigTables->BuildCosineTableDouble()) return 2;
    const RotationBox box = ScaledRotationBox(sourceRect, source, pivot, x, y, scale);
    const double ca = gTrigTables->cosineDouble[(-angle) & 511];
    const double sa = gTrigTables->cosineDouble[(-angle - 128) & 511];
    const int64_t px = box.pivotX, py = box.pivotY;
    // Four corners as x, y pairs, in the order of the box.
    double corners[8];
    for (int i = 0; i < 4; ++i) {
        const double dx = static_cast<double>(box.x[i] - px), dy = static_cast<double>(box.y[i] - py);
        // The same turn as in RotatedCorners, but fractions are kept. At angle 64 a corner 100 to
        // the right of the pivot moves to about +70.71, -70.71, where the integer version gives
        // +70, -71.
        corners[2 * i] = static_cast<double>(px) + (dx * ca - dy * sa);
        corners[2 * i + 1] = static_cast<double>(py) + (dy * ca + dx * sa);
    }
    if (gTvpglHooks.map(this, source, corners, sourceRect, type, 0, opacity, 0, 0, 0, nullptr) != 0) return 2;
    MarkLibraryRect();
    return 0;
}

// Returns 1 for a surface without pixels or not of 32 bits, 2 without the library and 3 when the
// hook fails.
int ImageSurface::TvpglOp5(int a, int opacity, TvpglWord c, const Rect* p) {
    if (!bits_ || bpp_ != 32) return 1;
    // Comes before the library test, so an opacity whose low byte is 0 succeeds even when there is
    // no library.
    if (static_cast<uint8_t>(opacity) == 0) return 0;
    if (!gTvpglLibrary) return 2;
    // This hook returns nonzero for success, unlike blend, stretch and map.
    if (!gTvpglHooks.op5(this, a, opacity, p, c)) return 3;
    MarkLibraryRect();
    return 0;
}

int ImageSurface::TvpglOp7(int a, const Rect* p) {
    if (!bits_ || bpp_ != 32) return 1;
    if (!gTvpglLibrary) return 2;
    // Only the low byte of a is passed on, so 0x1FF arrives as 0xFF.
    if (!gTvpglHooks.op7(this, a & 0xFF, p)) return 3;
    MarkLibraryRect();
    return 0;
}

// Returns 1 when either side lacks pixels, 2 for a wrong depth or no library, and 3 when the hook
// fails. The other methods that draw from images use the same codes.
int ImageSurface::TvpglBlend(const ImageBase* source, int type, int opacity, TvpglWord extra, int32_t x, int32_t y,
                             const Rect* sourceRect) {
    if (!bits_ || !Drawable(source)) return 1;
    if (bpp_ != 32 || DepthOf(source) != 32 || !gTvpglLibrary) return 2;
    if (gTvpglHooks.blend(this, source, x, y, sourceRect, type, opacity, extra) != 0) return 3;
    MarkLibraryRect();
    return 0;
}

int ImageSurface::TvpglOp10(const ImageBase* source, int type, int filter, int opacity, TvpglWord extra,
                            const Size* size, int32_t x, int32_t y, const Rect* sourceRect) {
    if (!bits_ || !Drawable(source)) return 1;
    if (bpp_ != 32 || DepthOf(source) != 32 || !gTvpglLibrary) return 2;
    if (gTvpglHooks.stretch(this, source, size, x, y, sourceRect, type, filter, opacity, extra) != 0) return 3;
    MarkLibraryRect();
    return 0;
}

// The corners go to the same hook LibraryRotate uses, so they are eight doubles laid out as it
// builds them.
int ImageSurface::TvpglOp11(const ImageBase* source, const double* corners, const Rect* sourceRect, int type,
                            int filter, int opacity, int clear, uint32_t clearColour, TvpglWord reserved,
                            const Rect* clearRect) {
    if (!bits_ || !Drawable(source)) return 1;
    if (bpp_ != 32 || DepthOf(source) != 32 || !gTvpglLibrary) return 2;
    if (gTvpglHooks.map(this, source, corners, sourceRect, type, filter, opacity, clear, clearColour, reserved,
                        clearRect) != 0)
        return 3;
    MarkLibraryRect();
    return 0;
}

// Works as TvpglOp11 does, with a matrix in place of the corners.
int ImageSurface::TvpglOp12(const ImageBase* source, const double* matrix, const Rect* sourceRect, int type, int filter,
                            int opacity, int clear, uint32_t clearColour, TvpglWord reserved, const Rect* clearRect) {
    if (!bits_ || !Drawable(source)) return 1;
    if (bpp_ != 32 || DepthOf(source) != 32 || !gTvpglLibrary) return 2;
    if (gTvpglHooks.affine(this, source, matrix, sourceRect, type, filter, opacity, clear, clearColour, reserved,
                           clearRect) != 0)
        return 3;
    MarkLibraryRect();
    return 0;
}

int ImageSurface::TvpglOp13(int a, int b, const Rect* p, TvpglWord c) {
    if (!bits_) return 1;
    if (bpp_ != 32 || !gTvpglLibrary) return 2;
    if (!gTvpglHooks.blur(this, a, b, p, c)) return 3;
    MarkLibraryRect();
    return 0;
}

// There is no depth test: a surface that is not 32-bit goes to the 8-bit hook. A missing library
// therefore shares code 1 with missing pixels, and 2 means the hook failed.
int ImageSurface::TvpglOp14(const Rect* p) {
    if (!bits_ || !gTvpglLibrary) return 1;
    if (!(bpp_ == 32 ? gTvpglHooks.flip32 : gTvpglHooks.flip8)(this, p)) return 2;
    MarkLibraryRect();
    return 0;
}

// Chooses its hook by depth and returns its codes as TvpglOp14 does.
int ImageSurface::TvpglOp16(const Rect* p) {
    if (!bits_ || !gTvpglLibrary) return 1;
    if (!(bpp_ == 32 ? gTvpglHooks.mirror32 : gTvpglHooks.mirror8)(this, p)) return 2;
    MarkLibraryRect();
    return 0;
}

// The low byte of flag picks the hook: 0 takes op21, anything else op22, so 256 counts as 0. The
// result is true only when the hook succeeded, so callers cannot tell a failed check from a failed
// hook.
bool ImageSurface::TvpglOp21(int flag) {
    if (!bits_ || bpp_ != 32 || !gTvpglLibrary) return false;
    if (!((flag & 0xFF) == 0 ? gTvpglHooks.op21 : gTvpglHooks.op22)(this)) return false;
    MarkLibraryRect();
    return true;
}

bool ImageSurface::TvpglOp23(TvpglWord a) {
    if (!bits_ || bpp_ != 32 || !gTvpglLibrary) return false;
    if (!gTvpglHooks.op23(this, a)) return false;
    MarkLibraryRect();
    return true;
}

bool ImageSurface::TvpglOp24(TvpglWord a) {
    if (!bits_ || bpp_ != 32 || !gTvpglLibrary) return false;
    if (!gTvpglHooks.op24(this, a)) return false;
    MarkLibraryRect();
    return true;
}

// Both images must have pixels and be 32-bit, as must this surface. The positions and the size go
// to the hook as given, with no clipping here.
int ImageSurface::TvpglOp25(const ImageBase* from, const ImageBase* to, int opacity, TvpglWord reserved, int32_t x,
                            int32_t y, int32_t width, int32_t height, int32_t fromX, int32_t fromY, int32_t toX,
                            int32_t toY) {
    if (!bits_ || !Drawable(from) || !Drawable(to)) return 1;
    if (bpp_ != 32 || DepthOf(from) != 32 || DepthOf(to) != 32 || !gTvpglLibrary) return 2;
    if (gTvpglHooks.mix(this, from, to, opacity, reserved, x, y, width, height, fromX, fromY, toX, toY) != 0) return 3;
    MarkLibraryRect();
    return 0;
}

// As TvpglOp25 with a third image, which must be 8-bit; a 32-bit rule returns 2. Threshold and
// soft are passed on unchanged, whereas RuleBlit tests the range of its own values.
int ImageSurface::TvpglOp26(const ImageBase* from, const ImageBase* to, const ImageBase* rule, int threshold, int soft,
                            TvpglWord reserved, int32_t x, int32_t y, int32_t width, int32_t height, int32_t fromX,
                            int32_t fromY, int32_t toX, int32_t toY, int32_t ruleX, int32_t ruleY) {
    if (!bits_ || !Drawable(from) || !Drawable(to) || !Drawable(rule)) return 1;
    if (bpp_ != 32 || DepthOf(from) != 32 || DepthOf(to) != 32 || DepthOf(rule) != 8 || !gTvpglLibrary) return 2;
    if (gTvpglHooks.rule(this, from, to, rule, threshold, soft, reserved, x, y, width, height, fromX, fromY, toX, toY,
                         ruleX, ruleY) != 0)
        return 3;
    MarkLibraryRect();
    return 0;
}

}  // namespace pmk
