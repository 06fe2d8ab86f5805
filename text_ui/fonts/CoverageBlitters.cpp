/*
 * Draws glyph coverage onto 8- and 32-bit images as flat colour, gradient colour or alpha. The
 * blitters have Clip reduce the request to a Clipped box, then walk it pixel by pixel or hand it
 * to a graphics kernel. The gradient versions first call FitToStrip, which shortens the glyph and
 * finds its first strip entry, and only then clip, because the cut that Clip counts moves that
 * entry on to the first visible row or column. Nothing is kept between calls.
 */
#include "text_ui/fonts/CoverageBlitters.h"

#include <algorithm>
#include <cstdlib>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/DibSurface.h"
#include "graphics/Kernels.h"
#include "graphics/PixelBuffer.h"

namespace pmk {

// The kind number alone decides the cast, so 4 and 5 must stay tied to these two classes. Any
// other kind gives 0, which makes Clip and the 32-bit tests refuse the image before its pixels are
// touched.
int BitsPerPixel(const ImageBase& image) {
    switch (image.GetKind()) {
    case 4: return static_cast<const DibSurface&>(image).GetBitsPerPixel();
    case 5: return static_cast<const PixelBuffer&>(image).GetBitsPerPixel();
    default: return 0;
    }
}

namespace {

// The part of a coverage box that lies on the image.
struct Clipped {
    uint8_t* dst = nullptr;  // first pixel drawn
    const uint8_t* src = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t cutLeft = 0;  // source columns and rows skipped
    int32_t cutTop = 0;
    int32_t bpp = 0;
    Skip dstPitch = 0;
    Skip srcPitch = 0;
    // Bytes from the end of one drawn row to the start of the next: a 10-pixel box on a 32-bit
    // image with a pitch of 400 gives 400 - 40 = 360.
    Skip DstSkip() const { return dstPitch - Skip{width} * (bpp / 8); }
    Skip SrcSkip() const { return srcPitch - width; }
};

// On false neither out nor c has been written, so callers can simply return. A box at x = -3 with
// width 10 on an image 100 pixels wide gives left 0, right 7, cutLeft 3 and width 7.
bool Clip(ImageBase& image, const uint8_t* coverage, int32_t x, int32_t y, int32_t width, int32_t height,
          int32_t coveragePitch, Rect* out, Clipped* c) {
    const int32_t imageWidth = image.GetWidth(), imageHeight = image.GetHeight();
    uint8_t* bits = image.GetBits();
    const int bpp = BitsPerPixel(image);
    if (!bits || (bpp != 8 && bpp != 32) || width <= 0 || height <= 0) return false;
    // The edges are 64-bit because x + width can pass the int32 range. Once cut to the image they
    // fit again, so the casts below lose nothing.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + width, imageWidth);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + height, imageHeight);
    if (left >= right || top >= bottom) return false;
    c->cutLeft = static_cast<int32_t>(left - x);
    c->cutTop = static_cast<int32_t>(top - y);
    c->width = static_cast<int32_t>(right - left);
    c->height = static_cast<int32_t>(bottom - top);
    c->bpp = bpp;
    c->dstPitch = image.GetPitch();
    c->srcPitch = coveragePitch;
    c->dst = bits + top * c->dstPitch + left * (bpp / 8);
    // Null stays null for FillGradientBox, which needs only the box. EachCovered reads src without
    // a test, so drawing from coverage needs a real pointer.
    c->src = coverage ? coverage + Skip{c->cutTop} * coveragePitch + c->cutLeft : nullptr;
    if (out)
        *out = Rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                    static_cast<int32_t>(bottom)};
    return true;
}

// Clamping keeps the row index inside the table: an opacity of 300 uses row 255 and -5 uses row 0.
const uint8_t* OpacityRow(int32_t opacity) { return gMulTable[std::clamp(opacity, 0, 255)]; }

const uint32_t* StripEntries(const GradientTable& strip) {
    return strip.depth == 32 && strip.count > 0 ? static_cast<const uint32_t*>(strip.entries) : nullptr;
}

// Cuts the glyph to the rows or columns the strip covers; the strip pointer
// then belongs to the glyph's first drawn row or column.
bool FitToStrip(const GradientTable& strip, const StripPlacement& placement, int32_t* width, int32_t* height,
                const uint32_t** entries) {
    *entries = StripEntries(strip);
    if (!*entries) return false;
    // The span is taken from the whole glyph, before clipping. Only the far end is shortened, so
    // the glyph's own row or column 0 still matches *entries once the start is added.
    const StripSpan span = GradientStripSpan(strip.count, placement, *width, *height);
    if (span.length <= 0) return false;
    (placement.vertical ? *width : *height) = span.length;
    *entries += span.start;
    return true;
}

// The row pointer counts bytes while i counts pixels, so a 32-bit callback must cast before
// indexing. Both i and j start at 0 in the clipped corner, not in the glyph's.
template <class Pixel>
void EachCovered(const Clipped& c, Pixel pixel) {
    uint8_t* row = c.dst;
    const uint8_t* src = c.src;
    for (int32_t j = 0; j < c.height; ++j, row += c.dstPitch, src += c.srcPitch)
        for (int32_t i = 0; i < c.width; ++i) pixel(row, i, j, src[i]);
}

}  // namespace

StripSpan GradientStripSpan(int32_t count, const StripPlacement& placement, int32_t glyphWidth, int32_t glyphHeight) {
    StripSpan span;
    span.length = std::max(0, std::min(placement.vertical ? glyphWidth : glyphHeight, count));
    // The vertical start is the size of |fontHeight| + xOffset: a height of -16 and an xOffset of
    // 2 give |-16 - 2| = 18, before the limit below.
    const int64_t start = placement.vertical
                              ? std::llabs(-std::llabs(int64_t{placement.fontHeight}) - int64_t{placement.xOffset})
                              : std::llabs(int64_t{placement.yOffset});
    // Holding the start to count - length keeps start + length within the strip. With 20 entries,
    // a 12-row glyph and a yOffset of 10, the length is 12 and the start min(10, 8) = 8; a yOffset
    // of 5 stays 5.
    span.start = static_cast<int32_t>(std::min<int64_t>(start, int64_t{count} - span.length));
    return span;
}

void BlitCoverageThreshold(ImageBase& image, const uint8_t* coverage, uint32_t colour, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t coveragePitch, Rect* out) {
    Clipped c;
    if (!Clip(image, coverage, x, y, width, height, coveragePitch, out, &c)) return;
    if (c.bpp == 32) {
        const uint32_t pixel = colour & 0x00FFFFFF;
        EachCovered(c, [&](uint8_t* row, int32_t i, int32_t, uint8_t v) {
            if (v >= 128) reinterpret_cast<uint32_t*>(row)[i] = pixel;
        });
    } else {
        const auto index = static_cast<uint8_t>(colour >> 16);
        EachCovered(c, [&](uint8_t* row, int32_t i, int32_t, uint8_t v) {
            if (v >= 128) row[i] = index;
        });
    }
}

void BlitCoverageBlend(ImageBase& image, const uint8_t* coverage, uint32_t colour, int32_t x, int32_t y, int32_t width,
                       int32_t height, int32_t coveragePitch, Rect* out, int32_t opacity) {
    Clipped c;
    if (!Clip(image, coverage, x, y, width, height, coveragePitch, out, &c)) return;
    if (c.bpp == 32) {
        const auto kernel = gHasMmx ? KernelMaskBlendColor32Mmx : KernelMaskBlendColor32;
        kernel(c.dst, c.src, c.DstSkip(), c.SrcSkip(), c.width, c.height, colour & 0x00FFFFFF, OpacityRow(opacity));
        return;
    }
    const uint8_t* ink = gMulTable[(colour >> 16) & 0xFF];
    EachCovered(c, [&](uint8_t* row, int32_t i, int32_t, uint8_t v) {
        // Without the cap a sum above 255 would wrap to a low index when narrowed. At v = 255 the
        // old pixel is multiplied by 0, so only the ink term is left.
        row[i] = static_cast<uint8_t>(std::min(255, gMulTable[row[i]][255 - v] + ink[v]));
    });
}

void BlitCoverageOver(ImageBase& image, const uint8_t* coverage, uint32_t colour, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t coveragePitch, Rect* out, int32_t opacity) {
    // Tested before Clip so that an 8-bit image leaves out unwritten; Clip itself accepts 8 bits
    // and would fill it in.
    if (BitsPerPixel(image) != 32) return;
    Clipped c;
    if (!Clip(image, coverage, x, y, width, height, coveragePitch, out, &c)) return;
    const auto kernel = gHasMmx ? KernelMaskOverColor32Mmx : KernelMaskOverColor32;
    kernel(c.dst, c.src, c.DstSkip(), c.SrcSkip(), c.width, c.height, colour & 0x00FFFFFF, OpacityRow(opacity));
}

void BlitGradientThreshold(ImageBase& image, const uint8_t* coverage, const GradientTable& strip,
                           const StripPlacement& placement, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t coveragePitch, Rect* out) {
    const uint32_t* entries = nullptr;
    if (!FitToStrip(strip, placement, &width, &height, &entries)) return;
    Clipped c;
    if (!Clip(image, coverage, x, y, width, height, coveragePitch, out, &c) || c.bpp != 32) return;
    // Strip entry of the first visible row or column: if the span starts at entry 5 and three rows
    // are cut off at the top, first is entry 8. Reads stay inside the span because the clipped box
    // lies within the shortened glyph.
    const uint32_t* first = entries + (placement.vertical ? c.cutLeft : c.cutTop);
    EachCovered(c, [&](uint8_t* row, int32_t i, int32_t j, uint8_t v) {
        if (v >= 128) reinterpret_cast<uint32_t*>(row)[i] = first[placement.vertical ? i : j];
    });
}

namespace {

using GlyphKernel = void (*)(uint8_t*, const uint8_t*, Skip, Skip, int32_t, int32_t, const uint32_t*, const uint8_t*);

void GradientThroughKernel(ImageBase& image, const uint8_t* coverage, const GradientTable& strip,
                           const StripPlacement& placement, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t coveragePitch, Rect* out, int32_t opacity, bool over) {
    if (BitsPerPixel(image) != 32) return;
    const uint32_t* entries = nullptr;
    if (!FitToStrip(strip, placement, &width, &height, &entries)) return;
    Clipped c;
    if (!Clip(image, coverage, x, y, width, height, coveragePitch, out, &c)) return;
    const uint32_t* first = entries + (placement.vertical ? c.cutLeft : c.cutTop);
    // The plain kernels take pitches, their SSE2 twins skips.
    static constexpr GlyphKernel kPlain[2][2] = {{KernelGlyphBlendRowColor32, KernelGlyphBlendImage32},
                                                 {KernelGlyphOverRowColor32, KernelGlyphOverImage32}};
    static constexpr GlyphKernel kMmx[2][2] = {{KernelGlyphBlendRowColor32Mmx, KernelGlyphBlendImage32Mmx},
                                               {KernelGlyphOverRowColor32Mmx, KernelGlyphOverImage32Mmx}};
    // Both tables hold the same function type, so the compiler cannot notice pitches and skips
    // being swapped; each branch must keep its own pair.
    if (gHasMmx)
        kMmx[over][placement.vertical](c.dst, c.src, c.DstSkip(), c.SrcSkip(), c.width, c.height, first,
                                       OpacityRow(opacity));
    else
        kPlain[over][placement.vertical](c.dst, c.src, c.dstPitch, c.srcPitch, c.width, c.height, first,
                                         OpacityRow(opacity));
}

}  // namespace

void BlitGradientBlend(ImageBase& image, const uint8_t* coverage, const GradientTable& strip,
                       const StripPlacement& placement, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t coveragePitch, Rect* out, int32_t opacity) {
    GradientThroughKernel(image, coverage, strip, placement, x, y, width, height, coveragePitch, out, opacity, false);
}

void BlitGradientOver(ImageBase& image, const uint8_t* coverage, const GradientTable& strip,
                      const StripPlacement& placement, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t coveragePitch, Rect* out, int32_t opacity) {
    GradientThroughKernel(image, coverage, strip, placement, x, y, width, height, coveragePitch, out, opacity, true);
}

void WriteCoverageAlpha(ImageBase& image, const uint8_t* coverage, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t coveragePitch, Rect* out, bool merge) {
    if (BitsPerPixel(image) != 32) return;
    Clipped c;
    if (!Clip(image, coverage, x, y, width, height, coveragePitch, out, &c)) return;
    (merge ? KernelAlphaScreen8 : KernelAlphaFrom8)(c.dst, c.src, c.DstSkip(), c.SrcSkip(), c.width, c.height);
}

void FillGradientBox(ImageBase& image, const GradientTable& strip, const StripPlacement& placement, int32_t x,
                     int32_t y, int32_t width, int32_t height, Rect* out) {
    if (BitsPerPixel(image) != 32) return;
    const uint32_t* entries = nullptr;
    if (!FitToStrip(strip, placement, &width, &height, &entries)) return;
    Clipped c;
    // A plain box has no coverage, so null and a pitch of 0 go in, and c.src is not read
    // afterwards.
    if (!Clip(image, nullptr, x, y, width, height, 0, out, &c)) return;
    const uint32_t* first = entries + (placement.vertical ? c.cutLeft : c.cutTop);
    uint8_t* row = c.dst;
    for (int32_t j = 0; j < c.height; ++j, row += c.dstPitch) {
        auto* px = reinterpret_cast<uint32_t*>(row);
        for (int32_t i = 0; i < c.width; ++i) px[i] = first[placement.vertical ? i : j];
    }
}

}  // namespace pmk
