/*
 * Cuts a requested blit down to the part that is visible, given the source's clip rect, the
 * surface's own and an optional one from the caller. Plain and mirrored requests both end in
 * ClipBlitRead, which leaves the surviving source and destination rects in the surface's scratch
 * members; the drawing code must read them before another clip overwrites them. Stretched requests
 * also yield stepping state, so that a cut picture samples the same source pixels as an uncut one.
 * ClipStretchSmooth instead edits the caller's rects and works in fixed-point fractions.
 */
#include <algorithm>

#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

// One axis of a stretched blit cut by k destination units at its start: how
// far the source start moves and where the error accumulator stands, so the
// visible part continues the unclipped mapping exactly.
struct AxisCut {
    int64_t skip;
    int32_t error;
};

// Jumps over k steps without looping. Each step adds the remainder to the error, and a step that
// brings it to zero or above moves one source unit further and takes dstExtent off. For 10 source
// units on 4 with k = 3, the error goes from -5 to 1, which is one carry: skip is 3 * 2 + 1 = 7
// and the error ends at -3.
AxisCut CutStretchStart(int64_t k, int64_t srcExtent, int64_t dstExtent) {
    const int64_t whole = srcExtent / dstExtent, fraction = srcExtent % dstExtent;
    int64_t error = -(dstExtent + 1);
    if (k <= 0) return {0, static_cast<int32_t>(error)};
    error += k * fraction;
    const int64_t carries = error >= 0 ? error / dstExtent + 1 : 0;
    return {k * whole + carries, static_cast<int32_t>(error - carries * dstExtent)};
}

}  // namespace

int ImageSurface::ClipBlit(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, const Size* size,
                           StretchSteps* steps, Rect* clip) {
    return ClipBlitRead(source, x, y, sourceRect, size, steps, clip, false, false);
}

int ImageSurface::ClipBlitMirror(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect,
                                 const Size* size, StretchSteps* steps, Rect* clip) {
    return ClipBlitRead(source, x, y, sourceRect, size, steps, clip, true, false);
}

// mirror: the source is read right to left; flip: bottom to top. A cut at the
// destination's start then trims the source at its far end, so the visible
// part is always that part of the unclipped picture.
int ImageSurface::ClipBlitRead(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, const Size* size,
                               StretchSteps* steps, Rect* clip, bool mirror, bool flip) {
    // Both are references to members, and the source rect is changed as the cuts proceed, so the
    // scratch rects mean something only after a return of 0. Here -1 means nothing is left to
    // draw, 1 that there is neither source nor rect, and 2 a stretch without steps to fill.
    Rect& s = scratchSrc_;
    Rect& t = scratchDst_;
    int64_t dx = x, dy = y;
    if (sourceRect) {
        s = *sourceRect;
        if (source) {
            const Rect& c = *source->GetClipRectPtr();
            // The destination moves by what is cut at the side drawn first,
            // taken wide: a script's source rect may reach either end of the range.
            if (s.left < c.left) {
                if (!mirror) dx += int64_t{c.left} - s.left;
                s.left = c.left;
            }
            if (s.right > c.right) {
                if (mirror) dx += int64_t{s.right} - c.right;
                s.right = c.right;
            }
            if (s.top < c.top) {
                if (!flip) dy += int64_t{c.top} - s.top;
                s.top = c.top;
            }
            if (s.bottom > c.bottom) {
                if (flip) dy += int64_t{s.bottom} - c.bottom;
                s.bottom = c.bottom;
            }
        }
        if (s.IsEmpty()) return -1;
    } else {
        if (!source) return 1;
        s = *source->GetClipRectPtr();
    }

    Rect k = clip_;
    // The caller's clip is also an output: it is narrowed in place, and stays narrowed even if the
    // blit then turns out to be invisible.
    if (clip) {
        clip->left = std::max(clip->left, clip_.left);
        clip->top = std::max(clip->top, clip_.top);
        clip->right = std::min(clip->right, clip_.right);
        clip->bottom = std::min(clip->bottom, clip_.bottom);
        k = *clip;
    }

    if (!size) {
        const int64_t w = s.Width(), h = s.Height();
        if (w <= 0 || h <= 0) return -1;
        // Work in 64 bits: positions near the int32 limits must not wrap.
        int64_t tl = dx, tt = dy, tr = dx + w, tb = dy + h;
        int64_t sl = s.left, st = s.top, sr = s.right, sb = s.bottom;
        // Unscaled, a cut takes equally from both rects. Mirrored, the left edge shows the
        // source's right end: ten columns drawn at x = -4 against a clip at 0 keep source columns
        // 0 to 5.
        if (k.left > tl) {
            (mirror ? sr : sl) += mirror ? -(k.left - tl) : k.left - tl;
            tl = k.left;
        }
        if (k.top > tt) {
            (flip ? sb : st) += flip ? -(k.top - tt) : k.top - tt;
            tt = k.top;
        }
        if (tr - k.right > 0) {
            (mirror ? sl : sr) += mirror ? tr - k.right : -(tr - k.right);
            tr = k.right;
        }
        if (tb - k.bottom > 0) {
            (flip ? st : sb) += flip ? tb - k.bottom : -(tb - k.bottom);
            tb = k.bottom;
        }
        // Both rects have shrunk equally, so testing the source covers the destination too. Past
        // this test every edge lies within int32 bounds again, and the casts lose nothing.
        if (sl >= sr || st >= sb) return -1;
        s = Rect{static_cast<int32_t>(sl), static_cast<int32_t>(st), static_cast<int32_t>(sr),
                 static_cast<int32_t>(sb)};
        t = Rect{static_cast<int32_t>(tl), static_cast<int32_t>(tt), static_cast<int32_t>(tr),
                 static_cast<int32_t>(tb)};
        return 0;
    }

    if (!steps) return 2;
    const int64_t w = size->width, h = size->height;
    const int64_t srcW = s.Width(), srcH = s.Height();
    if (w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return -1;
    int64_t tl = dx, tt = dy, tr = dx + w, tb = dy + h;
    const AxisCut cx = CutStretchStart(k.left - tl, srcW, w);
    const AxisCut cy = CutStretchStart(k.top - tt, srcH, h);
    int64_t sl = s.left, st = s.top, sr = s.right, sb = s.bottom;
    // Only a cut at the start moves the source. One at the end just shortens the destination,
    // whose size decides how much is drawn.
    if (mirror)
        sr -= cx.skip;
    else
        sl += cx.skip;
    if (flip)
        sb -= cy.skip;
    else
        st += cy.skip;
    tl = std::max<int64_t>(tl, k.left);
    tt = std::max<int64_t>(tt, k.top);
    tr = std::min<int64_t>(tr, k.right);
    tb = std::min<int64_t>(tb, k.bottom);
    // The destination needs its own test here, as a cut of the full stretched width can still
    // leave one source column.
    if (sl >= sr || st >= sb || tl >= tr || tt >= tb) return -1;
    s = Rect{static_cast<int32_t>(sl), static_cast<int32_t>(st), static_cast<int32_t>(sr), static_cast<int32_t>(sb)};
    t = Rect{static_cast<int32_t>(tl), static_cast<int32_t>(tt), static_cast<int32_t>(tr), static_cast<int32_t>(tb)};
    *steps =
        StretchSteps{cx.error, static_cast<int32_t>(srcW % w), static_cast<int32_t>(w), static_cast<int32_t>(srcW / w),
                     cy.error, static_cast<int32_t>(srcH % h), static_cast<int32_t>(h), static_cast<int32_t>(srcH / h)};
    return 0;
}

// The source rects come with inclusive right and bottom edges, so their extents count the gaps
// between pixels; a source one pixel wide or high has none and is refused. The destination's edges
// are exclusive.
bool ImageSurface::ClipStretchSmooth(Rect* dst, Rect* src, const Rect* sourceClip, SmoothSteps* steps) {
    if (src->left > src->right || src->top > src->bottom) return false;
    const int64_t srcW = src->Width(), srcH = src->Height();
    const int64_t dstW = dst->Width(), dstH = dst->Height();
    if (srcW == 0 || srcH == 0 || dstW <= 0 || dstH <= 0) return false;

    // One axis: a = start, b = end of each rect.
    auto axis = [](int32_t& dA, int32_t& dB, int32_t& sA, int32_t& sB, int32_t clipA, int32_t clipB, int32_t dcA,
                   int32_t dcB, int64_t srcN, int64_t dstN, uint32_t& fractionStart, uint64_t& step) {
        fractionStart = 0;
        // A 32.32 fixed-point step, taken from the full extents before any cut so that clipping
        // leaves the scale alone. Four gaps over 8 pixels give half a source pixel per step.
        step = (static_cast<uint64_t>(srcN) << 32) / static_cast<uint64_t>(dstN);
        if (clipA > sA) {
            dA += static_cast<int32_t>((int64_t{clipA} - sA) * dstN / srcN);
            sA = clipA;
        }
        // Follows the source cut because it measures from the start that cut may have moved. At
        // half a pixel per step, hiding 3 pixels moves the source by 1 and leaves a starting
        // fraction of one half.
        if (dcA > dA) {
            const uint64_t p = static_cast<uint64_t>(int64_t{dcA} - dA) * step;
            sA += static_cast<int32_t>(p >> 32);
            fractionStart = static_cast<uint32_t>(p);
            dA = dcA;
        }
        if (clipB < sB) {
            dB -= static_cast<int32_t>((int64_t{sB} - clipB) * dstN / srcN + 1);
            sB = clipB;
        }
        if (dcB < dB) {
            sB -= static_cast<int32_t>((static_cast<uint64_t>(int64_t{dB} - dcB) * step) >> 32);
            dB = dcB;
        }
        return dA < dB;
    };
    // Rows go first; if none remain, the columns are left uncut and their steps unset, so the
    // outputs count only when this returns true.
    if (!axis(dst->top, dst->bottom, src->top, src->bottom, sourceClip->top, sourceClip->bottom, clip_.top,
              clip_.bottom, srcH, dstH, steps->yFractionStart, steps->yStep))
        return false;
    return axis(dst->left, dst->right, src->left, src->right, sourceClip->left, sourceClip->right, clip_.left,
                clip_.right, srcW, dstW, steps->xFractionStart, steps->xStep);
}

}  // namespace pmk
