#pragma once
// Row walkers the kernel files share: unstretched and nearest-neighbour reads,
// each pixel handed to an operation. Internal to graphics/.
#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#if defined(__GNUC__) && !defined(__clang__)
// gcc 12 takes the 512-bit intrinsics' deliberately undefined start values,
// once inlined, for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
// Functions built for AVX2 whatever the compiler's baseline; called only when gKernelAvx2 says so.
#define PMK_AVX2 __attribute__((target("avx2")))
#define PMK_HAS_AVX2_ROWS 1
#if defined(__clang__) || __GNUC__ >= 9
// Functions built for AVX-512 F, BW and VL; called only when Avx512Rows() says so.
#define PMK_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
#define PMK_HAS_AVX512_ROWS 1
// The same with VNNI's dot products; called only when VnniRows() says so.
#define PMK_AVX512VNNI __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vnni")))
// The same with VBMI's byte permutes; called only when VbmiRows() says so.
#define PMK_AVX512VBMI __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))
#endif
#endif

#include "graphics/BlendTables.h"
#include "graphics/Kernels.h"

namespace pmk::kernel_rows {

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

#if defined(PMK_HAS_AVX2_ROWS)
// A run of at least 16 pixels from a pixel boundary: 32-byte stores, all but
// the first and last two on whole lines.
PMK_AVX2 inline void FillRun32Avx2(uint8_t* d, size_t count, uint32_t value) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    uint8_t* const end = d + 4 * count;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), v);
    uint8_t* at = d + (64 - reinterpret_cast<uintptr_t>(d) % 64);
    for (; at + 64 <= end; at += 64) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(at + 32), v);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 64), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), v);
}
#endif

#if defined(PMK_HAS_AVX512_ROWS)
// The 512-bit rows ride on the AVX2 switch, so clearing that one alone still
// gives the SSE2 rows.
inline bool Avx512Rows() { return (gKernelAvx2 & gKernelAvx512) != 0; }
inline bool VnniRows() { return (gKernelAvx2 & gKernelAvx512 & gKernelVnni) != 0; }
inline bool VbmiRows() { return (gKernelAvx2 & gKernelAvx512 & gKernelVbmi) != 0; }

// As FillRun32Avx2 with 64-byte stores, a line each: twice the AVX2 stores'
// pace where the processor has them.
PMK_AVX512 inline void FillRun32Avx512(uint8_t* d, size_t count, uint32_t value) {
    const __m512i v = _mm512_set1_epi32(static_cast<int>(value));
    uint8_t* const end = d + 4 * count;
    _mm512_storeu_si512(d, v);
    uint8_t* at = d + (64 - reinterpret_cast<uintptr_t>(d) % 64);
    for (; at + 128 <= end; at += 128) {
        _mm512_store_si512(at, v);
        _mm512_store_si512(at + 64, v);
    }
    if (at + 64 <= end) _mm512_store_si512(at, v);
    _mm512_storeu_si512(end - 64, v);
}
#endif

// A run of count pixels = value. Long runs use the string store, which the
// processor turns into full-line writes as it does for memset; short ones
// would pay more for its start-up than they save. With AVX2, runs that stay
// in the second-level cache take whole lines of 32-byte stores, a fifth to a
// half quicker there than the string store (and than memset, which uses it).
inline void FillRun32(uint8_t* d, size_t count, uint32_t value) {
    size_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
    constexpr size_t kStringStoreFrom = 512;  // pixels; 2 KB, where memset switches too
#if defined(PMK_HAS_AVX2_ROWS)
    constexpr size_t kStringStoreBeyondCache = size_t{128} << 10;  // pixels; 512 KB
    if (count >= kStringStoreFrom && count < kStringStoreBeyondCache && gKernelAvx2 &&
        reinterpret_cast<uintptr_t>(d) % 4 == 0) {
#if defined(PMK_HAS_AVX512_ROWS)
        if (Avx512Rows()) return FillRun32Avx512(d, count, value);
#endif
        FillRun32Avx2(d, count, value);
        return;
    }
#endif
    if (count >= kStringStoreFrom) {
        asm volatile("rep stosl" : "+D"(d), "+c"(count) : "a"(value) : "memory");
        return;
    }
#endif
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    // Align the stores when the run starts on a pixel boundary.
    while (x < count && (reinterpret_cast<uintptr_t>(d + 4 * x) & 15) != 0) Store32(d + 4 * x++, value);
    for (; x + 16 <= count; x += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x + 16), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x + 32), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x + 48), v);
    }
    for (; x + 4 <= count; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), v);
#endif
    for (; x < count; ++x) Store32(d + 4 * x, value);
}

// Walks width x height pixels of an unstretched read. Mirrored reads take the
// pixel before the pointer and move left.
template <int SrcBytes, int DstBytes, bool Mirror, class Op>
inline void PlainRows(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                      Op op) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if constexpr (Mirror) {
                src -= SrcBytes;
                op(dst, src);
            } else {
                op(dst, src);
                src += SrcBytes;
            }
            dst += DstBytes;
        }
        dst += dstSkip;
        src += srcSkip;
    }
}

// The nearest-neighbour walk: whole steps plus a carry from the 32-bit error.
struct StepX {
    const uint8_t* p;
    uint32_t e;
    Skip whole;  // bytes, signed by direction
    Skip one;
    uint32_t fraction, correction;

    inline const uint8_t* Next() {
        const uint8_t* at = p;
        p += whole;
        const uint32_t sum = e + fraction;
        if (sum < e) {
            p += one;
            e = sum - correction;
        } else {
            e = sum;
        }
        return at;
    }
};

template <int SrcBytes, bool Mirror>
inline StepX RowStepper(const uint8_t* row, const StretchSteps& s) {
    const Skip dir = Mirror ? -1 : 1;
    // A mirrored walk reads the pixel before its pointer.
    return StepX{Mirror ? row - SrcBytes : row,
                 static_cast<uint32_t>(s.xError),
                 dir * static_cast<Skip>(s.xWhole) * SrcBytes,
                 dir * SrcBytes,
                 static_cast<uint32_t>(s.xFraction),
                 static_cast<uint32_t>(s.xCorrection)};
}

inline void NextRow(const uint8_t*& row, uint32_t& ye, Skip srcPitch, const StretchSteps& s) {
    row += static_cast<Skip>(s.yWhole) * srcPitch;
    const uint32_t sum = ye + static_cast<uint32_t>(s.yFraction);
    if (sum < ye) {
        row += srcPitch;
        ye = sum - static_cast<uint32_t>(s.yCorrection);
    } else {
        ye = sum;
    }
}

template <int SrcBytes, int DstBytes, bool Mirror, class Op>
inline void StretchRows(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                        const StretchSteps& s, Op op) {
    const uint8_t* row = src;
    uint32_t ye = static_cast<uint32_t>(s.yError);
    for (int32_t y = 0; y < height; ++y) {
        StepX step = RowStepper<SrcBytes, Mirror>(row, s);
        for (int32_t x = 0; x < width; ++x) {
            op(dst, step.Next());
            dst += DstBytes;
        }
        dst += dstSkip;
        NextRow(row, ye, srcPitch, s);
    }
}

#if defined(__SSE2__)
// The SSE2 walk: four pixels per step, then the rest one at a time through the
// same operation, so a pixel's result never depends on where in a row it falls.
// op(d, s) takes and returns 32-bit pixels in 32-bit lanes. Always inlined, so
// the AVX2 rows that finish their rows with it run it in their own encoding.
template <bool Mirror, bool Stretch, class Op>
[[gnu::always_inline]] inline void SimdRows32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcStep, int32_t width, int32_t height,
                       const StretchSteps* steps, Op op) {
    const uint8_t* row = src;
    uint32_t ye = Stretch ? static_cast<uint32_t>(steps->yError) : 0;
    for (int32_t y = 0; y < height; ++y) {
        StepX step{};
        if constexpr (Stretch) step = RowStepper<4, Mirror>(row, *steps);
        int32_t x = 0;
        if constexpr (!Stretch && !Mirror) {
            // One index for both walks: with a pointer and a count each, clang's
            // loop carried four induction variables, two thirds more
            // instructions than the loads, the add and the store.
            const Skip bytes = Skip{width / 4} * 16;
            for (Skip i = 0; i < bytes; i += 16) {
                const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), op(d, s));
            }
            dst += bytes;
            src += bytes;
            x = width / 4 * 4;
        }
        for (; (Stretch || Mirror) && x + 4 <= width; x += 4) {
            __m128i s;
            if constexpr (Stretch) {
                const int a = static_cast<int>(Load32(step.Next()));
                const int b = static_cast<int>(Load32(step.Next()));
                const int c = static_cast<int>(Load32(step.Next()));
                s = _mm_set_epi32(static_cast<int>(Load32(step.Next())), c, b, a);
            } else if constexpr (Mirror) {
                src -= 16;
                s = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), 0x1B);
            } else {
                s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
                src += 16;
            }
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), op(d, s));
            dst += 16;
        }
        for (; x < width; ++x) {
            const uint8_t* p;
            if constexpr (Stretch) {
                p = step.Next();
            } else if constexpr (Mirror) {
                src -= 4;
                p = src;
            } else {
                p = src;
                src += 4;
            }
            const __m128i d = _mm_cvtsi32_si128(static_cast<int>(Load32(dst)));
            const __m128i s = _mm_cvtsi32_si128(static_cast<int>(Load32(p)));
            Store32(dst, static_cast<uint32_t>(_mm_cvtsi128_si32(op(d, s))));
            dst += 4;
        }
        dst += dstSkip;
        if constexpr (Stretch)
            NextRow(row, ye, srcStep, *steps);
        else
            src += srcStep;
    }
}

// Rows eight pixels a step: eight(d0, d1, s0, s1, out0, out1) blends two
// registers of four pixels each; each row's last pixels go through SimdRows32
// with four, which must give the same pixels.
template <class Eight, class Four>
[[gnu::always_inline]] inline void SimdRows32x8(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip,
                                                int32_t width, int32_t height, Eight eight, Four four) {
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + 8 <= width; x += 8, src += 32, dst += 32) {
            __m128i out0, out1;
            eight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 16)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)), out0, out1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), out1);
        }
        const int32_t rest = width - x;
        SimdRows32<false, false>(dst, src, 0, 0, rest, 1, nullptr, four);
        dst += Skip{rest} * 4 + dstSkip;
        src += Skip{rest} * 4 + srcSkip;
    }
}

// 16-bit lanes of four pixels: lo holds pixels 0 and 1, hi pixels 2 and 3.
inline __m128i Lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
// Each pixel's alpha in its four lanes.
inline __m128i SpreadAlpha16(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
// The colour lanes of 16-bit pixels; the alpha lanes 0.
inline __m128i ColourLanes16() { return _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1); }
// d + floor((s - d) * w / 256) per 16-bit lane, w up to 256: the wrapped
// 16-bit product's high byte is the floor modulo 256, and so is the sum.
inline __m128i Lerp16(__m128i d, __m128i s, __m128i w) {
    const __m128i step = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(s, d), w), 8);
    return _mm_and_si128(_mm_add_epi16(d, step), _mm_set1_epi16(0xFF));
}
// The opacity o when row is gMulTable[o], else -1: such a row's entries can
// be computed four at a time instead of looked up one by one.
inline int MulRowOpacity(const uint8_t* row) {
    const auto base = reinterpret_cast<uintptr_t>(&gMulTable[0][0]), at = reinterpret_cast<uintptr_t>(row);
    if (at < base || at - base >= 256 * 256 || (at - base) % 256 != 0) return -1;
    return static_cast<int>((at - base) / 256);
}
// mul(o, v) per 32-bit lane holding a byte, o in the low half of each lane of
// o32: ((o * v + 128) * 257) >> 16 is exactly (o * v + 127) / 255.
inline __m128i MulLanes32(__m128i v32, __m128i o32) {
    const __m128i t = _mm_add_epi32(_mm_mullo_epi16(v32, o32), _mm_set1_epi32(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi32(257));
}
// weight(x) = x + 1 for x > 0, 0 for 0, per 32-bit lane; then each pixel's
// weight in its colour lanes of the two 16-bit halves (alpha lanes 0).
inline __m128i WeightLanes32(__m128i x32) { return _mm_sub_epi32(x32, _mm_cmpgt_epi32(x32, _mm_setzero_si128())); }
inline void SpreadWeights(__m128i w32, __m128i* lo, __m128i* hi) {
    const __m128i w2 = _mm_or_si128(w32, _mm_slli_epi32(w32, 16));
    *lo = _mm_and_si128(_mm_unpacklo_epi32(w2, w2), ColourLanes16());
    *hi = _mm_and_si128(_mm_unpackhi_epi32(w2, w2), ColourLanes16());
}
// Four bytes from p, one per 32-bit lane.
inline __m128i BytesTo32(const uint8_t* p) {
    const __m128i z = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Load32(p))), z), z);
}

// gAlphaOverWeightTable[d][s] and gAlphaUnionTable[d][s] of four pixels, the
// alphas d and s one per 32-bit lane. Single-precision floats are exact here:
// every product and sum stays below 2^24, and a quotient that is not whole
// lies at least 1/65025 below the next whole number, beyond the division's
// rounding, so truncation gives the floor.
[[gnu::always_inline]] inline void OverWeightAndUnion(__m128i d32, __m128i s32, __m128i* weight, __m128i* unionAlpha) {
    const __m128i k255 = _mm_set1_epi32(255);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(d32, k255)) == 0xFFFF) {
        // Opaque destinations, as text on a layer: the weight is s, the union 255.
        *weight = s32;
        *unionAlpha = k255;
        return;
    }
    // p = (255 - d)(255 - s) gives both: the share's denominator
    // 255s + d(255 - s) is 65025 - p, and the union is 255 - floor(p / 255).
    const __m128i p = _mm_mullo_epi16(_mm_xor_si128(d32, k255), _mm_xor_si128(s32, k255));
    const __m128 q = _mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(s32), _mm_set1_ps(65025.0f)),
                                _mm_cvtepi32_ps(_mm_sub_epi32(_mm_set1_epi32(65025), p)));
    // Only d = s = 0 divides 0 by 0, and minps gives its second operand for
    // that NaN: the 255 of row 0 (any other d = 0 divides 255s by itself).
    *weight = _mm_cvttps_epi32(_mm_min_ps(q, _mm_set1_ps(255.0f)));
    // floor(p / 255) for p below 2^16 is the high half of p * 0x8081, shifted by 7.
    *unionAlpha = _mm_sub_epi32(k255, _mm_srli_epi32(_mm_mulhi_epu16(p, _mm_set1_epi32(0x8081)), 7));
}

// Lerp16's result given f2 = 2f (f up to 256): the signed high half of
// ((v - u) << 7) * 2f is floor((v - u) * f / 256), and the sum stays a byte.
inline __m128i LerpDoubled(__m128i u, __m128i v, __m128i f2) {
    return _mm_add_epi16(u, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(v, u), 7), f2));
}

// The key test: all ones in the lanes of source pixels equal to the key.
inline __m128i KeepWhereKey(__m128i drawn, __m128i d, __m128i s, __m128i key) {
    const __m128i hit = _mm_cmpeq_epi32(s, key);
    return _mm_or_si128(_mm_and_si128(hit, d), _mm_andnot_si128(hit, drawn));
}

// In place, pixel by pixel: eight or four pixels a step, then one at a time through the same operation.
template <class Op>
inline void SimdEach(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, Op op) {
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + 8 <= width; x += 8, dst += 32) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), op(a));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), op(b));
        }
        for (; x + 4 <= width; x += 4, dst += 16) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), op(d));
        }
        for (; x < width; ++x, dst += 4)
            Store32(dst,
                    static_cast<uint32_t>(_mm_cvtsi128_si32(op(_mm_cvtsi32_si128(static_cast<int>(Load32(dst)))))));
        dst += dstSkip;
    }
}

#endif

#if defined(PMK_HAS_AVX2_ROWS)
// 256-bit twins of the helpers above; every 128-bit half works as they do.
PMK_AVX2 inline __m256i Lo16x8(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
PMK_AVX2 inline __m256i Hi16x8(__m256i v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
PMK_AVX2 inline __m256i ColourLanes16x8() { return _mm256_set1_epi64x(0x0000FFFFFFFFFFFF); }
PMK_AVX2 inline bool AllLanes(__m256i mask) { return _mm256_movemask_epi8(mask) == -1; }
PMK_AVX2 inline __m256i Lerp16x8(__m256i d, __m256i s, __m256i w) {
    const __m256i step = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(s, d), w), 8);
    return _mm256_and_si256(_mm256_add_epi16(d, step), _mm256_set1_epi16(0xFF));
}
PMK_AVX2 inline __m256i LerpDoubledx8(__m256i u, __m256i v, __m256i f2) {
    return _mm256_add_epi16(u, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(v, u), 7), f2));
}
PMK_AVX2 inline __m256i MulLanes32x8(__m256i v32, __m256i o32) {
    const __m256i t = _mm256_add_epi32(_mm256_mullo_epi16(v32, o32), _mm256_set1_epi32(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi32(257));
}
PMK_AVX2 inline __m256i WeightLanes32x8(__m256i x32) {
    return _mm256_sub_epi32(x32, _mm256_cmpgt_epi32(x32, _mm256_setzero_si256()));
}
PMK_AVX2 inline void SpreadWeightsx8(__m256i w32, __m256i* lo, __m256i* hi) {
    const __m256i w2 = _mm256_or_si256(w32, _mm256_slli_epi32(w32, 16));
    *lo = _mm256_and_si256(_mm256_unpacklo_epi32(w2, w2), ColourLanes16x8());
    *hi = _mm256_and_si256(_mm256_unpackhi_epi32(w2, w2), ColourLanes16x8());
}
PMK_AVX2 inline void OverWeightAndUnionx8(__m256i d32, __m256i s32, __m256i* weight, __m256i* unionAlpha) {
    const __m256i k255 = _mm256_set1_epi32(255);
    if (AllLanes(_mm256_cmpeq_epi32(d32, k255))) {
        *weight = s32;
        *unionAlpha = k255;
        return;
    }
    const __m256 d = _mm256_cvtepi32_ps(d32), s = _mm256_cvtepi32_ps(s32);
    const __m256 num = _mm256_mul_ps(s, _mm256_set1_ps(65025.0f));
    const __m256 den = _mm256_add_ps(_mm256_mul_ps(s, _mm256_set1_ps(255.0f)),
                                     _mm256_mul_ps(d, _mm256_sub_ps(_mm256_set1_ps(255.0f), s)));
    const __m256i share = _mm256_cvttps_epi32(_mm256_div_ps(num, den));
    const __m256i clear = _mm256_cmpeq_epi32(d32, _mm256_setzero_si256());
    *weight = _mm256_or_si256(_mm256_and_si256(clear, k255), _mm256_andnot_si256(clear, share));
    const __m256i x = _mm256_add_epi32(_mm256_mullo_epi16(_mm256_sub_epi32(k255, d32), _mm256_sub_epi32(k255, s32)),
                                       _mm256_set1_epi32(1));
    *unionAlpha = _mm256_sub_epi32(k255, _mm256_srli_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(x, 8)), 8));
}

// Eight pixels a step through wide(d, s), the rest of each row through the
// SSE2 walk with narrow, which gives those pixels the same results. With
// Fetch the reads ahead carry on into the next row: a row of a wide surface
// fills its own memory page, and the processor's own fetching ahead stops at
// every page.
template <bool Fetch, class Wide, class Narrow>
PMK_AVX2 inline void Avx2RowsWith(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                  int32_t height, Wide wide, Narrow narrow) {
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        // Two steps at once: the second's loads need not wait for the first's store.
        for (; x + 16 <= width; x += 16, src += 64, dst += 64) {
            if constexpr (Fetch) {
                _mm_prefetch(reinterpret_cast<const char*>(src + 512), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(dst + 512), _MM_HINT_T0);
            }
            const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
            const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
            const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
            const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 32));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), wide(d0, s0));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), wide(d1, s1));
        }
        for (; x + 8 <= width; x += 8, src += 32, dst += 32) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), wide(d, s));
        }
        if (const int32_t rest = width - x) {
            SimdRows32<false, false>(dst, src, 0, 0, rest, 1, nullptr, narrow);
            dst += Skip{rest} * 4;
            src += Skip{rest} * 4;
        }
        dst += dstSkip;
        src += srcSkip;
    }
}

// Areas of at least this many bytes a side fetch ahead; smaller ones, a
// megabyte for source and destination together, likely fit the second-level
// cache already, where a fetch only takes a load's place.
constexpr int64_t kFetchAheadBytes = int64_t{512} << 10;

template <class Wide, class Narrow>
PMK_AVX2 inline void Avx2Rows32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                int32_t height, Wide wide, Narrow narrow) {
    if (int64_t{width} * height * 4 >= kFetchAheadBytes)
        Avx2RowsWith<true>(dst, src, dstSkip, srcSkip, width, height, wide, narrow);
    else
        Avx2RowsWith<false>(dst, src, dstSkip, srcSkip, width, height, wide, narrow);
}

// Sixteen, then eight pixels a step through wide, each row's last pixels
// through the SSE2 walk with narrow.
template <class Wide, class Narrow>
PMK_AVX2 void Avx2Each(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, Wide wide, Narrow narrow) {
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + 16 <= width; x += 16, dst += 64) {
            const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
            const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 32));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), wide(d0));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), wide(d1));
        }
        for (; x + 8 <= width; x += 8, dst += 32) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), wide(d));
        }
        if (const int32_t rest = width - x) {
            SimdEach(dst, 0, rest, 1, narrow);
            dst += Skip{rest} * 4;
        }
        dst += dstSkip;
    }
}
#endif

#if defined(PMK_HAS_AVX512_ROWS)

// Sixteen pixels a step through step.Get(d, s), the odd pixels at a row's
// start or end through step.Part(d, s, n) under masks, so nothing past a row
// is read or written and no narrower helper runs while the wide registers
// are live. SrcBytes is 4, or 1 for 8-bit planes.
template <int SrcBytes, bool Fetch, class Step>
PMK_AVX512 inline void Avx512RowsWith(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                      int32_t height, Step step) {
    for (int32_t y = 0; y < height; ++y) {
        // A single row takes the pixels up to the next 64-byte line first, so
        // the full stores never straddle two lines. Not so with more rows: a
        // row's masked end and the next row's masked start could share a line,
        // and a load cannot take the bytes of a masked store still in flight.
        const uintptr_t at = reinterpret_cast<uintptr_t>(dst);
        int32_t head = height == 1 && at % 4 == 0 ? static_cast<int32_t>((0 - at) % 64 / 4) : 0;
        if (head > width) head = width;
        if (head) {
            step.Part(dst, src, head);
            src += Skip{head} * SrcBytes;
            dst += Skip{head} * 4;
        }
        const int32_t whole = (width - head) & ~15, rest = (width - head) & 15;
        int32_t x = 0;
        for (; x + 32 <= whole; x += 32, src += 32 * SrcBytes, dst += 128) {
            if constexpr (Fetch) {
                _mm_prefetch(reinterpret_cast<const char*>(src + 128 * SrcBytes), _MM_HINT_T0);
                if constexpr (SrcBytes == 4) _mm_prefetch(reinterpret_cast<const char*>(src + 576), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(dst + 512), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(dst + 576), _MM_HINT_T0);
            }
            // Both steps' loads before either store: the second step's loads
            // need not wait behind the first one's store.
            const __m512i r0 = step.Get(dst, src), r1 = step.Get(dst + 64, src + 16 * SrcBytes);
            _mm512_storeu_si512(dst, r0);
            _mm512_storeu_si512(dst + 64, r1);
        }
        if (x < whole) {
            _mm512_storeu_si512(dst, step.Get(dst, src));
            src += 16 * SrcBytes;
            dst += 64;
        }
        if (rest) {
            step.Part(dst, src, rest);
            src += Skip{rest} * SrcBytes;
            dst += Skip{rest} * 4;
        }
        dst += dstSkip;
        src += srcSkip;
    }
}

template <int SrcBytes, class Step>
PMK_AVX512 inline void Avx512Rows(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                  int32_t height, Step step) {
    // Rows that follow each other without a gap are one long row.
    if (dstSkip == 0 && srcSkip == 0 && int64_t{width} * height <= INT32_MAX) {
        width *= height;
        height = 1;
    }
    if (int64_t{width} * height * 4 >= kFetchAheadBytes)
        Avx512RowsWith<SrcBytes, true>(dst, src, dstSkip, srcSkip, width, height, step);
    else
        Avx512RowsWith<SrcBytes, false>(dst, src, dstSkip, srcSkip, width, height, step);
}

PMK_AVX512 inline __m512i Lo16x16(__m512i v) { return _mm512_unpacklo_epi8(v, _mm512_setzero_si512()); }
PMK_AVX512 inline __m512i Hi16x16(__m512i v) { return _mm512_unpackhi_epi8(v, _mm512_setzero_si512()); }

// d's colour bytes moved toward s's by w32 / 256 per pixel (weights up to
// 256), as Lerp16x8 does; d's alpha byte stays.
PMK_AVX512 inline __m512i Lerp16x16(__m512i d, __m512i s, __m512i w) {
    const __m512i step = _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(s, d), w), 8);
    return _mm512_and_si512(_mm512_add_epi16(d, step), _mm512_set1_epi16(0xFF));
}
PMK_AVX512 inline __m512i LerpColours16(__m512i d, __m512i s, __m512i w32) {
    const __m512i w2 = _mm512_or_si512(w32, _mm512_slli_epi32(w32, 16));
    const __m512i colourLanes = _mm512_set1_epi64(0x0000FFFFFFFFFFFF);
    const __m512i wLo = _mm512_and_si512(_mm512_unpacklo_epi32(w2, w2), colourLanes);
    const __m512i wHi = _mm512_and_si512(_mm512_unpackhi_epi32(w2, w2), colourLanes);
    return _mm512_packus_epi16(Lerp16x16(Lo16x16(d), Lo16x16(s), wLo), Lerp16x16(Hi16x16(d), Hi16x16(s), wHi));
}
// mul(v, o) per 32-bit lane of bytes, exactly (v * o + 127) / 255.
PMK_AVX512 inline __m512i MulLanes32x16(__m512i v32, __m512i o32) {
    const __m512i t = _mm512_add_epi32(_mm512_mullo_epi16(v32, o32), _mm512_set1_epi32(128));
    return _mm512_mulhi_epu16(t, _mm512_set1_epi32(257));
}
// Weight(x) per 32-bit lane: x, one more where it is not 0.
PMK_AVX512 inline __m512i WeightLanes32x16(__m512i x32) {
    return _mm512_mask_add_epi32(x32, _mm512_cmpgt_epi32_mask(x32, _mm512_setzero_si512()), x32, _mm512_set1_epi32(1));
}

// OverWeightAndUnionx8 sixteen lanes wide, with its results.
PMK_AVX512 inline void OverWeightAndUnion16(__m512i d32, __m512i s32, __m512i* weight, __m512i* unionAlpha) {
    const __m512i k255 = _mm512_set1_epi32(255);
    if (_mm512_cmpneq_epi32_mask(d32, k255) == 0) {
        *weight = s32;
        *unionAlpha = k255;
        return;
    }
    // Every product is a whole number below 2^24, so the one rounding is the division's.
    const __m512 d = _mm512_cvtepi32_ps(d32), s = _mm512_cvtepi32_ps(s32);
    const __m512 k255f = _mm512_set1_ps(255.0f);
    const __m512 den = _mm512_fmadd_ps(s, k255f, _mm512_mul_ps(d, _mm512_sub_ps(k255f, s)));
    const __m512i share = _mm512_cvttps_epi32(_mm512_div_ps(_mm512_mul_ps(s, _mm512_set1_ps(65025.0f)), den));
    *weight = _mm512_mask_mov_epi32(share, _mm512_cmpeq_epi32_mask(d32, _mm512_setzero_si512()), k255);
    const __m512i x = _mm512_add_epi32(_mm512_mullo_epi16(_mm512_sub_epi32(k255, d32), _mm512_sub_epi32(k255, s32)),
                                       _mm512_set1_epi32(1));
    *unionAlpha = _mm512_sub_epi32(k255, _mm512_srli_epi32(_mm512_add_epi32(x, _mm512_srli_epi32(x, 8)), 8));
}
// The colour bytes of colour with the alpha byte of alpha32 (per 32-bit lane).
PMK_AVX512 inline __m512i WithAlpha16(__m512i colour, __m512i alpha32) {
    return _mm512_ternarylogic_epi32(colour, _mm512_slli_epi32(alpha32, 24), _mm512_set1_epi32(0x00FFFFFF), 0xE4);
}

// op(d, s) on sixteen pixels of each, the last ones of a row under a lane mask.
template <class Op>
struct Pair512 {
    Op op;
    PMK_AVX512 __m512i Get(const uint8_t* d, const uint8_t* s) const {
        return op(_mm512_loadu_si512(d), _mm512_loadu_si512(s));
    }
    PMK_AVX512 void Part(uint8_t* d, const uint8_t* s, int32_t n) const {
        const __mmask16 lanes = static_cast<__mmask16>((1u << n) - 1);
        _mm512_mask_storeu_epi32(d, lanes, op(_mm512_maskz_loadu_epi32(lanes, d), _mm512_maskz_loadu_epi32(lanes, s)));
    }
};
template <class Op>
PMK_AVX512 inline void Avx512Pairs(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                   int32_t height, Op op) {
    Avx512Rows<4>(dst, src, dstSkip, srcSkip, width, height, Pair512<Op>{op});
}

// In place: op(d) on sixteen pixels, the last ones of a row under a lane mask.
template <class Op>
struct Each512 {
    Op op;
    PMK_AVX512 __m512i Get(const uint8_t* d, const uint8_t*) const { return op(_mm512_loadu_si512(d)); }
    PMK_AVX512 void Part(uint8_t* d, const uint8_t*, int32_t n) const {
        const __mmask16 lanes = static_cast<__mmask16>((1u << n) - 1);
        _mm512_mask_storeu_epi32(d, lanes, op(_mm512_maskz_loadu_epi32(lanes, d)));
    }
};
template <class Op>
PMK_AVX512 inline void Avx512Each(uint8_t* dst, Skip dstSkip, int32_t width, int32_t height, Op op) {
    Avx512Rows<4>(dst, dst, dstSkip, dstSkip, width, height, Each512<Op>{op});
}
#endif

}  // namespace pmk::kernel_rows
