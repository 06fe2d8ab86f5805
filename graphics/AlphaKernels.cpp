// Kernels that treat the alpha byte as a channel of its own: the blend by the
// source alpha, alpha moved to and from 8-bit planes, colour-only and
// alpha-only copies.
#include <algorithm>
#include <climits>
#include <cstring>

#include "graphics/BlendTables.h"
#include "graphics/KernelRows.h"
#include "graphics/Kernels.h"

namespace pmk {
namespace {

using namespace kernel_rows;

// The plain blend: the destination weighs 255 - a (256 at a = 0), so a
// half-way blend comes out one lower than the SSE2 one, which weighs 256 - a.
struct BlendAlphaOp {
    void operator()(uint8_t* d, const uint8_t* s) const {
        const uint32_t a = s[3];
        // An alpha of 255 is raised to 256, so that the shift by 8 returns the source byte
        // unchanged; with 255 a source byte of 200 would come out 199. Line by line the same is
        // done for the destination at a = 0.
        const uint32_t ws = a == 255 ? 256 : a;
        const uint32_t wd = a == 0 ? 256 : 255 - a;
        // The two weights add up to 255 or 256, so the sum stays within a byte. With a = 128 and
        // both bytes 200, ws is 128 and wd is 127, which gives 100 + 99 = 199.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::min(255u, (s[c] * ws >> 8) + (d[c] * wd >> 8)));
        // The result's alpha is cleared whatever the source alpha was, so even a fully clear
        // source pixel changes the destination's fourth byte. The SIMD versions clear it too.
        d[3] = 0;
    }
};
// The plane's byte replaces the alpha outright and the three colour bytes are not touched. The
// AVX2 row loop also uses this for the pixels left at a row's end.
struct AlphaFrom8Op {
    void operator()(uint8_t* d, const uint8_t* s) const { d[3] = *s; }
};
struct AlphaTo8Op {
    void operator()(uint8_t* d, const uint8_t* s) const { *d = s[3]; }
};
struct AlphaScreenOp {
    // The first index is the alpha already in the destination and the second the plane's byte; the
    // result goes back into the alpha only.
    void operator()(uint8_t* d, const uint8_t* s) const { d[3] = gAlphaUnionTable[d[3]][*s]; }
};
struct RgbOnlyOp {
    void operator()(uint8_t* d, const uint8_t* s) const {
        // Loaded as a little-endian word, byte 3 of the pixel is the top byte, so the low 24 bits
        // are the colour and the destination's alpha is put back above them.
        Store32(d, (Load32(s) & 0x00FFFFFF) | (Load32(d) & 0xFF000000));
    }
};
// The key is compared with the whole source word, alpha included: with key 0x00FF00FF a pixel
// 0x80FF00FF is not skipped and its colour is copied. A pixel equal to the key leaves the
// destination as it was.
struct RgbOnlyKeyedOp {
    uint32_t key;
    void operator()(uint8_t* d, const uint8_t* s) const {
        const uint32_t v = Load32(s);
        if (v != key) Store32(d, (v & 0x00FFFFFF) | (Load32(d) & 0xFF000000));
    }
};
struct AlphaOnlyOp {
    void operator()(uint8_t* d, const uint8_t* s) const {
        Store32(d, (Load32(d) & 0x00FFFFFF) | (Load32(s) & 0xFF000000));
    }
};

#if defined(__SSE2__)
// The blend given ws in both halves of each pixel's lane, wd = 256 - ws.
// floor(v * w / 256) is the high half of (v << 8) * w: B and R shifted up in
// their own lanes, G masked in the high byte of its lane, whose sum is
// shifted back. The alpha lanes come out 0.
[[gnu::always_inline]] inline __m128i BlendAlphaWeighed(__m128i d, __m128i s, __m128i ws) {
    // The weights are 0 to 256, so a weight of 256 leaves 0 for the other side and returns its own
    // bytes exactly. As the two weights add up to 256, the two products of a channel add up to at
    // most 255 and do not carry into the next byte.
    const __m128i wd = _mm_sub_epi16(_mm_set1_epi16(256), ws);
    // The shift by 8 drops G and alpha out of their lanes and leaves B and R in the high bytes.
    // For s = 200, d = 100 and ws = 64 the lane gets 50 + 75 = 125.
    const __m128i br =
        _mm_add_epi16(_mm_mulhi_epu16(_mm_slli_epi16(s, 8), ws), _mm_mulhi_epu16(_mm_slli_epi16(d, 8), wd));
    const __m128i gMask = _mm_set1_epi32(0x0000FF00);
    // The sum lands in the low byte of G's lane, next to B, which is why it is shifted up by 8
    // before the two halves are joined.
    const __m128i g =
        _mm_add_epi16(_mm_mulhi_epu16(_mm_and_si128(s, gMask), ws), _mm_mulhi_epu16(_mm_and_si128(d, gMask), wd));
    return _mm_or_si128(br, _mm_slli_epi16(g, 8));
}
struct BlendAlphaSimd {
    __m128i operator()(__m128i d, __m128i s) const {
        // Sprites are mostly clear or opaque: four such pixels need no weighing.
        const __m128i alphaLanes = _mm_set1_epi32(static_cast<int>(0xFF000000));
        const __m128i a = _mm_and_si128(s, alphaLanes);
        // All four source pixels are clear, so the weights would be 0 and 256 and give the
        // destination's colours back. The alpha is masked off here and in the opaque case because
        // the weighed path gives 0 there as well.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) return _mm_andnot_si128(alphaLanes, d);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaLanes)) == 0xFFFF) return _mm_andnot_si128(alphaLanes, s);
        // ws = a, 256 for 255.
        const __m128i a32 = _mm_srli_epi32(s, 24);
        // The comparison yields -1 in a lane that holds 255, and subtracting it adds one, so 255
        // becomes 256 and other alphas stay as they are.
        const __m128i ws32 = _mm_sub_epi32(a32, _mm_cmpeq_epi32(a32, _mm_set1_epi32(255)));
        // BlendAlphaWeighed multiplies 16-bit lanes, two to a pixel, so the weight is copied into
        // the upper half: 0x00000040 becomes 0x00400040.
        return BlendAlphaWeighed(d, s, _mm_or_si128(ws32, _mm_slli_epi32(ws32, 16)));
    }
};
// Eight pixels a step without AVX2: the eight alphas in one register's 16-bit
// lanes give the short cut's test and the weights at once; each row's last
// pixels go through BlendAlphaSimd, which gives the same pixels.
void BlendAlphaRowsSse2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
    const __m128i alphaLanes = _mm_set1_epi32(static_cast<int>(0xFF000000));
    const __m128i k255 = _mm_set1_epi16(255), zero = _mm_setzero_si128();
    // Clear or opaque pixels in any mix: the source's colour where opaque.
    const auto pick = [&](__m128i d, __m128i s, __m128i opaque) {
        // The opaque mask chooses between source and destination pixel by pixel, then the alpha is
        // cleared to match the weighed result.
        return _mm_andnot_si128(alphaLanes, _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, d)));
    };
    const auto eight = [&](__m128i d0, __m128i d1, __m128i s0, __m128i s1, __m128i& out0, __m128i& out1) {
        // Alphas of 0 to 255 fit the signed 16-bit range, so the pack does not saturate them.
        // Lanes 0 to 3 hold the pixels of s0 and lanes 4 to 7 those of s1.
        const __m128i a = _mm_packs_epi32(_mm_srli_epi32(s0, 24), _mm_srli_epi32(s1, 24));
        const __m128i opaque = _mm_cmpeq_epi16(a, k255);
        // Unlike the test in BlendAlphaSimd, this one accepts clear and opaque pixels side by
        // side; a single partly clear pixel among the eight sends them all through the weighing.
        if (_mm_movemask_epi8(_mm_or_si128(opaque, _mm_cmpeq_epi16(a, zero))) == 0xFFFF) {
            // Interleaving the mask with itself widens each 16-bit lane to a whole 32-bit pixel:
            // the low half serves the first four pixels and the high half the last four.
            out0 = pick(d0, s0, _mm_unpacklo_epi16(opaque, opaque));
            out1 = pick(d1, s1, _mm_unpackhi_epi16(opaque, opaque));
        } else {
            const __m128i ws = _mm_sub_epi16(a, opaque);  // 256 for 255
            // The same interleaving puts each weight into both halves of its pixel's lane, the
            // layout BlendAlphaWeighed needs.
            out0 = BlendAlphaWeighed(d0, s0, _mm_unpacklo_epi16(ws, ws));
            out1 = BlendAlphaWeighed(d1, s1, _mm_unpackhi_epi16(ws, ws));
        }
    };
    SimdRows32x8(dst, src, dstSkip, srcSkip, width, height, eight, BlendAlphaSimd{});
}
#if defined(PMK_HAS_AVX2_ROWS)
// Eight pixels with the same weights and rounding as BlendAlphaSimd, which finishes the row ends
// beside it. The two must stay in step, or the last pixels of a row would differ from the rest.
struct BlendAlphaWide {
    PMK_AVX2 __m256i operator()(__m256i d, __m256i s) const {
        const __m256i alphaLanes = _mm256_set1_epi32(static_cast<int>(0xFF000000));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i a = _mm256_and_si256(s, alphaLanes);
        if (AllLanes(_mm256_cmpeq_epi32(a, zero))) return _mm256_andnot_si256(alphaLanes, d);
        if (AllLanes(_mm256_cmpeq_epi32(a, alphaLanes))) return _mm256_andnot_si256(alphaLanes, s);
        const __m256i a32 = _mm256_srli_epi32(s, 24);
        const __m256i ws32 = _mm256_sub_epi32(a32, _mm256_cmpeq_epi32(a32, _mm256_set1_epi32(255)));
        const __m256i w2 = _mm256_or_si256(ws32, _mm256_slli_epi32(ws32, 16));
        // Each pixel needs its weight in four 16-bit lanes here, one per channel. The unpack works
        // within each 128-bit half, so wsLo covers pixels 0, 1, 4 and 5 and wsHi covers 2, 3, 6
        // and 7, in the order of the byte unpacks below.
        const __m256i wsLo = _mm256_unpacklo_epi32(w2, w2), wsHi = _mm256_unpackhi_epi32(w2, w2);
        const __m256i k256 = _mm256_set1_epi16(256);
        // Unpacking with zero as the first operand puts each byte into the high half of its lane,
        // which is v << 8, so the high half of the product is floor(v * w / 256).
        const __m256i lo =
            _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), wsLo),
                             _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), _mm256_sub_epi16(k256, wsLo)));
        const __m256i hi =
            _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), wsHi),
                             _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), _mm256_sub_epi16(k256, wsHi)));
        // The pack also works within 128-bit halves and so undoes the unpacks' order. The sums are
        // at most 255, so it does not saturate. The alpha was weighed along with the colours and
        // has to be masked off.
        return _mm256_andnot_si256(alphaLanes, _mm256_packus_epi16(lo, hi));
    }
};
PMK_AVX2 void BlendAlphaRowsAvx2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                 int32_t height) {
    Avx2Rows32(dst, src, dstSkip, srcSkip, width, height, BlendAlphaWide{}, BlendAlphaSimd{});
}
#endif
// A bitwise choice between the two pixels: with kRgb it copies the colour and keeps the
// destination's alpha, with kAlpha the other way round. No arithmetic is involved, so the result
// is exact.
struct MaskedSimd {
    __m128i fromSource;  // bits taken from the source
    __m128i operator()(__m128i d, __m128i s) const {
        return _mm_or_si128(_mm_and_si128(s, fromSource), _mm_andnot_si128(fromSource, d));
    }
};
// The mix is worked out for all four pixels first and the key applied afterwards, with the unmixed
// destination and source at hand. It is the counterpart of RgbOnlyKeyedOp.
struct MaskedKeyedSimd {
    __m128i fromSource, key;
    __m128i operator()(__m128i d, __m128i s) const { return KeepWhereKey(MaskedSimd{fromSource}(d, s), d, s, key); }
};
// The masks follow the little-endian pixel word, with alpha in the top byte.
const __m128i kRgb = _mm_set1_epi32(0x00FFFFFF);
const __m128i kAlpha = _mm_set1_epi32(static_cast<int>(0xFF000000));

#if defined(PMK_HAS_AVX2_ROWS)
struct MaskedWide {
    __m256i fromSource;
    PMK_AVX2 __m256i operator()(__m256i d, __m256i s) const {
        return _mm256_or_si256(_mm256_and_si256(s, fromSource), _mm256_andnot_si256(fromSource, d));
    }
};
PMK_AVX2 void MaskedRowsAvx2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, __m128i fromSource) {
    // The 128-bit mask is repeated in both halves for the wide step and passed on as it is for the
    // narrow one, so both take the same bits from the source.
    Avx2Rows32(dst, src, dstSkip, srcSkip, width, height, MaskedWide{_mm256_broadcastsi128_si256(fromSource)},
               MaskedSimd{fromSource});
}
// Sixteen, then eight alpha bytes a step, each moved to the top byte of its pixel.
template <bool Fetch>
PMK_AVX2 inline int32_t AlphaFrom8RowAvx2(uint8_t* dst, const uint8_t* src, int32_t width) {
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    int32_t x = 0;
    // Returns the number of pixels done, a multiple of 8; the pointers are copies, so the caller
    // has to advance its own. A width of 30 takes one step of sixteen and one of eight, returns 24
    // and leaves six pixels over.
    for (; x + 16 <= width; x += 16, src += 16, dst += 64) {
        if constexpr (Fetch) _mm_prefetch(reinterpret_cast<const char*>(dst + 512), _MM_HINT_T0);
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m256i a0 = _mm256_slli_epi32(_mm256_cvtepu8_epi32(m), 24);
        // The widening reads only the low eight bytes of its operand, so the upper eight are
        // shifted down for the second half.
        const __m256i a1 = _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(m, 8)), 24);
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_or_si256(_mm256_and_si256(d0, rgb), a0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), _mm256_or_si256(_mm256_and_si256(d1, rgb), a1));
    }
    for (; x + 8 <= width; x += 8, src += 8, dst += 32) {
        const __m256i a = _mm256_slli_epi32(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src))), 24);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_or_si256(_mm256_and_si256(d, rgb), a));
    }
    return x;
}
// Every row in one call, each row's last bytes one at a time.
template <bool Fetch>
PMK_AVX2 void AlphaFrom8RowsAvx2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                 int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        const int32_t done = AlphaFrom8RowAvx2<Fetch>(dst, src, width);
        // The destination moves four bytes for each byte of the plane. After the last pixels both
        // pointers stand at the end of the row, and the skips carry them to the start of the next.
        dst += Skip{done} * 4;
        src += done;
        for (int32_t x = done; x < width; ++x, dst += 4, ++src) AlphaFrom8Op{}(dst, src);
        dst += dstSkip;
        src += srcSkip;
    }
}
#endif
#if defined(PMK_HAS_AVX512_ROWS)
// The channel copies own some bytes of each pixel and leave the rest alone,
// so they store through a byte mask and never read the destination: a step
// is one load and one store, as a plain copy's. Stores are 256 bits wide and
// the destination is brought to a 32-byte boundary first, as a masked store
// across two lines or of 512 bits runs at half speed or less.
template <uint32_t Bytes>
struct SourceBytes256 {
    static constexpr int kSrcBytes = 4;
    // One bit for each destination byte: 0x77777777 stores bytes 0 to 2 of every pixel and
    // 0x88888888 byte 3.
    static constexpr __mmask32 kStore = Bytes;
    PMK_AVX512 __m256i Get(const uint8_t* s) const { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)); }
    PMK_AVX512 __m256i Part(const uint8_t* s, int32_t n) const {
        // The low 4 * n bits are set, 0xFFF for three pixels. Bytes whose bit is clear are not
        // accessed, so a load at the end of a row does not reach past it.
        return _mm256_maskz_loadu_epi8(static_cast<__mmask32>((uint64_t{1} << (4 * n)) - 1), s);
    }
    PMK_AVX512 void Get32(const uint8_t* s, __m256i& a, __m256i& b, __m256i& c, __m256i& d) const {
        a = Get(s);
        b = Get(s + 32);
        c = Get(s + 64);
        d = Get(s + 96);
    }
};
// Alpha bytes repeated in both 128-bit lanes and shuffled into the top bytes
// of their pixels: with eight bytes, lane 0 takes bytes 0..3 and lane 1 bytes
// 4..7; with sixteen, the second shuffle takes bytes 8..15 alike.
struct AlphaFrom8Bytes256 {
    static constexpr int kSrcBytes = 1;
    // Only the alpha byte of each pixel is stored, so the zeros the shuffle leaves in the other
    // three bytes never reach the destination.
    static constexpr __mmask32 kStore = 0x88888888u;
    __m256i low, high;
    PMK_AVX512 static AlphaFrom8Bytes256 Make() {
        // The list runs from the highest byte down, and an index of -1 yields zero. Each alpha
        // thus lands in byte 3 of its pixel, the byte that kStore lets through.
        const __m256i low = _mm256_set_epi8(7, -1, -1, -1, 6, -1, -1, -1, 5, -1, -1, -1, 4, -1, -1, -1, 3, -1, -1, -1,
                                            2, -1, -1, -1, 1, -1, -1, -1, 0, -1, -1, -1);
        // Adding 8 to the top byte of each pixel's indices turns 0..7 into 8..15; the -1 entries
        // have 0 added and still yield zero.
        return AlphaFrom8Bytes256{low, _mm256_add_epi8(low, _mm256_set1_epi32(0x08000000))};
    }
    PMK_AVX512 __m256i Get(const uint8_t* s) const {
        // The eight bytes are repeated in every 64-bit lane because the shuffle cannot cross
        // between 128-bit halves: the upper half needs its own copy to find bytes 4 to 7.
        return _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(Load64(s))), low);
    }
    PMK_AVX512 __m256i Part(const uint8_t* s, int32_t n) const {
        // Here a pixel is one source byte, so the mask has n bits rather than 4 * n: 0b111 for
        // three pixels.
        const __m128i a = _mm_maskz_loadu_epi8(static_cast<__mmask16>((1u << n) - 1), s);
        return _mm256_shuffle_epi8(_mm256_broadcastq_epi64(a), low);
    }
    // One load of sixteen bytes for two steps.
    PMK_AVX512 void Get32(const uint8_t* s, __m256i& a, __m256i& b, __m256i& c, __m256i& d) const {
        const __m256i first = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        const __m256i second = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)));
        a = _mm256_shuffle_epi8(first, low);
        b = _mm256_shuffle_epi8(first, high);
        c = _mm256_shuffle_epi8(second, low);
        d = _mm256_shuffle_epi8(second, high);
    }
    static uint64_t Load64(const uint8_t* s) {
        uint64_t v;
        std::memcpy(&v, s, 8);
        return v;
    }
};

// The first n (under eight) pixels; the pointers move past them.
template <class Step>
PMK_AVX512 inline void ByteMaskedPart(uint8_t*& dst, const uint8_t*& src, int32_t n, const Step& step) {
    // Two masks are joined: the bytes the step owns and the bytes of the first n pixels. For alpha
    // and n = 3 that is 0x88888888 & 0xFFF = 0x888, three bytes written.
    _mm256_mask_storeu_epi8(dst, Step::kStore & static_cast<__mmask32>((uint64_t{1} << (4 * n)) - 1), step.Part(src, n));
    src += Skip{n} * Step::kSrcBytes;
    dst += Skip{n} * 4;
}

// 32 * N pixels, every load before the first store.
template <int N, class Step>
PMK_AVX512 inline void ByteMaskedBlock(uint8_t* dst, const uint8_t* src, const Step& step) {
    // Each register holds eight destination pixels, so N = 4 fills sixteen registers and covers
    // 512 destination bytes.
    __m256i r[4 * N];
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i)
        step.Get32(src + 32 * i * Step::kSrcBytes, r[4 * i], r[4 * i + 1], r[4 * i + 2], r[4 * i + 3]);
#pragma GCC unroll 16
    for (int i = 0; i < 4 * N; ++i) _mm256_mask_storeu_epi8(dst + 32 * i, Step::kStore, r[i]);
}

// Each row is done as a head up to the 32-byte boundary, blocks of falling size, single steps of
// eight and a masked rest. Step supplies the source layout and the bytes to store, so the loops
// are the same for the three copies.
template <bool Fetch, class Step>
PMK_AVX512 inline void ByteMaskedRowsWith(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                          int32_t height, Step step) {
    constexpr int kS = Step::kSrcBytes;
    for (int32_t y = 0; y < height; ++y) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(dst);
        // The pixels up to the next 32-byte boundary: an address with remainder 20 needs 12 more
        // bytes, a head of 3. If the address is not a multiple of 4, no whole number of pixels
        // reaches the boundary, so the head is left out and the stores stay unaligned.
        int32_t head = at % 4 == 0 ? static_cast<int32_t>((0 - at) % 32 / 4) : 0;
        // A narrow row can end before the boundary; the head is then the whole row and nothing is
        // left for the loops.
        if (head > width) head = width;
        if (head) ByteMaskedPart(dst, src, head, step);
        int32_t left = width - head;
        // Loads before their stores, so that they need not wait behind them:
        // sixteen or eight where the rows are in the cache (the longer step
        // leaves fewer turns of the loop beside the stores), four where they
        // come from memory.
        if constexpr (!Fetch) {
            for (; left >= 128; left -= 128, src += 128 * kS, dst += 512) ByteMaskedBlock<4>(dst, src, step);
            // Fewer than 128 pixels are left here, so one step of 64 is enough, and the loop of 32
            // below then runs at most once.
            if (left >= 64) {
                left -= 64;
                ByteMaskedBlock<2>(dst, src, step);
                src += 64 * kS;
                dst += 256;
            }
        }
        for (; left >= 32; left -= 32, src += 32 * kS, dst += 128) {
            if constexpr (Fetch) {
                // A step covers 128 destination bytes, two cache lines, hence two fetches for the
                // destination. The source needs two as well at four bytes a pixel, but a step of
                // the 8-bit plane takes only 32 bytes and one fetch covers it.
                _mm_prefetch(reinterpret_cast<const char*>(src + 128 * kS), _MM_HINT_T0);
                if constexpr (kS == 4) _mm_prefetch(reinterpret_cast<const char*>(src + 576), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(dst + 512), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(dst + 576), _MM_HINT_T0);
            }
            ByteMaskedBlock<1>(dst, src, step);
        }
        for (; left >= 8; left -= 8, src += 8 * kS, dst += 32) _mm256_mask_storeu_epi8(dst, Step::kStore, step.Get(src));
        // At most seven pixels are left, within the limit of ByteMaskedPart.
        if (left) ByteMaskedPart(dst, src, left, step);
        dst += dstSkip;
        src += srcSkip;
    }
}

template <class Step>
PMK_AVX512 void ByteMaskedRows(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                               int32_t height, Step step) {
    // Rows that follow each other without a gap are one long row.
    if (dstSkip == 0 && srcSkip == 0 && int64_t{width} * height <= INT32_MAX) {
        width *= height;
        height = 1;
    }
    // The size is counted in destination bytes, four to a pixel, also when the source is an 8-bit
    // plane. Joining the rows does not change it.
    if (int64_t{width} * height * 4 >= kFetchAheadBytes)
        ByteMaskedRowsWith<true>(dst, src, dstSkip, srcSkip, width, height, step);
    else
        ByteMaskedRowsWith<false>(dst, src, dstSkip, srcSkip, width, height, step);
}
PMK_AVX512 void RgbOnlyRowsAvx512(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                  int32_t height) {
    ByteMaskedRows(dst, src, dstSkip, srcSkip, width, height, SourceBytes256<0x77777777u>{});
}
PMK_AVX512 void AlphaOnlyRowsAvx512(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                    int32_t height) {
    ByteMaskedRows(dst, src, dstSkip, srcSkip, width, height, SourceBytes256<0x88888888u>{});
}
PMK_AVX512 void AlphaFrom8RowsAvx512(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                     int32_t height) {
    ByteMaskedRows(dst, src, dstSkip, srcSkip, width, height, AlphaFrom8Bytes256::Make());
}
#endif
// Sixteen alpha bytes a step; returns the pixels done.
inline int32_t AlphaFrom8Row(uint8_t* dst, const uint8_t* src, int32_t width) {
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 16 <= width; x += 16, src += 16, dst += 64) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        // Two rounds of interleaving below zeros move each plane byte to the top of a 32-bit lane:
        // 0x80 becomes 0x8000 and then 0x80000000, ready to be ORed in as the alpha.
        const __m128i lo = _mm_unpacklo_epi8(zero, m), hi = _mm_unpackhi_epi8(zero, m);
        const __m128i a[4] = {_mm_unpacklo_epi16(zero, lo), _mm_unpackhi_epi16(zero, lo),
                              _mm_unpacklo_epi16(zero, hi), _mm_unpackhi_epi16(zero, hi)};
        for (int k = 0; k < 4; ++k) {
            auto* p = reinterpret_cast<__m128i*>(dst + 16 * k);
            // The destination is read back so that its colour survives; only the old alpha is
            // masked out before the new one goes in.
            _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), kRgb), a[k]));
        }
    }
    return x;
}
#endif

}  // namespace

void KernelBlendAlpha32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
    // The template arguments are the source bytes per pixel, the destination bytes per pixel and
    // whether the row is mirrored; the plain kernels below differ only in these and in the
    // operation.
    PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, BlendAlphaOp{});
}
void KernelBlendAlpha32Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                              int32_t height) {
    PlainRows<4, 4, true>(dst, src, dstSkip, srcSkip, width, height, BlendAlphaOp{});
}
void KernelBlendAlpha32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                               int32_t height, const StretchSteps& steps) {
    // The stretched forms are given the source's pitch in place of a skip, together with the
    // steps, so the two kinds of call cannot be swapped without changing that argument.
    StretchRows<4, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, BlendAlphaOp{});
}
void KernelBlendAlpha32MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                     int32_t height, const StretchSteps& steps) {
    StretchRows<4, 4, true>(dst, src, dstSkip, srcPitch, width, height, steps, BlendAlphaOp{});
}

void KernelBlendAlpha32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                           int32_t height) {
#if defined(PMK_HAS_AVX2_ROWS)
    // The AVX2 and SSE2 rows give equal pixels, so the choice affects speed only. The plain
    // KernelBlendAlpha32 can differ by one, as its destination weight is one smaller for alphas
    // from 1 to 254.
    if (gKernelAvx2) return BlendAlphaRowsAvx2(dst, src, dstSkip, srcSkip, width, height);
#endif
    BlendAlphaRowsSse2(dst, src, dstSkip, srcSkip, width, height);
}
void KernelBlendAlpha32MirrorMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                 int32_t height) {
    // The template flags are mirror and stretch. Without stretching there are no steps to pass,
    // hence the null pointer.
    SimdRows32<true, false>(dst, src, dstSkip, srcSkip, width, height, nullptr, BlendAlphaSimd{});
}
void KernelBlendAlpha32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                  int32_t height, const StretchSteps& steps) {
    SimdRows32<false, true>(dst, src, dstSkip, srcPitch, width, height, &steps, BlendAlphaSimd{});
}
void KernelBlendAlpha32MirrorStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                        int32_t height, const StretchSteps& steps) {
    SimdRows32<true, true>(dst, src, dstSkip, srcPitch, width, height, &steps, BlendAlphaSimd{});
}

void KernelAlphaFrom8(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
    PlainRows<1, 4, false>(dst, src, dstSkip, srcSkip, width, height, AlphaFrom8Op{});
}
void KernelAlphaFrom8Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                            int32_t height) {
    PlainRows<1, 4, true>(dst, src, dstSkip, srcSkip, width, height, AlphaFrom8Op{});
}
void KernelAlphaFrom8Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                             int32_t height, const StretchSteps& steps) {
    StretchRows<1, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, AlphaFrom8Op{});
}
void KernelAlphaFrom8MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                   int32_t height, const StretchSteps& steps) {
    StretchRows<1, 4, true>(dst, src, dstSkip, srcPitch, width, height, steps, AlphaFrom8Op{});
}

void KernelAlphaFrom8Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                        int32_t height) {
#if defined(PMK_HAS_AVX512_ROWS)
    // The widest available rows are tried first, and the three paths write the same bytes.
    if (Avx512Rows()) return AlphaFrom8RowsAvx512(dst, src, dstSkip, srcSkip, width, height);
#endif
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) {
        if (int64_t{width} * height * 4 >= kFetchAheadBytes)
            AlphaFrom8RowsAvx2<true>(dst, src, dstSkip, srcSkip, width, height);
        else
            AlphaFrom8RowsAvx2<false>(dst, src, dstSkip, srcSkip, width, height);
        return;
    }
#endif
    for (int32_t y = 0; y < height; ++y) {
        const int32_t done = AlphaFrom8Row(dst, src, width);
        dst += Skip{done} * 4;
        src += done;
        // One row of what is left after the sixteens, with zero skips because the pointers are
        // moved here. A width of 37 leaves 5 pixels, and the lines below add these 5 and then the
        // row's skip.
        PlainRows<1, 4, false>(dst, src, 0, 0, width - done, 1, AlphaFrom8Op{});
        dst += Skip{width - done} * 4 + dstSkip;
        src += (width - done) + srcSkip;
    }
}

void KernelAlphaTo8(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
    // Source and destination sizes change places against KernelAlphaFrom8: four bytes are read and
    // one is written for each pixel.
    PlainRows<4, 1, false>(dst, src, dstSkip, srcSkip, width, height, AlphaTo8Op{});
}
void KernelAlphaTo8Mirror(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
    PlainRows<4, 1, true>(dst, src, dstSkip, srcSkip, width, height, AlphaTo8Op{});
}
void KernelAlphaTo8Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                           const StretchSteps& steps) {
    StretchRows<4, 1, false>(dst, src, dstSkip, srcPitch, width, height, steps, AlphaTo8Op{});
}
void KernelAlphaTo8MirrorStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                 int32_t height, const StretchSteps& steps) {
    StretchRows<4, 1, true>(dst, src, dstSkip, srcPitch, width, height, steps, AlphaTo8Op{});
}

void KernelAlphaScreen8(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
    // Reads an 8-bit plane like KernelAlphaFrom8, but combines it with the alpha already there
    // instead of replacing it.
    PlainRows<1, 4, false>(dst, src, dstSkip, srcSkip, width, height, AlphaScreenOp{});
}

void KernelRgbOnly32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
    PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, RgbOnlyOp{});
}
void KernelRgbOnly32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                            int32_t height, const StretchSteps& steps) {
    StretchRows<4, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, RgbOnlyOp{});
}
void KernelRgbOnly32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                          uint32_t key) {
    PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, RgbOnlyKeyedOp{key});
}
void KernelRgbOnly32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                 int32_t height, const StretchSteps& steps, uint32_t key) {
    StretchRows<4, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, RgbOnlyKeyedOp{key});
}
void KernelRgbOnly32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
#if defined(PMK_HAS_AVX512_ROWS)
    // All three paths leave the destination's alpha alone: the AVX-512 one by not storing that
    // byte, the others by reading it and writing it back.
    if (Avx512Rows()) return RgbOnlyRowsAvx512(dst, src, dstSkip, srcSkip, width, height);
#endif
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) return MaskedRowsAvx2(dst, src, dstSkip, srcSkip, width, height, kRgb);
#endif
    SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr, MaskedSimd{kRgb});
}
void KernelRgbOnly32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                               int32_t height, const StretchSteps& steps) {
    SimdRows32<false, true>(dst, src, dstSkip, srcPitch, width, height, &steps, MaskedSimd{kRgb});
}
void KernelRgbOnly32KeyedMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, uint32_t key) {
    // The key is repeated in all four lanes and compared as a whole 32-bit pixel, so its top byte
    // has to match the source's alpha too.
    SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr,
                             MaskedKeyedSimd{kRgb, _mm_set1_epi32(static_cast<int>(key))});
}
void KernelRgbOnly32KeyedStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                    int32_t height, const StretchSteps& steps, uint32_t key) {
    SimdRows32<false, true>(dst, src, dstSkip, srcPitch, width, height, &steps,
                            MaskedKeyedSimd{kRgb, _mm_set1_epi32(static_cast<int>(key))});
}

void KernelAlphaOnly32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
    PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, AlphaOnlyOp{});
}
void KernelAlphaOnly32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                              int32_t height, const StretchSteps& steps) {
    StretchRows<4, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, AlphaOnlyOp{});
}
void KernelAlphaOnly32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
#if defined(PMK_HAS_AVX512_ROWS)
    // The same three paths as KernelRgbOnly32Mmx with the complementary mask, so running both
    // kernels over one area copies the whole pixel.
    if (Avx512Rows()) return AlphaOnlyRowsAvx512(dst, src, dstSkip, srcSkip, width, height);
#endif
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) return MaskedRowsAvx2(dst, src, dstSkip, srcSkip, width, height, kAlpha);
#endif
    SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr, MaskedSimd{kAlpha});
}
void KernelAlphaOnly32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                 int32_t height, const StretchSteps& steps) {
    SimdRows32<false, true>(dst, src, dstSkip, srcPitch, width, height, &steps, MaskedSimd{kAlpha});
}

}  // namespace pmk
