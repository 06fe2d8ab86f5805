// Rule blends (coverage from a gray rule image through a ramp) and the
// horizontal box blur.
#include <algorithm>

#include "graphics/BlendTables.h"
#include "graphics/KernelRows.h"
#include "graphics/Kernels.h"

namespace pmk {
namespace {

using namespace kernel_rows;

// Turns a per-pixel coverage or a blurred pixel into a colour blend on 32-bit rows. For the rule
// blends, BuildRuleRamp fills a 256-entry ramp beforehand, Coverage looks it up, Weight widens the
// result and Lerp moves the destination's three colour bytes. For the blurs, a running sum slides
// along each row and hands every averaged pixel to a small functor that decides how it reaches the
// destination. The exported kernels at the end only choose a row loop and a functor; plain and
// wide loops take the same arguments, and skips are bytes from the end of one row to the start of
// the next.
inline int Weight(uint32_t x) { return x == 0 ? 0 : static_cast<int>(x) + 1; }
// Weights run from 0 to 256 rather than 255, so full coverage lands exactly on s: 255 becomes 256,
// and (s - d) * 256 >> 8 is s - d. Zero stays 0 and leaves d alone. The shift rounds downward for
// negative differences too: with w 128, 10 toward 11 stays 10, while 11 toward 10 becomes 10.
inline uint8_t Lerp(int d, int s, int w) { return static_cast<uint8_t>(d + ((s - d) * w >> 8)); }

// Coverage of one pixel: Alpha false scales the ramp by the source alpha;
// Alpha true reads the ramp at the rule, or at the source alpha without one.
template <bool Alpha>
inline int Coverage(const uint8_t* ramp, const uint8_t* rule, uint8_t sourceAlpha) {
    // Only the Alpha form tests rule for null; the other dereferences it at once, so its callers
    // must supply a rule image.
    if constexpr (Alpha)
        return ramp[rule ? *rule : sourceAlpha];
    else
        return gMulTable[ramp[*rule]][sourceAlpha];
}

// The scalar loop, one pixel at a time. The source alpha only feeds the coverage; the destination
// alpha byte is stepped over, not written.
template <bool Alpha>
void RuleRows(uint8_t* dst, const uint8_t* src, const uint8_t* rule, Skip dstSkip, Skip srcSkip, Skip ruleSkip,
              int32_t width, int32_t height, const uint8_t* ramp) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, dst += 4, src += 4) {
            const int w = Weight(static_cast<uint32_t>(Coverage<Alpha>(ramp, rule, src[3])));
            for (int c = 0; c < 3; ++c) dst[c] = Lerp(dst[c], src[c], w);
            // A null rule must stay null across pixels and rows, because Coverage takes null as
            // the sign to use the source alpha. Hence each advance of it is guarded.
            if (rule) ++rule;
        }
        // The inner loop has already moved both pointers past width pixels, so only the gap to the
        // next row is added.
        dst += dstSkip;
        src += srcSkip;
        if (rule) rule += ruleSkip;
    }
}

#if defined(__SSE2__)
// _mm_set_epi16 lists lanes from the highest down, so w0 lands in lanes 0 to 2 and w1 in lanes 4
// to 6. Lanes 3 and 7 are the alpha channels; their zero weight keeps the destination alpha.
inline __m128i PairWeights(int w0, int w1) {
    return _mm_set_epi16(0, short(w1), short(w1), short(w1), 0, short(w0), short(w0), short(w0));
}
// Up to four pixels: coverages looked up one by one, the blend four wide.
template <bool Alpha>
inline __m128i RuleSimd(__m128i d, __m128i s, const uint8_t* src, const uint8_t* rule, int n, const uint8_t* ramp) {
    // Pixels from n upward keep weight 0 and their source and rule bytes are not read, so a row's
    // tail can use this without running past its end.
    int w[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        w[i] = Weight(static_cast<uint32_t>(Coverage<Alpha>(ramp, rule ? rule + i : nullptr, src[4 * i + 3])));
    }
    return _mm_packus_epi16(Lerp16(Lo16(d), Lo16(s), PairWeights(w[0], w[1])),
                            Lerp16(Hi16(d), Hi16(s), PairWeights(w[2], w[3])));
}
// Four pixels: only the ramp is looked up; the scaling by the source alpha
// (mul, computed exactly) and the weights are four wide.
template <bool Alpha>
inline __m128i RuleWide(__m128i d, __m128i s, const uint8_t* rule, const uint8_t* ramp) {
    __m128i cov;
    // Without a rule the four source alphas index the ramp. They are spilled to memory because the
    // lookups are scalar; the top byte of each little-endian word is the alpha.
    if (Alpha && !rule) {
        alignas(16) uint32_t px[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(px), s);
        cov = _mm_set_epi32(ramp[px[3] >> 24], ramp[px[2] >> 24], ramp[px[1] >> 24], ramp[px[0] >> 24]);
    } else {
        // The last argument goes to the lowest lane, so rule[0] pairs with the first pixel in
        // memory.
        cov = _mm_set_epi32(ramp[rule[3]], ramp[rule[2]], ramp[rule[1]], ramp[rule[0]]);
        if constexpr (!Alpha) {
            // Rounded division by 255 without a divide: (c * a + 128) * 257 >> 16. The product is
            // at most 65025, so adding 128 still fits the low 16 bits of each lane and the upper
            // half stays 0. For c 128 and a 128: 16384 + 128 = 16512, and 16512 * 257 >> 16 is 64.
            const __m128i t = _mm_add_epi32(_mm_mullo_epi16(cov, _mm_srli_epi32(s, 24)), _mm_set1_epi32(128));
            cov = _mm_mulhi_epu16(t, _mm_set1_epi32(257));
        }
    }
    __m128i wLo, wHi;
    SpreadWeights(WeightLanes32(cov), &wLo, &wHi);
    return _mm_packus_epi16(Lerp16(Lo16(d), Lo16(s), wLo), Lerp16(Hi16(d), Hi16(s), wHi));
}

// Whole groups of four go through RuleWide and the zero to three left over go one by one through
// RuleSimd. Loads and stores are unaligned, so rows may start at any address.
template <bool Alpha>
void RuleRowsMmx(uint8_t* dst, const uint8_t* src, const uint8_t* rule, Skip dstSkip, Skip srcSkip, Skip ruleSkip,
                 int32_t width, int32_t height, const uint8_t* ramp) {
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + 4 <= width; x += 4, dst += 16, src += 16) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), RuleWide<Alpha>(d, s, rule, ramp));
            if (rule) rule += 4;
        }
        for (; x < width; ++x, dst += 4, src += 4) {
            // Only four bytes are loaded and stored here, since a 16-byte access could touch
            // memory beyond the row.
            const __m128i d = _mm_cvtsi32_si128(static_cast<int>(Load32(dst)));
            const __m128i s = _mm_cvtsi32_si128(static_cast<int>(Load32(src)));
            Store32(dst, static_cast<uint32_t>(_mm_cvtsi128_si32(RuleSimd<Alpha>(d, s, src, rule, 1, ramp))));
            if (rule) ++rule;
        }
        dst += dstSkip;
        src += srcSkip;
        if (rule) rule += ruleSkip;
    }
}

#if defined(PMK_HAS_AVX512_ROWS)
// The ramp held in four registers: each byte of idx looked up at once.
struct Ramp512 {
    // Each register holds 64 consecutive ramp entries, so the constructor needs all 256 bytes
    // readable.
    __m512i t0, t1, t2, t3;
    PMK_AVX512VBMI explicit Ramp512(const uint8_t* ramp)
        : t0(_mm512_loadu_si512(ramp)),
          t1(_mm512_loadu_si512(ramp + 64)),
          t2(_mm512_loadu_si512(ramp + 128)),
          t3(_mm512_loadu_si512(ramp + 192)) {}
    PMK_AVX512VBMI __m512i operator()(__m512i idx) const {
        // The two-table permute uses only the low seven bits of an index, so both halves of the
        // ramp are looked up and bit 7 picks between them. Index 200 has low bits 72, which is
        // byte 8 of t3, or ramp[192 + 8].
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), _mm512_permutex2var_epi8(t0, idx, t1),
                                      _mm512_permutex2var_epi8(t2, idx, t3));
    }
};

// Sixteen pixels a step, the last ones of a row under a lane mask.
template <bool Alpha>
PMK_AVX512VBMI void RuleRowsVbmi(uint8_t* dst, const uint8_t* src, const uint8_t* rule, Skip dstSkip, Skip srcSkip,
                                 Skip ruleSkip, int32_t width, int32_t height, const uint8_t* ramp) {
    const Ramp512 lookUp(ramp);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; x += 16, dst += 64, src += 64) {
            const int32_t n = width - x < 16 ? width - x : 16;
            // One bit per pixel still in the row: n = 16 gives 0xFFFF, n = 4 gives 0x000F. Masked
            // loads read zeros for the other lanes without touching their memory, and the masked
            // store leaves those pixels alone.
            const __mmask16 lanes = static_cast<__mmask16>((1u << n) - 1);
            const __m512i d = _mm512_maskz_loadu_epi32(lanes, dst), s = _mm512_maskz_loadu_epi32(lanes, src);
            __m512i cov;
            if (Alpha && !rule) {
                // Every byte of the pixels is looked up, colours included; the shift then keeps
                // just the result for the alpha byte.
                cov = _mm512_srli_epi32(lookUp(s), 24);
            } else {
                // rule is indexed by x and not advanced inside the row, unlike dst and src, so it
                // needs no correction at the row's end.
                const __m512i r = _mm512_zextsi128_si512(_mm_maskz_loadu_epi8(lanes, rule + x));
                cov = _mm512_cvtepu8_epi32(_mm512_castsi512_si128(lookUp(r)));
                if constexpr (!Alpha) cov = MulLanes32x16(cov, _mm512_srli_epi32(s, 24));
            }
            _mm512_mask_storeu_epi32(dst, lanes, LerpColours16(d, s, WeightLanes32x16(cov)));
        }
        // The last step went on past the row's end by the lanes it left out.
        const Skip over = Skip{(16 - width % 16) % 16} * 4;
        // For width 20 the two steps moved 128 bytes though the row has 80; over is 12 * 4 = 48
        // and takes the difference back. The outer % 16 in over makes it 0 when the width is a
        // multiple of 16.
        dst += dstSkip - over;
        src += srcSkip - over;
        if (rule) rule += Skip{width} + ruleSkip;
    }
}
#endif
#endif

// The box blur of one row: a running sum per channel over 2r + 1 pixels, the
// row's end pixels standing in for columns outside the image. out(d, blurred).
template <class Out>
void BlurRows(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
              int32_t leftRoom, int32_t rightRoom, int32_t radius, Out out) {
    // The clamp bounds the window to 255 pixels. A channel sum is then at most 255 * 255 = 65025,
    // which the wide versions rely on to keep sums in 16 bits.
    const int32_t r = std::clamp(radius, 0, 127);
    // Reciprocal of the window size in 16.16, rounded down. Radius 1 gives 21845; a sum of 300
    // becomes (300 * 21845 + 32768) >> 16 = 100. Radius 0 gives 65536, which returns the pixel
    // itself.
    const uint32_t m = 65536u / static_cast<uint32_t>(2 * r + 1);
    // Columns count from src, so leftRoom is how many pixels may be read before it and rightRoom
    // is the last readable column, not a number of pixels beyond width. std::clamp needs -leftRoom
    // <= rightRoom.
    auto at = [&](const uint8_t* row, int32_t k) {
        return row + 4 * static_cast<Skip>(std::clamp(k, -leftRoom, rightRoom));
    };
    for (int32_t y = 0; y < height; ++y) {
        uint32_t sum[4] = {0, 0, 0, 0};
        // Fills the window for column 0. The loop below keeps sum equal to the window around x
        // whenever a pixel is output.
        for (int32_t k = -r; k <= r; ++k) {
            const uint8_t* p = at(src, k);
            for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
        for (int32_t x = 0; x < width; ++x, dst += 4) {
            uint8_t blurred[4];
            for (int c = 0; c < 4; ++c) blurred[c] = static_cast<uint8_t>((sum[c] * m + 32768) >> 16);
            out(dst, blurred);
            // Slides the window to x + 1. The pixel leaving on the left is read from the source
            // after destination pixels up to x are written, so with a radius above 0 a row cannot
            // be blurred onto itself.
            const uint8_t* in = at(src, x + r + 1);
            const uint8_t* outgoing = at(src, x - r);
            // A negative difference wraps in unsigned arithmetic and the addition wraps back, so
            // the sum stays exact.
            for (int c = 0; c < 4; ++c) sum[c] += in[c] - outgoing[c];
        }
        dst += dstSkip;
        // src did not move during the row, so it takes the whole row plus the skip, whereas dst
        // needs only its skip.
        src += Skip{width} * 4 + srcSkip;
    }
}

#if defined(__SSE2__)
#if defined(PMK_HAS_AVX2_ROWS)
// Four rows at a time in the sixteen 16-bit lanes of an AVX2 register, by the
// arithmetic of the paired rows below; returns the rows done (a multiple of four).
template <class Out>
PMK_AVX2 int32_t BlurRowQuads(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                              int32_t height, int32_t leftRoom, int32_t rightRoom, int32_t radius, Out out) {
    const int32_t r = std::clamp(radius, 0, 127);
    const uint32_t m = 65536u / static_cast<uint32_t>(2 * r + 1);
    // For radius 0, m is 65536 and this cast makes it 0, so the loop below must bypass the
    // multiplication in that case.
    const __m256i m16 = _mm256_set1_epi16(static_cast<short>(m));
    const Skip srcRow = Skip{width} * 4 + srcSkip, dstRow = Skip{width} * 4 + dstSkip;
    auto at = [&](int32_t k) { return 4 * static_cast<Skip>(std::clamp(k, -leftRoom, rightRoom)); };
    int32_t y = 0;
    for (; y + 4 <= height; y += 4) {
        const uint8_t* s[4] = {src, src + srcRow, src + 2 * srcRow, src + 3 * srcRow};
        // Gathers one column from four rows and widens it to 16 bits: rows 0 and 1 fill the low
        // 128 bits, rows 2 and 3 the high. off is a byte offset shared by all four rows.
        auto quad = [&](Skip off) PMK_AVX2 {
            const __m128i lo = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(Load32(s[0] + off))),
                                                  _mm_cvtsi32_si128(static_cast<int>(Load32(s[1] + off))));
            const __m128i hi = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(Load32(s[2] + off))),
                                                  _mm_cvtsi32_si128(static_cast<int>(Load32(s[3] + off))));
            return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(lo, hi));
        };
        // The window's pixels in the order they leave it: pixel x - r leaves
        // at x, having entered 2r + 1 steps before, so it is read back from
        // here instead of gathered from the four rows a second time. Columns
        // past either end of the source all read its end pixel: gathered once
        // and counted, so a window wider than the row costs no more than the row.
        alignas(32) __m256i window[255];
        // Number of ring slots in use. The array is sized for the largest clamped radius, 2 * 127
        // + 1 = 255.
        const int32_t n = 2 * r + 1;
        const __m256i first = quad(at(-leftRoom)), last = quad(at(rightRoom));
        // from to to is the part of the first window that lies inside the source. With r 5,
        // leftRoom 2 and rightRoom 3 it is -2 to 3, six pixels; first counts from + r = 3 times
        // and last r - to = 2 times, which makes the eleven of the window.
        const int32_t from = std::max(-r, -leftRoom), to = std::min(r, rightRoom);
        __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(first, _mm256_set1_epi16(static_cast<short>(from + r))),
                                       _mm256_mullo_epi16(last, _mm256_set1_epi16(static_cast<short>(r - to))));
        for (int32_t k = from; k <= to; ++k) {
            // Slots for columns outside from to to stay unset. The loop below does not read them,
            // as it takes first or last for those columns.
            window[k + r] = quad(at(k));
            sum = _mm256_add_epi16(sum, window[k + r]);
        }
        int32_t leaving = 0;
        for (int32_t x = 0; x < width; ++x) {
            // Rounds as the scalar rows do, without 32-bit lanes: the high half of the product,
            // plus 1 when the low half reaches 32768. A sum of 300 at radius 1 gives 6553500,
            // whose high half is 99 and low half 65436, hence 100.
            const __m256i v = r == 0 ? sum
                                     : _mm256_add_epi16(_mm256_mulhi_epu16(sum, m16),
                                                        _mm256_srli_epi16(_mm256_mullo_epi16(sum, m16), 15));
            // Each half packs its two rows into its low eight bytes.
            alignas(32) uint8_t blurred[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(blurred), _mm256_packus_epi16(v, v));
            const Skip px = Skip{x} * 4;
            out(dst + px, blurred);
            out(dst + dstRow + px, blurred + 4);
            out(dst + 2 * dstRow + px, blurred + 16);
            out(dst + 3 * dstRow + px, blurred + 20);
            const int32_t in = x + r + 1, gone = x - r;
            const __m256i entering = in > rightRoom ? last : quad(at(in));
            // The order of these tests matters: columns beyond either end must use first or last
            // before the ring is considered, since their initial slots may be unset.
            const __m256i left = gone < -leftRoom ? first : gone > rightRoom ? last : window[leaving];
            sum = _mm256_add_epi16(sum, _mm256_sub_epi16(entering, left));
            // Column x + r + 1 takes the slot of column x - r just removed, as the two are n
            // apart. The slot must be read into left before it is overwritten.
            window[leaving] = entering;
            if (++leaving == n) leaving = 0;
        }
        src += 4 * srcRow;
        dst += 4 * dstRow;
    }
    // The caller's pointers are unchanged, since src and dst are copies here; it must advance them
    // by this many rows itself.
    return y;
}
#endif

// The same blur two rows at a time: each row's four running sums in 16-bit
// lanes, row 0 low and row 1 high. A window holds at most 255 pixels, so a
// sum stays below 65536, and (sum * m + 32768) >> 16 is the high half of the
// product plus the top bit of its low half. out(d, blurred) as the plain rows.
template <class Out>
void BlurRowPairs(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                  int32_t leftRoom, int32_t rightRoom, int32_t radius, Out out) {
    const int32_t r = std::clamp(radius, 0, 127);
    const uint32_t m = 65536u / static_cast<uint32_t>(2 * r + 1);
    const __m128i m16 = _mm_set1_epi16(static_cast<short>(m));
    const __m128i zero = _mm_setzero_si128();
    const Skip srcRow = Skip{width} * 4 + srcSkip, dstRow = Skip{width} * 4 + dstSkip;
    auto at = [&](int32_t k) { return 4 * static_cast<Skip>(std::clamp(k, -leftRoom, rightRoom)); };
    int32_t y = 0;
#if defined(PMK_HAS_AVX2_ROWS)
    // Takes as many groups of four rows as fit and leaves zero to three for the paired loop, which
    // continues from the updated y, src and dst.
    if (gKernelAvx2 && height >= 4) {
        y = BlurRowQuads(dst, src, dstSkip, srcSkip, width, height, leftRoom, rightRoom, radius, out);
        src += y * srcRow;
        dst += y * dstRow;
    }
#endif
    for (; y < height; y += 2) {
        const bool two = y + 1 < height;
        const uint8_t* s0 = src;
        // With an odd row left, the second half reads the same row again rather than one past the
        // image, and its result is dropped at the output step.
        const uint8_t* s1 = two ? src + srcRow : src;
        auto pair = [&](Skip off) {
            const __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(Load32(s0 + off))),
                                                    _mm_cvtsi32_si128(static_cast<int>(Load32(s1 + off))));
            return _mm_unpacklo_epi8(both, zero);
        };
        // Columns past either end read its end pixel: gathered once and counted.
        const __m128i first = pair(at(-leftRoom)), last = pair(at(rightRoom));
        const int32_t from = std::max(-r, -leftRoom), to = std::min(r, rightRoom);
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(first, _mm_set1_epi16(static_cast<short>(from + r))),
                                    _mm_mullo_epi16(last, _mm_set1_epi16(static_cast<short>(r - to))));
        // The window's inner columns are added singly, on top of the end pixels already counted by
        // multiplication.
        for (int32_t k = from; k <= to; ++k) sum = _mm_add_epi16(sum, pair(at(k)));
        uint8_t* d0 = dst;
        uint8_t* d1 = dst + dstRow;
        for (int32_t x = 0; x < width; ++x, d0 += 4, d1 += 4) {
            // m is 65536 only for a window of one pixel, whose blur is the pixel.
            const __m128i v =
                r == 0 ? sum : _mm_add_epi16(_mm_mulhi_epu16(sum, m16), _mm_srli_epi16(_mm_mullo_epi16(sum, m16), 15));
            alignas(16) uint8_t blurred[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(blurred), _mm_packus_epi16(v, zero));
            out(d0, blurred);
            // d1 points past the last row when only one remains, so this guard is what keeps the
            // write inside the image.
            if (two) out(d1, blurred + 4);
            const int32_t in = x + r + 1, gone = x - r;
            const __m128i entering = in > rightRoom ? last : pair(at(in));
            // Unlike the four-row version, this reads the leaving pixel again from the source;
            // at() covers a column past the right end by clamping it.
            const __m128i left = gone < -leftRoom ? first : pair(at(gone));
            sum = _mm_add_epi16(sum, _mm_sub_epi16(entering, left));
        }
        src += 2 * srcRow;
        dst += 2 * dstRow;
    }
}
#endif

// Replaces all four bytes, so here the blurred alpha reaches the destination; the other two
// functors change the colours only.
struct CopyOut {
    void operator()(uint8_t* d, const uint8_t* b) const { std::copy(b, b + 4, d); }
};
// w is a ready weight from 0 to 256, computed once per call, not a raw opacity.
struct OpacityOut {
    int w;
    void operator()(uint8_t* d, const uint8_t* b) const {
        for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], b[c], w);
    }
};
// The blurred alpha, not that of the original pixel, indexes row, so coverage softens along with
// the colours. Any byte can occur, so row needs 256 entries.
struct AlphaOut {
    const uint8_t* row;
    void operator()(uint8_t* d, const uint8_t* b) const {
        const int w = Weight(row[b[3]]);
        for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], b[c], w);
    }
};

}  // namespace

// rule must not be null here: the ramp value it selects is scaled by the source alpha.
void KernelRule32(uint8_t* dst, const uint8_t* src, const uint8_t* rule, Skip dstSkip, Skip srcSkip, Skip ruleSkip,
                  int32_t width, int32_t height, const uint8_t* ramp) {
    RuleRows<false>(dst, src, rule, dstSkip, srcSkip, ruleSkip, width, height, ramp);
}
// Same contract as KernelRule32, including a rule that is not null. VbmiRows() selects the
// sixteen-pixel loop where it is built in; otherwise rows go four pixels at a time.
void KernelRule32Mmx(uint8_t* dst, const uint8_t* src, const uint8_t* rule, Skip dstSkip, Skip srcSkip, Skip ruleSkip,
                     int32_t width, int32_t height, const uint8_t* ramp) {
#if defined(PMK_HAS_AVX512_ROWS)
    if (VbmiRows()) return RuleRowsVbmi<false>(dst, src, rule, dstSkip, srcSkip, ruleSkip, width, height, ramp);
#endif
    RuleRowsMmx<false>(dst, src, rule, dstSkip, srcSkip, ruleSkip, width, height, ramp);
}
// The source alpha does not scale the result: with a rule it is ignored, and with a null rule it
// takes the rule's place as ramp index. ruleSkip is unused in the second case.
void KernelRuleAlpha32(uint8_t* dst, const uint8_t* src, const uint8_t* rule, Skip dstSkip, Skip srcSkip, Skip ruleSkip,
                       int32_t width, int32_t height, const uint8_t* ramp) {
    RuleRows<true>(dst, src, rule, dstSkip, srcSkip, ruleSkip, width, height, ramp);
}
void KernelRuleAlpha32Mmx(uint8_t* dst, const uint8_t* src, const uint8_t* rule, Skip dstSkip, Skip srcSkip,
                          Skip ruleSkip, int32_t width, int32_t height, const uint8_t* ramp) {
#if defined(PMK_HAS_AVX512_ROWS)
    if (VbmiRows()) return RuleRowsVbmi<true>(dst, src, rule, dstSkip, srcSkip, ruleSkip, width, height, ramp);
#endif
    RuleRowsMmx<true>(dst, src, rule, dstSkip, srcSkip, ruleSkip, width, height, ramp);
}

// Fills the ramp with opacity on one side of an edge at f, 0 on the other, and a linear slope of
// soft entries between. A front below 256 puts opacity under the edge; from 256 on the sides swap
// and the edge runs again from -1. Fronts 101 and 357 both give f = 100.
void BuildRuleRamp(uint8_t ramp[256], uint32_t front, uint32_t soft, uint8_t opacity) {
    const bool rising = front < 256;
    const int f = static_cast<int>(rising ? front - 1 : front - 257);
    // With soft 0, end equals f, so the sloped branch is not reached and its division by soft does
    // not happen; the edge is then a hard step.
    const int end = std::min(f + static_cast<int>(soft), 256);
    for (int i = 0; i < 256; ++i) {
        if (i < f) {
            ramp[i] = rising ? opacity : 0;
        } else if (i < end) {
            // With f 100 and soft 50, entry 125 gives 25 * 255 / 50 = 127. That reads column 128
            // of the opacity's table row when rising is true and column 127 otherwise.
            const int q = (i - f) * 255 / static_cast<int>(soft);
            ramp[i] = gMulTable[opacity][rising ? 255 - q : q];
        } else {
            ramp[i] = rising ? 0 : opacity;
        }
    }
}

void KernelHBlur32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                   int32_t leftRoom, int32_t rightRoom, int32_t radius) {
    BlurRows(dst, src, dstSkip, srcSkip, width, height, leftRoom, rightRoom, radius, CopyOut{});
}
// Only the low byte of opacity counts: 255 becomes weight 256 and replaces the colours, while 256
// would wrap to 0 and change nothing.
void KernelHBlur32Opacity(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                          int32_t leftRoom, int32_t rightRoom, int32_t radius, int32_t opacity) {
    BlurRows(dst, src, dstSkip, srcSkip, width, height, leftRoom, rightRoom, radius,
             OpacityOut{Weight(static_cast<uint8_t>(opacity))});
}
// opacityRow maps each blurred alpha to a coverage, so the caller can fold an overall opacity into
// the table.
void KernelHBlur32Alpha(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                        int32_t leftRoom, int32_t rightRoom, int32_t radius, const uint8_t* opacityRow) {
    BlurRows(dst, src, dstSkip, srcSkip, width, height, leftRoom, rightRoom, radius, AlphaOut{opacityRow});
}

#if defined(__SSE2__)
// Gives the same bytes as KernelHBlur32, as the paired rows use the same rounding and edge
// handling.
void KernelHBlur32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                      int32_t leftRoom, int32_t rightRoom, int32_t radius) {
    BlurRowPairs(dst, src, dstSkip, srcSkip, width, height, leftRoom, rightRoom, radius, CopyOut{});
}
void KernelHBlur32OpacityMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, int32_t leftRoom, int32_t rightRoom, int32_t radius, int32_t opacity) {
    BlurRowPairs(dst, src, dstSkip, srcSkip, width, height, leftRoom, rightRoom, radius,
                 OpacityOut{Weight(static_cast<uint8_t>(opacity))});
}
void KernelHBlur32AlphaMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                           int32_t leftRoom, int32_t rightRoom, int32_t radius, const uint8_t* opacityRow) {
    BlurRowPairs(dst, src, dstSkip, srcSkip, width, height, leftRoom, rightRoom, radius, AlphaOut{opacityRow});
}
#else
// Without SSE2 the Mmx names remain available and forward to the scalar kernels, so callers need
// no conditional code.
void KernelHBlur32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                      int32_t leftRoom, int32_t rightRoom, int32_t radius) {
    KernelHBlur32(dst, src, dstSkip, srcSkip, width, height, leftRoom, rightRoom, radius);
}
void KernelHBlur32OpacityMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, int32_t leftRoom, int32_t rightRoom, int32_t radius, int32_t opacity) {
    KernelHBlur32Opacity(dst, src, dstSkip, srcSkip, width, height, leftRoom, rightRoom, radius, opacity);
}
void KernelHBlur32AlphaMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                           int32_t leftRoom, int32_t rightRoom, int32_t radius, const uint8_t* opacityRow) {
    KernelHBlur32Alpha(dst, src, dstSkip, srcSkip, width, height, leftRoom, rightRoom, radius, opacityRow);
}
#endif

}  // namespace pmk
