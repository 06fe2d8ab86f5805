/*
 * Converts between image objects and canvases with dynamic_cast, giving null when the object does
 * not really have the other type.
 */
#include "effects/base/CanvasLookup.h"

#include "display/device/Canvas.h"

namespace pmk {

Canvas* GetImageCanvas(ImageBase* object) {
    if (object == nullptr) return nullptr;
    const uint8_t kind = object->GetKind();
    if (kind < 7 || kind > 10) return nullptr;
    return dynamic_cast<Canvas*>(object);
}

ImageBase* GetItemOwner(Canvas* canvas) { return canvas ? dynamic_cast<ImageBase*>(canvas) : nullptr; }

}  // namespace pmk
