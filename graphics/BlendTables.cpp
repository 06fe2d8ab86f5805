/*
 * Fills lookup tables with integer arithmetic that truncates, except for the rounded products in
 * gMulTable. InitBlendTables builds the step table last because its entries combine the finished
 * share and union tables.
 */
#include "graphics/BlendTables.h"

#include <algorithm>

namespace pmk {

uint8_t gMulTable[256][256];
uint8_t gClampTable[1792];
uint16_t gAlphaWeightTable[256][4];
uint8_t gAlphaOverWeightTable[256][256];
uint8_t gAlphaUnionTable[256][256];
uint32_t gAlphaOverStepTable[256][256];

void InitBlendTables() {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            gMulTable[a][b] = static_cast<uint8_t>((a * b + 127) / 255);
            gAlphaUnionTable[a][b] = static_cast<uint8_t>(255 - (255 - a) * (255 - b) / 255);
        }
    }
    // Index 768 + s holds the clamped s: s = -5 lands on entry 763 and reads 0, s = 300 on entry
    // 1068 and reads 255.
    for (int i = 0; i < 1792; ++i) gClampTable[i] = static_cast<uint8_t>(std::clamp(i - 768, 0, 255));
    for (int a = 0; a < 256; ++a) {
        const uint16_t w = a == 0 ? 0 : static_cast<uint16_t>(a + 1);
        gAlphaWeightTable[a][0] = gAlphaWeightTable[a][1] = gAlphaWeightTable[a][2] = w;
        gAlphaWeightTable[a][3] = 0;
    }
    // Integer arithmetic: evaluating this in single-precision floats changes some entries.
    for (int s = 0; s < 256; ++s) gAlphaOverWeightTable[0][s] = 255;
    for (int d = 1; d < 256; ++d) {
        for (int s = 0; s < 256; ++s) {
            // With d at least 1 the divisor is never below 255. For d = 128, s = 128: 8323200 /
            // 48896 gives 170.
            const int share = 255 * 255 * s / (255 * s + d * (255 - s));
            gAlphaOverWeightTable[d][s] = static_cast<uint8_t>(std::min(share, 255));
        }
    }
    for (int d = 0; d < 256; ++d) {
        for (int s = 0; s < 256; ++s) {
            const uint32_t share = gAlphaOverWeightTable[d][s], weight = share == 0 ? 0 : share + 1;
            const uint32_t lift = (uint32_t{gAlphaUnionTable[d][s]} - static_cast<uint32_t>(d)) & 0xFF;
            // For d = 128, s = 128 the share 170 gives weight 171 and the union 192 a lift of 64,
            // stored as 0x400000AB.
            gAlphaOverStepTable[d][s] = weight | lift << 24;
        }
    }
}

}  // namespace pmk
