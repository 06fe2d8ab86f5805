/*
 * Builds ramps between two end values, as bytes or as 32-bit pixels, for lookup by position. Build
 * empties the table, scales each position to an index of 0 to 255, turns that into a weight
 * through gAlphaWeightTable and blends the ends with it; the full byte ramps use the index
 * directly. The object's fields are set only after the allocation has succeeded. Clear relies on
 * depth to free the entries with the type they were allocated as, so the two must change together.
 */
#include "graphics/GradientTable.h"

#include <new>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pmk {

// Alpha comes from the first colour. For red 100 to 200 and blue 200 to 100 at weight 128, the
// borrow makes red 149 instead of 150, while blue is 150 as expected.
uint32_t GradientPixelPlain(uint32_t from, uint32_t to, uint32_t weight) {
    const uint32_t fromRb = from & 0x00FF00FF, toRb = to & 0x00FF00FF;
    const int32_t fromG = static_cast<int32_t>((from >> 8) & 0xFF), toG = static_cast<int32_t>((to >> 8) & 0xFF);
    const uint32_t diffRb = (toRb - fromRb) * weight;
    // The masked product is shifted as a whole: a falling blue borrows from red.
    const uint32_t rb = (fromRb + ((diffRb >> 8) & 0x00FF00FF)) & 0x00FF00FF;
    const uint32_t g = static_cast<uint32_t>(fromG + ((toG - fromG) * static_cast<int32_t>(weight) >> 8)) & 0xFF;
    return (from & 0xFF000000) | rb | g << 8;
}

uint32_t GradientPixelMmx(uint32_t from, uint32_t to, uint32_t weight) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Two unpacks against zero widen the four bytes to four 32-bit lanes.
    const __m128i f = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(from)), zero), zero);
    const __m128i t = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(to)), zero), zero);
    const int w = static_cast<int>(weight);
    const __m128i weights = _mm_set_epi32(0, w, w, w);  // the alpha lane never moves
    const __m128i diff = _mm_sub_epi32(t, f);
    // diff * weight fits 17 bits; build it from the 16-bit halves of the product.
    const __m128i d16 = _mm_packs_epi32(diff, diff), w16 = _mm_packs_epi32(weights, weights);
    const __m128i lo = _mm_mullo_epi16(d16, w16), hi = _mm_mulhi_epi16(d16, w16);
    const __m128i prod = _mm_unpacklo_epi16(lo, hi);
    // The arithmetic shift keeps the sign, so falling channels floor as in the scalar formula.
    const __m128i sum = _mm_add_epi32(f, _mm_srai_epi32(prod, 8));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(sum, sum), zero);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
#else
    uint32_t out = from & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t f = static_cast<int32_t>((from >> shift) & 0xFF), t = static_cast<int32_t>((to >> shift) & 0xFF);
        out |= (static_cast<uint32_t>(f + ((t - f) * static_cast<int32_t>(weight) >> 8)) & 0xFF) << shift;
    }
    return out;
#endif
}

void GradientTable::GradientTableBuilt(GradientTable* table, int* result, int32_t count, int32_t from, int32_t to,
                                       uint8_t depth) {
    const int r = table->Build(count, from, to, depth);
    if (result) *result = r;
}

void GradientTable::Clear() {
    // The array must be deleted as the type it was created with. An empty table may take either
    // branch, as deleting null does nothing.
    if (depth == 32)
        delete[] static_cast<uint32_t*>(entries);
    else
        delete[] static_cast<uint8_t*>(entries);
    entries = nullptr;
    count = 0;
    from = to = -1;
}

int GradientTable::Build(int32_t n, int32_t first, int32_t last, uint8_t bits) {
    // Runs before the checks, so a failed call also drops the previous ramp.
    Clear();
    if (n < 2) return 1;
    if (bits != 8 && bits != 32) return 3;
    // With n of at least 2 the quotient fits 32 bits; n = 1 would give 2^32 and be cut to 0.
    const uint32_t step = static_cast<uint32_t>((uint64_t{1} << 32) / static_cast<uint32_t>(n));
    // k is below n, so the product stays below 2^32. For n = 4 the indices are 0, 64, 128 and 192:
    // a short ramp stops before its end value.
    auto weightIndex = [step](uint32_t k) { return (k * step) >> 24; };
    if (bits == 8) {
        auto* t = new (std::nothrow) uint8_t[static_cast<size_t>(n)];
        if (!t) return 2;
        for (uint32_t k = 0; k < static_cast<uint32_t>(n); ++k) {
            if (first == 0 && last == 255) {
                t[k] = static_cast<uint8_t>(weightIndex(k));
            } else if (first == 255 && last == 0) {
                // Mirrors the rising ramp, so n = 4 gives 192, 128, 64, 0.
                t[k] = static_cast<uint8_t>(weightIndex(static_cast<uint32_t>(n) - 1 - k));
            } else {
                const int32_t w = gAlphaWeightTable[weightIndex(k)][0];
                t[k] = static_cast<uint8_t>(first + ((last - first) * w >> 8));
            }
        }
        entries = t;
    } else {
        auto* t = new (std::nothrow) uint32_t[static_cast<size_t>(n)];
        if (!t) return 2;
        // Chosen once for the whole ramp, so entries of the two variants do not mix.
        const auto pixel = gHasMmx ? GradientPixelMmx : GradientPixelPlain;
        for (uint32_t k = 0; k < static_cast<uint32_t>(n); ++k)
            t[k] =
                pixel(static_cast<uint32_t>(first), static_cast<uint32_t>(last), gAlphaWeightTable[weightIndex(k)][0]);
        entries = t;
    }
    count = n;
    from = first;
    to = last;
    depth = bits;
    return 0;
}

}  // namespace pmk
