// Solid-colour kernels: blend, add and subtract a colour over a rectangle, and
// paint a colour through an 8-bit coverage mask. Every one keeps alpha.
#include <algorithm>

#include "graphics/BlendTables.h"
#include "graphics/KernelRows.h"
#include "graphics/Kernels.h"

namespace pmk {
namespace {

using namespace kernel_rows;

// Maps 0..255 to a factor out of 256, so that a shift by 8 can stand in for a division: 255
// becomes 256 and reaches the colour exactly, 128 becomes 129, and 0 stays 0 so that a zero weight
// changes nothing.
inline int Weight(uint32_t x) { return x == 0 ? 0 : static_cast<int>(x) + 1; }
// Channel c counts from the low byte of the word, the same order in which the kernels index a
// pixel's bytes; c = 3 would be the alpha byte, which the loops here leave out.
inline uint8_t Byte(uint32_t v, int c) { return static_cast<uint8_t>(v >> (8 * c)); }

// Every pixel of the rectangle through op(pixel address).
template <class Op>
inline void FillRows(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, Op op) {
    // dstSkip is the byte distance from the end of one row to the start of the next, not the row
    // pitch, because dst has already moved width * 4 bytes. A width or height of zero draws
    // nothing.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, dst += 4) op(dst);
        dst += dstSkip;
    }
}

// Sign is 1 to add and -1 to subtract. The sum is formed in int and clamped before it is narrowed,
// so 200 + 100 gives 255 and 50 - 100 gives 0 instead of wrapping.
template <int Sign>
struct FillArithOp {
    uint32_t colour;
    void operator()(uint8_t* d) const {
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::clamp(d[c] + Sign * Byte(colour, c), 0, 255));
    }
};
// Wraps another pixel operation and leaves pixels equal to the key as they are.
template <class Op>
struct KeyedFillOp {
    uint32_t key;
    Op op;
    void operator()(uint8_t* d) const {
        // The whole word is compared, alpha byte included: a pixel with the key's RGB but another
        // alpha is still drawn on.
        if (Load32(d) != key) op(d);
    }
};

// Mask kernels: w = weight(mul(o, m)); blend toward, add or subtract the colour.
template <int Kind>  // 0 blend, 1 add, -1 subtract
inline void MaskPixel(uint8_t* d, uint8_t m, uint32_t colour, const uint8_t* row) {
    // The mask byte goes through the row first and only then becomes a weight, so the row decides
    // how strongly each coverage value counts.
    const int w = Weight(row[m]);
    for (int c = 0; c < 3; ++c) {
        const int ch = d[c], k = Byte(colour, c);
        // No clamp is needed here: w is at most 256, so the result stays between ch and k. The
        // shift rounds down for negative differences too: with w = 129, going from 200 to 100
        // gives 200 - 51 = 149, while going from 100 to 200 gives 150.
        if constexpr (Kind == 0)
            d[c] = static_cast<uint8_t>(ch + ((k - ch) * w >> 8));
        else
            d[c] = static_cast<uint8_t>(std::clamp(ch + Kind * (k * w >> 8), 0, 255));
    }
}
// The mask holds one byte per pixel while dst holds four, so each advances at its own pace and has
// its own end-of-row skip, both counted in bytes.
template <int Kind>
void MaskRows(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width, int32_t height,
              uint32_t colour, const uint8_t* row) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, dst += 4) MaskPixel<Kind>(dst, *mask++, colour, row);
        dst += dstSkip;
        mask += maskSkip;
    }
}

#if defined(__SSE2__)
// Unsigned saturating arithmetic gives the same result as the scalar clamp to 0..255. It also runs
// over the alpha lanes, so colour must carry 0 there for alpha to survive.
template <int Sign, bool Keyed>
struct FillArithSimd {
    __m128i colour, key;
    __m128i operator()(__m128i d) const {
        const __m128i v = Sign > 0 ? _mm_adds_epu8(d, colour) : _mm_subs_epu8(d, colour);
        return Keyed ? KeepWhereKey(v, d, d, key) : v;
    }
};

#if defined(PMK_HAS_AVX2_ROWS)
template <int Sign, bool Keyed>
struct FillArithWide {
    __m256i colour, key;
    PMK_AVX2 __m256i operator()(__m256i d) const {
        const __m256i v = Sign > 0 ? _mm256_adds_epu8(d, colour) : _mm256_subs_epu8(d, colour);
        if constexpr (!Keyed) return v;
        // The compare yields all ones in each 32-bit lane that equals the key. Those lanes take
        // the old pixel d and the others the new value v, which replaces a branch per pixel.
        const __m256i hit = _mm256_cmpeq_epi32(d, key);
        return _mm256_or_si256(_mm256_and_si256(hit, d), _mm256_andnot_si256(hit, v));
    }
};
// Repeats the 128-bit constants in both halves of the wide registers, so the wide and narrow
// operators work from the same colour and key.
template <int Sign, bool Keyed>
PMK_AVX2 void FillArithAvx2(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height,
                            const FillArithSimd<Sign, Keyed>& narrow) {
    Avx2Each(dst, dstSkip, width, height,
                 FillArithWide<Sign, Keyed>{_mm256_broadcastsi128_si256(narrow.colour),
                                            _mm256_broadcastsi128_si256(narrow.key)},
                 narrow);
}
#endif

template <int Sign, bool Keyed>
void FillArithMmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour, uint32_t key) {
    // The colour's top byte is cleared because the saturating add or subtract touches all four
    // bytes, and a zero there keeps alpha. The key stays whole, since it is compared with entire
    // pixels.
    const FillArithSimd<Sign, Keyed> narrow{_mm_set1_epi32(static_cast<int>(colour & 0x00FFFFFF)),
                                            _mm_set1_epi32(static_cast<int>(key))};
#if defined(PMK_HAS_AVX2_ROWS)
    // The width is chosen at run time: a build that contains the AVX2 rows still takes the 128-bit
    // path when gKernelAvx2 is not set.
    if (gKernelAvx2) return FillArithAvx2(dst, dstSkip, width, height, narrow);
#endif
    SimdEach(dst, dstSkip, width, height, narrow);
}

// Spreads two pixel weights over eight 16-bit lanes, w0 over the low four and w1 over the high
// four. The arguments run from the highest lane down, so the zeros land in the alpha lanes and
// leave alpha unchanged.
inline __m128i PairWeights(int w0, int w1) {
    return _mm_set_epi16(0, short(w1), short(w1), short(w1), 0, short(w0), short(w0), short(w0));
}
// Up to four mask bytes per step; the weights are looked up, the arithmetic is wide.
template <int Kind>
inline __m128i MaskWide(__m128i d, __m128i colour16, __m128i wLo, __m128i wHi) {
    if constexpr (Kind == 0) {
        return _mm_packus_epi16(Lerp16(Lo16(d), colour16, wLo), Lerp16(Hi16(d), colour16, wHi));
    } else {
        // The product is at most 255 * 256 = 65280, which fits 16 bits only as an unsigned number.
        // Hence the logical shift: an arithmetic one would turn products above 32767 negative, and
        // the pack would then make them 0.
        const __m128i t = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(colour16, wLo), 8),
                                           _mm_srli_epi16(_mm_mullo_epi16(colour16, wHi), 8));
        return Kind > 0 ? _mm_adds_epu8(d, t) : _mm_subs_epu8(d, t);
    }
}
// Does the same arithmetic as MaskWide, but looks its weights up, so it works with any row
// contents. Only n mask bytes are read, and pixels past n keep weight 0 and so come out unchanged.
template <int Kind>
inline __m128i MaskSimd(__m128i d, const uint8_t* m, int n, __m128i colour16, const uint8_t* row) {
    int w[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) w[i] = Weight(row[m[i]]);
    const __m128i wLo = PairWeights(w[0], w[1]), wHi = PairWeights(w[2], w[3]);
    if constexpr (Kind == 0) {
        return _mm_packus_epi16(Lerp16(Lo16(d), colour16, wLo), Lerp16(Hi16(d), colour16, wHi));
    } else {
        const __m128i t = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(colour16, wLo), 8),
                                           _mm_srli_epi16(_mm_mullo_epi16(colour16, wHi), 8));
        return Kind > 0 ? _mm_adds_epu8(d, t) : _mm_subs_epu8(d, t);
    }
}
template <int Kind>
void MaskRowsMmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width, int32_t height,
                 uint32_t colour, const uint8_t* row) {
    // One half-register of widened colour covers two pixels. All four pixels of the source
    // register are equal, so the same value serves both the low and the high half of d.
    const __m128i colour16 = Lo16(_mm_set1_epi32(static_cast<int>(colour & 0x00FFFFFF)));
    // Through a row of gMulTable the weights are computed four at a time.
    const int o = MulRowOpacity(row);
    // Only the loop guarded by o >= 0 uses this, so a negative o does no harm here.
    const __m128i o32 = _mm_set1_epi32(o);
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        if (o >= 0) {
            // Takes every full group of four, which leaves the table-lookup loop below nothing to
            // do. With a negative o this loop is skipped and the lookup loop takes those groups
            // instead. The loads and stores are unaligned, so dst needs no 16-byte alignment.
            for (; x + 4 <= width; x += 4, dst += 16, mask += 4) {
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
                __m128i wLo, wHi;
                SpreadWeights(WeightLanes32(MulLanes32(BytesTo32(mask), o32)), &wLo, &wHi);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), MaskWide<Kind>(d, colour16, wLo, wHi));
            }
        }
        for (; x + 4 <= width; x += 4, dst += 16, mask += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), MaskSimd<Kind>(d, mask, 4, colour16, row));
        }
        // The last zero to three pixels go one at a time, so that neither the mask nor dst is
        // touched past the end of the row: a width of 7 makes one step of four and three single
        // ones.
        for (; x < width; ++x, dst += 4, ++mask) {
            const __m128i d = _mm_cvtsi32_si128(static_cast<int>(Load32(dst)));
            Store32(dst, static_cast<uint32_t>(_mm_cvtsi128_si32(MaskSimd<Kind>(d, mask, 1, colour16, row))));
        }
        dst += dstSkip;
        mask += maskSkip;
    }
}
#endif

// Blends toward a fixed colour with a lookup and an add per channel, because the colour's share is
// the same for every pixel. The two shares cannot pass 255 together: at their largest they are o
// and 255 - o. For o = 128, colour 200 and pixel 100 the sum is 100 + 50 = 150.
struct FillBlendOp {
    const uint8_t* keep;  // row 255 - o
    uint8_t take[3];      // mul(c, o) per channel
    void operator()(uint8_t* d) const {
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(take[c] + keep[d[c]]);
    }
};
// Only the low byte of the opacity and of each colour part counts, so an opacity of 256 acts as 0.
// The shares are stored blue, green, red to match the byte order of a pixel in memory.
FillBlendOp MakeFillBlend(int32_t opacity, int r, int g, int b) {
    const uint8_t o = static_cast<uint8_t>(opacity);
    return FillBlendOp{gMulTable[255 - o],
                       {gMulTable[static_cast<uint8_t>(b)][o], gMulTable[static_cast<uint8_t>(g)][o],
                        gMulTable[static_cast<uint8_t>(r)][o]}};
}

#if defined(__SSE2__)
// The same sums four pixels wide: mul(k, d) = (t * 257) >> 16 with
// t = k * d + 128 is exactly (k * d + 127) / 255 for bytes. The alpha lanes
// weigh 255 and take 0, which gives the alpha back.
struct FillBlendSimd {
    __m128i keep16, take16;
    __m128i Half(__m128i d16) const {
        // The sum peaks at 255 * 255 + 128 = 65153, so it fits 16 bits unsigned, and the high
        // multiply must be the unsigned one. For k = 127 and d = 100, t is 12828 and the result
        // 50, as in the scalar table.
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, keep16), _mm_set1_epi16(128));
        return _mm_add_epi16(_mm_mulhi_epu16(t, _mm_set1_epi16(257)), take16);
    }
    __m128i operator()(__m128i d) const { return _mm_packus_epi16(Half(Lo16(d)), Half(Hi16(d))); }
};
// With Keyed false the key member is never read, so callers may pass any value for it.
template <bool Keyed>
struct FillBlendKeyedSimd {
    FillBlendSimd blend;
    __m128i key;
    __m128i operator()(__m128i d) const {
        const __m128i v = blend(d);
        return Keyed ? KeepWhereKey(v, d, d, key) : v;
    }
};
#if defined(PMK_HAS_AVX2_ROWS)
template <bool Keyed>
struct FillBlendWide {
    __m256i keep16, take16, key;
    PMK_AVX2 __m256i Half(__m256i d16) const {
        const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d16, keep16), _mm256_set1_epi16(128));
        return _mm256_add_epi16(_mm256_mulhi_epu16(t, _mm256_set1_epi16(257)), take16);
    }
    PMK_AVX2 __m256i operator()(__m256i d) const {
        // Both halves go through the same sum and are packed back to bytes. No value exceeds 255
        // by then, so the pack's saturation never alters a channel.
        const __m256i v = _mm256_packus_epi16(Half(Lo16x8(d)), Half(Hi16x8(d)));
        if constexpr (!Keyed) return v;
        const __m256i hit = _mm256_cmpeq_epi32(d, key);
        return _mm256_or_si256(_mm256_and_si256(hit, d), _mm256_andnot_si256(hit, v));
    }
};
template <bool Keyed>
PMK_AVX2 void FillBlendAvx2(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height,
                            const FillBlendKeyedSimd<Keyed>& narrow) {
    Avx2Each(dst, dstSkip, width, height,
                 FillBlendWide<Keyed>{_mm256_broadcastsi128_si256(narrow.blend.keep16),
                                      _mm256_broadcastsi128_si256(narrow.blend.take16),
                                      _mm256_broadcastsi128_si256(narrow.key)},
                 narrow);
}
#endif
#if defined(PMK_HAS_AVX512_ROWS)
template <bool Keyed>
struct FillBlend512 {
    __m512i keep16, take16, key;
    PMK_AVX512 __m512i Half(__m512i d16) const {
        const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(d16, keep16), _mm512_set1_epi16(128));
        return _mm512_add_epi16(_mm512_mulhi_epu16(t, _mm512_set1_epi16(257)), take16);
    }
    PMK_AVX512 __m512i operator()(__m512i d) const {
        const __m512i zero = _mm512_setzero_si512();
        // Unpack and pack both work within each 128-bit lane, so the pixels return to their
        // original places without a permute.
        const __m512i v =
            _mm512_packus_epi16(Half(_mm512_unpacklo_epi8(d, zero)), Half(_mm512_unpackhi_epi8(d, zero)));
        if constexpr (!Keyed) return v;
        // The compare gives one mask bit per pixel, and the move puts the old pixel back wherever
        // its bit is set.
        return _mm512_mask_mov_epi32(v, _mm512_cmpeq_epi32_mask(d, key), d);
    }
};
// Unlike the AVX2 variant, this hands only the wide operator to the row walker; narrow serves just
// as the source of the constants.
template <bool Keyed>
PMK_AVX512 void FillBlendAvx512(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height,
                                const FillBlendKeyedSimd<Keyed>& narrow) {
    Avx512Each(dst, dstSkip, width, height,
               FillBlend512<Keyed>{_mm512_broadcast_i32x4(narrow.blend.keep16),
                                   _mm512_broadcast_i32x4(narrow.blend.take16), _mm512_broadcast_i32x4(narrow.key)});
}
#endif
// Prepares the constants once, then passes them to the widest rows available: AVX-512 is asked
// first, then AVX2, then the 128-bit loop. The row walkers want a skip, so the pitch is reduced by
// the row's own bytes: a pitch of 1024 with 200 pixels leaves 224.
template <bool Keyed>
void FillBlendMmx(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t opacity, int r, int g, int b,
                  uint32_t key) {
    const FillBlendOp op = MakeFillBlend(opacity, r, g, b);
    const short keep = static_cast<short>(255 - static_cast<uint8_t>(opacity));
    // The alpha lanes must hold exactly 255 here and 0 in take16; any other pair would change the
    // alpha of every pixel drawn.
    const __m128i keep16 = _mm_set_epi16(255, keep, keep, keep, 255, keep, keep, keep);
    const __m128i take16 = _mm_set_epi16(0, op.take[2], op.take[1], op.take[0], 0, op.take[2], op.take[1], op.take[0]);
    const FillBlendKeyedSimd<Keyed> narrow{{keep16, take16}, _mm_set1_epi32(static_cast<int>(key))};
#if defined(PMK_HAS_AVX512_ROWS)
    if (Avx512Rows()) return FillBlendAvx512(dst, dstPitch - Skip{width} * 4, width, height, narrow);
#endif
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) return FillBlendAvx2(dst, dstPitch - Skip{width} * 4, width, height, narrow);
#endif
    SimdEach(dst, dstPitch - Skip{width} * 4, width, height, narrow);
}
#endif

}  // namespace

// The blend fills take the full row pitch, whereas the add, subtract and mask kernels take the
// bytes left over after a row. The two are not interchangeable.
void KernelFillBlend32Mmx(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t opacity, int r, int g,
                          int b) {
    FillBlendMmx<false>(dst, dstPitch, width, height, opacity, r, g, b, 0);
}
void KernelFillBlend32KeyedMmx(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t opacity, int r,
                               int g, int b, uint32_t key) {
    FillBlendMmx<true>(dst, dstPitch, width, height, opacity, r, g, b, key);
}

// Scalar counterpart of the wide fill: it reads the multiplication table where the wide one
// computes the same rounded product, so both give equal pixels.
void KernelFillBlend32(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t opacity, int r, int g,
                       int b) {
    FillRows(dst, dstPitch - Skip{width} * 4, width, height, MakeFillBlend(opacity, r, g, b));
}
void KernelFillBlend32Keyed(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t opacity, int r, int g,
                            int b, uint32_t key) {
    FillRows(dst, dstPitch - Skip{width} * 4, width, height,
             KeyedFillOp<FillBlendOp>{key, MakeFillBlend(opacity, r, g, b)});
}

void KernelFillAdd32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour) {
    FillRows(dst, dstSkip, width, height, FillArithOp<1>{colour});
}
// The key is tested against the pixel as it was before the addition, so a pixel that only becomes
// equal to the key through the fill is still written.
void KernelFillAdd32Keyed(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour, uint32_t key) {
    FillRows(dst, dstSkip, width, height, KeyedFillOp<FillArithOp<1>>{key, {colour}});
}
void KernelFillSub32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour) {
    FillRows(dst, dstSkip, width, height, FillArithOp<-1>{colour});
}
void KernelFillSub32Keyed(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour, uint32_t key) {
    FillRows(dst, dstSkip, width, height, KeyedFillOp<FillArithOp<-1>>{key, {colour}});
}
// The 0 passed as key is a filler that the unkeyed variant does not look at; pixels of value 0 are
// filled like the rest.
void KernelFillAdd32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour) {
    FillArithMmx<1, false>(dst, dstSkip, width, height, colour, 0);
}
void KernelFillAdd32KeyedMmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour, uint32_t key) {
    FillArithMmx<1, true>(dst, dstSkip, width, height, colour, key);
}
void KernelFillSub32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour) {
    FillArithMmx<-1, false>(dst, dstSkip, width, height, colour, 0);
}
void KernelFillSub32KeyedMmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t colour, uint32_t key) {
    FillArithMmx<-1, true>(dst, dstSkip, width, height, colour, key);
}

// opacityRow is indexed directly by mask bytes, so it needs an entry for every value the mask can
// hold, up to 256 of them.
void KernelMaskBlendColor32(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                            int32_t height, uint32_t colour, const uint8_t* opacityRow) {
    MaskRows<0>(dst, mask, dstSkip, maskSkip, width, height, colour, opacityRow);
}
void KernelMaskAddColor32(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width, int32_t height,
                          uint32_t colour, const uint8_t* opacityRow) {
    MaskRows<1>(dst, mask, dstSkip, maskSkip, width, height, colour, opacityRow);
}
void KernelMaskSubColor32(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width, int32_t height,
                          uint32_t colour, const uint8_t* opacityRow) {
    MaskRows<-1>(dst, mask, dstSkip, maskSkip, width, height, colour, opacityRow);
}
// Any row is accepted. One that MulRowOpacity recognises merely lets the weights be computed
// rather than looked up.
void KernelMaskBlendColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                               int32_t height, uint32_t colour, const uint8_t* opacityRow) {
    MaskRowsMmx<0>(dst, mask, dstSkip, maskSkip, width, height, colour, opacityRow);
}
void KernelMaskAddColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                             int32_t height, uint32_t colour, const uint8_t* opacityRow) {
    MaskRowsMmx<1>(dst, mask, dstSkip, maskSkip, width, height, colour, opacityRow);
}
// The share k * w >> 8 is rounded down before it is subtracted, exactly as for adding, so both
// directions move a channel by the same amount until it reaches 0 or 255.
void KernelMaskSubColor32Mmx(uint8_t* dst, const uint8_t* mask, Skip dstSkip, Skip maskSkip, int32_t width,
                             int32_t height, uint32_t colour, const uint8_t* opacityRow) {
    MaskRowsMmx<-1>(dst, mask, dstSkip, maskSkip, width, height, colour, opacityRow);
}

}  // namespace pmk
