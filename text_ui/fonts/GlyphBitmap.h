#pragma once
// One character's 8-bit coverage (0 empty, 255 covered) and where it sits
// against the pen, with the transforms a glyph goes through on its way from
// the outline call to the cache. Each transform replaces the bitmap and
// returns false, leaving the glyph as it was, when memory runs out.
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

    // Bold strokes, n = |amount|/50 + 1 (at most 8) columns wider and moved
    // n/2 left. Grey: column k takes the maximum of columns k - n .. k (the
    // first n columns and the n added ones take their one source column);
    // mono ORs each 1-bit row with itself shifted right by 1 .. n bits.
    bool EmboldenGray(int32_t amount);
    bool EmboldenMono(int32_t amount);
    // 1-bit rows to bytes 0 or 255.
    bool ExpandMono();
    // 1-bit rows to the count of set bits per 4 x 4 (0..16) or 8 x 8 (0..64)
    // block; remainders dropped.
    bool Reduce4x4();
    bool Reduce8x8();
    // The soft edge of radius r (the box grows r on every side); radius 0
    // scales the coverage by the strength instead (255: unchanged).
    bool SoftEdge(int32_t strength, int32_t radius, int32_t normaliser);
    // 255 wherever some pixel within the radius has ink; radius 0 leaves it.
    bool Dilate(int32_t radius);
};

}  // namespace pmk
