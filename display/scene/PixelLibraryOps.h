#pragma once
// The three routines of the pixel-operation library that sprites and layer
// backgrounds draw through, and the rect its last call changed. Null while no
// library is installed; sprites refuse to bind images then.
#include <cstdint>

#include "framework/core/Rect.h"

namespace pmk {

class ImageBase;
class ImageSurface;

class PixelLibraryOps {
public:
    virtual ~PixelLibraryOps() = default;
    // Each answers 0 when done. Blend honours the mode (below 32) and opacity.
    virtual int Blend(ImageSurface* dst, const ImageBase* src, int32_t x, int32_t y, const Rect* srcRect, int type,
                      int opacity, intptr_t extra) = 0;
    // The source rect scaled to size at (x, y) with the filter.
    virtual int Stretch(ImageSurface* dst, const ImageBase* src, const Size* size, int32_t x, int32_t y,
                        const Rect* srcRect, int type, int filter, int opacity, intptr_t extra) = 0;
    // The source rect onto four corners (top-left, top-right, bottom-left,
    // bottom-right as x, y pairs); with clear set, the rest of clearRect takes
    // clearColour.
    virtual int Map(ImageSurface* dst, const ImageBase* src, const double* corners, const Rect* srcRect, int type,
                    int filter, int opacity, int clear, uint32_t clearColour, intptr_t reserved,
                    const Rect* clearRect) = 0;
    // What the last call changed; empty when nothing.
    virtual const Rect* LastRect() const = 0;
};

extern PixelLibraryOps* gPixelLibraryOps;

}  // namespace pmk
