#pragma once
// What kind of image a blit reads from, asked on every blit: the exact-type
// test spares the usual surface a full dynamic_cast, which walks the class
// tree comparing type names. Internal to graphics/.
#include <cstdint>
#include <typeinfo>

#include "graphics/ImageSurface.h"
#include "graphics/PixelBuffer.h"

namespace pmk {

// The source when it is exactly one of the surfaces whose size, pitch, clip
// rect, key and pixels no class overrides, so a blit may read them without a
// virtual call; null for any other image. The type_info addresses are
// compared, not the names: a miss (say, from another module) only takes the
// slower way.
inline const DibSurface* PlainSurface(const ImageBase* source) {
    const std::type_info* type = &typeid(*source);
    return type == &typeid(ImageSurface) || type == &typeid(DibSurface) ? static_cast<const DibSurface*>(source)
                                                                        : nullptr;
}

// The source as a DibSurface, or null.
inline const DibSurface* AsDib(const ImageBase* source) {
    if (const DibSurface* plain = PlainSurface(source)) return plain;
    return dynamic_cast<const DibSurface*>(source);
}

// A depth the blits read (8 or 32); 0 for any other.
inline uint8_t BlitDepth(uint8_t bpp) { return bpp == 8 || bpp == 32 ? bpp : 0; }

// Bits per pixel of a source the blits can read; 0 for any other kind.
inline uint8_t SourceDepth(const ImageBase* source, const DibSurface* dib) {
    uint8_t bpp = 0;
    if (dib)
        bpp = dib->GetBitsPerPixel();
    else if (const auto* buffer = dynamic_cast<const PixelBuffer*>(source))
        bpp = buffer->GetBitsPerPixel();
    return BlitDepth(bpp);
}

}  // namespace pmk
