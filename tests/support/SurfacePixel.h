#pragma once
// One pixel of a 32-bit DirectDraw surface as the tests read it back.
#include <cstddef>
#include <cstdint>

#include "platform/ddraw/DirectDraw.h"

namespace pmk::testsupport {

// The pixel's bits under mask (colour only by default); 0xDEADBEEF when the surface won't lock.
inline uint32_t SurfacePixel(platform::DirectDrawSurface* surface, int x, int y, uint32_t mask = 0xFFFFFF) {
    platform::DDSURFACEDESC2 desc;
    if (platform::FAILED(surface->Lock(nullptr, &desc, 0, nullptr))) return 0xDEADBEEF;
    const uint32_t v = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(desc.lpSurface) +
                                                         static_cast<size_t>(y) * desc.lPitch)[x];
    surface->Unlock(nullptr);
    return v & mask;
}

}  // namespace pmk::testsupport
