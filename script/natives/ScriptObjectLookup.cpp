#include "script/natives/ScriptObjectLookup.h"

#include "script/natives/ScriptHandleTable.h"

namespace pmk {

namespace {
CanvasImageFn gCanvasImage[4] = {};  // kinds 7 to 10
}  // namespace

void SetCanvasImageLookup(uint8_t kind, CanvasImageFn fn) {
    if (kind >= kImageRenderSurface && kind <= kImageMemoryCanvas) gCanvasImage[kind - kImageRenderSurface] = fn;
}

ImageBase* GetObjectImage(int32_t handle) {
    ImageBase* object = ScriptHandles().Resolve<ImageBase>(handle);
    if (!object) return nullptr;
    const uint8_t kind = object->GetKind();
    if (kind == kImageMemory) return object;
    if (kind >= kImageRenderSurface && kind <= kImageMemoryCanvas) {
        CanvasImageFn fn = gCanvasImage[kind - kImageRenderSurface];
        return fn ? fn(object) : nullptr;
    }
    return nullptr;
}

}  // namespace pmk
