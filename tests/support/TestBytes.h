#pragma once
// Byte contents for file and archive fixtures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pmk::testsupport {

// The characters of s, without a terminator.
inline std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Bytes that do not repeat, so a misplaced or mis-descrambled byte shows; the
// same seed gives the same bytes.
inline std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

}  // namespace pmk::testsupport
