// Kernels that combine source and destination by weights: opacity, weighted
// sums, average, saturating add and subtract, cross-fade and the blends by
// the source alpha scaled through an opacity row.
#include <algorithm>
#include <type_traits>

#include "graphics/BlendTables.h"
#include "graphics/KernelRows.h"
#include "graphics/Kernels.h"

namespace pmk {
namespace {

using namespace kernel_rows;

inline int Weight(uint32_t x) { return x == 0 ? 0 : static_cast<int>(x) + 1; }
// d + floor((s - d) * w / 256); the shift of a negative product floors.
inline uint8_t Lerp(int d, int s, int w) { return static_cast<uint8_t>(d + ((s - d) * w >> 8)); }
inline uint8_t Byte(uint32_t v, int c) { return static_cast<uint8_t>(v >> (8 * c)); }

struct WeightedOp {
    uint32_t dw, sw;
    void operator()(uint8_t* d, const uint8_t* s) const {
        for (int c = 0; c < 3; ++c) {
            const int sum = gMulTable[Byte(dw, c)][d[c]] + gMulTable[Byte(sw, c)][s[c]];
            d[c] = static_cast<uint8_t>(std::min(sum, 255));
        }
    }
};
template <class Op>
struct KeyedOp {
    uint32_t key;
    Op op;
    void operator()(uint8_t* d, const uint8_t* s) const {
        if (Load32(s) != key) op(d, s);
    }
};
struct AverageOp {
    void operator()(uint8_t* d, const uint8_t* s) const {
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((d[c] + s[c]) >> 1);
        d[3] &= s[3];
    }
};
struct AddOp {
    void operator()(uint8_t* d, const uint8_t* s) const {
        for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(std::min(d[c] + s[c], 255));
    }
};
struct SubOp {
    void operator()(uint8_t* d, const uint8_t* s) const {
        for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(std::max(d[c] - s[c], 0));
    }
};
struct CrossFadeOp {
    int o;
    void operator()(uint8_t* d, const uint8_t* s) const {
        const uint8_t* keep = gMulTable[255 - o];
        const uint8_t* take = gMulTable[o];
        if (s[3] != 0) {
            for (int c = 0; c < 3; ++c) d[c] = d[3] == 0 ? s[c] : static_cast<uint8_t>(keep[d[c]] + take[s[c]]);
        }
        d[3] = static_cast<uint8_t>(keep[d[3]] + take[s[3]]);
    }
};
// Add (Sign 1) or subtract (Sign -1) floor(s * w / 256), saturated; alpha kept.
template <int Sign>
inline void AddScaled(uint8_t* d, const uint8_t* s, int w) {
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::clamp(d[c] + Sign * (s[c] * w >> 8), 0, 255));
}
template <int Sign>
struct AddOpacityOp {
    int w;
    void operator()(uint8_t* d, const uint8_t* s) const { AddScaled<Sign>(d, s, w); }
};
struct BlendRowOp {
    const uint8_t* row;
    void operator()(uint8_t* d, const uint8_t* s) const {
        const int w = Weight(row[s[3]]);
        for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], s[c], w);
    }
};
template <int Sign>
struct AddRowOp {
    const uint8_t* row;
    void operator()(uint8_t* d, const uint8_t* s) const { AddScaled<Sign>(d, s, Weight(row[s[3]])); }
};
struct AlphaOverOp {
    const uint8_t* row;
    void operator()(uint8_t* d, const uint8_t* s) const {
        const uint8_t a = row[s[3]];
        const int w = Weight(gAlphaOverWeightTable[d[3]][a]);
        for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], s[c], w);
        d[3] = gAlphaUnionTable[d[3]][a];
    }
};

#if defined(__SSE2__)
inline __m128i ColourWeights16(int w) {
    return _mm_set_epi16(0, short(w), short(w), short(w), 0, short(w), short(w), short(w));
}

struct WeightedSimd {
    __m128i w;  // source and destination weight interleaved per channel, alpha 0
    __m128i Pair(__m128i d16, __m128i s16) const {
        const __m128i a = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(s16, d16), w), 8);
        const __m128i b = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(s16, d16), w), 8);
        return _mm_packs_epi32(a, b);
    }
    __m128i operator()(__m128i d, __m128i s) const {
        return _mm_packus_epi16(Pair(Lo16(d), Lo16(s)), Pair(Hi16(d), Hi16(s)));
    }
};
template <class Op>
struct KeyedSimd {
    __m128i key;
    Op op;
    __m128i operator()(__m128i d, __m128i s) const { return KeepWhereKey(op(d, s), d, s, key); }
};
struct OpacitySimd {
    __m128i w;
    __m128i operator()(__m128i d, __m128i s) const {
        return _mm_packus_epi16(Lerp16(Lo16(d), Lo16(s), w), Lerp16(Hi16(d), Hi16(s), w));
    }
};
struct AverageSimd {
    __m128i operator()(__m128i d, __m128i s) const {
        const __m128i half = _mm_srli_epi16(_mm_and_si128(_mm_xor_si128(d, s), _mm_set1_epi8(char(0xFE))), 1);
        const __m128i avg = _mm_add_epi8(_mm_and_si128(d, s), half);
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000));
        return _mm_or_si128(_mm_andnot_si128(alpha, avg), _mm_and_si128(alpha, _mm_and_si128(d, s)));
    }
};
struct AddSimd {
    __m128i operator()(__m128i d, __m128i s) const { return _mm_adds_epu8(d, s); }
};
struct SubSimd {
    __m128i operator()(__m128i d, __m128i s) const { return _mm_subs_epu8(d, s); }
};
// floor(s * w / 256) per colour byte, w per 16-bit lane (alpha lanes 0):
// with s in the high byte of its lane the product's high half is the floor.
inline __m128i Scaled(__m128i s, __m128i wLo, __m128i wHi) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, s), wLo),
                            _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, s), wHi));
}
template <int Sign>
inline __m128i AddOrSub(__m128i d, __m128i t) {
    if constexpr (Sign > 0)
        return _mm_adds_epu8(d, t);
    else
        return _mm_subs_epu8(d, t);
}
// floor(s * w / 256) per colour byte for w below 256, without unpacking the
// bytes: B and R are the high halves of products with w << 8, G the high
// byte of a low product (the alpha lane weighs 0).
template <int Sign>
struct AddOpacitySimd {
    __m128i wHigh;  // w << 8 in both halves of each lane
    __m128i wLow;   // w in the low half of each lane
    explicit AddOpacitySimd(int w) : wHigh(_mm_set1_epi16(static_cast<short>(w << 8))), wLow(_mm_set1_epi32(w)) {}
    __m128i operator()(__m128i d, __m128i s) const {
        const __m128i br = _mm_mulhi_epu16(_mm_and_si128(s, _mm_set1_epi32(0x00FF00FF)), wHigh);
        const __m128i g = _mm_and_si128(_mm_mullo_epi16(_mm_srli_epi16(s, 8), wLow), _mm_set1_epi32(0x0000FF00));
        return AddOrSub<Sign>(d, _mm_or_si128(br, g));
    }
};
// Any weight up to 256, through unpacked bytes: the wide rows' last pixels.
template <int Sign>
struct AddScaledSimd {
    __m128i w;
    __m128i operator()(__m128i d, __m128i s) const { return AddOrSub<Sign>(d, Scaled(s, w, w)); }
};
// Full weight (opacity 255): the source's colour itself.
template <int Sign>
struct AddColourSimd {
    __m128i operator()(__m128i d, __m128i s) const {
        return AddOrSub<Sign>(d, _mm_and_si128(s, _mm_set1_epi32(0x00FFFFFF)));
    }
};
template <int Sign>
void AddOpacityRows(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                    int weight) {
    if (weight == 256)
        SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr, AddColourSimd<Sign>{});
    else
        SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr, AddOpacitySimd<Sign>(weight));
}
// The per-pixel lookups stay scalar; the arithmetic is four pixels wide.
struct Lanes {
    alignas(16) uint32_t d[4];
    alignas(16) uint32_t s[4];
    Lanes(__m128i dv, __m128i sv) {
        _mm_store_si128(reinterpret_cast<__m128i*>(d), dv);
        _mm_store_si128(reinterpret_cast<__m128i*>(s), sv);
    }
};
// The blend given each pixel's weight (0 to 256) in both 16-bit halves of
// its lane. The bytes work in two sets of lanes, B and R, then G and A; a
// product's bits 8 to 15 are its step, floor((s - d) * w / 256), modulo 256.
// A's step is dropped, so the destination keeps its alpha. Each byte's true
// sum is a byte again, so byte-wise adds of the steps give it exactly.
[[gnu::always_inline]] inline __m128i BlendWeighed(__m128i d, __m128i s, __m128i w) {
    const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
    const __m128i br = _mm_sub_epi16(_mm_and_si128(s, lowBytes), _mm_and_si128(d, lowBytes));
    const __m128i ga = _mm_sub_epi16(_mm_srli_epi16(s, 8), _mm_srli_epi16(d, 8));
    const __m128i brStep = _mm_srli_epi16(_mm_mullo_epi16(br, w), 8);
    const __m128i gStep = _mm_and_si128(_mm_mullo_epi16(ga, w), _mm_set1_epi32(0x0000FF00));
    return _mm_add_epi8(_mm_add_epi8(d, brStep), gStep);
}
// Weight(alpha) in the colour lanes of two 16-bit pixels, 0 in their alpha lanes.
inline __m128i FullWeights(__m128i s16) {
    const __m128i a = SpreadAlpha16(s16);
    const __m128i w = _mm_sub_epi16(a, _mm_cmpgt_epi16(a, _mm_setzero_si128()));
    return _mm_and_si128(w, ColourLanes16());
}
inline __m128i PairWeights(int w0, int w1) {
    return _mm_set_epi16(0, short(w1), short(w1), short(w1), 0, short(w0), short(w0), short(w0));
}
// Weight(row[alpha]) of four source pixels in their colour lanes, computed
// when the row is one of gMulTable's, else looked up.
struct RowWeights {
    const uint8_t* row;
    int o;
    __m128i o32;
    explicit RowWeights(const uint8_t* r) : row(r), o(MulRowOpacity(r)), o32(_mm_set1_epi32(o)) {}
    // Each pixel's weight in both 16-bit halves of its lane, as BlendWeighed takes it.
    [[gnu::always_inline]] __m128i Doubled(__m128i s) const {
        __m128i w;
        if (o >= 0) {
            w = WeightLanes32(MulLanes32(_mm_srli_epi32(s, 24), o32));
        } else {
            alignas(16) uint32_t px[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(px), s);
            w = _mm_set_epi32(Weight(row[px[3] >> 24]), Weight(row[px[2] >> 24]), Weight(row[px[1] >> 24]),
                              Weight(row[px[0] >> 24]));
        }
        return _mm_or_si128(w, _mm_slli_epi32(w, 16));
    }
    void operator()(__m128i s, __m128i* lo, __m128i* hi) const {
        if (o >= 0) {
            SpreadWeights(WeightLanes32(MulLanes32(_mm_srli_epi32(s, 24), o32)), lo, hi);
            return;
        }
        alignas(16) uint32_t px[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(px), s);
        int w[4];
        for (int i = 0; i < 4; ++i) w[i] = Weight(row[px[i] >> 24]);
        *lo = PairWeights(w[0], w[1]);
        *hi = PairWeights(w[2], w[3]);
    }
};
struct BlendRowSimd {
    static constexpr bool kFullRows = true;
    const uint8_t* row;
    RowWeights weights;
    explicit BlendRowSimd(const uint8_t* r) : row(r), weights(r) {}
    // Always inlined: the AVX2 rows take their last pixels through it.
    [[gnu::always_inline]] __m128i operator()(__m128i d, __m128i s) const {
        // Sprites are mostly clear or opaque: four such pixels need no weighing,
        // and at full opacity the weights come from the alphas themselves.
        const __m128i alphaLanes = _mm_set1_epi32(static_cast<int>(0xFF000000));
        const __m128i a = _mm_and_si128(s, alphaLanes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) return d;
        if (row == gMulTable[255]) {
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaLanes)) == 0xFFFF)
                return _mm_or_si128(_mm_andnot_si128(alphaLanes, s), _mm_and_si128(alphaLanes, d));
            return _mm_packus_epi16(Lerp16(Lo16(d), Lo16(s), FullWeights(Lo16(s))),
                                    Lerp16(Hi16(d), Hi16(s), FullWeights(Hi16(s))));
        }
        return BlendWeighed(d, s, weights.Doubled(s));
    }
};
template <int Sign>
struct AddRowSimd {
    static constexpr bool kFullRows = false;
    RowWeights weights;
    explicit AddRowSimd(const uint8_t* r) : weights(r) {}
    __m128i operator()(__m128i d, __m128i s) const {
        __m128i wLo, wHi;
        weights(s, &wLo, &wHi);
        return AddOrSub<Sign>(d, Scaled(s, wLo, wHi));
    }
};
struct AlphaOverSimd {
    static constexpr bool kFullRows = false;
    const uint8_t* row;
    int o;
    __m128i o32;
    explicit AlphaOverSimd(const uint8_t* r) : row(r), o(MulRowOpacity(r)), o32(_mm_set1_epi32(o)) {}
    // Inlined also into the wide rows' tails, which clang would otherwise call out of line.
    [[gnu::always_inline]] __m128i operator()(__m128i d, __m128i s) const {
        if (o >= 0) {
            // Through a row of gMulTable every table is computed, four pixels at a time.
            const __m128i da = _mm_srli_epi32(d, 24), a = MulLanes32(_mm_srli_epi32(s, 24), o32);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(da, _mm_set1_epi32(255))) == 0xFFFF) {
                // Opaque destinations, as a layer drawn over and over: the share
                // is a itself and the alpha stays 255, which the blend keeps.
                const __m128i w = WeightLanes32(a);
                return BlendWeighed(d, s, _mm_or_si128(w, _mm_slli_epi32(w, 16)));
            }
            __m128i share, alpha;
            OverWeightAndUnion(da, a, &share, &alpha);
            const __m128i w = WeightLanes32(share);
            const __m128i colour = BlendWeighed(d, s, _mm_or_si128(w, _mm_slli_epi32(w, 16)));
            return _mm_or_si128(_mm_and_si128(colour, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(alpha, 24));
        }
        const Lanes l(d, s);
        int w[4], alpha[4];
        for (int i = 0; i < 4; ++i) {
            const uint32_t da = l.d[i] >> 24, a = row[l.s[i] >> 24];
            w[i] = Weight(gAlphaOverWeightTable[da][a]);
            alpha[i] = static_cast<int>(uint32_t{gAlphaUnionTable[da][a]} << 24);
        }
        const __m128i colour = _mm_packus_epi16(Lerp16(Lo16(d), Lo16(s), PairWeights(w[0], w[1])),
                                                Lerp16(Hi16(d), Hi16(s), PairWeights(w[2], w[3])));
        return _mm_or_si128(_mm_and_si128(colour, _mm_set1_epi32(0x00FFFFFF)),
                            _mm_set_epi32(alpha[3], alpha[2], alpha[1], alpha[0]));
    }
};

// AlphaOver through a row of gMulTable without AVX2, eight pixels a step,
// the alphas' arithmetic in 16-bit lanes.
struct OverAlphas8 {
    __m128i d0, d1, s0, s1;
    __m128i da, a;  // the destination's alpha and mul(o, the source's alpha), a lane each
    [[gnu::always_inline]] OverAlphas8(const uint8_t* dst, const uint8_t* src, __m128i o16)
        : d0(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst))),
          d1(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 16))),
          s0(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src))),
          s1(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16))),
          da(_mm_packs_epi32(_mm_srli_epi32(d0, 24), _mm_srli_epi32(d1, 24))),
          // mul(o, sa) as MulLanes32 gives it.
          a(_mm_mulhi_epu16(
              _mm_add_epi16(_mm_mullo_epi16(_mm_packs_epi32(_mm_srli_epi32(s0, 24), _mm_srli_epi32(s1, 24)), o16),
                            _mm_set1_epi16(128)),
              _mm_set1_epi16(257))) {}
    [[gnu::always_inline]] bool Opaque() const {
        return _mm_movemask_epi8(_mm_cmpeq_epi16(da, _mm_set1_epi16(255))) == 0xFFFF;
    }
    // Each pixel's index in gAlphaOverStepTable.
    [[gnu::always_inline]] __m128i Index() const { return _mm_or_si128(_mm_slli_epi16(da, 8), a); }
};
// Four pixels by their gAlphaOverStepTable entries: the weights spread to
// both halves of each lane, the union's lift added to the alpha the blend keeps.
[[gnu::always_inline]] inline __m128i OverBlend4(__m128i d, __m128i s, __m128i e) {
    const __m128i w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(e, 0xA0), 0xA0);
    return _mm_add_epi8(BlendWeighed(d, s, w), _mm_and_si128(e, _mm_set1_epi32(static_cast<int>(0xFF000000))));
}
// The gAlphaOverStepTable entries of four pixels, at(i) giving the i-th index.
template <class At>
[[gnu::always_inline]] inline __m128i OverEntries4(At at) {
    const uint32_t* table = &gAlphaOverStepTable[0][0];
    const auto entry = [&](int i) { return _mm_cvtsi32_si128(static_cast<int>(table[at(i)])); };
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(entry(0), entry(1)), _mm_unpacklo_epi32(entry(2), entry(3)));
}
// A step on its own: eight opaque destinations skip the lookups (each share
// is then the source's alpha, and the alpha stays 255, which the blend
// keeps); others look theirs up in place. Returns whether the step looked up.
[[gnu::always_inline]] inline bool AlphaOverStep(uint8_t* dst, const uint8_t* src, __m128i o16) {
    const OverAlphas8 px(dst, src, o16);
    if (px.Opaque()) {
        const __m128i w = _mm_sub_epi16(px.a, _mm_cmpgt_epi16(px.a, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), BlendWeighed(px.d0, px.s0, _mm_unpacklo_epi16(w, w)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), BlendWeighed(px.d1, px.s1, _mm_unpackhi_epi16(w, w)));
        return false;
    }
    const __m128i at = px.Index();
    uint64_t lo, hi;
#if defined(__x86_64__)
    lo = static_cast<uint64_t>(_mm_cvtsi128_si64(at));
    hi = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(at, at)));
#else
    alignas(16) uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), at);
    lo = lanes[0];
    hi = lanes[1];
#endif
    const auto in = [](uint64_t lanes) { return [lanes](int i) { return lanes >> (16 * i) & 0xFFFF; }; };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), OverBlend4(px.d0, px.s0, OverEntries4(in(lo))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), OverBlend4(px.d1, px.s1, OverEntries4(in(hi))));
    return true;
}
// A run of steps in two stages: a step's alphas give the indices of its
// shares in gAlphaOverStepTable; three steps later the integer units load
// each index and its entry straight into a vector, and the step blends.
// The steps in between hide the indices' way through memory and the
// entries' loads. The ring has a slot a step, four steps round, each slot
// fixed in the code so that no index is computed.
struct AlphaOverStagesSse2 {
    alignas(16) uint16_t index[4][8];
    __m128i o16;

    // Returns the indices.
    template <int Slot>
    [[gnu::always_inline]] __m128i Alphas(const uint8_t* dst, const uint8_t* src) {
        const __m128i at = OverAlphas8(dst, src, o16).Index();
        _mm_store_si128(reinterpret_cast<__m128i*>(index[Slot]), at);
        return at;
    }
    // Read one by one: the compiler would otherwise move the indices over
    // from a vector, which costs more than the loads.
    [[gnu::always_inline]] static __m128i Entries(const volatile uint16_t* at) {
        return OverEntries4([at](int i) { return at[i]; });
    }
    template <int Slot>
    [[gnu::always_inline]] void Blend(uint8_t* dst, const uint8_t* src) const {
        BlendFour(dst, src, index[Slot]);
        BlendFour(dst + 16, src + 16, index[Slot] + 4);
    }
    [[gnu::always_inline]] static void BlendFour(uint8_t* dst, const uint8_t* src, const uint16_t* at) {
        auto* to = reinterpret_cast<__m128i*>(dst);
        _mm_storeu_si128(
            to, OverBlend4(_mm_loadu_si128(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), Entries(at)));
    }
    // One step of a run (see AlphaOverRun), opaque gathering the alphas. A
    // member, not a lambda: gcc called a lambda's body once a step.
    template <int Slot>
    [[gnu::always_inline]] void Step(uint8_t*& dst, const uint8_t*& src, int32_t left, __m128i& opaque) {
        if (left > 3) opaque = _mm_and_si128(opaque, Alphas<(Slot + 3) & 3>(dst + 96, src + 96));
        Blend<Slot>(dst, src);
        dst += 32;
        src += 32;
        Settle();
    }
    // Keeps the indices in memory: they are to reach the integer units that way.
    [[gnu::always_inline]] void Settle() { asm volatile("" : : "r"(this) : "memory"); }
};
// Whether the bytes of two walks of rows meet: the stages read a step's
// pixels before the steps behind it are written, which only walks of
// separate memory allow.
bool RowsMeet(const uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
    const auto span = [&](const uint8_t* first, Skip skip) {
        const ptrdiff_t row = Skip{width} * 4, last = (row + skip) * (height - 1);
        const auto at = reinterpret_cast<uintptr_t>(first);
        return std::pair{at + static_cast<uintptr_t>(std::min<ptrdiff_t>(last, 0)),
                         at + static_cast<uintptr_t>(std::max<ptrdiff_t>(last, 0) + row)};
    };
    const auto [d0, d1] = span(dst, dstSkip);
    const auto [s0, s1] = span(src, srcSkip);
    return d0 < s1 && s0 < d1;
}
// The rows in stretches of kAlphaOverStretch steps. Opaque destinations, as
// a layer drawn over and over, go step by step, and the odd other step
// looks its shares up in place; once a quarter of a stretch's steps have
// taken the shares, the stages take the rows on in runs of kAlphaOverRun steps,
// until a run comes all opaque. Walks that meet go step by step all the way.
constexpr int32_t kAlphaOverStretch = 32, kAlphaOverRun = 16 * kAlphaOverStretch;

// Steps k of a run at step j of the loop: the alphas of k = j + 3 and the
// blend of k = j. Returns whether every destination pixel of the run was opaque.
[[gnu::noinline]] bool AlphaOverRun(uint8_t* dst, const uint8_t* src, int32_t steps, __m128i o16) {
    AlphaOverStagesSse2 st;
    st.o16 = o16;
    // The AND of all indices, the destination's alphas in the high bytes:
    // kept apart from the stages, so that it stays in a register.
    __m128i opaque = st.Alphas<0>(dst, src);
    if (steps > 1) opaque = _mm_and_si128(opaque, st.Alphas<1>(dst + 32, src + 32));
    if (steps > 2) opaque = _mm_and_si128(opaque, st.Alphas<2>(dst + 64, src + 64));
    st.Settle();
    int32_t left = steps;
    for (; left >= 7; left -= 4) {
        st.Step<0>(dst, src, 7, opaque);
        st.Step<1>(dst, src, 7, opaque);
        st.Step<2>(dst, src, 7, opaque);
        st.Step<3>(dst, src, 7, opaque);
    }
    // At most six steps left, the first in slot 0.
    if (left > 0) st.Step<0>(dst, src, left, opaque);
    if (left > 1) st.Step<1>(dst, src, left - 1, opaque);
    if (left > 2) st.Step<2>(dst, src, left - 2, opaque);
    if (left > 3) st.Step<3>(dst, src, left - 3, opaque);
    if (left > 4) st.Step<0>(dst, src, left - 4, opaque);
    if (left > 5) st.Step<1>(dst, src, left - 5, opaque);
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF00));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(opaque, high), high)) == 0xFFFF;
}
void AlphaOverRowsSse2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                       const uint8_t* opacityRow) {
    const AlphaOverSimd four{opacityRow};
    const int32_t steps = width / 8, rest = width - steps * 8;
    if (steps == 0) {
        SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr, four);
        return;
    }
    const bool stageable = !RowsMeet(dst, src, dstSkip, srcSkip, width, height);
    // Rows that follow each other in both pictures are one walk of steps,
    // so that the stages need not start over at each row.
    const bool flat = rest == 0 && dstSkip == 0 && srcSkip == 0;
    const int64_t walk = flat ? int64_t{steps} * height : steps;
    const int32_t walks = flat ? 1 : height;
    const __m128i o16 = _mm_set1_epi16(static_cast<short>(four.o));
    bool staged = false;
    int32_t probed = 0, shared = 0;
    for (int32_t y = 0; y < walks; ++y) {
        for (int64_t x = 0; x < walk;) {
            if (staged) {
                const auto run = static_cast<int32_t>(std::min<int64_t>(kAlphaOverRun, walk - x));
                staged = !AlphaOverRun(dst, src, run, o16);
                x += run;
                dst += Skip{run} * 32;
                src += Skip{run} * 32;
                continue;
            }
            // A loop of its own, so that nothing is called in it and its
            // constants stay in registers.
            const int64_t from = x, end = std::min(walk, x + kAlphaOverStretch - probed);
            for (; x < end && shared < kAlphaOverStretch / 4; ++x, dst += 32, src += 32)
                shared += AlphaOverStep(dst, src, o16);
            probed += static_cast<int32_t>(x - from);
            if (shared == kAlphaOverStretch / 4) {
                staged = stageable;
                probed = shared = 0;
            } else if (probed == kAlphaOverStretch) {
                probed = shared = 0;
            }
        }
        if (rest) SimdRows32<false, false>(dst, src, 0, 0, rest, 1, nullptr, four);
        dst += Skip{rest} * 4 + dstSkip;
        src += Skip{rest} * 4 + srcSkip;
    }
}

// The blend by alpha at full opacity, where sprites spend their time: the
// weights are the alphas themselves, and clear pixels leave the destination
// unread and unwritten (the blend would give it back unchanged). Eight pixels
// are sorted at once, so a sprite's opaque runs take one test, its clear runs two.
[[gnu::always_inline]] inline __m128i BlendByAlpha(__m128i d, __m128i s) {
    // Weight(alpha); 256 copies the source colour and 0 keeps the
    // destination's, so any pixel may go here.
    const __m128i w = WeightLanes32(_mm_srli_epi32(s, 24));
    return BlendWeighed(d, s, _mm_or_si128(w, _mm_slli_epi32(w, 16)));
}
[[gnu::always_inline]] inline bool AllClear(__m128i alphas) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_setzero_si128())) == 0xFFFF;
}
[[gnu::always_inline]] inline bool AllOpaque(__m128i alphas) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_set1_epi32(static_cast<int>(0xFF000000)))) == 0xFFFF;
}
// The colour of opaque source pixels under the destination's alpha: their
// alpha bytes are all ones, so a mask of the destination's alpha keeps it.
[[gnu::always_inline]] inline __m128i ColourOnly(__m128i d, __m128i s) {
    return _mm_and_si128(s, _mm_or_si128(d, _mm_set1_epi32(0x00FFFFFF)));
}
// Four pixels of a step that is neither all clear nor all opaque: an opaque
// four among them needs no weighing.
[[gnu::always_inline]] inline __m128i BlendFour(__m128i d, __m128i s, __m128i alphas) {
    return AllOpaque(alphas) ? ColourOnly(d, s) : BlendByAlpha(d, s);
}
// Up to three pixels in the low lanes, clear ones after them: a clear pixel
// blends to the destination's, and those lanes are never stored.
[[gnu::always_inline]] inline __m128i LoadFew(const uint8_t* p, int32_t n) {
    if (n == 1) return _mm_cvtsi32_si128(static_cast<int>(Load32(p)));
    const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    if (n == 2) return two;
    return _mm_unpacklo_epi64(two, _mm_cvtsi32_si128(static_cast<int>(Load32(p + 8))));
}
[[gnu::always_inline]] inline void StoreFew(uint8_t* p, __m128i v, int32_t n) {
    if (n == 1) return Store32(p, static_cast<uint32_t>(_mm_cvtsi128_si32(v)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    if (n == 3) Store32(p + 8, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(v, v))));
}
// A row's last seven pixels or fewer: four, then the rest as one step. Always
// inlined, so the AVX2 rows run it in their own encoding: a call into SSE2
// code with the wide registers' upper halves in use costs more than the pixels.
[[gnu::always_inline]] inline void BlendFullAlphaTail(uint8_t*& dst, const uint8_t*& src, int32_t rest) {
    const __m128i alphaLanes = _mm_set1_epi32(static_cast<int>(0xFF000000));
    if (rest >= 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i a = _mm_and_si128(s, alphaLanes);
        if (!AllClear(a))
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                             BlendFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)), s, a));
        rest -= 4;
        src += 16;
        dst += 16;
    }
    if (rest > 0) {
        const __m128i s = LoadFew(src, rest);
        if (!AllClear(_mm_and_si128(s, alphaLanes))) StoreFew(dst, BlendByAlpha(LoadFew(dst, rest), s), rest);
        src += Skip{rest} * 4;
        dst += Skip{rest} * 4;
    }
}
void BlendFullAlphaRows(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i zero = _mm_setzero_si128();
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + 8 <= width; x += 8, src += 32, dst += 32) {
            const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
            // Opaque steps, the most common, are sorted out first: all eight
            // alpha bytes (every fourth byte's mask bit) are all ones.
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s0, s1), ones)) & 0x8888) == 0x8888) {
                const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
                const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), ColourOnly(d0, s0));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), ColourOnly(d1, s1));
                continue;
            }
            // The eight alphas in one register's 16-bit lanes: the clear test
            // and the weights, alpha + 1 or 0 for clear, both come from there.
            const __m128i a = _mm_packs_epi32(_mm_srli_epi32(s0, 24), _mm_srli_epi32(s1, 24));
            const __m128i clear = _mm_cmpeq_epi16(a, zero);
            if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
            const __m128i w = _mm_add_epi16(_mm_sub_epi16(a, ones), clear);
            const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
            const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), BlendWeighed(d0, s0, _mm_unpacklo_epi16(w, w)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), BlendWeighed(d1, s1, _mm_unpackhi_epi16(w, w)));
        }
        BlendFullAlphaTail(dst, src, width - x);
        dst += dstSkip;
        src += srcSkip;
    }
}

#if defined(PMK_HAS_AVX2_ROWS)
// The same eight pixels a step; each row's last pixels as the SSE2 rows take them.
PMK_AVX2 void BlendFullAlphaRowsAvx2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                     int32_t height) {
    const __m256i alphaLanes = _mm256_set1_epi32(static_cast<int>(0xFF000000));
    const __m256i zero = _mm256_setzero_si256();
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + 8 <= width; x += 8, src += 32, dst += 32) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
            const __m256i a = _mm256_and_si256(s, alphaLanes);
            if (AllLanes(_mm256_cmpeq_epi32(a, zero))) continue;
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
            __m256i out;
            if (AllLanes(_mm256_cmpeq_epi32(a, alphaLanes))) {
                out = _mm256_or_si256(_mm256_andnot_si256(alphaLanes, s), _mm256_and_si256(alphaLanes, d));
            } else {
                // As BlendByAlpha: B and R, then G and A, in their 16-bit lanes.
                const __m256i w = _mm256_slli_epi32(WeightLanes32x8(_mm256_srli_epi32(s, 24)), 1);
                const __m256i lowBytes = _mm256_set1_epi32(0x00FF00FF);
                const __m256i br = LerpDoubledx8(_mm256_and_si256(d, lowBytes), _mm256_and_si256(s, lowBytes),
                                                 _mm256_or_si256(w, _mm256_slli_epi32(w, 16)));
                const __m256i ga = LerpDoubledx8(_mm256_srli_epi16(d, 8), _mm256_srli_epi16(s, 8), w);
                out = _mm256_or_si256(br, _mm256_slli_epi16(ga, 8));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), out);
        }
        BlendFullAlphaTail(dst, src, width - x);
        dst += dstSkip;
        src += srcSkip;
    }
}

// AlphaOver through a row of gMulTable, eight pixels a step.
struct AlphaOverWide {
    __m256i o32;
    PMK_AVX2 __m256i operator()(__m256i d, __m256i s) const {
        __m256i share, alpha, wLo, wHi;
        OverWeightAndUnionx8(_mm256_srli_epi32(d, 24), MulLanes32x8(_mm256_srli_epi32(s, 24), o32), &share, &alpha);
        SpreadWeightsx8(WeightLanes32x8(share), &wLo, &wHi);
        const __m256i colour =
            _mm256_packus_epi16(Lerp16x8(Lo16x8(d), Lo16x8(s), wLo), Lerp16x8(Hi16x8(d), Hi16x8(s), wHi));
        return _mm256_or_si256(_mm256_and_si256(colour, _mm256_set1_epi32(0x00FFFFFF)), _mm256_slli_epi32(alpha, 24));
    }
};
// The blend, add and subtract by weight(mul(o, alpha)), eight pixels a step.
PMK_AVX2 inline void RowWeightsx8(__m256i s, __m256i o32, __m256i* lo, __m256i* hi) {
    SpreadWeightsx8(WeightLanes32x8(MulLanes32x8(_mm256_srli_epi32(s, 24), o32)), lo, hi);
}
struct BlendRowWide {
    __m256i o32;
    PMK_AVX2 __m256i operator()(__m256i d, __m256i s) const {
        const __m256i a = _mm256_and_si256(s, _mm256_set1_epi32(static_cast<int>(0xFF000000)));
        if (AllLanes(_mm256_cmpeq_epi32(a, _mm256_setzero_si256()))) return d;
        __m256i wLo, wHi;
        RowWeightsx8(s, o32, &wLo, &wHi);
        return _mm256_packus_epi16(Lerp16x8(Lo16x8(d), Lo16x8(s), wLo), Lerp16x8(Hi16x8(d), Hi16x8(s), wHi));
    }
};
// floor(s * w / 256) per colour byte, as Scaled.
PMK_AVX2 inline __m256i Scaledx8(__m256i s, __m256i wLo, __m256i wHi) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), wLo),
                               _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), wHi));
}
template <int Sign>
PMK_AVX2 inline __m256i AddOrSubx8(__m256i d, __m256i t) {
    if constexpr (Sign > 0)
        return _mm256_adds_epu8(d, t);
    else
        return _mm256_subs_epu8(d, t);
}
template <int Sign>
struct AddRowWide {
    __m256i o32;
    PMK_AVX2 __m256i operator()(__m256i d, __m256i s) const {
        __m256i wLo, wHi;
        RowWeightsx8(s, o32, &wLo, &wHi);
        return AddOrSubx8<Sign>(d, Scaledx8(s, wLo, wHi));
    }
};
template <int Sign>
struct AddOpacityWide {
    __m256i w;
    PMK_AVX2 __m256i operator()(__m256i d, __m256i s) const { return AddOrSubx8<Sign>(d, Scaledx8(s, w, w)); }
};
PMK_AVX2 void BlendRowRowsAvx2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                               int32_t height, const uint8_t* opacityRow, int opacity) {
    Avx2Rows32(dst, src, dstSkip, srcSkip, width, height, BlendRowWide{_mm256_set1_epi32(opacity)},
               BlendRowSimd{opacityRow});
}
template <int Sign>
PMK_AVX2 void AddRowRowsAvx2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, const uint8_t* opacityRow, int opacity) {
    Avx2Rows32(dst, src, dstSkip, srcSkip, width, height, AddRowWide<Sign>{_mm256_set1_epi32(opacity)},
               AddRowSimd<Sign>{opacityRow});
}
template <int Sign>
PMK_AVX2 void AddOpacityRowsAvx2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                 int32_t height, int weight) {
    const __m128i w = ColourWeights16(weight);
    Avx2Rows32(dst, src, dstSkip, srcSkip, width, height, AddOpacityWide<Sign>{_mm256_broadcastsi128_si256(w)},
               AddScaledSimd<Sign>{w});
}

PMK_AVX2 void AlphaOverRowsAvx2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                int32_t height, const uint8_t* opacityRow, int opacity) {
    Avx2Rows32(dst, src, dstSkip, srcSkip, width, height, AlphaOverWide{_mm256_set1_epi32(opacity)},
               AlphaOverSimd{opacityRow});
}
#endif

#if defined(PMK_HAS_AVX512_ROWS)
// Sixteen-pixel twins of the wide steps above, with the same results.
struct AlphaOver512 {
    __m512i o32;
    PMK_AVX512 __m512i operator()(__m512i d, __m512i s) const {
        __m512i share, alpha;
        OverWeightAndUnion16(_mm512_srli_epi32(d, 24), MulLanes32x16(_mm512_srli_epi32(s, 24), o32), &share, &alpha);
        return WithAlpha16(LerpColours16(d, s, WeightLanes32x16(share)), alpha);
    }
};
template <int Sign>
PMK_AVX512 inline __m512i AddOrSub512(__m512i d, __m512i t) {
    if constexpr (Sign > 0)
        return _mm512_adds_epu8(d, t);
    else
        return _mm512_subs_epu8(d, t);
}
template <int Sign>
struct AddOpacity512 {
    __m512i w;
    PMK_AVX512 __m512i operator()(__m512i d, __m512i s) const {
        const __m512i zero = _mm512_setzero_si512();
        const __m512i scaled = _mm512_packus_epi16(_mm512_mulhi_epu16(_mm512_unpacklo_epi8(zero, s), w),
                                                   _mm512_mulhi_epu16(_mm512_unpackhi_epi8(zero, s), w));
        return AddOrSub512<Sign>(d, scaled);
    }
};
template <int Sign>
struct AddOrSubAll512 {
    PMK_AVX512 __m512i operator()(__m512i d, __m512i s) const { return AddOrSub512<Sign>(d, s); }
};
PMK_AVX512 void AlphaOverRowsAvx512(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                    int32_t height, int opacity) {
    Avx512Pairs(dst, src, dstSkip, srcSkip, width, height, AlphaOver512{_mm512_set1_epi32(opacity)});
}
template <int Sign>
PMK_AVX512 void AddOpacityRowsAvx512(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                     int32_t height, int weight) {
    Avx512Pairs(dst, src, dstSkip, srcSkip, width, height,
                AddOpacity512<Sign>{_mm512_broadcast_i32x4(ColourWeights16(weight))});
}
template <int Sign>
PMK_AVX512 void AddOrSubRowsAvx512(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                   int32_t height) {
    Avx512Pairs(dst, src, dstSkip, srcSkip, width, height, AddOrSubAll512<Sign>{});
}
#endif

// mul(k, v) per 16-bit lane: ((k * v + 128) * 257) >> 16 is exactly (k * v + 127) / 255 for bytes.
inline __m128i Mul255(__m128i v16, __m128i k16) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v16, k16), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}
// The cross-fade four pixels wide: every byte mixed, then the colour of a
// clear source stays and that of a clear destination is the source's.
struct CrossFadeSimd {
    __m128i keep16, take16;  // 255 - o and o in every lane
    __m128i operator()(__m128i d, __m128i s) const {
        const __m128i mixed =
            _mm_packus_epi16(_mm_add_epi16(Mul255(Lo16(d), keep16), Mul255(Lo16(s), take16)),
                             _mm_add_epi16(Mul255(Hi16(d), keep16), Mul255(Hi16(s), take16)));
        const __m128i alphaLanes = _mm_set1_epi32(static_cast<int>(0xFF000000));
        const __m128i zero = _mm_setzero_si128();
        const __m128i sClear = _mm_cmpeq_epi32(_mm_and_si128(s, alphaLanes), zero);
        const __m128i dClear = _mm_cmpeq_epi32(_mm_and_si128(d, alphaLanes), zero);
        __m128i colour = _mm_or_si128(_mm_and_si128(dClear, s), _mm_andnot_si128(dClear, mixed));
        colour = _mm_or_si128(_mm_and_si128(sClear, d), _mm_andnot_si128(sClear, colour));
        return _mm_or_si128(_mm_andnot_si128(alphaLanes, colour), _mm_and_si128(alphaLanes, mixed));
    }
};

#if defined(PMK_HAS_AVX2_ROWS)
PMK_AVX2 inline __m256i Mul255x8(__m256i v16, __m256i k16) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(v16, k16), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}
struct CrossFadeWide {
    __m256i keep16, take16;
    PMK_AVX2 __m256i operator()(__m256i d, __m256i s) const {
        const __m256i mixed = _mm256_packus_epi16(
            _mm256_add_epi16(Mul255x8(Lo16x8(d), keep16), Mul255x8(Lo16x8(s), take16)),
            _mm256_add_epi16(Mul255x8(Hi16x8(d), keep16), Mul255x8(Hi16x8(s), take16)));
        const __m256i alphaLanes = _mm256_set1_epi32(static_cast<int>(0xFF000000));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i sClear = _mm256_cmpeq_epi32(_mm256_and_si256(s, alphaLanes), zero);
        const __m256i dClear = _mm256_cmpeq_epi32(_mm256_and_si256(d, alphaLanes), zero);
        __m256i colour = _mm256_blendv_epi8(mixed, s, dClear);
        colour = _mm256_blendv_epi8(colour, d, sClear);
        return _mm256_blendv_epi8(colour, mixed, alphaLanes);
    }
};
PMK_AVX2 void CrossFadeRowsAvx2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                int32_t height, const CrossFadeSimd& narrow) {
    Avx2Rows32(dst, src, dstSkip, srcSkip, width, height,
               CrossFadeWide{_mm256_broadcastsi128_si256(narrow.keep16), _mm256_broadcastsi128_si256(narrow.take16)},
               narrow);
}
#endif

WeightedSimd WeightedFrom(uint64_t dw, uint64_t sw) {
    auto lane = [](uint64_t w, int c) { return static_cast<short>((w >> (16 * c)) & 0x1FF); };
    return WeightedSimd{
        _mm_set_epi16(0, 0, lane(dw, 2), lane(sw, 2), lane(dw, 1), lane(sw, 1), lane(dw, 0), lane(sw, 0))};
}
#endif

int OpacityWeight(int32_t opacity) { return Weight(static_cast<uint8_t>(opacity)); }

#if defined(__SSE2__)
void FullAlphaRows(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) return BlendFullAlphaRowsAvx2(dst, src, dstSkip, srcSkip, width, height);
#endif
    BlendFullAlphaRows(dst, src, dstSkip, srcSkip, width, height);
}
// The eight-pixel rows of the kernels that have them; false where none ran.
template <class SimdOp>
bool WideRows([[maybe_unused]] uint8_t* dst, [[maybe_unused]] const uint8_t* src, [[maybe_unused]] Skip dstSkip,
              [[maybe_unused]] Skip srcSkip, [[maybe_unused]] int32_t width, [[maybe_unused]] int32_t height,
              [[maybe_unused]] const uint8_t* opacityRow) {
    if constexpr (std::is_same_v<SimdOp, AlphaOverSimd>) {
        if (!gKernelAvx2 && MulRowOpacity(opacityRow) >= 0) {
            AlphaOverRowsSse2(dst, src, dstSkip, srcSkip, width, height, opacityRow);
            return true;
        }
    }
#if defined(PMK_HAS_AVX2_ROWS)
    const int o = gKernelAvx2 ? MulRowOpacity(opacityRow) : -1;
    if (o < 0) return false;
    if constexpr (std::is_same_v<SimdOp, AlphaOverSimd>) {
#if defined(PMK_HAS_AVX512_ROWS)
        if (Avx512Rows()) {
            AlphaOverRowsAvx512(dst, src, dstSkip, srcSkip, width, height, o);
            return true;
        }
#endif
        AlphaOverRowsAvx2(dst, src, dstSkip, srcSkip, width, height, opacityRow, o);
    } else if constexpr (std::is_same_v<SimdOp, BlendRowSimd>)
        BlendRowRowsAvx2(dst, src, dstSkip, srcSkip, width, height, opacityRow, o);
    else if constexpr (std::is_same_v<SimdOp, AddRowSimd<1>>)
        AddRowRowsAvx2<1>(dst, src, dstSkip, srcSkip, width, height, opacityRow, o);
    else
        AddRowRowsAvx2<-1>(dst, src, dstSkip, srcSkip, width, height, opacityRow, o);
    return true;
#endif
    return false;
}
// The saturating sums four pixels a step. Rows without a gap between them go
// as one long row: row by row, 256-pixel rows took a fifth longer. Each row
// brings the destination to a 16-byte boundary first, then loads and stores
// it whole, as a plain loop of aligned stores.
template <int Sign>
void AddOrSubRowsSse2(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height) {
    using Op = std::conditional_t<(Sign > 0), AddSimd, SubSimd>;
    if (dstSkip == 0 && srcSkip == 0 && int64_t{width} * height <= INT32_MAX) {
        width *= height;
        height = 1;
    }
    for (int32_t y = 0; y < height; ++y) {
        const auto at = reinterpret_cast<uintptr_t>(dst);
        // Pixels off the 4-byte grid never reach the boundary: none go ahead.
        const int32_t head = at % 4 != 0 ? 0 : std::min(width, static_cast<int32_t>((0 - at) % 16 / 4));
        if (head) SimdRows32<false, false>(dst, src, 0, 0, head, 1, nullptr, Op{});
        uint8_t* const d = dst + Skip{head} * 4;
        const uint8_t* const s = src + Skip{head} * 4;
        const Skip bytes = Skip{(width - head) / 4} * 16;
        if (reinterpret_cast<uintptr_t>(d) % 16 == 0) {
            for (Skip i = 0; i < bytes; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                _mm_store_si128(reinterpret_cast<__m128i*>(d + i),
                                AddOrSub<Sign>(_mm_load_si128(reinterpret_cast<const __m128i*>(d + i)), v));
            }
        } else {
            for (Skip i = 0; i < bytes; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                                 AddOrSub<Sign>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), v));
            }
        }
        const int32_t tail = (width - head) % 4;
        if (tail) SimdRows32<false, false>(d + bytes, s + bytes, 0, 0, tail, 1, nullptr, Op{});
        dst += Skip{width} * 4 + dstSkip;
        src += Skip{width} * 4 + srcSkip;
    }
}
// The add and subtract families' own rows: sixteen pixels a step with AVX-512, else the SSE2 ones above.
template <class SimdOp>
bool WidePairRows([[maybe_unused]] uint8_t* dst, [[maybe_unused]] const uint8_t* src, [[maybe_unused]] Skip dstSkip,
                  [[maybe_unused]] Skip srcSkip, [[maybe_unused]] int32_t width, [[maybe_unused]] int32_t height) {
#if defined(PMK_HAS_AVX512_ROWS)
    if constexpr (std::is_same_v<SimdOp, AddSimd> || std::is_same_v<SimdOp, SubSimd>) {
        if (Avx512Rows()) {
            AddOrSubRowsAvx512<std::is_same_v<SimdOp, AddSimd> ? 1 : -1>(dst, src, dstSkip, srcSkip, width, height);
            return true;
        }
    }
#endif
    if constexpr (std::is_same_v<SimdOp, AddSimd> || std::is_same_v<SimdOp, SubSimd>) {
        AddOrSubRowsSse2<std::is_same_v<SimdOp, AddSimd> ? 1 : -1>(dst, src, dstSkip, srcSkip, width, height);
        return true;
    }
    return false;
}
#endif

}  // namespace

uint64_t WeightLanes(uint32_t weights) {
    return (weights & 0xFF) | (uint64_t{(weights >> 8) & 0xFF} << 16) | (uint64_t{(weights >> 16) & 0xFF} << 32);
}

// Weighted.
void KernelWeighted32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                      uint32_t dstWeights, uint32_t srcWeights) {
    PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, WeightedOp{dstWeights, srcWeights});
}
void KernelWeighted32Keyed(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                           uint32_t key, uint32_t dstWeights, uint32_t srcWeights) {
    PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height,
                           KeyedOp<WeightedOp>{key, {dstWeights, srcWeights}});
}
void KernelWeighted32Stretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                             int32_t height, const StretchSteps& steps, uint32_t dstWeights, uint32_t srcWeights) {
    StretchRows<4, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, WeightedOp{dstWeights, srcWeights});
}
void KernelWeighted32KeyedStretch(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                  int32_t height, const StretchSteps& steps, uint32_t key, uint32_t dstWeights,
                                  uint32_t srcWeights) {
    StretchRows<4, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps,
                             KeyedOp<WeightedOp>{key, {dstWeights, srcWeights}});
}
void KernelWeighted32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                         uint64_t dstWeights, uint64_t srcWeights) {
    SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr, WeightedFrom(dstWeights, srcWeights));
}
void KernelWeighted32KeyedMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                              int32_t height, uint32_t key, uint64_t dstWeights, uint64_t srcWeights) {
    SimdRows32<false, false>(
        dst, src, dstSkip, srcSkip, width, height, nullptr,
        KeyedSimd<WeightedSimd>{_mm_set1_epi32(static_cast<int>(key)), WeightedFrom(dstWeights, srcWeights)});
}
void KernelWeighted32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                int32_t height, const StretchSteps& steps, uint64_t dstWeights, uint64_t srcWeights) {
    SimdRows32<false, true>(dst, src, dstSkip, srcPitch, width, height, &steps, WeightedFrom(dstWeights, srcWeights));
}
void KernelWeighted32KeyedStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                     int32_t height, const StretchSteps& steps, uint32_t key, uint64_t dstWeights,
                                     uint64_t srcWeights) {
    SimdRows32<false, true>(
        dst, src, dstSkip, srcPitch, width, height, &steps,
        KeyedSimd<WeightedSimd>{_mm_set1_epi32(static_cast<int>(key)), WeightedFrom(dstWeights, srcWeights)});
}

// Opacity (SSE2 only; the general path is the weighted kernel).
void KernelOpacity32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                        int32_t opacity) {
    SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr,
                             OpacitySimd{ColourWeights16(OpacityWeight(opacity))});
}
void KernelOpacity32KeyedMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                             int32_t height, int32_t opacity, uint32_t key) {
    SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr,
                             KeyedSimd<OpacitySimd>{_mm_set1_epi32(static_cast<int>(key)),
                                                    OpacitySimd{ColourWeights16(OpacityWeight(opacity))}});
}
void KernelOpacity32StretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                               int32_t height, const StretchSteps& steps, int32_t opacity) {
    SimdRows32<false, true>(dst, src, dstSkip, srcPitch, width, height, &steps,
                            OpacitySimd{ColourWeights16(OpacityWeight(opacity))});
}
void KernelOpacity32KeyedStretchMmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,
                                    int32_t height, const StretchSteps& steps, int32_t opacity, uint32_t key) {
    SimdRows32<false, true>(dst, src, dstSkip, srcPitch, width, height, &steps,
                            KeyedSimd<OpacitySimd>{_mm_set1_epi32(static_cast<int>(key)),
                                                   OpacitySimd{ColourWeights16(OpacityWeight(opacity))}});
}

// Average, add, subtract: the four shapes of each, plain and SSE2.
#define PMK_KEYED_FAMILY(Name, PlainOp, SimdOp)                                                                      \
    void Kernel##Name##32(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,              \
                          int32_t height) {                                                                          \
        PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, PlainOp{});                                \
    }                                                                                                                \
    void Kernel##Name##32Keyed(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,         \
                               int32_t height, uint32_t key) {                                                       \
        PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, KeyedOp<PlainOp>{key, {}});                \
    }                                                                                                                \
    void Kernel##Name##32Stretch(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,      \
                                 int32_t height, const StretchSteps& steps) {                                        \
        StretchRows<4, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, PlainOp{});                      \
    }                                                                                                                \
    void Kernel##Name##32KeyedStretch(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, \
                                      int32_t height, const StretchSteps& steps, uint32_t key) {                     \
        StretchRows<4, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, KeyedOp<PlainOp>{key, {}});      \
    }                                                                                                                \
    void Kernel##Name##32Mmx(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,           \
                             int32_t height) {                                                                       \
        if (!WidePairRows<SimdOp>(dst, src, dstSkip, srcSkip, width, height))                                        \
            SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr, SimdOp{});                  \
    }                                                                                                                \
    void Kernel##Name##32KeyedMmx(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,      \
                                  int32_t height, uint32_t key) {                                                    \
        SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr,                                 \
                                 KeyedSimd<SimdOp>{_mm_set1_epi32(static_cast<int>(key)), {}});                      \
    }                                                                                                                \
    void Kernel##Name##32StretchMmx(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,   \
                                    int32_t height, const StretchSteps& steps) {                                     \
        SimdRows32<false, true>(dst, src, dstSkip, srcPitch, width, height, &steps, SimdOp{});                       \
    }                                                                                                                \
    void Kernel##Name##32KeyedStretchMmx(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcPitch,             \
                                         int32_t width, int32_t height, const StretchSteps& steps, uint32_t key) {   \
        SimdRows32<false, true>(dst, src, dstSkip, srcPitch, width, height, &steps,                                  \
                                KeyedSimd<SimdOp>{_mm_set1_epi32(static_cast<int>(key)), {}});                       \
    }

PMK_KEYED_FAMILY(Average, AverageOp, AverageSimd)
PMK_KEYED_FAMILY(Add, AddOp, AddSimd)
PMK_KEYED_FAMILY(Sub, SubOp, SubSimd)
#undef PMK_KEYED_FAMILY

void KernelCrossFade32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                       int32_t opacity) {
    PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, CrossFadeOp{opacity & 0xFF});
}

void KernelCrossFade32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                          int32_t opacity) {
    const int o = opacity & 0xFF;
    const CrossFadeSimd narrow{_mm_set1_epi16(static_cast<short>(255 - o)), _mm_set1_epi16(static_cast<short>(o))};
#if defined(PMK_HAS_AVX2_ROWS)
    if (gKernelAvx2) return CrossFadeRowsAvx2(dst, src, dstSkip, srcSkip, width, height, narrow);
#endif
    SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr, narrow);
}

void KernelAddOpacity32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                        int32_t opacity) {
    PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, AddOpacityOp<1>{OpacityWeight(opacity)});
}
void KernelSubOpacity32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                        int32_t opacity) {
    PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, AddOpacityOp<-1>{OpacityWeight(opacity)});
}
void KernelAddOpacity32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                           int32_t opacity) {
#if defined(PMK_HAS_AVX2_ROWS)
#if defined(PMK_HAS_AVX512_ROWS)
    if (Avx512Rows()) return AddOpacityRowsAvx512<1>(dst, src, dstSkip, srcSkip, width, height, OpacityWeight(opacity));
#endif
    if (gKernelAvx2) return AddOpacityRowsAvx2<1>(dst, src, dstSkip, srcSkip, width, height, OpacityWeight(opacity));
#endif
    AddOpacityRows<1>(dst, src, dstSkip, srcSkip, width, height, OpacityWeight(opacity));
}
void KernelSubOpacity32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width, int32_t height,
                           int32_t opacity) {
#if defined(PMK_HAS_AVX2_ROWS)
#if defined(PMK_HAS_AVX512_ROWS)
    if (Avx512Rows())
        return AddOpacityRowsAvx512<-1>(dst, src, dstSkip, srcSkip, width, height, OpacityWeight(opacity));
#endif
    if (gKernelAvx2) return AddOpacityRowsAvx2<-1>(dst, src, dstSkip, srcSkip, width, height, OpacityWeight(opacity));
#endif
    AddOpacityRows<-1>(dst, src, dstSkip, srcSkip, width, height, OpacityWeight(opacity));
}

// The opacity-row kernels: plain, Stretch, and the SSE2 twins of each.
#define PMK_ROW_FAMILY(Name, PlainOp, SimdOp)                                                                      \
    void Kernel##Name##32(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,            \
                          int32_t height, const uint8_t* opacityRow) {                                             \
        PlainRows<4, 4, false>(dst, src, dstSkip, srcSkip, width, height, PlainOp{opacityRow});                    \
    }                                                                                                              \
    void Kernel##Name##32Stretch(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width,    \
                                 int32_t height, const uint8_t* opacityRow, const StretchSteps& steps) {           \
        StretchRows<4, 4, false>(dst, src, dstSkip, srcPitch, width, height, steps, PlainOp{opacityRow});          \
    }                                                                                                              \
    void Kernel##Name##32Mmx(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,         \
                             int32_t height, const uint8_t* opacityRow) {                                          \
        if (SimdOp::kFullRows && opacityRow == gMulTable[255])                                                     \
            FullAlphaRows(dst, src, dstSkip, srcSkip, width, height);                                              \
        else if (!WideRows<SimdOp>(dst, src, dstSkip, srcSkip, width, height, opacityRow))                         \
            SimdRows32<false, false>(dst, src, dstSkip, srcSkip, width, height, nullptr, SimdOp{opacityRow});      \
    }                                                                                                              \
    void Kernel##Name##32StretchMmx(uint8_t * dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, \
                                    int32_t height, const uint8_t* opacityRow, const StretchSteps& steps) {        \
        SimdRows32<false, true>(dst, src, dstSkip, srcPitch, width, height, &steps, SimdOp{opacityRow});           \
    }

PMK_ROW_FAMILY(BlendAlphaOpacity, BlendRowOp, BlendRowSimd)
PMK_ROW_FAMILY(AddAlphaOpacity, AddRowOp<1>, AddRowSimd<1>)
PMK_ROW_FAMILY(SubAlphaOpacity, AddRowOp<-1>, AddRowSimd<-1>)
PMK_ROW_FAMILY(AlphaOver, AlphaOverOp, AlphaOverSimd)
#undef PMK_ROW_FAMILY

}  // namespace pmk
