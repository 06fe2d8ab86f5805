#pragma once
// One character's 8-bit coverage (0 empty, 255 covered) and where it sits
// against the pen.
#include <cstdint>
#include <memory>

namespace pmk {

struct GlyphBitmap {
    int32_t xOffset = 0;  // bitmap top-left relative to the pen
    int32_t yOffset = 0;
    int32_t advanceX = 0;  // pen movement after the character
    int32_t advanceY = 0;
    int32_t pitch = 0;  // bytes per row, a multiple of 4
    int32_t width = 0;  // 0 for blank characters
    int32_t height = 0;
    std::unique_ptr<uint8_t[]> bits;  // pitch x height bytes
    int32_t referenceCount = 0;       // holders beyond the first
};

}  // namespace pmk
