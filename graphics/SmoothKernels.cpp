// Bilinear stretch kernels: each destination pixel blends the 2 x 2 source
// pixels around its position, first across then down.
#include <memory>
#include <new>

#include "graphics/KernelRows.h"
#include "graphics/Kernels.h"

namespace pmk {
namespace {

using namespace kernel_rows;

// u + floor((v - u) * f / 256); the shift of a negative product floors.
inline int Lerp(int u, int v, int f) { return u + ((v - u) * f >> 8); }

// The walk both variants share: four source pixels and the two weights per
// destination pixel; pixel(row, column) reads one source pixel.
template <class Pixel, class Blend>
inline void BilinearRows(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                         const SmoothSteps& s, int dstBytes, Pixel pixel, Blend blend) {
    // srcPitch is the full distance in bytes between source rows, while dstSkip is only the gap
    // after a written row. The pixel to the right and the row below are read even when their
    // weight is zero, so the source must have them.
    const uint8_t* row = src;
    uint32_t fy = s.yFractionStart;
    // Steps are 32.32 fixed point: the high half moves whole pixels and the low half adds to a
    // 32-bit fraction. With xStep 0x180000000 (1.5) and a starting fraction of 0, the left columns
    // read are 0, 1, 3 with fractions 0, one half, 0.
    const uint32_t xLow = static_cast<uint32_t>(s.xStep), yLow = static_cast<uint32_t>(s.yStep);
    const Skip xWhole = static_cast<Skip>(s.xStep >> 32), yWhole = static_cast<Skip>(s.yStep >> 32);
    for (int32_t y = 0; y < height; ++y) {
        uint32_t fx = s.xFractionStart;
        Skip column = 0;
        // The top eight bits of the fraction are the weight, 0 to 255 in 256ths, so the lower or
        // right pixel never gets full weight; a position that far along has already moved on to
        // the next pixel.
        const int b = static_cast<int>(fy >> 24);
        // Row must call the lambda exactly once per destination pixel, from left to right: each
        // call also advances fx and column, and the index passed to it is ignored.
        blend.Row(
            dst, width,
            [&](int, uint32_t q[4], int& a) {
                a = static_cast<int>(fx >> 24);
                q[0] = pixel(row, column);
                q[1] = pixel(row, column + 1);
                q[2] = pixel(row + srcPitch, column);
                q[3] = pixel(row + srcPitch, column + 1);
                const uint32_t next = fx + xLow;
                // A 32-bit sum smaller than the value it started from has wrapped, and that wrap
                // is the carry into the column.
                column += xWhole + (next < fx ? 1 : 0);
                fx = next;
            },
            b);
        dst += Skip{width} * dstBytes + dstSkip;
        const uint32_t next = fy + yLow;
        // With yWhole 0 and no carry the row stays where it is, and the next destination row
        // blends the same two source rows with its own weight.
        row += (yWhole + (next < fy ? 1 : 0)) * srcPitch;
        fy = next;
    }
}

struct Word32 {
    uint32_t operator()(const uint8_t* row, Skip column) const { return Load32(row + 4 * column); }
};
struct Palette8 {
    const uint32_t* palette;
    uint32_t operator()(const uint8_t* row, Skip column) const { return palette[row[column]]; }
};
// The byte itself is the value blended: halfway between 10 and 20 gives 15, whatever colours those
// indices stand for.
struct Index8 {
    uint32_t operator()(const uint8_t* row, Skip column) const { return row[column]; }
};

// Plain: four bytes of a 32-bit result, one at a time.
struct PlainBlend32 {
    template <class Next>
    void Row(uint8_t* dst, int32_t width, Next next, int b) const {
        for (int32_t i = 0; i < width; ++i) {
            uint32_t q[4];
            int a;
            next(i, q, a);
            uint32_t out = 0;
            for (int c = 0; c < 32; c += 8) {
                const int top = Lerp((q[0] >> c) & 0xFF, (q[1] >> c) & 0xFF, a);
                const int bottom = Lerp((q[2] >> c) & 0xFF, (q[3] >> c) & 0xFF, a);
                // A lerp with a weight below 256 stays between its two ends, even with the floor
                // (10 towards 0 at weight 1 gives 9), so each channel fits its eight bits and
                // needs no mask before the shift.
                out |= static_cast<uint32_t>(Lerp(top, bottom, b)) << c;
            }
            Store32(dst + 4 * i, out);
        }
    }
};
struct PlainBlend8 {
    template <class Next>
    void Row(uint8_t* dst, int32_t width, Next next, int b) const {
        for (int32_t i = 0; i < width; ++i) {
            uint32_t q[4];
            int a;
            next(i, q, a);
            dst[i] = static_cast<uint8_t>(Lerp(Lerp(q[0], q[1], a), Lerp(q[2], q[3], a), b));
        }
    }
};

#if defined(__SSE2__)
// Two pixels per step in 16-bit lanes, the odd one alone by the same arithmetic.
struct SimdBlend32 {
    static __m128i Pair(uint32_t lo, uint32_t hi) {
        return Lo16(_mm_set_epi32(0, 0, static_cast<int>(hi), static_cast<int>(lo)));
    }
    template <class Next>
    void Row(uint8_t* dst, int32_t width, Next next, int b) const {
        const __m128i wb = _mm_set1_epi16(static_cast<short>(b));
        for (int32_t i = 0; i < width; i += 2) {
            uint32_t p[4], q[4] = {0, 0, 0, 0};
            int a0, a1 = 0;
            next(i, p, a0);
            const bool two = i + 1 < width;
            // The second pixel is fetched only if it exists, since next reads the source as well
            // as advancing the walk. Otherwise the zeros in q fill the upper half, which is
            // computed but not stored.
            if (two) next(i + 1, q, a1);
            // _mm_set_epi16 lists the highest lane first, so a0 ends up in the low four lanes,
            // beside the first pixel.
            const __m128i wa =
                _mm_set_epi16(short(a1), short(a1), short(a1), short(a1), short(a0), short(a0), short(a0), short(a0));
            const __m128i top = Lerp16(Pair(p[0], q[0]), Pair(p[1], q[1]), wa);
            const __m128i bottom = Lerp16(Pair(p[2], q[2]), Pair(p[3], q[3]), wa);
            const __m128i out = _mm_packus_epi16(Lerp16(top, bottom, wb), _mm_setzero_si128());
            Store32(dst + 4 * i, static_cast<uint32_t>(_mm_cvtsi128_si32(out)));
            if (two) Store32(dst + 4 * i + 4, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(out, 4))));
        }
    }
};

// 32-bit sources: each pixel's left and right neighbours in one 8-byte load
// per row (the pair the walk reads), two destination pixels per step.
void Bilinear32Simd(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                    const SmoothSteps& s) {
    const uint8_t* row = src;
    uint32_t fy = s.yFractionStart;
    const uint32_t xLow = static_cast<uint32_t>(s.xStep), yLow = static_cast<uint32_t>(s.yStep);
    const Skip xWhole = static_cast<Skip>(s.xStep >> 32), yWhole = static_cast<Skip>(s.yStep >> 32);
    auto load = [](const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
    for (int32_t y = 0; y < height; ++y) {
        uint32_t fx = s.xFractionStart;
        Skip column = 0;
        // Gives the weight and byte offset of the current pixel, then advances, so the two calls
        // for a pair must run in left-to-right order.
        auto next = [&](int& a, Skip& at) {
            a = static_cast<int>(fx >> 24);
            at = 4 * column;
            const uint32_t step = fx + xLow;
            column += xWhole + (step < fx ? 1 : 0);
            fx = step;
        };
        // LerpDoubled takes twice the eight-bit weight: a fraction of 0x80000000 gives 128 and is
        // passed as 256.
        const __m128i wb = _mm_set1_epi16(static_cast<short>(fy >> 24 << 1));
        const uint8_t* below = row + srcPitch;
        int32_t i = 0;
        for (; i + 2 <= width; i += 2) {
            int a0, a1;
            Skip c0, c1;
            next(a0, c0);
            next(a1, c1);
            // [left 0, left 1, right 0, right 1] of each row.
            const __m128i top = _mm_unpacklo_epi32(load(row + c0), load(row + c1));
            const __m128i bottom = _mm_unpacklo_epi32(load(below + c0), load(below + c1));
            const __m128i wa =
                _mm_set_epi16(short(2 * a1), short(2 * a1), short(2 * a1), short(2 * a1), short(2 * a0), short(2 * a0),
                              short(2 * a0), short(2 * a0));
            // The low half holds both left pixels and the high half both right ones, so one lerp
            // takes two destination pixels across.
            const __m128i across = LerpDoubled(Lo16(top), Hi16(top), wa);
            const __m128i under = LerpDoubled(Lo16(bottom), Hi16(bottom), wa);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 4 * i),
                             _mm_packus_epi16(LerpDoubled(across, under, wb), _mm_setzero_si128()));
        }
        // The odd last pixel fills both halves with itself and is written with a 4-byte store; the
        // 8-byte store of the loop would run past the end of the row.
        if (i < width) {
            int a0;
            Skip c0;
            next(a0, c0);
            const __m128i top = _mm_unpacklo_epi32(load(row + c0), load(row + c0));
            const __m128i bottom = _mm_unpacklo_epi32(load(below + c0), load(below + c0));
            const __m128i wa = _mm_set1_epi16(static_cast<short>(2 * a0));
            const __m128i across = LerpDoubled(Lo16(top), Hi16(top), wa);
            const __m128i under = LerpDoubled(Lo16(bottom), Hi16(bottom), wa);
            Store32(dst + 4 * i, static_cast<uint32_t>(_mm_cvtsi128_si32(
                                     _mm_packus_epi16(LerpDoubled(across, under, wb), _mm_setzero_si128()))));
        }
        dst += Skip{width} * 4 + dstSkip;
        const uint32_t step = fy + yLow;
        row += (yWhole + (step < fy ? 1 : 0)) * srcPitch;
        fy = step;
    }
}

// The same arithmetic with the work across a row done once per source row: a
// destination row blends two source rows already lerped across, and the next
// destination row mostly reads one or both of them again. The column walk is
// the same for every row, so its offsets and weights are taken once too.
// False where the scratch rows cannot be had; nothing is drawn then.
bool Bilinear32Cached(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                      const SmoothSteps& s) {
    // Rounded up so that an odd last pixel has a pair of its own: width 5 gives 3 pairs, 6 offsets
    // and 9 Lanes, with the weights at 0 to 2 and the two rows at 3 to 5 and 6 to 8.
    const size_t pairs = (static_cast<size_t>(width) + 1) / 2;
    // Per pair: two column offsets, the doubled weights, then two rows lerped across.
    std::unique_ptr<Skip[]> at(new (std::nothrow) Skip[pairs * 2]);
    struct Lanes {
        __m128i v;
    };
    std::unique_ptr<Lanes[]> scratch(new (std::nothrow) Lanes[pairs * 3]);
    if (!at || !scratch) return false;
    Lanes* weights = scratch.get();
    Lanes* across[2] = {scratch.get() + pairs, scratch.get() + 2 * pairs};
    // Which source row each slot holds, by address; null marks a slot not yet filled. A matching
    // address counts as the same pixels, so the source must not change while the call runs.
    const uint8_t* held[2] = {nullptr, nullptr};
    {
        uint32_t fx = s.xFractionStart;
        const uint32_t xLow = static_cast<uint32_t>(s.xStep);
        const Skip xWhole = static_cast<Skip>(s.xStep >> 32);
        Skip column = 0;
        int a[2] = {0, 0};
        for (int32_t i = 0; i < width; ++i) {
            a[i & 1] = static_cast<int>(fx >> 24);
            at[static_cast<size_t>(i)] = 4 * column;
            const uint32_t step = fx + xLow;
            column += xWhole + (step < fx ? 1 : 0);
            fx = step;
            if (i & 1)
                weights[i / 2].v = _mm_set_epi16(short(2 * a[1]), short(2 * a[1]), short(2 * a[1]), short(2 * a[1]),
                                                 short(2 * a[0]), short(2 * a[0]), short(2 * a[0]), short(2 * a[0]));
        }
        if (width & 1) {
            // The odd last pixel pairs with itself, as the uncached walk reads it.
            at[static_cast<size_t>(width)] = at[static_cast<size_t>(width) - 1];
            weights[pairs - 1].v = _mm_set1_epi16(static_cast<short>(2 * a[0]));
        }
    }
    auto load = [](const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
    auto lerpAcross = [&](const uint8_t* line, Lanes* out) {
        for (size_t k = 0; k < pairs; ++k) {
            const __m128i both = _mm_unpacklo_epi32(load(line + at[2 * k]), load(line + at[2 * k + 1]));
            out[k].v = LerpDoubled(Lo16(both), Hi16(both), weights[k].v);
        }
    };
    // The scratch row holding line, lerped on demand into the slot not named keep.
    auto rowOf = [&](const uint8_t* line, int keep) -> const Lanes* {
        for (int k = 0; k < 2; ++k)
            if (held[k] == line) return across[k];
        const int slot = keep == 0 ? 1 : 0;
        lerpAcross(line, across[slot]);
        held[slot] = line;
        return across[slot];
    };
    const uint8_t* row = src;
    uint32_t fy = s.yFractionStart;
    const uint32_t yLow = static_cast<uint32_t>(s.yStep);
    const Skip yWhole = static_cast<Skip>(s.yStep >> 32);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* below = row + srcPitch;
        // If below is already held but row is not, as when the walk moves up one row, row must go
        // to the other slot or it would overwrite lanes about to be used.
        const Lanes* top = rowOf(row, held[0] == below ? 0 : held[1] == below ? 1 : -1);
        // Keeping top's slot leaves both results intact for the blend. Going down through source
        // rows A, B, C, first A fills slot 0 and B slot 1; once the walk reaches B, it is found in
        // slot 1 and C replaces A in slot 0.
        const Lanes* under = rowOf(below, top == across[0] ? 0 : 1);
        const __m128i wb = _mm_set1_epi16(static_cast<short>(fy >> 24 << 1));
        int32_t i = 0;
        for (size_t k = 0; i + 2 <= width; ++k, i += 2)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 4 * i),
                             _mm_packus_epi16(LerpDoubled(top[k].v, under[k].v, wb), _mm_setzero_si128()));
        if (i < width)
            Store32(dst + 4 * i, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(
                                     LerpDoubled(top[pairs - 1].v, under[pairs - 1].v, wb), _mm_setzero_si128()))));
        dst += Skip{width} * 4 + dstSkip;
        const uint32_t step = fy + yLow;
        row += (yWhole + (step < fy ? 1 : 0)) * srcPitch;
        fy = step;
    }
    return true;
}
#endif

}  // namespace

void KernelBilinear32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                      const SmoothSteps& steps) {
    BilinearRows(dst, src, dstSkip, srcPitch, width, height, steps, 4, Word32{}, PlainBlend32{});
}
// When the cached version cannot get its scratch memory it returns before writing a pixel, so the
// uncached one can still draw the whole area.
void KernelBilinear32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                         const SmoothSteps& steps) {
    // Rows drawn once each gain nothing from the cache.
    if (height < 2 || !Bilinear32Cached(dst, src, dstSkip, srcPitch, width, height, steps))
        Bilinear32Simd(dst, src, dstSkip, srcPitch, width, height, steps);
}
// The palette is indexed by whatever byte the source holds, without a range check, so it must
// cover every index in use.
void KernelBilinearPal8To32(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, const uint32_t* palette,
                            int32_t width, int32_t height, const SmoothSteps& steps) {
    BilinearRows(dst, src, dstSkip, srcPitch, width, height, steps, 4, Palette8{palette}, PlainBlend32{});
}
// Each neighbour needs its own palette lookup, so the paired 8-byte loads of the 32-bit versions
// do not apply; the shared walk does the lookups and only the blend is vectorised.
void KernelBilinearPal8To32Mmx(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, const uint32_t* palette,
                               int32_t width, int32_t height, const SmoothSteps& steps) {
    BilinearRows(dst, src, dstSkip, srcPitch, width, height, steps, 4, Palette8{palette}, SimdBlend32{});
}
// This suits images whose neighbouring index values mean neighbouring shades, since the blend can
// yield an index that none of the source pixels had.
void KernelBilinear8(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcPitch, int32_t width, int32_t height,
                     const SmoothSteps& steps) {
    BilinearRows(dst, src, dstSkip, srcPitch, width, height, steps, 1, Index8{}, PlainBlend8{});
}

}  // namespace pmk
