#pragma once
// 32-bit surfaces written as RGBA PNG files (stored, uncompressed), so that a
// person can look at what a test drew; and a checksum of the pixels to pin it.
#include <cstdint>
#include <string>

namespace pmk {
class ImageSurface;
}

namespace pmk::testsupport {

// False when the surface is not 32-bit or the file cannot be written.
bool WritePng(const ImageSurface& surface, const std::string& path);
// FNV-1a over the pixel words, row by row.
uint64_t PixelChecksum(const ImageSurface& surface);

}  // namespace pmk::testsupport
