#pragma once
// Display-object lookups shared by the image, sprite, layer and animation
// natives: the image a handle draws into or from, by the object's kind.
#include <cstdint>

#include "resources/ImageBase.h"

namespace pmk {

// Image kinds answered by GetKind (low byte).
enum ImageKind : uint8_t {
    kImageDeviceSurface = 0,
    kImageTextSurface = 1,
    kImageTexture = 2,
    kImageTextTexture = 3,
    kImageMemory = 4,
    kImageComResource = 6,
    kImageRenderSurface = 7,
    kImageRenderTexture = 8,
    kImageDcCanvas = 9,
    kImageMemoryCanvas = 10,
};

// The image of a canvas-bearing object (kinds 7 to 10); installed by the
// image natives, since the display classes sit below this layer.
using CanvasImageFn = ImageBase* (*)(ImageBase* object);
void SetCanvasImageLookup(uint8_t kind, CanvasImageFn fn);

// Image handles are made in the ImageBase family (HandleOf<ImageBase>), whatever the image's class.
// Kind 4 gives the object itself, kinds 7 to 10 the image of their canvas
// (through the installed lookup, else the picture of the object's Canvas);
// every other kind, a 0, stale or foreign handle gives null.
ImageBase* GetObjectImage(int32_t handle);

}  // namespace pmk
