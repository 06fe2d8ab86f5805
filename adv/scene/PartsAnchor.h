#pragma once
// Parts anchors: an OZG image's extra data may begin with a block (a tag byte,
// a uint32 size that counts itself, then records of three int16: table
// number, x, y) telling where a character's animated parts sit on it. The
// block is outside data: records are read only while they lie inside both
// the block's stated size and the extra data.
#include <cstdint>
#include <optional>
#include <utility>

namespace pmk {

struct PartsAnchor {
    int32_t x = 0;
    int32_t y = 0;
};

// The first record of the table number, or nothing.
std::optional<PartsAnchor> FindPartsAnchor(const uint8_t* extra, uint32_t size, int32_t table);

}  // namespace pmk
