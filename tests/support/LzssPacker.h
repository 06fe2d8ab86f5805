#pragma once
// An LZSS packer written from the stream format alone (greedy longest match,
// brute-force search), independent of the engine's tree-based encoder, so that
// fixtures for the decoder do not come only from the engine's own writer.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pmk::testsupport {

// Groups of a flag byte (bit 1 = literal, least significant first) and up to
// eight items; a reference is two bytes: 12-bit window position, length - 3.
// The window starts zero-filled with the write position at 4078.
std::vector<uint8_t> PackLzss(const uint8_t* data, size_t size);
inline std::vector<uint8_t> PackLzss(const std::vector<uint8_t>& data) { return PackLzss(data.data(), data.size()); }

}  // namespace pmk::testsupport
