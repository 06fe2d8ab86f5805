#pragma once
// Windows bitmap files written from the format: file header, 40-byte info
// header, colour table or bit-field masks, rows padded to 4 bytes, bottom-up
// for a positive height and top-down for a negative one; and run-length
// files from a given stream.
#include <cstdint>
#include <vector>

namespace pmk::testsupport {

struct BmpSpec {
    int bitCount = 24;
    int width = 0;
    int height = 0;            // negative: rows top-down
    uint32_t compression = 0;  // 0 BI_RGB, 1 RLE8, 2 RLE4, 3 BI_BITFIELDS
    uint32_t clrUsed = 0;
    std::vector<uint32_t> table;    // written as given (4 bytes each)
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue for BI_BITFIELDS
    uint32_t infoSize = 40;
};

// values: one per pixel, rows top-down: the index (1, 4, 8 bits), the raw
// 16-bit word, 0x00RRGGBB (24 bits) or the whole word (32 bits).
std::vector<uint8_t> BuildBmp(const BmpSpec& spec, const std::vector<uint32_t>& values);
// A run-length file: headers, table, then the stream as given.
std::vector<uint8_t> BuildRleBmp(const BmpSpec& spec, const std::vector<uint8_t>& stream);
// Offset of the pixel data BuildBmp writes.
uint32_t BmpDataOffset(const BmpSpec& spec);
// A region map for button groups: 8 x 2 at 8 bits with a 16-grey table, both
// rows' columns holding regions 0 0 1 1 2 3 4 9.
std::vector<uint8_t> BuildRegionMapBmp();

}  // namespace pmk::testsupport
