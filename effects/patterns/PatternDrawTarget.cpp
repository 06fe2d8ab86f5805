/*
 * Turns the arguments of one pattern call into resolved fields and draws source pieces from them
 * with the blit of the mode. Resolve has to come first and return true, since the drawing methods
 * use its fields without checking them; it also settles the calls that need no pattern, full
 * progress among them. A plain piece is cut to the source and then either copied row by row, when
 * plainCopy is set, or handed to a blit. A stretched piece is prepared separately and goes through
 * a blit in each of the three modes.
 */
#include "effects/patterns/PatternDrawTarget.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "effects/patterns/PatternFastPaths.h"
#include "graphics/DevicePixelFormat.h"
#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

bool FitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// No image is 2^30 pixels across, so a rectangle wholly beyond that draws
// nothing; leaving it out keeps the blits' own sums of position and size
// within 32 bits.
bool WithinReach(int64_t x, int64_t y, int64_t w, int64_t h) {
    // Only the near edge is held below 2^30 and the far edge above -2^30, so a piece reaching in
    // from outside still passes. For widths below 2^30 this leaves x above -2^31, and the casts to
    // int32_t lose nothing.
    constexpr int64_t kReach = int64_t{1} << 30;
    return x < kReach && y < kReach && x + w > -kReach && y + h > -kReach;
}

// Whether the blits of the mode take this pair of depths; a piece blit that
// fails is not reported, so the pair is checked once here.
// Images without pixels are left to the blits, which draw nothing for them.
bool DepthsDrawable(int32_t mode, const ImageSurface* destination, const ImageBase* source) {
    if (!destination->GetBits() || !source->GetBits()) return true;
    const auto* dib = dynamic_cast<const DibSurface*>(source);
    if (!dib) return false;
    const int d = destination->GetBitsPerPixel(), s = dib->GetBitsPerPixel();
    // An 8-bit source on a 32-bit destination passes in copy mode but is refused in alpha mode.
    if (mode == PatternDrawAlpha) return d == 32 && s == 32;
    return (d == 32 && (s == 32 || s == 8)) || (d == 8 && s == 8);
}

}  // namespace

bool PatternDrawTarget::Resolve(ImageBase* destinationItem, ImageBase* sourceItem, int32_t a, int32_t px, int32_t py,
                                int32_t drawMode, const PatternScreen* screenArg, int32_t* result) {
    mode = drawMode;
    source = sourceItem;
    progress = a;
    x = px;
    y = py;
    screen = screenArg;
    // Tested before the source, so a call without progress returns 0 even when the source is null.
    if (a <= 0) {
        *result = 0;
        return false;
    }
    if (!source) {
        *result = 1;
        return false;
    }
    width = source->GetWidth();
    height = source->GetHeight();
    if (mode == PatternDrawDevice) {
        // A screen takes precedence over the destination item, which is then not looked at.
        if (screen) {
            targetSurface = screen->backSurface;
            clip = screen->screenRect;
            destinationWidth = clip.right;
            destinationHeight = clip.bottom;
        } else if (const auto* device = dynamic_cast<const DeviceSurfaceImage*>(destinationItem)) {
            targetSurface = device->GetDirectDrawSurface();
            destinationItem->GetClipRect(&clip);
            destinationWidth = destinationItem->GetWidth();
            destinationHeight = destinationItem->GetHeight();
        }
        // Still null from its initialiser when there is neither a screen surface nor a device
        // item. Resolve does not clear it, so each call needs a fresh object.
        if (!targetSurface) {
            *result = 1;
            return false;
        }
        if (const auto* device = dynamic_cast<const DeviceSurfaceImage*>(source)) sourceSurface = device->GetDirectDrawSurface();
        sourceKey = source->GetColorKey();
    } else {
        destination = dynamic_cast<ImageSurface*>(destinationItem);
        if (!destination) {
            *result = 1;
            return false;
        }
        if ((mode == PatternDrawCopy || mode == PatternDrawAlpha) && !DepthsDrawable(mode, destination, source)) {
            *result = 2;
            return false;
        }
        destinationWidth = destination->GetWidth();
        destinationHeight = destination->GetHeight();
    }
    if (mode == PatternDrawCopy && gPatternFastPaths) {
        const auto* dib = dynamic_cast<const DibSurface*>(source);
        // memcpy applies no key, feeds no dirty list and must not overlap, hence the tests for the
        // key, the list and a source that is the destination itself.
        plainCopy = dib && dib != destination && dib->GetBitsPerPixel() == 32 && dib->GetBits() &&
                    destination->GetBitsPerPixel() == 32 && destination->GetBits() &&
                    source->GetColorKey() == kNoColorKey && !destination->GetActiveDirtyList();
        if (plainCopy) {
            // Rows are evenly spaced from row 0 in both images.
            sourceBits_ = dib->GetBits();
            sourcePitch_ = dib->GetPitch();
            sourceClip_ = *dib->GetClipRectPtr();
            destinationBits_ = destination->GetBits();
            destinationPitch_ = destination->GetPitch();
            destinationClip_ = *destination->GetClipRectPtr();
        }
    }
    // Has to follow the setup above, because DrawWhole draws from the resolved fields.
    if (a >= 256 && mode >= PatternDrawCopy && mode <= PatternDrawDevice) {
        *result = DrawWhole();
        return false;
    }
    // Another mode goes on to the body even at 256 and above.
    return true;
}

int32_t PatternDrawTarget::DrawWhole() {
    if (!WithinReach(x, y, width, height)) return 0;
    const auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
    switch (mode) {
    case PatternDrawCopy: return destination->Blt(source, px, py, nullptr, 0);
    case PatternDrawAlpha: return destination->BltAlpha(source, px, py, nullptr, 0);
    case PatternDrawDevice:
        return BltViaTarget(targetSurface, sourceSurface, px, py, source->GetClipRectPtr(), &clip, sourceKey);
    default: return 0;
    }
}

void PatternDrawTarget::DrawPiece(Rect src, int64_t dx, int64_t dy) {
    // The point moves with the cut so that the remaining pixels stay put: left = -3 at dx = 10
    // becomes left = 0 at dx = 13. Right and bottom cuts need no such move.
    if (src.left < 0) {
        dx -= src.left;
        src.left = 0;
    }
    if (src.top < 0) {
        dy -= src.top;
        src.top = 0;
    }
    if (src.right > width) src.right = width;
    if (src.bottom > height) src.bottom = height;
    if (src.IsEmpty() || !WithinReach(dx, dy, src.Width(), src.Height())) return;
    const auto px = static_cast<int32_t>(dx), py = static_cast<int32_t>(dy);
    if (plainCopy) {
        CopyPiece(src, px, py);
        return;
    }
    switch (mode) {
    case PatternDrawCopy: destination->Blt(source, px, py, &src, 0); break;
    case PatternDrawAlpha: destination->BltAlpha(source, px, py, &src, 0); break;
    case PatternDrawDevice: BltViaTarget(targetSurface, sourceSurface, px, py, &src, &clip, sourceKey); break;
    default: break;
    }
}

void PatternDrawTarget::CopyPiece(Rect src, int32_t dx, int32_t dy) {
    const Rect& sc = sourceClip_;
    const Rect& dc = destinationClip_;
    // Cuts move the other side's edge by the same amount, in 64 bits.
    int64_t l = std::max(src.left, sc.left), t = std::max(src.top, sc.top);
    int64_t r = std::min(src.right, sc.right), b = std::min(src.bottom, sc.bottom);
    // With src.left = 0, a source clip starting at 2 and dx = -5, l is 2 and x0 is -3; a
    // destination clip starting at 0 then gives l = 5 and x0 = 0.
    int64_t x0 = int64_t{dx} + (l - src.left), y0 = int64_t{dy} + (t - src.top);
    if (x0 < dc.left) {
        l += dc.left - x0;
        x0 = dc.left;
    }
    if (y0 < dc.top) {
        t += dc.top - y0;
        y0 = dc.top;
    }
    // Needs the final l and x0. A piece wholly right of the clip gets r at or below l and is
    // dropped by the test below.
    r = std::min<int64_t>(r, l + (dc.right - x0));
    b = std::min<int64_t>(b, t + (dc.bottom - y0));
    if (l >= r || t >= b) return;
    // Computed after the empty test, as a negative width would become a huge size_t.
    const auto bytes = static_cast<size_t>(r - l) * 4;
    uint8_t* to = destinationBits_ + y0 * destinationPitch_ + x0 * 4;
    const uint8_t* from = sourceBits_ + t * sourcePitch_ + l * 4;
    for (int64_t row = t; row < b; ++row, to += destinationPitch_, from += sourcePitch_) std::memcpy(to, from, bytes);
    destination->SetModified(true);
}

bool PatternDrawTarget::PrepareStretch(Rect* src, int64_t w, int64_t h, int64_t dx, int64_t dy, Size* size,
                                       int32_t* px, int32_t* py) const {
    // Unlike in DrawPiece, a cut here moves neither the point nor the size: columns -2 to 7 are
    // cut to 0 to 7 and still fill the full w.
    if (src->left < 0) src->left = 0;
    if (src->top < 0) src->top = 0;
    if (src->right > width) src->right = width;
    if (src->bottom > height) src->bottom = height;
    if (src->IsEmpty() || w <= 0 || h <= 0 || !FitsInt32(w) || !FitsInt32(h) || !WithinReach(dx, dy, w, h))
        return false;
    *size = Size{static_cast<int32_t>(w), static_cast<int32_t>(h)};
    *px = static_cast<int32_t>(dx);
    *py = static_cast<int32_t>(dy);
    return true;
}

void PatternDrawTarget::DrawPieceStretched(Rect src, int64_t w, int64_t h, int64_t dx, int64_t dy) {
    Size size;
    int32_t px = 0, py = 0;
    if (!PrepareStretch(&src, w, h, dx, dy, &size, &px, &py)) return;
    switch (mode) {
    case PatternDrawCopy: destination->BltStretch(source, &size, px, py, &src, 0); break;
    case PatternDrawAlpha: destination->BltAlphaStretch(source, &size, px, py, &src, 0); break;
    case PatternDrawDevice:
        StretchBltViaTarget(targetSurface, sourceSurface, &size, px, py, &src, &clip, sourceKey);
        break;
    default: break;
    }
}

}  // namespace pmk
