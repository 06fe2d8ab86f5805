/*
 * Blends a 32-bit image onto this surface, either weighted pixel by pixel through an 8-bit rule
 * image or blurred along its rows. The public methods come in pairs that differ only in the alpha
 * flag they hand to RuleBlit or BlurBlit. Both of these check their arguments, let ClipBlit work
 * out the source and destination areas, run one kernel over them and mark the destination changed.
 * The areas sit in the shared members scratchSrc_ and scratchDst_, so no other clipping may come
 * between ClipBlit and their last use.
 */
#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

// Null and images that are not a DibSurface give 0, which fails the tests for 32 and for 8 bits
// alike.
uint8_t DepthOf(const ImageBase* image) {
    const auto* dib = dynamic_cast<const DibSurface*>(image);
    return dib ? dib->GetBitsPerPixel() : 0;
}

}  // namespace

int ImageSurface::BltRule(const ImageBase* source, const ImageBase* rule, int opacity, int front, int soft, int32_t x,
                          int32_t y, const Rect* sourceRect) {
    return RuleBlit(false, source, rule, opacity, front, soft, x, y, sourceRect);
}

int ImageSurface::BltRuleAlpha(const ImageBase* source, const ImageBase* rule, int opacity, int front, int soft,
                               int32_t x, int32_t y, const Rect* sourceRect) {
    return RuleBlit(true, source, rule, opacity, front, soft, x, y, sourceRect);
}

// Returns 1 for missing pixels, 2 for a wrong depth, 3 for front or soft out of range and 4 for a
// rule that cannot be used or is too small. 0 means drawn or nothing to draw.
int ImageSurface::RuleBlit(bool alpha, const ImageBase* source, const ImageBase* rule, int opacity, int front, int soft,
                           int32_t x, int32_t y, const Rect* sourceRect) {
    if (!bits_ || !source || !source->GetBits()) return 1;
    if (bpp_ != 32 || DepthOf(source) != 32) return 2;
    const bool usableRule = rule && rule->GetBits() && DepthOf(rule) == 8;
    if (!alpha && !usableRule) return 2;
    // As unsigned numbers, negative arguments become huge and fail the upper limits, so one
    // comparison covers both ends: -1 turns into 4294967295.
    const auto f = static_cast<uint32_t>(front), band = static_cast<uint32_t>(soft);
    if (f > 512 || band > 511 || band == 0) return 3;
    const uint8_t o = static_cast<uint8_t>(opacity);
    // The remainder is 0 for front 0 and for 512, so both ends leave the surface as it is. This
    // follows the range test, so bad arguments are still reported.
    if (f % 512 == 0 || o == 0) return 0;
    if (f == 256) {
        if (!alpha) return BltAlphaOpacity(0, source, opacity, x, y, sourceRect);
        return BltWeighted(source, (255u - o) * 0x010101u, o * 0x010101u, x, y, sourceRect);
    }
    if (ClipBlit(source, x, y, sourceRect, nullptr, nullptr, nullptr) != 0) return 0;
    // One entry for each value a rule byte can take. The extras only point to it, so it must live
    // until the kernel returns.
    uint8_t ramp[256];
    BuildRuleRamp(ramp, f, band, o);
    const Rect& s = scratchSrc_;
    const Rect& t = scratchDst_;
    const int32_t w = t.Width(), h = t.Height();
    BlitExtras extras{};
    extras.ramp = ramp;
    // Only the alpha variant gets here without a rule; extras.rule then stays null from its
    // initialisation.
    if (rule) {
        if (!usableRule) return 4;
        // The rule lies over the source: it must reach as far as the area read.
        if (int64_t{rule->GetWidth()} < int64_t{s.left} + w || int64_t{rule->GetHeight()} < int64_t{s.top} + h)
            return 4;
        // The rule is read at the source's coordinates, one byte a pixel, so left is not
        // multiplied by 4 as it is for the surfaces. With a pitch of 640 and a width of 100 the
        // skip to the next row is 540.
        extras.rule = rule->GetBits() + static_cast<ptrdiff_t>(s.top) * rule->GetPitch() + s.left;
        extras.ruleSkip = rule->GetPitch() - Skip{w};
    }
    // The kernel is called without a test, so the active table must have an entry for both
    // operations.
    const BlitKernel kernel =
        ActiveBlitTable().Find(BlitKey{alpha ? BlitOp::RuleAlpha : BlitOp::Rule, 32, 32, false, false, false});
    const Skip pitch = source->GetPitch();
    kernel(bits_ + static_cast<ptrdiff_t>(t.top) * pitch_ + static_cast<ptrdiff_t>(t.left) * 4,
           source->GetBits() + static_cast<ptrdiff_t>(s.top) * pitch + static_cast<ptrdiff_t>(s.left) * 4,
           pitch_ - Skip{w} * 4, pitch - Skip{w} * 4, w, h, extras);
    MarkChanged(t);
    return 0;
}

int ImageSurface::BltHBlur(const ImageBase* source, int radius, int opacity, int32_t x, int32_t y,
                           const Rect* sourceRect) {
    return BlurBlit(false, source, radius, opacity, x, y, sourceRect);
}

int ImageSurface::BltHBlurAlpha(const ImageBase* source, int radius, int opacity, int32_t x, int32_t y,
                                const Rect* sourceRect) {
    return BlurBlit(true, source, radius, opacity, x, y, sourceRect);
}

int ImageSurface::BlurBlit(bool alpha, const ImageBase* source, int radius, int opacity, int32_t x, int32_t y,
                           const Rect* sourceRect) {
    const uint8_t o = static_cast<uint8_t>(opacity);
    // Only the low byte counts, so a radius of 256 is 0 and draws unblurred.
    const uint8_t r = static_cast<uint8_t>(radius);
    if (r == 0) {
        if (alpha) return BltAlphaOpacity(0, source, opacity, x, y, sourceRect);
        // Multiplying by 0x010101 repeats a weight in three bytes. Opacity 128 gives 0x7F7F7F and
        // 0x808080, and each pair of bytes adds up to 255.
        return BltWeighted(source, (255u - o) * 0x010101u, o * 0x010101u, x, y, sourceRect);
    }
    if (!bits_ || !source || !source->GetBits()) return 1;
    if (bpp_ != 32 || DepthOf(source) != 32) return 2;
    if (o == 0) return 0;
    if (ClipBlit(source, x, y, sourceRect, nullptr, nullptr, nullptr) != 0) return 0;
    const Rect& s = scratchSrc_;
    const Rect& t = scratchDst_;
    const int32_t w = t.Width(), h = t.Height();
    // The window stops at 127: radius 100 stays 100, while 128 and 200 both become 127.
    const int32_t window = r >= 128 ? 127 : r;
    // The columns on either side of the first pixel read, counted to the edges of the whole image
    // and not of sourceRect. In a source 640 wide with left at 100 they are 100 and 539.
    const int32_t leftRoom = s.left, rightRoom = source->GetWidth() - s.left - 1;
    const Skip pitch = source->GetPitch();
    uint8_t* d = bits_ + static_cast<ptrdiff_t>(t.top) * pitch_ + static_cast<ptrdiff_t>(t.left) * 4;
    const uint8_t* from =
        source->GetBits() + static_cast<ptrdiff_t>(s.top) * pitch + static_cast<ptrdiff_t>(s.left) * 4;
    const Skip dSkip = pitch_ - Skip{w} * 4, sSkip = pitch - Skip{w} * 4;
    // The paired rows would read a row of their own surface after writing it.
    const bool paired = gHasMmx && source->GetBits() != bits_;
    // The alpha kernels take the opacity as a row of products and the opacity kernels as a number;
    // full opacity without alpha has kernels that need neither.
    if (alpha)
        (paired ? KernelHBlur32AlphaMmx : KernelHBlur32Alpha)(d, from, dSkip, sSkip, w, h, leftRoom, rightRoom, window,
                                                              gMulTable[o]);
    else if (o == 255)
        (paired ? KernelHBlur32Mmx : KernelHBlur32)(d, from, dSkip, sSkip, w, h, leftRoom, rightRoom, window);
    else
        (paired ? KernelHBlur32OpacityMmx : KernelHBlur32Opacity)(d, from, dSkip, sSkip, w, h, leftRoom, rightRoom,
                                                                  window, o);
    MarkChanged(t);
    return 0;
}

}  // namespace pmk
