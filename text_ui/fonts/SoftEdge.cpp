/*
 * Turns a coverage bitmap into a soft outline by adding shifted, weighted copies of it, one for
 * each offset inside a disc. SpreadCoverage weights an offset by its approximate distance, the
 * strength and a normaliser, then passes the block to an adder chosen once per call from gHasMmx.
 * Both adders saturate at 255 and agree byte for byte, so the choice affects speed alone. The
 * scalers at the end work in place and bring other value ranges to 8-bit coverage.
 */
#include "text_ui/fonts/SoftEdge.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pmk {

// Adds a share of the shorter side to the longer one, in integers: for 40, 30 the shorter side
// gives l = 45, and 40 + 0 + 11 - 0 - 1 = 50.
int32_t ApproximateDistance(int32_t dx, int32_t dy) {
    const int32_t ax = std::abs(dx), ay = std::abs(dy);
    const int32_t lo = std::min(ax, ay), hi = std::max(ax, ay);
    const int32_t l = lo + lo / 2;
    return hi + l / 64 + l / 4 - hi / 128 - hi / 32;
}

// Radius 2 shows the sum: the centre adds 3, the 8 offsets at distance 1 add 2 each and the 16 at
// distance 2 add 1 each, 35 in all, and 65536 / 35 gives 1872. A negative radius runs no loop, and
// the zero test avoids the division.
int32_t SoftEdgeNormaliser(int32_t radius) {
    int64_t sum = 0;
    for (int32_t dy = -radius; dy <= radius; ++dy)
        for (int32_t dx = -radius; dx <= radius; ++dx) {
            const int32_t d = ApproximateDistance(dx, dy);
            if (d <= radius) sum += radius - d + 1;
        }
    return sum == 0 ? 0x10000 : static_cast<int32_t>(0x10000 / sum);
}

void AddScaledCoverage(uint8_t* destination, int32_t x, int32_t y, int32_t destinationPitch, const uint8_t* source,
                       int32_t width, int32_t rows, int32_t sourcePitch, int32_t weight) {
    if (weight <= 0) return;
    uint8_t* row = destination + static_cast<std::ptrdiff_t>(y) * destinationPitch + x;
    for (int32_t j = 0; j < rows; ++j, row += destinationPitch, source += sourcePitch)
        for (int32_t i = 0; i < width; ++i) {
            // A weight of 22464 on a source byte of 255 adds 87. The product is 64-bit because a
            // weight near the int32_t limit would overflow 32 bits.
            const int64_t add = (int64_t{weight} * source[i]) >> 16;
            row[i] = static_cast<uint8_t>(std::min<int64_t>(255, row[i] + add));
        }
}

#if defined(__SSE2__)
namespace {

// (weight x s) >> 16 as s x high + (s x low >> 16): the low half through the
// unsigned high multiply, so weights of 32768 and above stay exact. A high
// half above 255 saturates every non-zero source anyway.
inline __m128i AddScaled16(__m128i d, __m128i s, __m128i low, __m128i high) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(static_cast<short>(0xFF00));
    __m128i out[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i s16 = half ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
        const __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
        __m128i add = _mm_adds_epu16(_mm_mullo_epi16(s16, high), _mm_mulhi_epu16(s16, low));
        // Adding 0xFF00 with saturation and taking it off again caps at 255: 300 reaches 65535 and
        // comes back as 255, while 100 comes back as 100. The cap must precede the pack, which
        // reads its lanes as signed and would turn 32768 and above into 0.
        add = _mm_subs_epu16(_mm_adds_epu16(add, top), top);  // min(add, 255)
        out[half] = _mm_add_epi16(d16, add);
    }
    return _mm_packus_epi16(out[0], out[1]);
}

}  // namespace
#endif

void AddScaledCoverageMmx(uint8_t* destination, int32_t x, int32_t y, int32_t destinationPitch, const uint8_t* source,
                          int32_t width, int32_t rows, int32_t sourcePitch, int32_t weight) {
#if defined(__SSE2__)
    if (weight <= 0) return;
    const __m128i low = _mm_set1_epi16(static_cast<short>(weight & 0xFFFF));
    // The cap at 255 keeps source x high within 16 bits: 255 x 255 is 65025.
    const __m128i high = _mm_set1_epi16(static_cast<short>(std::min(weight >> 16, 255)));
    uint8_t* row = destination + static_cast<std::ptrdiff_t>(y) * destinationPitch + x;
    for (int32_t j = 0; j < rows; ++j, row += destinationPitch, source += sourcePitch) {
        int32_t i = 0;
        for (; i + 16 <= width; i += 16) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), AddScaled16(d, s, low, high));
        }
        // Fewer than 16 bytes are left, so one 8-byte step is enough; its load and store touch 8
        // bytes, not 16, and stay inside the block.
        if (i + 8 <= width) {
            const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i));
            const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + i));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), AddScaled16(d, s, low, high));
            i += 8;
        }
        // The last few bytes one by one: the sum is exact, so they match.
        for (; i < width; ++i) {
            const int64_t add = (int64_t{weight} * source[i]) >> 16;
            row[i] = static_cast<uint8_t>(std::min<int64_t>(255, row[i] + add));
        }
    }
#else
    AddScaledCoverage(destination, x, y, destinationPitch, source, width, rows, sourcePitch, weight);
#endif
}

bool SpreadCoverage(uint8_t* destination, int32_t destinationPitch, int32_t destinationRows, const uint8_t* source,
                    int32_t sourcePitch, int32_t sourceWidth, int32_t sourceRows, int32_t strength, int32_t radius,
                    int32_t normaliser) {
    if (normaliser == 0) normaliser = SoftEdgeNormaliser(radius);
    if (destinationPitch > 0 && destinationRows > 0)
        std::memset(destination, 0, static_cast<size_t>(destinationPitch) * static_cast<size_t>(destinationRows));
    // A negative radius or an empty source counts as success and leaves the destination blank.
    if (radius < 0 || sourceWidth <= 0 || sourceRows <= 0) return true;
    if (int64_t{sourceWidth} + 2 * int64_t{radius} > destinationPitch ||
        int64_t{sourceRows} + 2 * int64_t{radius} > destinationRows)
        return false;
    const auto add = gHasMmx ? AddScaledCoverageMmx : AddScaledCoverage;
    for (int32_t dy = -radius; dy <= radius; ++dy)
        for (int32_t dx = -radius; dx <= radius; ++dx) {
            const int32_t d = ApproximateDistance(dx, dy);
            // Cuts the square's corners once the radius is large enough: at radius 3 the offset 3,
            // 3 measures 4 and is skipped, while at radius 2 the offset 2, 2 measures 2 and stays.
            if (d > radius) continue;
            // Strength 1024, radius 2 and normaliser 1872 give the centre 1024 x 3 x 1872 >> 8 =
            // 22464. At strength 256 the weights of the whole disc add up to about 65536, so a
            // solid area keeps roughly its own coverage; 1024 gives four times that and saturates
            // sooner.
            const int64_t weight = (int64_t{strength} * (radius - d + 1) * normaliser) >> 8;
            // Adding the radius maps offsets -r .. r to 0 .. 2r, so no copy starts before the
            // destination. The clamp stops a huge weight from turning negative in the cast and
            // being dropped.
            add(destination, dx + radius, dy + radius, destinationPitch, source, sourceWidth, sourceRows, sourcePitch,
                static_cast<int32_t>(std::clamp<int64_t>(weight, INT32_MIN, INT32_MAX)));
        }
    return true;
}

void ScaleCoverage(uint8_t* bytes, int32_t count, int32_t strength) {
    if (strength >= 256) return;
    const uint8_t* row = gMulTable[std::max(strength, 0)];
    for (int32_t i = 0; i < count; ++i) bytes[i] = row[bytes[i]];
}

void ScaleGray16(uint8_t* bytes, int32_t count) {
    // Level 15 becomes 240, but 16 x 16 is 256 and would wrap to 0 in a byte, so the top level is
    // set to 255.
    for (int32_t i = 0; i < count; ++i) bytes[i] = bytes[i] < 16 ? static_cast<uint8_t>(bytes[i] * 16) : 255;
}

// As above with a factor of 4: 63 becomes 252, and 64 would wrap to 0.
void ScaleGray64(uint8_t* bytes, int32_t count) {
    for (int32_t i = 0; i < count; ++i) bytes[i] = bytes[i] < 64 ? static_cast<uint8_t>(bytes[i] * 4) : 255;
}

}  // namespace pmk
