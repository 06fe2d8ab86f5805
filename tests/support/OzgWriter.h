#pragma once
// Writes OZG images from the format: the plain header and the two placed
// forms (form 2 with tagged records), depths 8, 24 and 32, and pixel streams
// of literal codes only or packed with runs and copies from the row above.
// Tests that need a particular code sequence write their own stream bytes and
// join them with OzgHeaderBytes.
#include <cstdint>
#include <vector>

namespace pmk::testsupport {

struct OzgPicture {
    int depth = 24;  // 8, 24 or 32 (anything else is written as given)
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;     // 24 and 32: one 0xAARRGGBB per pixel, rows top-down
    std::vector<uint8_t> indices;   // 8: one index per pixel
    std::vector<uint32_t> palette;  // 8: 256 words, stored as B, G, R, reserved
};

struct OzgRecord {
    uint8_t tag = 1;
    std::vector<uint8_t> payload;
};

enum class OzgPacking { Literal, Packed };

struct OzgLayout {
    int form = 0;  // 0 plain, 1 placed, 2 placed with records
    int16_t offsetX = 0;
    int16_t offsetY = 0;
    std::vector<OzgRecord> records;  // form 2
    OzgPacking packing = OzgPacking::Literal;
};

// Signature, header fields and (form 2) the record list with its 0 end byte.
std::vector<uint8_t> OzgHeaderBytes(const OzgLayout& layout, int depth, int width, int height);
// The record list as the decoder keeps it: from the first tag through the last payload.
std::vector<uint8_t> OzgRecordBlock(const std::vector<OzgRecord>& records);
// One stream of the byte scheme (single bytes) or the pixel scheme (B, G, R
// triples), ended by 0xFF. width serves the copies from the row above.
std::vector<uint8_t> OzgByteStream(const std::vector<uint8_t>& units, int width, OzgPacking packing);
std::vector<uint8_t> OzgPixelStream(const std::vector<uint8_t>& bgr, int width, OzgPacking packing);
// Every stream of the picture in file order.
std::vector<uint8_t> OzgStreamsOf(const OzgPicture& picture, OzgPacking packing);
std::vector<uint8_t> BuildOzg(const OzgPicture& picture, const OzgLayout& layout = {});

// A deterministic picture with flat areas, gradients and noise; alpha varies
// for depth 32, the reserved palette bytes are not 0 for depth 8.
OzgPicture MakeOzgPicture(int depth, int width, int height, uint32_t seed);

}  // namespace pmk::testsupport
