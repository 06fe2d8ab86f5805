/*
 * Applies colour, blur, mosaic and alpha filters to a surface in place. 32-bit pixels are changed
 * inside the prepared area by kernels chosen by colour key and CPU support. On 8-bit surfaces the
 * colour filters work through the palette where they can, which affects the whole image, so those
 * paths refuse a rect. AdjustBrightness keeps a saved copy of the palette to compute from, and the
 * other palette filters drop that copy because it no longer describes the image.
 */
#include <cstring>
#include <memory>
#include <new>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/KernelRows.h"
#include "graphics/Kernels.h"

namespace pmk {
namespace {

// Each of B, G, R of a 0x00RRGGBB entry through f; the fourth byte kept.
template <class F>
uint32_t MapEntry(uint32_t entry, F f) {
    // Channel 0 is blue, 1 green and 2 red, so arrays indexed by c must be in B, G, R order.
    uint32_t out = entry & 0xFF000000;
    for (int c = 0; c < 3; ++c) out |= uint32_t{f(c, static_cast<uint8_t>(entry >> (8 * c)))} << (8 * c);
    return out;
}

// Brightness of one byte: level 0..255 scales, 256..510 moves toward white.
inline uint8_t Brighten(int level, uint8_t v) {
    if (level <= 255) return gMulTable[level][v];
    const int k = level - 255;
    // The sum cannot pass 255, since the scaled part is at most 255 - k. Level 383 gives k = 128,
    // and byte 100 becomes 128 + 50 = 178.
    return static_cast<uint8_t>(k + gMulTable[255 - k][v]);
}

}  // namespace

bool ImageSurface::AdjustBrightness(int level, const Rect* rect) {
    // The unsigned cast turns -1 into 65535, so the one upper limit also refuses small negative
    // levels.
    const int l = static_cast<uint16_t>(level);
    if (!bits_ || l > 510) return false;
    Rect area;
    if (!PrepareFillRect(rect, &area)) return false;
    if (bpp_ == 32) {
        // 255 is the neutral level. Only 32-bit pixels may stop here; on an 8-bit surface it has
        // to run on to bring the saved colours back.
        if (l == 255) return true;
        // The brightness kernels take the full pitch, unlike the other kernels in this file, which
        // take the skip after each row.
        uint8_t* at = bits_ + static_cast<ptrdiff_t>(area.top) * pitch_ + Skip{area.left} * 4;
        if (l < 255)
            (gHasMmx ? KernelScaleRgb32Mmx : KernelScaleRgb32)(at, pitch_, area.Width(), area.Height(), l);
        else
            (gHasMmx ? KernelFillBlend32Mmx : KernelFillBlend32)(at, pitch_, area.Width(), area.Height(), l - 255, 255,
                                                                 255, 255);
        MarkChanged(area);
        return true;
    }
    // A palette change cannot be limited to a rect, so even a rect covering the whole image is
    // refused.
    if (bpp_ != 8 || rect || !palette_) return false;
    if (!savedPalette_) {
        // Without the saved colours every later level would compound: refuse, unchanged.
        std::unique_ptr<uint32_t[]> saved(new (std::nothrow) uint32_t[256]);
        if (!saved) return false;
        std::memcpy(saved.get(), palette_, 1024);
        SetSavedPalette(std::move(saved));
    }
    // Computed from the saved colours, not the current ones: level 100 followed by 200 gives the
    // same palette as 200 alone.
    for (int i = 0; i < 256; ++i)
        palette_[i] = MapEntry(savedPalette_[i], [l](int, uint8_t v) { return Brighten(l, v); });
    PushPalette();
    // The palette recolours every pixel, not only the rect.
    MarkWholeImage();
    return true;
}

int ImageSurface::Grayscale(const Rect* rect) {
    if (!bits_) return 1;
    Rect area;
    if (!PrepareFillRect(rect, &area)) return 0;
    if (bpp_ == 32) {
        uint8_t* at = bits_ + static_cast<ptrdiff_t>(area.top) * pitch_ + Skip{area.left} * 4;
        const Skip skip = pitch_ - Skip{area.Width()} * 4;
        if (colorKey_ != kNoColorKey)
            KernelGray32Keyed(at, skip, area.Width(), area.Height(), colorKey_);
        else if (gHasMmx)
            KernelGray32Mmx(at, skip, area.Width(), area.Height());
        else
            KernelGray32(at, skip, area.Width(), area.Height());
        MarkChanged(area);
        return 0;
    }
    if (bpp_ != 8) return 0;
    if (rect) return 3;
    if (!palette_) return 0;
    // The saved colours belong to the old indices, which are about to be renumbered. A later
    // AdjustBrightness saves the gray ramp instead.
    SetSavedPalette(nullptr);
    uint8_t gray[256];
    // The old entry's gray level is taken before the entry is overwritten. The palette becomes a
    // ramp where index i shows gray i, and the loop after this one moves each pixel to the index
    // of its own gray.
    for (int i = 0; i < 256; ++i) {
        const uint32_t e = palette_[i];
        // The weights add up to 256, so white stays 255 after the shift; pure red gives 255 * 77
        // >> 8 = 76.
        gray[i] = static_cast<uint8_t>((((e >> 16) & 0xFF) * 77 + ((e >> 8) & 0xFF) * 150 + (e & 0xFF) * 29) >> 8);
        palette_[i] = (e & 0xFF000000) | static_cast<uint32_t>(i) * 0x010101;
    }
    for (int32_t y = 0; y < height_; ++y) {
        uint8_t* row = bits_ + static_cast<ptrdiff_t>(y) * pitch_;
        for (int32_t x = 0; x < width_; ++x) row[x] = gray[row[x]];
    }
    PushPalette();
    // The key named an index under the old numbering.
    ClearColorKey();
    // Every pixel was rewritten, whatever the clip rect.
    MarkWholeImage();
    return 0;
}

// Each channel becomes add + (mul * v >> 7), clamped to a byte, so a mul of 128 with an add of 0
// changes nothing and 256 doubles. Values out of range return 3 before any pixel or palette entry
// is touched.
int ImageSurface::AdjustColor(int rMul, int gMul, int bMul, int rAdd, int gAdd, int bAdd, const Rect* rect) {
    if (!bits_) return 1;
    // Stored as B, G, R to suit MapEntry; the kernels take R, G, B, which is why they are handed
    // indices 2, 1, 0.
    const int mul[3] = {static_cast<uint16_t>(bMul), static_cast<uint16_t>(gMul), static_cast<uint16_t>(rMul)};
    const int add[3] = {static_cast<int16_t>(bAdd), static_cast<int16_t>(gAdd), static_cast<int16_t>(rAdd)};
    for (int c = 0; c < 3; ++c)
        if (mul[c] > 256 || add[c] < -255 || add[c] > 255) return 3;
    Rect area;
    if (!PrepareFillRect(rect, &area)) return 0;
    if (bpp_ == 32) {
        uint8_t* at = bits_ + static_cast<ptrdiff_t>(area.top) * pitch_ + Skip{area.left} * 4;
        const Skip skip = pitch_ - Skip{area.Width()} * 4;
        const int32_t w = area.Width(), h = area.Height();
        if (colorKey_ != kNoColorKey)
            KernelAdjustColor32Keyed(at, skip, w, h, mul[2], mul[1], mul[0], add[2], add[1], add[0], colorKey_);
        else if (gHasMmx)
            KernelAdjustColor32Mmx(at, skip, w, h, mul[2], mul[1], mul[0], add[2], add[1], add[0]);
        else
            KernelAdjustColor32(at, skip, w, h, mul[2], mul[1], mul[0], add[2], add[1], add[0]);
        MarkChanged(area);
        return 0;
    }
    if (bpp_ != 8) return 0;
    if (rect) return 2;
    if (!palette_) return 1;
    // With mul 192 and add -20, byte 100 becomes 150 - 20 = 130. The limits checked above keep the
    // gClamp index between -255 and 765, so the table must cover that range if they are widened.
    for (int i = 0; i < 256; ++i)
        palette_[i] = MapEntry(palette_[i], [&](int c, uint8_t v) { return gClamp[add[c] + ((mul[c] * v) >> 7)]; });
    PushPalette();
    // This filter starts from the current palette, so results build up over calls, and a later
    // brightness change starts from the adjusted colours.
    SetSavedPalette(nullptr);
    ClearColorKey();
    MarkWholeImage();
    return 0;
}

int ImageSurface::Invert(int mode, const Rect* rect) {
    if (!bits_) return 1;
    Rect area;
    if (!PrepareFillRect(rect, &area)) return 0;
    const int32_t w = area.Width(), h = area.Height();
    if (bpp_ == 32) {
        uint8_t* at = bits_ + static_cast<ptrdiff_t>(area.top) * pitch_ + Skip{area.left} * 4;
        const Skip skip = pitch_ - Skip{w} * 4;
        if (colorKey_ != kNoColorKey)
            KernelInvert32Keyed(at, skip, w, h, mode, colorKey_);
        else if (gHasMmx)
            KernelInvert32Mmx(at, skip, w, h, mode);
        else
            KernelInvert32(at, skip, w, h, mode);
        MarkChanged(area);
        return 0;
    }
    if (bpp_ != 8) return 0;
    // On 8-bit surfaces a nonzero low byte of mode inverts the pixel values, which works inside a
    // rect; otherwise the palette is inverted. 32-bit kernels receive mode as it is.
    if (mode & 0xFF) {
        for (int32_t y = area.top; y < area.bottom; ++y) {
            uint8_t* row = bits_ + static_cast<ptrdiff_t>(y) * pitch_;
            // Index 10 becomes 245 and the palette stays, so the colour shown is whatever entry
            // 245 holds.
            for (int32_t x = area.left; x < area.right; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
        }
        ClearColorKey();
        MarkChanged(area);
        return 0;
    }
    if (rect) return 2;
    if (!palette_) return 1;
    // Flips the three colour bytes and keeps the fourth: 0x00102030 becomes 0x00EFDFCF.
    for (int i = 0; i < 256; ++i) palette_[i] ^= 0x00FFFFFF;
    PushPalette();
    SetSavedPalette(nullptr);
    ClearColorKey();
    MarkWholeImage();
    return 0;
}

int ImageSurface::Blur(int mode, const Rect* rect) {
    if (!bits_) return 1;
    Rect area;
    if (!PrepareFillRect(rect, &area)) return 0;
    const int32_t w = area.Width(), h = area.Height();
    const int bytes = bpp_ / 8;
    // The start and the skip are in bytes, so both scale with the pixel size.
    uint8_t* at = bits_ + static_cast<ptrdiff_t>(area.top) * pitch_ + Skip{area.left} * bytes;
    const Skip skip = pitch_ - Skip{w} * bytes;
    int r;
    if (bpp_ == 32)
        r = (gHasMmx ? KernelBlur32Mmx : KernelBlur32)(at, skip, pitch_, w, h, mode);
    else if (bpp_ == 8)
        r = KernelBlur8(at, skip, pitch_, w, h);
    else
        return 0;
    // Kernel errors move up by one, since 1 already means a surface without pixels: a kernel's 1
    // is returned as 2.
    if (r != 0) return r + 1;
    // There is no keyed blur, so key-coloured pixels were blended with their neighbours and the
    // key no longer marks them reliably.
    ClearColorKey();
    MarkChanged(area);
    return 0;
}

int ImageSurface::Mosaic(int blockSize, int anchor, const Rect* rect) {
    if (!bits_) return 1;
    // A negative size becomes a huge unsigned one and so gives a single cell, while 0 and 1 leave
    // the image as it is.
    const uint32_t block = static_cast<uint32_t>(blockSize);
    if (block < 2) return 0;
    Rect area;
    if (!PrepareFillRect(rect, &area)) return 0;
    const int32_t w = area.Width(), h = area.Height();
    // A block past the rect is one cell, whatever its size.
    const int32_t size = block > (1u << 30) ? (1 << 30) : static_cast<int32_t>(block);
    const int bytes = bpp_ / 8;
    uint8_t* at = bits_ + static_cast<ptrdiff_t>(area.top) * pitch_ + Skip{area.left} * bytes;
    const Skip skip = pitch_ - Skip{w} * bytes;
    if (bpp_ == 32)
        KernelMosaic32(at, skip, pitch_, w, h, size, anchor);
    else if (bpp_ == 8)
        KernelMosaic8(at, skip, pitch_, w, h, size, anchor);
    else
        return 0;
    ClearColorKey();
    MarkChanged(area);
    return 0;
}

namespace {

// The alpha bytes of a 32-bit rect, or the pixel bytes of an 8-bit one, through f.
template <class F>
bool EachAlpha(uint8_t* bits, ptrdiff_t pitch, uint8_t bpp, const Rect& area, F f) {
    // Other depths are refused with nothing written.
    if (bpp != 8 && bpp != 32) return false;
    // The alpha is the fourth byte of a 32-bit pixel in memory; an 8-bit pixel is its own value.
    const int step = bpp / 8, at = bpp == 32 ? 3 : 0;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint8_t* p = bits + y * pitch + Skip{area.left} * step + at;
        for (int32_t x = area.left; x < area.right; ++x, p += step) *p = f(*p);
    }
    return true;
}

#if defined(__SSE2__)
// alpha = add + mul(factor, alpha), colour kept, four pixels a lane each.
struct AlphaScaleSimd {
    // Both constants are repeated in each 32-bit lane. The caller keeps factor + add at 255 or
    // less, so the new alpha fits its byte before it is shifted back to the top.
    __m128i factor32, add32;
    __m128i operator()(__m128i v) const {
        // The shift right leaves the alpha alone in its lane, so no colour bits enter the product.
        const __m128i a = _mm_add_epi32(kernel_rows::MulLanes32(_mm_srli_epi32(v, 24), factor32), add32);
        return _mm_or_si128(_mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(a, 24));
    }
};
#if defined(PMK_HAS_AVX2_ROWS)
struct AlphaScaleWide {
    // The same rule as AlphaScaleSimd on eight pixels at once; the two must stay in step, as both
    // serve the same image.
    __m256i factor32, add32;
    PMK_AVX2 __m256i operator()(__m256i v) const {
        const __m256i a = _mm256_add_epi32(kernel_rows::MulLanes32x8(_mm256_srli_epi32(v, 24), factor32), add32);
        return _mm256_or_si256(_mm256_and_si256(v, _mm256_set1_epi32(0x00FFFFFF)), _mm256_slli_epi32(a, 24));
    }
};
// The wide constants are broadcast from the narrow ones, so the two widths cannot disagree.
PMK_AVX2 void AlphaScaleAvx2(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, const AlphaScaleSimd& narrow) {
    kernel_rows::Avx2Each(
        dst, dstSkip, width, height,
        AlphaScaleWide{_mm256_broadcastsi128_si256(narrow.factor32), _mm256_broadcastsi128_si256(narrow.add32)},
        narrow);
}
#endif
#if defined(PMK_HAS_AVX512_ROWS)
template <bool Lift>
struct AlphaScale512 {
    // factor holds two 16-bit halves per lane, the scale below and 128 above, as AlphaScaleAvx512
    // packs them.
    __m512i factor, add32;
    PMK_AVX512 __m512i operator()(__m512i v) const {
        // Each lane's 16-bit halves to the alpha and 1, so one multiply-add
        // gives factor * alpha + 128; mulhi by 257 then leaves mul(factor, alpha).
        const __m512i pair = _mm512_mask_shuffle_epi8(_mm512_set1_epi32(1 << 16), 0x1111111111111111ull, v,
                                                      _mm512_broadcast_i32x4(_mm_setr_epi32(3, 7, 11, 15)));
        // The sum is at most 255 * 255 + 128 = 65153, so it fits the unsigned low half that mulhi
        // reads. Alpha 200 with factor 128 gives 25728, and 25728 * 257 >> 16 is 100.
        __m512i a = _mm512_mulhi_epu16(_mm512_madd_epi16(pair, factor), _mm512_set1_epi32(257));
        if constexpr (Lift) a = _mm512_add_epi32(a, add32);
        // The new alpha into the top byte, the colour bytes kept.
        return _mm512_mask_shuffle_epi8(
            v, 0x8888888888888888ull, a,
            _mm512_broadcast_i32x4(_mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12)));
    }
};
PMK_AVX512 void AlphaScaleAvx512(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int factor, int add) {
    // The 128 in the upper half meets the constant 1 in each pixel pair and so becomes the
    // rounding term.
    const __m512i weights = _mm512_set1_epi32(128 << 16 | factor), add32 = _mm512_set1_epi32(add);
    // Lift is settled once here, which leaves the addition out of the loop when add is 0.
    if (add)
        kernel_rows::Avx512Each(dst, dstSkip, width, height, AlphaScale512<true>{weights, add32});
    else
        kernel_rows::Avx512Each(dst, dstSkip, width, height, AlphaScale512<false>{weights, add32});
}
#endif
#endif

// The alpha of a 32-bit rect to add + mul(factor, alpha), whole vectors at a
// time where SSE2 serves; the rest of each row one pixel at a time by the same rule.
bool ScaleAlpha(uint8_t* bits, ptrdiff_t pitch, uint8_t bpp, const Rect& area, int factor, int add) {
    // factor indexes a table row, so it must lie in 0..255, and factor + add must not pass 255 or
    // the byte cast in f would wrap.
    const uint8_t* row = gMulTable[factor];
    const auto f = [row, add](uint8_t v) { return static_cast<uint8_t>(add + row[v]); };
#if defined(__SSE2__)
    // The vector code assumes four-byte pixels, so 8-bit surfaces take the byte loop, as do CPUs
    // without the flag.
    if (bpp != 32 || !gHasMmx) return EachAlpha(bits, pitch, bpp, area, f);
    const AlphaScaleSimd narrow{_mm_set1_epi32(factor), _mm_set1_epi32(add)};
    uint8_t* at = bits + area.top * pitch + Skip{area.left} * 4;
    const int32_t w = area.Width(), h = area.Height();
    const Skip skip = pitch - Skip{w} * 4;
#if defined(PMK_HAS_AVX512_ROWS)
    // The widest form is tried first; all of them follow one rule, so the choice affects speed and
    // not the result.
    if (kernel_rows::Avx512Rows()) {
        AlphaScaleAvx512(at, skip, w, h, factor, add);
        return true;
    }
#endif
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) {
        AlphaScaleAvx2(at, skip, w, h, narrow);
        return true;
    }
#endif
    kernel_rows::SimdEach(at, skip, w, h, narrow);
    return true;
#else
    return EachAlpha(bits, pitch, bpp, area, f);
#endif
}

}  // namespace

// Levels below 255 scale the alpha down and levels above 256 move it toward 255, up to 511, where
// each alpha becomes 255.
bool ImageSurface::AdjustAlpha(int level, const Rect* rect) {
    const int l = static_cast<uint16_t>(level);
    if (!bits_ || l > 511) return false;
    Rect area;
    if (!PrepareFillRect(rect, &area)) return false;
    // Both neutral levels: a scale by 255 and a lift by 0.
    if (l == 255 || l == 256) return true;
    if (l < 255) return ScaleAlpha(bits_, pitch_, bpp_, area, l, 0);
    const int k = l - 256;
    // The two arguments add up to 255, which keeps the result within a byte. Level 356 gives k =
    // 100 and factor 155, so alpha 51 becomes 100 + 31 = 131.
    return ScaleAlpha(bits_, pitch_, bpp_, area, 255 - k, k);
}

bool ImageSurface::AdjustAlphaLevels(int mul, int add, const Rect* rect) {
    const int m = static_cast<uint16_t>(mul), a = static_cast<int16_t>(add);
    if (!bits_ || m > 256 || a < -255 || a > 255) return false;
    Rect area;
    if (!PrepareFillRect(rect, &area)) return false;
    // Here 128 is the neutral mul, unlike the 255 scale of AdjustAlpha, and the sum is clamped:
    // mul 256 takes alpha 200 to 400, stored as 255.
    return EachAlpha(bits_, pitch_, bpp_, area, [m, a](uint8_t v) { return gClamp[a + ((m * v) >> 7)]; });
}

}  // namespace pmk
