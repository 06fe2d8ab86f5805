/*
 * Finds the image behind a script's object handle. Memory images are returned as they are; canvas
 * kinds go through a lookup function set for their kind, or else give their canvas's picture.
 */
#include "script/natives/ScriptObjectLookup.h"

#include "display/device/Canvas.h"
#include "effects/base/CanvasLookup.h"
#include "script/natives/ScriptHandleTable.h"

namespace pmk {

namespace {
CanvasImageFn gCanvasImage[4] = {};  // kinds 7 to 10
}  // namespace

void SetCanvasImageLookup(uint8_t kind, CanvasImageFn fn) {
    // Kinds outside the range are ignored, which keeps the index within the four entries; a null
    // fn restores the canvas fallback.
    if (kind >= kImageRenderSurface && kind <= kImageMemoryCanvas) gCanvasImage[kind - kImageRenderSurface] = fn;
}

ImageBase* GetObjectImage(int32_t handle) {
    ImageBase* object = ScriptHandles().Resolve<ImageBase>(handle);
    if (!object) return nullptr;
    const uint8_t kind = object->GetKind();
    if (kind == kImageMemory) return object;
    if (kind >= kImageRenderSurface && kind <= kImageMemoryCanvas) {
        if (CanvasImageFn fn = gCanvasImage[kind - kImageRenderSurface]) return fn(object);
        // Without a lookup of its own, a canvas object shows its picture.
        Canvas* canvas = GetImageCanvas(object);
        return canvas ? canvas->GetImage() : nullptr;
    }
    return nullptr;
}

}  // namespace pmk
