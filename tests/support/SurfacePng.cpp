/*
 * Writes a 32-bit surface out as a PNG and reduces its pixels to one 64-bit hash.
 */
#include "tests/support/SurfacePng.h"

#include "graphics/ImageSurface.h"
#include "tests/support/PngWriter.h"

namespace pmk::testsupport {

bool WriteSurfacePng(const ImageSurface& surface, const std::string& path) {
    if (surface.GetBitsPerPixel() != 32 || !surface.GetBits()) return false;
    return WritePng(path, surface.GetBits(), surface.GetWidth(), surface.GetHeight(), surface.GetPitch());
}

uint64_t PixelChecksum(const ImageSurface& surface) {
    uint64_t hash = 1469598103934665603ull;
    for (int32_t y = 0; y < surface.GetHeight(); ++y) {
        const uint8_t* row = surface.GetRowPointer(y);
        // Covers width * 4 bytes, so the surface must be 32-bit, and row padding up to the pitch
        // stays out of the hash.
        for (int32_t i = 0; i < surface.GetWidth() * 4; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return hash;
}

}  // namespace pmk::testsupport
