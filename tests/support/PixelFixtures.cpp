/*
 * Builds pixel buffers from the caller's generator, which advances twice per word, so one seed
 * repeats the same bytes.
 */
#include "tests/support/PixelFixtures.h"

namespace pmk::testsupport {

std::vector<uint8_t> MixedPixels(std::mt19937& rng, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    // A tail of one to three bytes stays zero.
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
        uint32_t v = rng();
        switch (rng() % 5) {
        case 0: v = 0; break;
        case 1: v = 0xFFFFFFFF; break;
        case 2: v &= 0x00FFFFFF; break;
        case 3: v |= 0xFF000000; break;
        default: break;
        }
        std::memcpy(&out[i], &v, 4);
    }
    return out;
}

}  // namespace pmk::testsupport
