#pragma once
// What the pixel-redrawing layer effects share: the view window of the
// background behind a layer's work image, and giving the work image back.
#include <cstdint>

#include "resources/ImageBase.h"

namespace pmk {

class Layer;

// The part of the background shown in a W x H work image: from the
// background offset, each coordinate clamped to 0 .. (background size - W or H).
struct LayerWindow {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
LayerWindow ComputeLayerWindow(Layer* layer, const ImageBase* background, int32_t width, int32_t height);

// Frees the layer's work image, when it has one, and redraws the layer.
void ReleaseLayerWorkImage(Layer* layer);
// Whether the layer's work image or background was replaced or freed since its picture serial
// was SERIAL (always, without a layer): an effect that kept either has nothing left to draw.
bool LayerPicturesReplaced(const Layer* layer, uint32_t serial);
// ReleaseLayerWorkImage, unless the work image was replaced since SERIAL: a newer one is another's.
void ReleaseOwnLayerWorkImage(Layer* layer, uint32_t serial);

// Bits per pixel of a surface or DIB image; 0 for other kinds.
int ImageDepth(const ImageBase* image);

// The 32-bit pixel row y of an image.
inline uint32_t* PixelRow(const ImageBase* image, int32_t y) {
    return reinterpret_cast<uint32_t*>(image->GetRowPointer(y));
}

}  // namespace pmk
