#pragma once
// What images held by the display offer the memory surfaces that copy from
// them: a DirectDraw surface reached through its DC, or the memory image a
// render target's canvas draws into. The display's classes implement these.
#include <cstdint>

#include "platform/ddraw/DirectDraw.h"

namespace pmk {

class ImageSurface;

class DeviceSurfaceImage {
public:
    virtual ~DeviceSurfaceImage() = default;
    // Null while the image has no surface.
    virtual platform::DirectDrawSurface* GetDirectDrawSurface() const = 0;
    // The pixel-format code recorded when the surface was made; 0 when none was.
    virtual uint32_t GetSurfaceFormatCode() const = 0;
};

class CanvasBackedImage {
public:
    virtual ~CanvasBackedImage() = default;
    // Null while the canvas has no image.
    virtual ImageSurface* GetCanvasImage() const = 0;
};

}  // namespace pmk
