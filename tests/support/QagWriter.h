#pragma once
// QAG animation files written from the format: signature, 12-byte header,
// skip value and skipped bytes, frame records, picture entries, then each
// picture's bytes in entry order. Overrides write broken files: counts that
// disagree with what follows, picture offsets and sizes of any value. Field
// names: "signature", "header", "skip", "skipped", "record count",
// "records", "picture count", per picture i "picture i size", "picture i
// offset", "picture i key x", "picture i key y" and "picture i bytes".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FieldWriter.h"

namespace pmk::testsupport {

struct QagFrame {
    int32_t image = 0;  // -1: a separator that ends a sequence
    int32_t duration = 100;
    int16_t x = 0;
    int16_t y = 0;
    uint32_t rest = 0;
};

inline QagFrame QagSeparator() { return QagFrame{-1, 0, 0, 0, 0}; }

struct QagPicture {
    std::vector<uint8_t> bytes;  // a whole image file
    int16_t keyX = -1;           // 0 or more: key from that pixel; -2: alpha
    int16_t keyY = 0;
    std::optional<uint32_t> size;    // written instead of the byte count
    std::optional<uint32_t> offset;  // written instead of the bytes' place
};

struct QagSpec {
    std::string signature = std::string("QAG", 4);
    int16_t valueA = 0;
    int16_t valueB = 0;
    uint16_t sequenceCount = 1;
    std::vector<uint8_t> skipped;  // the skip value counts these
    std::vector<QagFrame> frames;
    std::vector<QagPicture> pictures;
    std::optional<uint32_t> skip;          // written instead of skipped's size
    std::optional<uint32_t> recordCount;   // written instead of the frame count
    std::optional<uint32_t> pictureCount;  // written instead of the picture count
};

FieldFile BuildQag(const QagSpec& spec);

}  // namespace pmk::testsupport
