#pragma once
// A 32-bit surface written as a PNG file for a person to look at, and a
// checksum of its pixels to pin what was looked at.
#include <cstdint>
#include <string>

namespace pmk {
class ImageSurface;
}

namespace pmk::testsupport {

// False when the surface is not 32-bit or the file cannot be written.
bool WriteSurfacePng(const ImageSurface& surface, const std::string& path);
// FNV-1a over the pixel bytes, row by row.
uint64_t PixelChecksum(const ImageSurface& surface);

}  // namespace pmk::testsupport
