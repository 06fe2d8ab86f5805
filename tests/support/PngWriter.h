#pragma once
// Writes 32-bit pixel rows (0xAARRGGBB words) as an RGB PNG for a person to
// look at: stored (uncompressed) deflate blocks, so no compressor is needed.
#include <cstdint>
#include <string>
#include <vector>

namespace pmk::testsupport {

// The PNG file of width x height pixels, rows top-down, pitch bytes apart.
std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height, int pitch);
// Writes it; false when the file cannot be written.
bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height, int pitch);

}  // namespace pmk::testsupport
