// Coverage kernels for text and masks: the 4 x 4 sample reduction, colours
// painted through a coverage map, source-over through a map, and the shades
// of a colour for bevelled edges.
#include <algorithm>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/KernelRows.h"
#include "graphics/Kernels.h"

namespace pmk {
namespace {

using namespace kernel_rows;

// Stretches 1..255 to 2..256 so that the shift by 8 in Lerp can reach the full source: at x = 255
// the weight is 256 and Lerp returns s exactly. Zero stays 0 and leaves d as it is.
inline int Weight(uint32_t x) { return x == 0 ? 0 : static_cast<int>(x) + 1; }
// The shift floors, also for negative products: d = 100, s = 200, w = 129 gives 150, while d =
// 200, s = 100 gives 149. A change of rounding here has to be made in the vector rows too.
inline uint8_t Lerp(int d, int s, int w) { return static_cast<uint8_t>(d + ((s - d) * w >> 8)); }

// The part of a mask at (x, y) that lies on the destination. The sums are
// taken in 64 bits: x + mask width may pass the 32-bit range.
struct MaskRun {
    // One size serves both sides: the run starts at (dstX, dstY) in the destination and at (maskX,
    // maskY) in the mask. Use the values only when PlaceMask returned true.
    int32_t dstX, dstY, maskX, maskY, width, height;
};
// Clips each axis on its own. With x = -3, a mask 10 wide and a destination 5 wide, right is 7, so
// dstX = 0, maskX = 3 and width = min(5, 7) - 0 = 5.
bool PlaceMask(int32_t x, int32_t y, int32_t dstW, int32_t dstH, int32_t maskW, int32_t maskH, MaskRun* run) {
    const int64_t right = int64_t{x} + maskW, bottom = int64_t{y} + maskH;
    if (right <= 0 || x >= dstW || bottom <= 0 || y >= dstH) return false;
    run->dstX = std::max(x, 0);
    run->dstY = std::max(y, 0);
    // Negated in 64 bits because the lowest 32-bit value has no positive counterpart. The cast
    // back fits: x + maskW is above 0 here, so -x is less than maskW.
    run->maskX = x < 0 ? static_cast<int32_t>(-int64_t{x}) : 0;
    run->maskY = y < 0 ? static_cast<int32_t>(-int64_t{y}) : 0;
    run->width = static_cast<int32_t>(std::min<int64_t>(dstW, right) - run->dstX);
    run->height = static_cast<int32_t>(std::min<int64_t>(dstH, bottom) - run->dstY);
    // Catches empty masks that pass the first test: x = 2 with maskW = 0 gives right = 2, and only
    // the width of 0 turns it down.
    return run->width > 0 && run->height > 0;
}

// One pixel of the plain source-over. The row turns the mask byte into coverage, then the
// destination's alpha and that coverage select both the blend weight and the new alpha. The low
// byte of colour goes to d[0]; its top byte is not used.
struct MaskOverOp {
    uint32_t colour;
    const uint8_t* row;
    void operator()(uint8_t* d, const uint8_t* m) const {
        const uint8_t cov = row[*m];
        const int w = Weight(gAlphaOverWeightTable[d[3]][cov]);
        for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], static_cast<uint8_t>(colour >> (8 * c)), w);
        // Has to stay below the weight lookup, which needs the alpha from before the blend.
        d[3] = gAlphaUnionTable[d[3]][cov];
    }
};

#if defined(PMK_HAS_AVX2_ROWS)
// A colour through coverage mul(o, m), eight pixels a step: Over composites
// over the destination's alpha, a blend keeps it. PerRow takes colours[0] for
// every pixel, else colours[x]. Returns the pixels done; the SSE2 rows finish.
template <bool Over, bool PerRow>
PMK_AVX2 int32_t CoverageRowAvx2(uint8_t* dst, const uint8_t* mask, int32_t width, const uint32_t* colours, int o) {
    const __m256i o32 = _mm256_set1_epi32(o);
    // Clears the fourth byte of the source colours, so whatever a strip entry carries there cannot
    // reach the alpha lane.
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i one = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(colours[0])), rgb);
    int32_t x = 0;
    // Takes whole steps only, so no load or store passes the row's end: a width of 21 does 16
    // pixels here and leaves 5 to the caller.
    for (; x + 8 <= width; x += 8) {
        uint8_t* at = dst + Skip{x} * 4;
        // Read ahead as the AVX2 rows do, across the page at each row's end.
        _mm_prefetch(reinterpret_cast<const char*>(at + 512), _MM_HINT_T0);
        // 128 mask bytes and the 512 destination bytes above are both 128 pixels ahead. A prefetch
        // is only a hint and does not fault beyond the buffer.
        _mm_prefetch(reinterpret_cast<const char*>(mask + x + 128), _MM_HINT_T0);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i m = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + x)));
        const __m256i cov = MulLanes32x8(m, o32);
        // share ends up as the blend weight and alpha as the new destination alpha. Without Over,
        // share stays the bare coverage and alpha is not used.
        __m256i share = cov, alpha = cov, wLo, wHi;
        if constexpr (Over) OverWeightAndUnionx8(_mm256_srli_epi32(d, 24), cov, &share, &alpha);
        SpreadWeightsx8(WeightLanes32x8(share), &wLo, &wHi);
        const __m256i c =
            PerRow ? one : _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + x)), rgb);
        // The pack works within each 128-bit half, so pixel order survives only while the Lo and
        // Hi helpers split the register by halves in the same way.
        __m256i out = _mm256_packus_epi16(Lerp16x8(Lo16x8(d), Lo16x8(c), wLo), Lerp16x8(Hi16x8(d), Hi16x8(c), wHi));
        // The lerped fourth byte is discarded and the union of both alphas takes its place.
        if constexpr (Over) out = _mm256_or_si256(_mm256_and_si256(out, rgb), _mm256_slli_epi32(alpha, 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), out);
    }
    return x;
}
#endif

#if defined(PMK_HAS_AVX512_ROWS)
// The same sixteen pixels a step, the row's last ones under a lane mask, so
// the whole row is done here: glyph rows are short.
template <bool Over, bool PerRow>
PMK_AVX512 int32_t CoverageRowAvx512(uint8_t* dst, const uint8_t* mask, int32_t width, const uint32_t* colours, int o) {
    const __m512i o32 = _mm512_set1_epi32(o);
    const __m512i rgb = _mm512_set1_epi32(0x00FFFFFF);
    const __m512i one = _mm512_and_si512(_mm512_set1_epi32(static_cast<int>(colours[0])), rgb);
    for (int32_t x = 0; x < width; x += 16) {
        // Five pixels left give (1 << 5) - 1 = 0x1F, the five lowest lanes. The test for 16 keeps
        // the shift count below 16, as a long row would otherwise shift by more than the type
        // allows.
        const __mmask16 lanes = width - x >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (width - x)) - 1);
        uint8_t* at = dst + Skip{x} * 4;
        _mm_prefetch(reinterpret_cast<const char*>(at + 512), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(mask + x + 128), _MM_HINT_T0);
        // Lanes outside the mask read as zero and do not touch memory, so the last step may start
        // closer than 16 pixels to the end of the buffer. The mask bytes and the strip are loaded
        // in the same way.
        const __m512i d = _mm512_maskz_loadu_epi32(lanes, at);
        const __m512i cov = MulLanes32x16(_mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(lanes, mask + x)), o32);
        __m512i share = cov, alpha = cov;
        if constexpr (Over) OverWeightAndUnion16(_mm512_srli_epi32(d, 24), cov, &share, &alpha);
        const __m512i c = PerRow ? one : _mm512_and_si512(_mm512_maskz_loadu_epi32(lanes, colours + x), rgb);
        __m512i out = LerpColours16(d, c, WeightLanes32x16(share));
        if constexpr (Over) out = WithAlpha16(out, alpha);
        // Stores under the same lanes, leaving the pixels to the right of the row unchanged.
        _mm512_mask_storeu_epi32(at, lanes, out);
    }
    // The full width tells the callers that no column is left, so their narrower loops do not run.
    return width;
}
#endif

// The widest rows the processor has; returns the pixels done, which the SSE2
// rows finish.
template <bool Over, bool PerRow>
int32_t CoverageRowWide([[maybe_unused]] uint8_t* dst, [[maybe_unused]] const uint8_t* mask,
                        [[maybe_unused]] int32_t width, [[maybe_unused]] const uint32_t* colours,
                        [[maybe_unused]] int o) {
#if defined(PMK_HAS_AVX512_ROWS)
    // Tried first because it also finishes the row's tail; the AVX2 rows can leave up to seven
    // pixels.
    if (Avx512Rows()) return CoverageRowAvx512<Over, PerRow>(dst, mask, width, colours, o);
#endif
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) return CoverageRowAvx2<Over, PerRow>(dst, mask, width, colours, o);
#endif
    // No column done: the caller then starts its own loops at x = 0.
    return 0;
}

}  // namespace

// Width and height count the reduced pixels, so the buffer must hold 4 * width by 4 * height
// samples. Samples and results share the one pitch, and the result ends up in the top left corner
// of the buffer.
void ReduceCoverage4x4(uint8_t* buffer, Skip pitch, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The block is summed in full before its result is stored, because the first result
            // overwrites one of its own samples.
            uint8_t s = 0;
            for (int r = 0; r < 4; ++r) {
                const uint8_t* p = buffer + (4 * Skip{y} + r) * pitch + 4 * Skip{x};
                // The sum is kept modulo 256, so a block must total less than that: sixteen
                // samples of 16 would come out as 0. Bits 3 to 5 are then copied into the low
                // three bits, which turns a sum of 248 into 255 and 240 into 246.
                for (int c = 0; c < 4; ++c) s = static_cast<uint8_t>(s + p[c]);
            }
            // Written behind the samples still to be read: row y <= 4y, column x <= 4x.
            buffer[Skip{y} * pitch + x] = static_cast<uint8_t>(s | ((s >> 3) & 7));
        }
    }
}

// Treats the mask as on or off: any value but 0 paints the full colour. Returns 0 when mask and
// destination do not overlap, else 1, even if the mask turns out to be all zero.
int FillColorThroughMask(int32_t x, int32_t y, int r, int g, int b, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
                         Skip dstPitch, const uint8_t* mask, int32_t maskWidth, int32_t maskHeight, Skip maskPitch) {
    MaskRun run;
    if (!PlaceMask(x, y, dstWidth, dstHeight, maskWidth, maskHeight, &run)) return 0;
    // Stored in the destination's byte order, blue first. Each channel keeps its low eight bits
    // only, so 300 becomes 44.
    const uint8_t colour[3] = {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
    for (int32_t row = 0; row < run.height; ++row) {
        uint8_t* d = dst + (run.dstY + Skip{row}) * dstPitch + 4 * Skip{run.dstX};
        const uint8_t* m = mask + (run.maskY + Skip{row}) * maskPitch + run.maskX;
        for (int32_t i = 0; i < run.width; ++i, d += 4) {
            // Copies three bytes, so the pixel's alpha stays as it was.
            if (m[i] != 0) std::copy(colour, colour + 3, d);
        }
    }
    return 1;
}

// Same placement and return values as FillColorThroughMask, but the mask byte is a weight. Either
// the MMX kernel does the whole run or the table loop below does.
int BlendColorThroughMask(int32_t x, int32_t y, int r, int g, int b, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
                          Skip dstPitch, const uint8_t* mask, int32_t maskWidth, int32_t maskHeight, Skip maskPitch) {
    MaskRun run;
    if (!PlaceMask(x, y, dstWidth, dstHeight, maskWidth, maskHeight, &run)) return 0;
    uint8_t* d0 = dst + Skip{run.dstY} * dstPitch + 4 * Skip{run.dstX};
    const uint8_t* m0 = mask + Skip{run.maskY} * maskPitch + run.maskX;
    // Each channel is cut to eight bits before shifting, so an out-of-range value cannot spill
    // into its neighbour. Blue lands in the low byte, as in the array used by the plain path.
    const uint32_t packed = (static_cast<uint32_t>(r) & 0xFF) << 16 | (static_cast<uint32_t>(g) & 0xFF) << 8 |
                            (static_cast<uint32_t>(b) & 0xFF);
    if (gHasMmx) {
        // The kernel wants the distance from the end of one row to the start of the next, not the
        // pitch: a pitch of 64 bytes and a run of 10 pixels give 64 - 40 = 24.
        KernelMaskBlendColor32Mmx(d0, m0, dstPitch - 4 * Skip{run.width}, maskPitch - run.width, run.width, run.height,
                                  packed, gMulTable[255]);
        return 1;
    }
    const uint8_t colour[3] = {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
    for (int32_t row = 0; row < run.height; ++row) {
        uint8_t* d = d0 + Skip{row} * dstPitch;
        const uint8_t* m = m0 + Skip{row} * maskPitch;
        for (int32_t i = 0; i < run.width; ++i, d += 4) {
            // Zero leaves the pixel untouched instead of sending it through the tables.
            if (m[i] == 0) continue;
            for (int c = 0; c < 3; ++c) {
                // The two weights add up to 255: a mask value of 64 gives the colour 64 and the
                // destination 191. Alpha is not written.
                d[c] = static_cast<uint8_t>(gMulTable[colour[c]][m[i]] + gMulTable[255 - m[i]][d[c]]);
            }
        }
    }
    return 1;
}

// The skips mean the same as in the Mmx variant, which hands its arguments straight to this one
// when built without SSE2.
void KernelMaskOverColor32(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                           int32_t height, uint32_t colour, const uint8_t* opacityRow) {
    PlainRows<1, 4, false>(dst, mask, dstSkip, maskSkip, width, height, MaskOverOp{colour, opacityRow});
}

void KernelMaskOverColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                              int32_t height, uint32_t colour, const uint8_t* opacityRow) {
#if defined(__SSE2__)
    // Both halves of the register hold the same colour, so this one widened half serves the low
    // and the high pixel pair.
    const __m128i colour16 = Lo16(_mm_set1_epi32(static_cast<int>(colour & 0x00FFFFFF)));
    // Up to four pixels: the table lookups one by one, the blend four wide.
    auto step = [&](__m128i d, const uint8_t* m, int n) {
        // Lanes from n on keep weight 0 and alpha 0. With n = 1 they carry no pixel, and the
        // caller stores only the lowest lane.
        alignas(16) uint32_t px[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(px), d);
        int w[4] = {0, 0, 0, 0}, alpha[4] = {0, 0, 0, 0};
        for (int i = 0; i < n; ++i) {
            const uint32_t a = px[i] >> 24, cov = opacityRow[m[i]];
            w[i] = Weight(gAlphaOverWeightTable[a][cov]);
            // Shifted as unsigned: an alpha of 128 or more moved up by 24 would not fit a signed
            // int.
            alpha[i] = static_cast<int>(uint32_t{gAlphaUnionTable[a][cov]} << 24);
        }
        // The intrinsic lists words from high to low, so pixel 0 comes last. Each pixel has its
        // weight three times and a 0 for the alpha word.
        const __m128i wLo =
            _mm_set_epi16(0, short(w[1]), short(w[1]), short(w[1]), 0, short(w[0]), short(w[0]), short(w[0]));
        const __m128i wHi =
            _mm_set_epi16(0, short(w[3]), short(w[3]), short(w[3]), 0, short(w[2]), short(w[2]), short(w[2]));
        const __m128i blended = _mm_packus_epi16(Lerp16(Lo16(d), colour16, wLo), Lerp16(Hi16(d), colour16, wHi));
        return _mm_or_si128(_mm_and_si128(blended, _mm_set1_epi32(0x00FFFFFF)),
                            _mm_set_epi32(alpha[3], alpha[2], alpha[1], alpha[0]));
    };
    // Through a row of gMulTable every table is computed, four pixels at a time.
    const int o = MulRowOpacity(opacityRow);
    const __m128i o32 = _mm_set1_epi32(o);
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        // A negative o means the row is not one of gMulTable's, so coverage cannot be computed and
        // the table loop further down takes the whole line.
        if (o >= 0) {
            // The single colour is passed as a strip of one entry, which the PerRow form reads at
            // index 0 only.
            x = CoverageRowWide<true, true>(dst, mask, width, &colour, o);
            // The pointers must follow x, since the loops below advance them and the row skip
            // counts from the row's end. For width 23, AVX2 does 16 pixels, the next loop 4 and
            // the last loop 3.
            dst += Skip{x} * 4;
            mask += x;
            for (; x + 4 <= width; x += 4, dst += 16, mask += 4) {
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
                __m128i share, alpha, wLo, wHi;
                OverWeightAndUnion(_mm_srli_epi32(d, 24), MulLanes32(BytesTo32(mask), o32), &share, &alpha);
                SpreadWeights(WeightLanes32(share), &wLo, &wHi);
                const __m128i blended =
                    _mm_packus_epi16(Lerp16(Lo16(d), colour16, wLo), Lerp16(Hi16(d), colour16, wHi));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                                 _mm_or_si128(_mm_and_si128(blended, _mm_set1_epi32(0x00FFFFFF)),
                                              _mm_slli_epi32(alpha, 24)));
            }
        }
        // After the computed loop fewer than four pixels are left, so this one has work only when
        // o is negative.
        for (; x + 4 <= width; x += 4, dst += 16, mask += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), step(d, mask, 4));
        }
        for (; x < width; ++x, dst += 4, ++mask) {
            // Loads and stores a single pixel, so nothing beyond the row is touched. These columns
            // use the tables even if the rest was computed, so both ways must give equal results
            // or the right edge would show.
            const __m128i d = _mm_cvtsi32_si128(static_cast<int>(Load32(dst)));
            Store32(dst, static_cast<uint32_t>(_mm_cvtsi128_si32(step(d, mask, 1))));
        }
        // Correct only because the loops together advanced dst by exactly width pixels.
        dst += dstSkip;
        mask += maskSkip;
    }
#else
    KernelMaskOverColor32(dst, mask, dstSkip, maskSkip, width, height, colour, opacityRow);
#endif
}

namespace {

// Glyph kernels: the colour of each pixel from a strip, one entry per column
// (PerRow false) or per row. Blend keeps alpha; Over composites over it.
template <bool Over>
inline void GlyphPixel(uint8_t* d, uint8_t m, uint32_t colour, const uint8_t* row) {
    const uint8_t cov = row[m];
    // A blend weighs by coverage alone; Over also takes the destination's alpha into account,
    // which has to be read before the last line replaces it.
    const int w = Weight(Over ? gAlphaOverWeightTable[d[3]][cov] : cov);
    for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], static_cast<uint8_t>(colour >> (8 * c)), w);
    if constexpr (Over) d[3] = gAlphaUnionTable[d[3]][cov];
}

// Takes whole pitches and finds each row from the start, while GlyphRowsMmx takes skips. The strip
// needs height entries with PerRow and width entries without.
template <bool Over, bool PerRow>
void GlyphRows(uint8_t* dst, const uint8_t* mask, Skip dstPitch, Skip maskPitch, int32_t width, int32_t height,
               const uint32_t* strip, const uint8_t* row) {
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dst + Skip{y} * dstPitch;
        const uint8_t* m = mask + Skip{y} * maskPitch;
        for (int32_t x = 0; x < width; ++x) GlyphPixel<Over>(d + 4 * x, m[x], strip[PerRow ? y : x], row);
    }
}

#if defined(__SSE2__)
// Each row runs through up to four stages: the widest computed step, four computed pixels, four
// looked-up pixels, then single ones. Together they cover every column once, and x, dst and mask
// move on in step.
template <bool Over, bool PerRow>
void GlyphRowsMmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width, int32_t height,
                  const uint32_t* strip, const uint8_t* row) {
    // Up to four pixels: lookups one by one, the blend four wide.
    auto step = [&](__m128i d, const uint8_t* m, const uint32_t* colours, int n) {
        alignas(16) uint32_t px[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(px), d);
        int w[4] = {0, 0, 0, 0};
        uint32_t alpha[4] = {0, 0, 0, 0}, col[4] = {0, 0, 0, 0};
        for (int i = 0; i < n; ++i) {
            const uint32_t a = px[i] >> 24, cov = row[m[i]];
            w[i] = Weight(Over ? gAlphaOverWeightTable[a][cov] : cov);
            // The result's alpha byte is always taken from here, so a blend has to put the old
            // alpha back.
            alpha[i] = (Over ? uint32_t{gAlphaUnionTable[a][cov]} : a) << 24;
            // Reads only the n entries in use: a single pixel at the last column must not read
            // beyond the strip.
            col[i] = colours[PerRow ? 0 : i] & 0x00FFFFFF;
        }
        const __m128i c = _mm_set_epi32(static_cast<int>(col[3]), static_cast<int>(col[2]), static_cast<int>(col[1]),
                                        static_cast<int>(col[0]));
        const __m128i wLo =
            _mm_set_epi16(0, short(w[1]), short(w[1]), short(w[1]), 0, short(w[0]), short(w[0]), short(w[0]));
        const __m128i wHi =
            _mm_set_epi16(0, short(w[3]), short(w[3]), short(w[3]), 0, short(w[2]), short(w[2]), short(w[2]));
        const __m128i blended = _mm_packus_epi16(Lerp16(Lo16(d), Lo16(c), wLo), Lerp16(Hi16(d), Hi16(c), wHi));
        return _mm_or_si128(_mm_and_si128(blended, _mm_set1_epi32(0x00FFFFFF)),
                            _mm_set_epi32(static_cast<int>(alpha[3]), static_cast<int>(alpha[2]),
                                          static_cast<int>(alpha[1]), static_cast<int>(alpha[0])));
    };
    // Through a row of gMulTable nothing is looked up: the coverage is
    // computed four at a time, and a blend's alpha lanes weigh 0, keeping alpha.
    // Over computes the over tables as well.
    const int o = MulRowOpacity(row);
    const __m128i o32 = _mm_set1_epi32(o);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    auto wide = [&](__m128i d, const uint8_t* m, const uint32_t* colours) {
        const __m128i cov = MulLanes32(BytesTo32(m), o32);
        __m128i share = cov, alpha = cov, wLo, wHi;
        if constexpr (Over) OverWeightAndUnion(_mm_srli_epi32(d, 24), cov, &share, &alpha);
        SpreadWeights(WeightLanes32(share), &wLo, &wHi);
        // The column form loads four strip entries at once, which is why this is called only with
        // four columns left.
        const __m128i c = _mm_and_si128(PerRow ? _mm_set1_epi32(static_cast<int>(colours[0]))
                                               : _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours)),
                                        rgb);
        const __m128i blended = _mm_packus_epi16(Lerp16(Lo16(d), Lo16(c), wLo), Lerp16(Hi16(d), Hi16(c), wHi));
        if constexpr (Over) return _mm_or_si128(_mm_and_si128(blended, rgb), _mm_slli_epi32(alpha, 24));
        return blended;
    };
    for (int32_t y = 0; y < height; ++y) {
        // With PerRow this points at the row's own entry and is not moved along x; otherwise every
        // row starts again at the first column's colour.
        const uint32_t* colours = PerRow ? strip + y : strip;
        int32_t x = 0;
        if (o >= 0) {
            x = CoverageRowWide<Over, PerRow>(dst, mask, width, colours, o);
            dst += Skip{x} * 4;
            mask += x;
            for (; x + 4 <= width; x += 4, dst += 16, mask += 4) {
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
                // The strip is indexed by x because, unlike dst and mask, its pointer does not
                // advance within the row.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), wide(d, mask, PerRow ? colours : colours + x));
            }
        }
        for (; x + 4 <= width; x += 4, dst += 16, mask += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), step(d, mask, PerRow ? colours : colours + x, 4));
        }
        // At most three pixels remain here, each done with n = 1.
        for (; x < width; ++x, dst += 4, ++mask) {
            const __m128i d = _mm_cvtsi32_si128(static_cast<int>(Load32(dst)));
            Store32(dst, static_cast<uint32_t>(_mm_cvtsi128_si32(step(d, mask, PerRow ? colours : colours + x, 1))));
        }
        dst += dstSkip;
        mask += maskSkip;
    }
}
#endif

}  // namespace

// The plain kernels take pitches and a strip with one colour per column or per row, as the
// template arguments select. The Blend pair leaves the destination's alpha alone.
void KernelGlyphBlendImage32(uint8_t* dst, const uint8_t* mask, Skip dstPitch, Skip maskPitch, int32_t width,
                             int32_t height, const uint32_t* columnStrip, const uint8_t* opacityRow) {
    GlyphRows<false, false>(dst, mask, dstPitch, maskPitch, width, height, columnStrip, opacityRow);
}
void KernelGlyphBlendRowColor32(uint8_t* dst, const uint8_t* mask, Skip dstPitch, Skip maskPitch, int32_t width,
                                int32_t height, const uint32_t* rowStrip, const uint8_t* opacityRow) {
    GlyphRows<false, true>(dst, mask, dstPitch, maskPitch, width, height, rowStrip, opacityRow);
}
void KernelGlyphOverImage32(uint8_t* dst, const uint8_t* mask, Skip dstPitch, Skip maskPitch, int32_t width,
                            int32_t height, const uint32_t* columnStrip, const uint8_t* opacityRow) {
    GlyphRows<true, false>(dst, mask, dstPitch, maskPitch, width, height, columnStrip, opacityRow);
}
void KernelGlyphOverRowColor32(uint8_t* dst, const uint8_t* mask, Skip dstPitch, Skip maskPitch, int32_t width,
                               int32_t height, const uint32_t* rowStrip, const uint8_t* opacityRow) {
    GlyphRows<true, true>(dst, mask, dstPitch, maskPitch, width, height, rowStrip, opacityRow);
}
// The Mmx kernels take skips where the plain ones take pitches, so the two sets cannot be swapped
// without converting: skip = pitch - 4 * width for the destination and pitch - width for the mask.
void KernelGlyphBlendImage32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                                int32_t height, const uint32_t* columnStrip, const uint8_t* opacityRow) {
    GlyphRowsMmx<false, false>(dst, mask, dstSkip, maskSkip, width, height, columnStrip, opacityRow);
}
void KernelGlyphBlendRowColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                                   int32_t height, const uint32_t* rowStrip, const uint8_t* opacityRow) {
    GlyphRowsMmx<false, true>(dst, mask, dstSkip, maskSkip, width, height, rowStrip, opacityRow);
}
void KernelGlyphOverImage32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                               int32_t height, const uint32_t* columnStrip, const uint8_t* opacityRow) {
    GlyphRowsMmx<true, false>(dst, mask, dstSkip, maskSkip, width, height, columnStrip, opacityRow);
}
void KernelGlyphOverRowColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                                  int32_t height, const uint32_t* rowStrip, const uint8_t* opacityRow) {
    GlyphRowsMmx<true, true>(dst, mask, dstSkip, maskSkip, width, height, rowStrip, opacityRow);
}

// Darkens for a shift of 0 or below and lightens above it, channel by channel. The top byte of the
// result is 0 whatever the input had there.
uint32_t ShadeColorShift(uint32_t colour, int32_t shift) {
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const uint32_t ch = (colour >> (8 * k)) & 0xFF;
        if (shift <= 0) {
            // A shift of -2 takes 200 to 50. The negation is done in 64 bits for the lowest
            // int32_t, and the cap of 31 keeps the count valid while still clearing the channel.
            out |= (ch >> std::min(-int64_t{shift}, int64_t{31})) << (8 * k);
            continue;
        }
        const uint32_t s = static_cast<uint32_t>(shift) & 31;
        // Doubles s times as long as the channel cannot overflow: with s = 2 the limit is 63, so
        // 40 becomes 160.
        if (ch <= (255u >> s)) {
            out |= (ch << s) << (8 * k);
            continue;
        }
        // Toward 255, in the channel's own field: for G and R the bits below
        // the field take part, as the word-wide arithmetic does.
        const uint32_t field = 255u << (8 * k), e = ch << (8 * k);
        const uint32_t full = s == 0 ? 0 : (uint32_t{1} << s) - 1;
        // Covers (2^s - 1) / 2^s of the way to 255, and the product cannot exceed field - e. With
        // s = 2, blue 200 gives 200 + 3 * 13 = 239, but green 200 gives 241, since its lower bits
        // keep the fraction.
        out |= (e + full * ((field - e) >> s)) & field;
    }
    return out;
}

// Factors of -1, 0 and 1 return black, not the unchanged colour. Other negative factors divide and
// positive ones lighten; the top byte is dropped.
uint32_t ShadeColorFactor(uint32_t colour, int32_t factor) {
    if (factor >= -1 && factor <= 1) return 0;
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const int64_t ch = (colour >> (8 * k)) & 0xFF;
        int64_t v;
        // A factor of -3 takes 200 to 66. A factor of 3 multiplies up to 85, so 40 becomes 120;
        // above that it goes two thirds of the way to 255, so 200 becomes 200 + 110 / 3 = 236. The
        // 64-bit type keeps large factors from overflowing the product.
        if (factor <= -2)
            v = ch / -int64_t{factor};
        else if (ch <= 255 / factor)
            v = ch * factor;
        else
            v = ch + (int64_t{factor} - 1) * (255 - ch) / factor;
        out |= static_cast<uint32_t>(v & 0xFF) << (8 * k);
    }
    return out;
}

}  // namespace pmk
