// In-place filters over a rectangle: brightness, gray, colour levels, invert,
// blur and mosaic. The wide variants give the plain ones' pixels.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "graphics/BlendTables.h"
#include "graphics/KernelRows.h"
#include "graphics/Kernels.h"

namespace pmk {
namespace {

using namespace kernel_rows;

template <class Op>
inline void EachPixel(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, Op op) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, dst += 4) op(dst);
        dst += dstSkip;
    }
}
template <class Op>
inline void EachUnkeyed(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t key, Op op) {
    EachPixel(dst, dstSkip, width, height, [&](uint8_t* d) {
        if (Load32(d) != key) op(d);
    });
}

struct GrayOp {
    void operator()(uint8_t* d) const {
        const uint8_t g = static_cast<uint8_t>((d[2] * 77 + d[1] * 150 + d[0] * 29) >> 8);
        d[0] = d[1] = d[2] = g;
    }
};

struct AdjustColorOp {
    int mul[3], add[3];  // B, G, R
    void operator()(uint8_t* d) const {
        for (int c = 0; c < 3; ++c) d[c] = gClamp[add[c] + ((mul[c] * d[c]) >> 7)];
    }
};
AdjustColorOp MakeAdjustColor(int rMul, int gMul, int bMul, int rAdd, int gAdd, int bAdd) {
    return AdjustColorOp{{bMul, gMul, rMul}, {bAdd, gAdd, rAdd}};
}

uint32_t InvertMask(int32_t mode) {
    switch (mode & 0xFF) {
    case 0: return 0x00FFFFFF;
    case 1: return 0xFFFFFFFF;
    default: return 0xFF000000;
    }
}

#if defined(__SSE2__)
struct GraySimd {
    // B and R, then G and A, as 16-bit halves of each pixel's lane: two
    // multiply-adds give B*29 + R*77 and G*150 per pixel.
    __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
    __m128i br = _mm_set1_epi32(77 << 16 | 29);
    __m128i ga = _mm_set1_epi32(150);
    __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000));
    __m128i spread = _mm_set1_epi32(0x0101);
    __m128i operator()(__m128i d) const {
        // Each 16-bit half shifted down a byte holds G and A.
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(_mm_and_si128(d, lowBytes), br),
                                          _mm_madd_epi16(_mm_srli_epi16(d, 8), ga));
        const __m128i g = _mm_srli_epi32(sum, 8);
        // g * 0x0101 in the low 16 bits, then g once more above them.
        const __m128i rgb = _mm_or_si128(_mm_mullo_epi16(g, spread), _mm_slli_epi32(g, 16));
        return _mm_or_si128(rgb, _mm_and_si128(d, alpha));
    }
};

struct AdjustColorSimd {
    __m128i mul, add;
    __m128i operator()(__m128i d) const {
        // mul * ch fits 16 unsigned bits; alpha goes through as (128 * a) >> 7.
        const __m128i lo = _mm_adds_epi16(_mm_srli_epi16(_mm_mullo_epi16(Lo16(d), mul), 7), add);
        const __m128i hi = _mm_adds_epi16(_mm_srli_epi16(_mm_mullo_epi16(Hi16(d), mul), 7), add);
        return _mm_packus_epi16(lo, hi);
    }
};
// mul(k, v) per byte, k per 16-bit lane: ((k * v + 128) * 257) >> 16 is
// exactly (k * v + 127) / 255. The alpha lanes take k = 255, which keeps alpha.
struct ScaleSimd {
    __m128i k;
    __m128i Half(__m128i v) const {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, k), _mm_set1_epi16(128));
        return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
    }
    __m128i operator()(__m128i d) const { return _mm_packus_epi16(Half(Lo16(d)), Half(Hi16(d))); }
};

#if defined(PMK_HAS_AVX2_ROWS)
// mul(k, v) is v * k / 255 rounded to nearest, never a tie; for every k some
// k1 <= 128 and k2 < 32768 give the same as round(v * k1 * k2 / 32768), one
// low and one rounding high multiply (v * k1 stays below 32768).
struct ScaleFactors {
    int16_t k1, k2;
};
bool ScaleFactorsFit(int k, int k1, int k2) {
    for (int v = 0; v < 256; ++v)
        if ((v * k1 * k2 + 16384) >> 15 != (k * v + 127) / 255) return false;
    return true;
}
// Searched for a level at its first use, the largest k1 first, k2 near
// 32768 k / (255 k1); k1 0 if none fits. Kept as k1 | k2 << 16 | 1 << 31.
ScaleFactors FactorsOf(uint8_t level) {
    static std::atomic<uint32_t> found[256];
    uint32_t packed = found[level].load(std::memory_order_relaxed);
    if (packed == 0) {
        const int k = level;
        packed = uint32_t{1} << 31;
        for (int k1 = 128; k1 >= 1 && !(packed & 0xFFFF); --k1) {
            const int64_t near = (int64_t{32768} * k + 255 * k1 / 2) / (255 * k1);
            for (int64_t k2 = near - 1; k2 <= near + 1; ++k2) {
                if (k2 < 0 || k2 > 32767 || !ScaleFactorsFit(k, k1, static_cast<int>(k2))) continue;
                packed |= static_cast<uint32_t>(k1) | static_cast<uint32_t>(k2) << 16;
                break;
            }
        }
        found[level].store(packed, std::memory_order_relaxed);
    }
    return ScaleFactors{static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16 & 0x7FFF)};
}
// The colour factor in B, G and R's 16-bit lanes of a pixel, the alpha's in A's.
long long FactorLanes(int colour, int alpha) {
    return static_cast<long long>(uint64_t{static_cast<uint16_t>(colour)} * 0x0000000100010001ull |
                                  uint64_t{static_cast<uint16_t>(alpha)} << 48);
}
// 256-bit twins of the three operations above; each 128-bit half works as they do.
struct GrayWide {
    // As Gray512: one byte-pair multiply-add, a word sum and the pixel itself
    // leave the grey in the second byte and the alpha in the top one.
    PMK_AVX2 __m256i operator()(__m256i d) const {
        const __m256i halves = _mm256_maddubs_epi16(d, _mm256_set1_epi32(77 << 16 | (-106 & 0xFF) << 8 | 28));
        const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(halves, _mm256_set1_epi16(1)), d);
        return _mm256_shuffle_epi8(sum, _mm256_setr_epi8(1, 1, 1, 3, 5, 5, 5, 7, 9, 9, 9, 11, 13, 13, 13, 15, 1, 1, 1, 3,
                                                         5, 5, 5, 7, 9, 9, 9, 11, 13, 13, 13, 15));
    }
};
struct AdjustColorWide {
    __m256i mul2, add;  // as AdjustColor512
    PMK_AVX2 __m256i operator()(__m256i d) const {
        const __m256i z = _mm256_setzero_si256();
        const __m256i lo = _mm256_adds_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(z, d), mul2), add);
        const __m256i hi = _mm256_adds_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(z, d), mul2), add);
        return _mm256_packus_epi16(lo, hi);
    }
};
struct ScaleWide {
    __m256i k1, k2;  // as Scale512
    PMK_AVX2 __m256i Half(__m256i v) const { return _mm256_mulhrs_epi16(_mm256_mullo_epi16(v, k1), k2); }
    PMK_AVX2 __m256i operator()(__m256i d) const { return _mm256_packus_epi16(Half(Lo16x8(d)), Half(Hi16x8(d))); }
};
PMK_AVX2 void GrayAvx2(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height) {
    Avx2Each(dst, dstSkip, width, height, GrayWide{}, GraySimd{});
}
PMK_AVX2 void AdjustColorAvx2(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, const AdjustColorSimd& narrow) {
    Avx2Each(dst, dstSkip, width, height,
             AdjustColorWide{_mm256_slli_epi16(_mm256_broadcastsi128_si256(narrow.mul), 1),
                             _mm256_broadcastsi128_si256(narrow.add)},
             narrow);
}
struct InvertSimd {
    __m128i mask;
    __m128i operator()(__m128i d) const { return _mm_xor_si128(d, mask); }
};
struct InvertWide {
    __m256i mask;
    PMK_AVX2 __m256i operator()(__m256i d) const { return _mm256_xor_si256(d, mask); }
};
PMK_AVX2 void InvertAvx2(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, __m128i mask) {
    Avx2Each(dst, dstSkip, width, height, InvertWide{_mm256_broadcastsi128_si256(mask)}, InvertSimd{mask});
}
PMK_AVX2 void ScaleAvx2(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, ScaleFactors f,
                        const ScaleSimd& narrow) {
    Avx2Each(dst, dstSkip, width, height,
             ScaleWide{_mm256_set1_epi64x(FactorLanes(f.k1, 128)), _mm256_set1_epi64x(FactorLanes(f.k2, 256))},
             narrow);
}
#endif

#if defined(PMK_HAS_AVX512_ROWS)
// 512-bit twins again, each 128-bit quarter working as the SSE2 operation does.
struct Gray512 {
    PMK_AVX512 __m512i operator()(__m512i d) const {
        // B*28 - G*106 and R*77 per 16-bit half, summed per pixel, plus the
        // pixel itself (B + G*256 + R*65536 + A*2^24): the low 16 bits hold
        // B*29 + G*150 + R*77, below 65536, so the second byte is the grey
        // and the top byte still the alpha.
        const __m512i halves = _mm512_maddubs_epi16(d, _mm512_set1_epi32(77 << 16 | (-106 & 0xFF) << 8 | 28));
        const __m512i sum = _mm512_add_epi32(_mm512_madd_epi16(halves, _mm512_set1_epi16(1)), d);
        return _mm512_shuffle_epi8(
            sum, _mm512_broadcast_i32x4(_mm_setr_epi8(1, 1, 1, 3, 5, 5, 5, 7, 9, 9, 9, 11, 13, 13, 13, 15)));
    }
};
struct AdjustColor512 {
    __m512i mul2, add;  // mul2 twice the multiplier
    PMK_AVX512 __m512i operator()(__m512i d) const {
        // Each byte in the high half of a 16-bit lane, so one high multiply by
        // 2 * mul gives (mul * c) >> 7; the alpha's 256 gives it back.
        const __m512i z = _mm512_setzero_si512();
        const __m512i lo = _mm512_adds_epi16(_mm512_mulhi_epu16(_mm512_unpacklo_epi8(z, d), mul2), add);
        const __m512i hi = _mm512_adds_epi16(_mm512_mulhi_epu16(_mm512_unpackhi_epi8(z, d), mul2), add);
        return _mm512_packus_epi16(lo, hi);
    }
};
struct Scale512 {
    __m512i k1, k2;  // the alpha lanes 128 and 256, which keep alpha
    PMK_AVX512 __m512i Half(__m512i v) const { return _mm512_mulhrs_epi16(_mm512_mullo_epi16(v, k1), k2); }
    PMK_AVX512 __m512i operator()(__m512i d) const { return _mm512_packus_epi16(Half(Lo16x16(d)), Half(Hi16x16(d))); }
};
struct Invert512 {
    __m512i mask;
    PMK_AVX512 __m512i operator()(__m512i d) const { return _mm512_xor_si512(d, mask); }
};
// One dot product does all of Gray512's arithmetic: the pixel itself is the
// sum it adds to.
struct GrayVnni {
    PMK_AVX512VNNI __m512i operator()(__m512i d) const {
        const __m512i sum = _mm512_dpbusd_epi32(d, d, _mm512_set1_epi32(77 << 16 | (-106 & 0xFF) << 8 | 28));
        return _mm512_shuffle_epi8(
            sum, _mm512_broadcast_i32x4(_mm_setr_epi8(1, 1, 1, 3, 5, 5, 5, 7, 9, 9, 9, 11, 13, 13, 13, 15)));
    }
};
// Its own walk, as Avx512Each's, since that one is built without VNNI and
// could not take the operation inline.
template <bool Fetch>
PMK_AVX512VNNI void GrayVnniWalk(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height) {
    const GrayVnni op;
    const auto part = [&](int32_t n) PMK_AVX512VNNI {
        const __mmask16 lanes = static_cast<__mmask16>((1u << n) - 1);
        _mm512_mask_storeu_epi32(dst, lanes, op(_mm512_maskz_loadu_epi32(lanes, dst)));
        dst += Skip{n} * 4;
    };
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        // A single row first takes the pixels up to the next 64-byte line, so
        // no full store straddles two lines (see Avx512RowsWith).
        const uintptr_t at = reinterpret_cast<uintptr_t>(dst);
        if (height == 1 && at % 4 == 0 && at % 64 != 0) {
            x = std::min(width, static_cast<int32_t>((0 - at) % 64 / 4));
            part(x);
        }
        for (; x + 32 <= width; x += 32, dst += 128) {
            if constexpr (Fetch) {
                _mm_prefetch(reinterpret_cast<const char*>(dst + 512), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(dst + 576), _MM_HINT_T0);
            }
            const __m512i r0 = op(_mm512_loadu_si512(dst)), r1 = op(_mm512_loadu_si512(dst + 64));
            _mm512_storeu_si512(dst, r0);
            _mm512_storeu_si512(dst + 64, r1);
        }
        for (; x < width; x += 16) part(std::min(16, width - x));
        dst += dstSkip;
    }
}
PMK_AVX512VNNI void GrayVnniRows(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height) {
    // Rows that follow each other without a gap are one long row.
    if (dstSkip == 0 && int64_t{width} * height <= INT32_MAX) {
        width *= height;
        height = 1;
    }
    // Large areas fetch ahead, as Avx512Rows has it.
    if (int64_t{width} * height * 4 >= kFetchAheadBytes)
        GrayVnniWalk<true>(dst, dstSkip, width, height);
    else
        GrayVnniWalk<false>(dst, dstSkip, width, height);
}
PMK_AVX512 void GrayAvx512(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height) {
    Avx512Each(dst, dstSkip, width, height, Gray512{});
}
PMK_AVX512 void AdjustColorAvx512(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height,
                                  const AdjustColorSimd& narrow) {
    Avx512Each(dst, dstSkip, width, height,
               AdjustColor512{_mm512_slli_epi16(_mm512_broadcast_i32x4(narrow.mul), 1), _mm512_broadcast_i32x4(narrow.add)});
}
PMK_AVX512 void ScaleAvx512(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, ScaleFactors f) {
    Avx512Each(dst, dstSkip, width, height,
               Scale512{_mm512_set1_epi64(FactorLanes(f.k1, 128)), _mm512_set1_epi64(FactorLanes(f.k2, 256))});
}
PMK_AVX512 void InvertAvx512(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, __m128i mask) {
    Avx512Each(dst, dstSkip, width, height, Invert512{_mm512_broadcast_i32x4(mask)});
}
#endif

AdjustColorSimd MakeAdjustColorSimd(int rMul, int gMul, int bMul, int rAdd, int gAdd, int bAdd) {
    return AdjustColorSimd{
        _mm_set_epi16(128, short(rMul), short(gMul), short(bMul), 128, short(rMul), short(gMul), short(bMul)),
        _mm_set_epi16(0, short(rAdd), short(gAdd), short(bAdd), 0, short(rAdd), short(gAdd), short(bAdd))};
}
#endif

// Blur: each result from the neighbours' values before the blur, written one
// row late from a row buffer so no neighbour is overwritten before it is read.
struct Neighbours {
    int32_t x, y, w, h;
};
// Weights of U, D, L, X, R and the divisor's shift for a position.
struct BlurWeights {
    int u, d, l, x, r, shift;
};
inline BlurWeights WeightsAt(const Neighbours& n) {
    const bool top = n.y == 0, bottom = n.y == n.h - 1, left = n.x == 0, right = n.x == n.w - 1;
    if (top && left) return {0, 1, 0, 2, 1, 2};
    if (top && right) return {0, 1, 1, 2, 0, 2};
    if (bottom && left) return {1, 0, 0, 2, 1, 2};
    if (bottom && right) return {1, 0, 1, 2, 0, 2};
    if (top) return {0, 1, 1, 1, 1, 2};
    if (bottom) return {1, 0, 1, 1, 1, 2};
    if (left) return {1, 1, 0, 1, 1, 2};
    if (right) return {1, 1, 1, 1, 0, 2};
    return {1, 1, 2, 2, 2, 3};
}

template <class T>
inline void Put(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

// Runs the blur: value(x, y) computes one result from the image as it stood,
// interior(y, out) the results of columns 1 .. width - 2 of an inner row. A
// row is written back only once the row below it has been computed.
template <class T, class Value, class Interior>
int BlurRows(uint8_t* dst, Skip pitch, int32_t width, int32_t height, Value value, Interior interior) {
    if (width < 4 || height < 4) return 1;
    std::unique_ptr<T[]> buffer(new (std::nothrow) T[2 * static_cast<size_t>(width)]);
    if (!buffer) return 2;
    T* done = buffer.get();
    T* next = done + width;
    const size_t rowBytes = sizeof(T) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) done[x] = value(x, 0);
    for (int32_t y = 1; y < height; ++y) {
        next[0] = value(0, y);
        next[width - 1] = value(width - 1, y);
        if (y < height - 1) {
            interior(y, next);
        } else {
            for (int32_t x = 1; x < width - 1; ++x) next[x] = value(x, y);
        }
        std::memcpy(dst + (y - 1) * pitch, done, rowBytes);
        std::swap(done, next);
    }
    std::memcpy(dst + (height - 1) * pitch, done, rowBytes);
    return 0;
}

template <class T>
void MosaicRows(uint8_t* dst, Skip pitch, int32_t width, int32_t height, int32_t blockSize, int32_t anchor) {
    if (width <= 2 || height <= 2) return;
    const auto first = [&](int32_t extent, bool fromFar, bool centred) {
        int32_t f;
        if (centred)
            f = blockSize < extent ? ((extent - blockSize) / 2) % blockSize : blockSize;
        else
            f = fromFar ? extent % blockSize : blockSize;
        return f == 0 ? blockSize : f;
    };
    const int a = anchor & 0xFF;
    const bool centred = a < 1 || a > 4;
    const int32_t firstW = first(width, a == 2 || a == 4, centred);
    const int32_t firstH = first(height, a == 3 || a == 4, centred);
    for (int32_t top = 0, ch = firstH; top < height; top += ch, ch = blockSize) {
        const int32_t bottom = std::min(height, top + ch);
        const uint8_t* topRow = dst + top * pitch;
        for (int32_t left = 0, cw = firstW; left < width; left += cw, cw = blockSize) {
            const int32_t right = std::min(width, left + cw);
            T v;
            std::memcpy(&v, topRow + Skip{left} * Skip{sizeof(T)}, sizeof(T));
            for (int32_t y = top; y < bottom; ++y) {
                uint8_t* row = dst + y * pitch;
                for (int32_t x = left; x < right; ++x) Put(row + Skip{x} * Skip{sizeof(T)}, v);
            }
        }
    }
}

#if defined(PMK_HAS_AVX2_ROWS)
// The inner pixels' step of the SSE2 blur, eight results at a time from
// column i on; returns the first column it left.
PMK_AVX2 int32_t BlurInteriorAvx2(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint32_t* out, int32_t i,
                                  int32_t width, uint32_t keepMask, uint32_t lifted) {
    const __m256i keep = _mm256_set1_epi32(static_cast<int>(keepMask));
    const __m256i lift16 = _mm256_set1_epi32(static_cast<int>(lifted));
    const auto at8 = [&](const uint8_t* row, int32_t k) PMK_AVX2 {
        return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + Skip{k} * 4)), keep);
    };
    for (; i + 8 <= width - 1; i += 8) {
        const __m256i u = at8(up, i), d = at8(down, i);
        const __m256i l = at8(mid, i - 1), x = at8(mid, i), r = at8(mid, i + 1);
        const __m256i sideLo = _mm256_add_epi16(_mm256_add_epi16(Lo16x8(l), Lo16x8(x)), Lo16x8(r));
        const __m256i sideHi = _mm256_add_epi16(_mm256_add_epi16(Hi16x8(l), Hi16x8(x)), Hi16x8(r));
        const __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(Lo16x8(u), Lo16x8(d)), _mm256_add_epi16(sideLo, sideLo)), 3);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(Hi16x8(u), Hi16x8(d)), _mm256_add_epi16(sideHi, sideHi)), 3);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_add_epi8(_mm256_packus_epi16(lo, hi), lift16));
    }
    return i;
}
#endif

template <bool Simd>
int Blur32(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t mode) {
    const int m = mode & 0xFF;
    const uint32_t cut = m >= 2 ? 0xFF : 0xF8;
    const int lift = m == 1 ? 7 : 0;
    const auto at = [&](int32_t x, int32_t y) { return Load32(dst + y * dstPitch + Skip{x} * 4); };
    const auto value = [&](int32_t x, int32_t y) {
        const BlurWeights k = WeightsAt(Neighbours{x, y, width, height});
        const uint32_t X = at(x, y);
        const uint32_t U = k.u ? at(x, y - 1) : 0, D = k.d ? at(x, y + 1) : 0;
        const uint32_t L = k.l ? at(x - 1, y) : 0, R = k.r ? at(x + 1, y) : 0;
        uint32_t out = 0;  // alpha 0
        for (int c = 0; c < 3; ++c) {
            const auto ch = [&](uint32_t p) { return static_cast<int>((p >> (8 * c)) & cut); };
            const int sum = k.u * ch(U) + k.d * ch(D) + k.l * ch(L) + k.x * ch(X) + k.r * ch(R);
            const int v = std::min(255, (sum >> k.shift) + lift);
            out |= static_cast<uint32_t>(v) << (8 * c);
        }
        return out;
    };
    // Inner pixels: R and B summed in one word, G in another (eight terms of
    // at most 255 fit their 11-bit fields); the fast modes' cut channels
    // average to at most 248, so the lift of 7 never carries.
    const uint32_t rbMask = 0x00FF00FF & (cut * 0x010101), gMask = 0x0000FF00 & (cut * 0x010101);
    const uint32_t lifted = static_cast<uint32_t>(lift) * 0x010101;
    const auto interior = [&](int32_t y, uint32_t* out) {
        const uint8_t* up = dst + (y - 1) * dstPitch;
        const uint8_t* mid = up + dstPitch;
        const uint8_t* down = mid + dstPitch;
        int32_t i = 1;
#if defined(__SSE2__)
        if constexpr (Simd) {
            // Four results per step in 16-bit lanes: the sums stay below 2048 and
            // the shifted ones below 256, as in the packed words.
            const __m128i keep = _mm_set1_epi32(static_cast<int>(rbMask | gMask));
            const __m128i lift16 = _mm_set1_epi32(static_cast<int>(lifted));
            const auto at4 = [&](const uint8_t* row, int32_t k) {
                return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + Skip{k} * 4)), keep);
            };
#if defined(PMK_HAS_AVX2_ROWS)
            if (gKernelAvx2) i = BlurInteriorAvx2(up, mid, down, out, i, width, rbMask | gMask, lifted);
#endif
            for (; i + 4 <= width - 1; i += 4) {
                const __m128i u = at4(up, i), d = at4(down, i);
                const __m128i l = at4(mid, i - 1), x = at4(mid, i), r = at4(mid, i + 1);
                const auto sum = [&](__m128i (*half)(__m128i)) {
                    const __m128i side = _mm_add_epi16(_mm_add_epi16(half(l), half(x)), half(r));
                    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(half(u), half(d)), _mm_add_epi16(side, side)), 3);
                };
                const __m128i v = _mm_add_epi8(_mm_packus_epi16(sum(Lo16), sum(Hi16)), lift16);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
            }
        }
#endif
        uint32_t l = Load32(mid + Skip{i - 1} * 4), x = Load32(mid + Skip{i} * 4);
        for (; i < width - 1; ++i) {
            const uint32_t r = Load32(mid + Skip{i + 1} * 4);
            const uint32_t u = Load32(up + Skip{i} * 4), d = Load32(down + Skip{i} * 4);
            const uint32_t rb = (u & rbMask) + (d & rbMask) + 2 * ((l & rbMask) + (x & rbMask) + (r & rbMask));
            const uint32_t g = (u & gMask) + (d & gMask) + 2 * ((l & gMask) + (x & gMask) + (r & gMask));
            out[i] = (((rb >> 3) & 0x00FF00FF) | ((g >> 3) & 0x0000FF00)) + lifted;
            l = x;
            x = r;
        }
    };
    return BlurRows<uint32_t>(dst, dstPitch, width, height, value, interior);
}

}  // namespace

void KernelScaleRgb32Mmx(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t level) {
#if defined(__SSE2__)
    const short k = static_cast<uint8_t>(level);
    const ScaleSimd narrow{_mm_set_epi16(255, k, k, k, 255, k, k, k)};
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) {
        const ScaleFactors f = FactorsOf(static_cast<uint8_t>(level));
#if defined(PMK_HAS_AVX512_ROWS)
        if (f.k1 && Avx512Rows()) return ScaleAvx512(dst, dstPitch - Skip{width} * 4, width, height, f);
#endif
        if (f.k1) return ScaleAvx2(dst, dstPitch - Skip{width} * 4, width, height, f, narrow);
    }
#endif
    SimdEach(dst, dstPitch - Skip{width} * 4, width, height, narrow);
#else
    KernelScaleRgb32(dst, dstPitch, width, height, level);
#endif
}

void KernelScaleRgb32(uint8_t* dst, Skip dstPitch, int32_t width, int32_t height, int32_t level) {
    const uint8_t* row = gMulTable[static_cast<uint8_t>(level)];
    EachPixel(dst, dstPitch - Skip{width} * 4, width, height, [row](uint8_t* d) {
        d[0] = row[d[0]];
        d[1] = row[d[1]];
        d[2] = row[d[2]];
    });
}

void KernelGray32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height) {
    EachPixel(dst, dstSkip, width, height, GrayOp{});
}
void KernelGray32Keyed(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, uint32_t key) {
    EachUnkeyed(dst, dstSkip, width, height, key, GrayOp{});
}
void KernelGray32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height) {
#if defined(__SSE2__)
#if defined(PMK_HAS_AVX512_ROWS)
    if (VnniRows()) return GrayVnniRows(dst, dstSkip, width, height);
    if (Avx512Rows()) return GrayAvx512(dst, dstSkip, width, height);
#endif
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) return GrayAvx2(dst, dstSkip, width, height);
#endif
    SimdEach(dst, dstSkip, width, height, GraySimd{});
#else
    KernelGray32(dst, dstSkip, width, height);
#endif
}

void KernelAdjustColor32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t rMul, int32_t gMul,
                         int32_t bMul, int32_t rAdd, int32_t gAdd, int32_t bAdd) {
    EachPixel(dst, dstSkip, width, height, MakeAdjustColor(rMul, gMul, bMul, rAdd, gAdd, bAdd));
}
void KernelAdjustColor32Keyed(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t rMul, int32_t gMul,
                              int32_t bMul, int32_t rAdd, int32_t gAdd, int32_t bAdd, uint32_t key) {
    EachUnkeyed(dst, dstSkip, width, height, key, MakeAdjustColor(rMul, gMul, bMul, rAdd, gAdd, bAdd));
}
void KernelAdjustColor32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t rMul, int32_t gMul,
                            int32_t bMul, int32_t rAdd, int32_t gAdd, int32_t bAdd) {
#if defined(__SSE2__)
    const AdjustColorSimd narrow = MakeAdjustColorSimd(rMul, gMul, bMul, rAdd, gAdd, bAdd);
#if defined(PMK_HAS_AVX512_ROWS)
    if (Avx512Rows()) return AdjustColorAvx512(dst, dstSkip, width, height, narrow);
#endif
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) return AdjustColorAvx2(dst, dstSkip, width, height, narrow);
#endif
    SimdEach(dst, dstSkip, width, height, narrow);
#else
    KernelAdjustColor32(dst, dstSkip, width, height, rMul, gMul, bMul, rAdd, gAdd, bAdd);
#endif
}

void KernelInvert32(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t mode) {
    const uint32_t mask = InvertMask(mode);
    EachPixel(dst, dstSkip, width, height, [mask](uint8_t* d) { Store32(d, Load32(d) ^ mask); });
}
void KernelInvert32Keyed(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t mode, uint32_t key) {
    const uint32_t mask = InvertMask(mode);
    EachUnkeyed(dst, dstSkip, width, height, key, [mask](uint8_t* d) { Store32(d, Load32(d) ^ mask); });
}
void KernelInvert32Mmx(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, int32_t mode) {
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(static_cast<int>(InvertMask(mode)));
#if defined(PMK_HAS_AVX512_ROWS)
    if (Avx512Rows()) return InvertAvx512(dst, dstSkip, width, height, mask);
#endif
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) return InvertAvx2(dst, dstSkip, width, height, mask);
#endif
    SimdEach(dst, dstSkip, width, height, [mask](__m128i d) { return _mm_xor_si128(d, mask); });
#else
    KernelInvert32(dst, dstSkip, width, height, mode);
#endif
}

int KernelBlur32(uint8_t* dst, Skip dstSkip, Skip dstPitch, int32_t width, int32_t height, int32_t mode) {
    (void)dstSkip;
    return Blur32<false>(dst, dstPitch, width, height, mode);
}
int KernelBlur32Mmx(uint8_t* dst, Skip dstSkip, Skip dstPitch, int32_t width, int32_t height, int32_t mode) {
    (void)dstSkip;
    return Blur32<true>(dst, dstPitch, width, height, mode);
}

int KernelBlur8(uint8_t* dst, Skip dstSkip, Skip dstPitch, int32_t width, int32_t height) {
    (void)dstSkip;
    const auto at = [&](int32_t x, int32_t y) -> int { return dst[y * dstPitch + x]; };
    const auto value = [&](int32_t x, int32_t y) {
        const BlurWeights k = WeightsAt(Neighbours{x, y, width, height});
        const int sum = (k.u ? at(x, y - 1) : 0) + (k.d ? at(x, y + 1) * k.d : 0) + (k.l ? at(x - 1, y) * k.l : 0) +
                        at(x, y) * k.x + (k.r ? at(x + 1, y) * k.r : 0);
        return static_cast<uint8_t>(sum >> k.shift);
    };
    const auto interior = [&](int32_t y, uint8_t* out) {
        const uint8_t* up = dst + (y - 1) * dstPitch;
        const uint8_t* mid = up + dstPitch;
        const uint8_t* down = mid + dstPitch;
        for (int32_t i = 1; i < width - 1; ++i)
            out[i] = static_cast<uint8_t>((up[i] + down[i] + 2 * (mid[i - 1] + mid[i] + mid[i + 1])) >> 3);
    };
    return BlurRows<uint8_t>(dst, dstPitch, width, height, value, interior);
}

void KernelMosaic32(uint8_t* dst, Skip dstSkip, Skip dstPitch, int32_t width, int32_t height, int32_t blockSize,
                    int32_t anchor) {
    (void)dstSkip;
    MosaicRows<uint32_t>(dst, dstPitch, width, height, blockSize, anchor);
}
void KernelMosaic8(uint8_t* dst, Skip dstSkip, Skip dstPitch, int32_t width, int32_t height, int32_t blockSize,
                   int32_t anchor) {
    (void)dstSkip;
    MosaicRows<uint8_t>(dst, dstPitch, width, height, blockSize, anchor);
}

}  // namespace pmk
