// Mixes of two pictures into a third in one pass: the from picture moved
// toward the to picture by a constant or a rule-given weight. Each gives what
// a copy of from followed by the opacity or rule blend of to gives, without
// writing the destination twice.
#include <cstring>

#include "graphics/BlendTables.h"
#include "graphics/KernelRows.h"
#include "graphics/Kernels.h"

namespace pmk {
namespace {

using namespace kernel_rows;

inline int Weight(uint32_t x) { return x == 0 ? 0 : static_cast<int>(x) + 1; }
inline uint8_t Lerp(int d, int s, int w) { return static_cast<uint8_t>(d + ((s - d) * w >> 8)); }

constexpr uint32_t kAlpha = 0xFF000000u;

// One pixel by weight w: colour lerped, alpha the from picture's.
inline uint32_t MixPixel(uint32_t f, uint32_t t, int w) {
    uint32_t out = f & kAlpha;
    for (int c = 0; c < 3; ++c) {
        const int shift = 8 * c;
        out |= uint32_t{Lerp(static_cast<int>(f >> shift & 0xFF), static_cast<int>(t >> shift & 0xFF), w)} << shift;
    }
    return out;
}

// A rule row's last pixels from x on, one at a time; the pointers end past the row.
inline void RuleRowEnd(uint8_t*& dst, const uint8_t*& from, const uint8_t*& to, const uint8_t*& rule, int32_t x,
                       int32_t width, const uint8_t* ramp) {
    for (; x < width; ++x, from += 4, to += 4, dst += 4, ++rule)
        Store32(dst, MixPixel(Load32(from), Load32(to), Weight(ramp[*rule])));
}

#if defined(__SSE2__)
// Four pixels by 16-bit weight lanes (alpha lanes 0, so alpha stays from's).
inline __m128i MixLanes(__m128i f, __m128i t, __m128i wLo, __m128i wHi) {
    return _mm_packus_epi16(Lerp16(Lo16(f), Lo16(t), wLo), Lerp16(Hi16(f), Hi16(t), wHi));
}
inline __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store128(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The row from x on by the constant weight lanes w4, four pixels at a time,
// then one; the pointers end past the row.
inline void MixRowRest(uint8_t*& dst, const uint8_t*& from, const uint8_t*& to, int32_t x, int32_t width,
                       __m128i w4) {
    for (; x + 4 <= width; x += 4, from += 16, to += 16, dst += 16)
        Store128(dst, MixLanes(Load128(from), Load128(to), w4, w4));
    for (; x < width; ++x, from += 4, to += 4, dst += 4) {
        const __m128i f = _mm_cvtsi32_si128(static_cast<int>(Load32(from)));
        const __m128i t = _mm_cvtsi32_si128(static_cast<int>(Load32(to)));
        Store32(dst, static_cast<uint32_t>(_mm_cvtsi128_si32(MixLanes(f, t, w4, w4))));
    }
}

// Four weights from four rule bytes through the ramp; true when all are 0.
inline bool RuleWeights(const uint8_t* rule, const uint8_t* ramp, __m128i* wLo, __m128i* wHi, bool* full) {
    const uint32_t c0 = ramp[rule[0]], c1 = ramp[rule[1]], c2 = ramp[rule[2]], c3 = ramp[rule[3]];
    if ((c0 | c1 | c2 | c3) == 0) return true;
    *full = (c0 & c1 & c2 & c3) == 255;
    if (!*full) {
        const __m128i cov = _mm_set_epi32(static_cast<int>(c3), static_cast<int>(c2), static_cast<int>(c1),
                                          static_cast<int>(c0));
        SpreadWeights(WeightLanes32(cov), wLo, wHi);
    }
    return false;
}
// Weight 256 moves the colour all the way: to's colour under from's alpha.
inline __m128i Whole(__m128i f, __m128i t) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlpha));
    return _mm_or_si128(_mm_and_si128(f, alpha), _mm_andnot_si128(alpha, t));
}

// A ramp's flat ends: entries up to lowMax equal ramp[0], entries from
// highMin on equal ramp[255]. Rule bytes all inside one end share its
// coverage, known without looking each one up.
struct RampEnds {
    __m128i lowMax, highMin;  // in every byte
    uint8_t low, high;
};
inline RampEnds FlatEnds(const uint8_t* ramp) {
    int a = 1;
    while (a < 256 && ramp[a] == ramp[0]) ++a;
    int b = 255;
    while (b > 0 && ramp[b - 1] == ramp[255]) --b;
    return RampEnds{_mm_set1_epi8(static_cast<char>(a - 1)), _mm_set1_epi8(static_cast<char>(b)), ramp[0], ramp[255]};
}
// The one coverage of the rule bytes of v in mask's lanes, or -1.
inline int UniformCoverage(__m128i v, int mask, const RampEnds& e) {
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, e.lowMax), e.lowMax)) & mask) == mask) return e.low;
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, e.highMin), e.highMin)) & mask) == mask) return e.high;
    return -1;
}
#endif

#if defined(PMK_HAS_AVX2_ROWS)
PMK_AVX2 void MixRowsAvx2(uint8_t* dst, const uint8_t* from, const uint8_t* to, Skip dstSkip, Skip fromSkip,
                          Skip toSkip, int32_t width, int32_t height, int w) {
    const __m256i w8 = _mm256_and_si256(_mm256_set1_epi16(static_cast<short>(w)), ColourLanes16x8());
    const __m128i w4 = _mm256_castsi256_si128(w8);
    auto mix = [&](__m256i f, __m256i t) PMK_AVX2 {
        return _mm256_packus_epi16(Lerp16x8(Lo16x8(f), Lo16x8(t), w8), Lerp16x8(Hi16x8(f), Hi16x8(t), w8));
    };
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + 16 <= width; x += 16, from += 64, to += 64, dst += 64) {
            const __m256i f0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
            const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to));
            const __m256i f1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
            const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + 32));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), mix(f0, t0));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), mix(f1, t1));
        }
        MixRowRest(dst, from, to, x, width, w4);
        dst += dstSkip;
        from += fromSkip;
        to += toSkip;
    }
}

// Eight coverages from eight rule bytes, one per byte of the result.
inline uint64_t RuleBytes8(const uint8_t* rule, const uint8_t* ramp) {
    uint64_t r;
    std::memcpy(&r, rule, 8);
    // Independent lookups: a chain of shifts would wait on each load in turn.
    auto at = [&](int i) { return uint64_t{ramp[r >> (8 * i) & 0xFF]} << (8 * i); };
    return (at(0) | at(1)) | (at(2) | at(3)) | ((at(4) | at(5)) | (at(6) | at(7)));
}

PMK_AVX2 void MixRuleRowsAvx2(uint8_t* dst, const uint8_t* from, const uint8_t* to, const uint8_t* rule, Skip dstSkip,
                              Skip fromSkip, Skip toSkip, Skip ruleSkip, int32_t width, int32_t height,
                              const uint8_t* ramp) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlpha));
    const RampEnds ends = FlatEnds(ramp);
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + 8 <= width; x += 8, from += 32, to += 32, dst += 32, rule += 8) {
            const int uniform = UniformCoverage(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rule)), 0xFF, ends);
            const uint64_t c = uniform >= 0 ? uint64_t(uniform) * 0x0101010101010101u : RuleBytes8(rule, ramp);
            const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
            __m256i out;
            if (c == 0) {
                out = f;
            } else {
                const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to));
                if (c == ~uint64_t{0}) {
                    out = _mm256_or_si256(_mm256_and_si256(f, alpha), _mm256_andnot_si256(alpha, t));
                } else {
                    __m256i wLo, wHi;
                    if (uniform >= 0) {
                        wLo = wHi = _mm256_and_si256(_mm256_set1_epi16(static_cast<short>(Weight(uint32_t(uniform)))),
                                                     ColourLanes16x8());
                    } else {
                        const __m256i cov = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(c)));
                        SpreadWeightsx8(WeightLanes32x8(cov), &wLo, &wHi);
                    }
                    out = _mm256_packus_epi16(Lerp16x8(Lo16x8(f), Lo16x8(t), wLo), Lerp16x8(Hi16x8(f), Hi16x8(t), wHi));
                }
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), out);
        }
        RuleRowEnd(dst, from, to, rule, x, width, ramp);
        dst += dstSkip;
        from += fromSkip;
        to += toSkip;
        rule += ruleSkip;
    }
}
#endif

}  // namespace

void KernelMix32Mmx(uint8_t* dst, const uint8_t* from, const uint8_t* to, Skip dstSkip, Skip fromSkip, Skip toSkip,
                    int32_t width, int32_t height, int32_t opacity) {
    const int w = Weight(static_cast<uint8_t>(opacity));
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) return MixRowsAvx2(dst, from, to, dstSkip, fromSkip, toSkip, width, height, w);
#endif
#if defined(__SSE2__)
    const __m128i w4 = _mm_set_epi16(0, short(w), short(w), short(w), 0, short(w), short(w), short(w));
    for (int32_t y = 0; y < height; ++y) {
        MixRowRest(dst, from, to, 0, width, w4);
        dst += dstSkip;
        from += fromSkip;
        to += toSkip;
    }
#else
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, from += 4, to += 4, dst += 4)
            Store32(dst, MixPixel(Load32(from), Load32(to), w));
        dst += dstSkip;
        from += fromSkip;
        to += toSkip;
    }
#endif
}

void KernelMixRule32(uint8_t* dst, const uint8_t* from, const uint8_t* to, const uint8_t* rule, Skip dstSkip,
                     Skip fromSkip, Skip toSkip, Skip ruleSkip, int32_t width, int32_t height, const uint8_t* ramp) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, from += 4, to += 4, dst += 4, ++rule)
            Store32(dst, MixPixel(Load32(from), Load32(to), Weight(ramp[*rule])));
        dst += dstSkip;
        from += fromSkip;
        to += toSkip;
        rule += ruleSkip;
    }
}

void KernelMixRule32Mmx(uint8_t* dst, const uint8_t* from, const uint8_t* to, const uint8_t* rule, Skip dstSkip,
                        Skip fromSkip, Skip toSkip, Skip ruleSkip, int32_t width, int32_t height,
                        const uint8_t* ramp) {
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2)
        return MixRuleRowsAvx2(dst, from, to, rule, dstSkip, fromSkip, toSkip, ruleSkip, width, height, ramp);
#endif
#if defined(__SSE2__)
    const RampEnds ends = FlatEnds(ramp);
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        // Rule pictures are mostly wholly shown or wholly hidden: such runs skip the blend.
        for (; x + 4 <= width; x += 4, from += 16, to += 16, dst += 16, rule += 4) {
            __m128i wLo, wHi;
            bool full = false, none = false;
            const __m128i f = Load128(from);
            const int uniform = UniformCoverage(_mm_cvtsi32_si128(static_cast<int>(Load32(rule))), 0xF, ends);
            if (uniform < 0) {
                none = RuleWeights(rule, ramp, &wLo, &wHi, &full);
            } else {
                none = uniform == 0;
                full = uniform == 255;
                const int w = Weight(static_cast<uint32_t>(uniform));
                wLo = wHi = _mm_set_epi16(0, short(w), short(w), short(w), 0, short(w), short(w), short(w));
            }
            if (none)
                Store128(dst, f);
            else if (full)
                Store128(dst, Whole(f, Load128(to)));
            else
                Store128(dst, MixLanes(f, Load128(to), wLo, wHi));
        }
        RuleRowEnd(dst, from, to, rule, x, width, ramp);
        dst += dstSkip;
        from += fromSkip;
        to += toSkip;
        rule += ruleSkip;
    }
#else
    KernelMixRule32(dst, from, to, rule, dstSkip, fromSkip, toSkip, ruleSkip, width, height, ramp);
#endif
}

}  // namespace pmk
