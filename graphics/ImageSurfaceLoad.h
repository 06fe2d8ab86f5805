#pragma once
// The callbacks through which the image-loader manager's decoders create the
// surface they decode into.
#include <cstdint>

namespace pmk {

class ImageSurface;

struct LoadTargetContext {
    ImageSurface* surface = nullptr;
    uint8_t flags = 0;            // ImageSurface::Create flags
    uint32_t* palette = nullptr;  // 256 entries (new[]) made for the decoder, null until asked for
};

// Re-creates ctx's surface at the size and depth; row 0 of its pixels, null
// when it cannot be created.
uint8_t* AllocLoadTarget(int32_t width, int32_t height, int32_t bpp, bool hasAlpha, int32_t* pitchOut,
                         uint32_t** paletteOut, void* context);
// Destroys the half-loaded surface and frees the context's palette.
void ReleaseLoadTarget(void* context);

}  // namespace pmk
