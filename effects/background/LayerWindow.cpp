/*
 * Works out which part of a background a layer shows and manages the work image that redrawing
 * effects place on the layer. The picture serial decides ownership: an effect remembers it, and a
 * changed serial means that its pictures are gone.
 */
#include "effects/background/LayerWindow.h"

#include <algorithm>

#include "display/scene/Layer.h"
#include "graphics/DibSurface.h"
#include "graphics/PixelBuffer.h"

namespace pmk {

LayerWindow ComputeLayerWindow(Layer* layer, const ImageBase* background, int32_t width, int32_t height) {
    int32_t ox = 0, oy = 0;
    layer->GetBackground(nullptr, &ox, &oy, nullptr, nullptr, nullptr);
    LayerWindow w;
    w.width = width;
    w.height = height;
    // The inner max keeps the clamp bounds in order for a background smaller than the window.
    // Width 640 in 800 with offset 200 gives x 160.
    w.x = std::clamp(ox, 0, std::max(background->GetWidth() - width, 0));
    w.y = std::clamp(oy, 0, std::max(background->GetHeight() - height, 0));
    return w;
}

int ImageDepth(const ImageBase* image) {
    if (const auto* dib = dynamic_cast<const DibSurface*>(image)) return dib->GetBitsPerPixel();
    if (const auto* buffer = dynamic_cast<const PixelBuffer*>(image)) return buffer->GetBitsPerPixel();
    return 0;
}

void ReleaseLayerWorkImage(Layer* layer) {
    if (layer != nullptr && layer->GetWorkImage() != nullptr) {
        layer->FreeWorkImage();
        layer->InvalidateAll();
    }
}

bool LayerPicturesReplaced(const Layer* layer, uint32_t serial) {
    return layer == nullptr || layer->PictureSerial() != serial;
}

void ReleaseOwnLayerWorkImage(Layer* layer, uint32_t serial) {
    // A null layer counts as replaced, so nothing is released.
    if (!LayerPicturesReplaced(layer, serial)) ReleaseLayerWorkImage(layer);
}

}  // namespace pmk
