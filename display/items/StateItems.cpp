/*
 * Sends stored state bytes to the display when the render list reaches the item. Each class pairs
 * its byte array with a table of setters and walks both by the same index. The target and clip are
 * ignored, since nothing is drawn.
 */
#include "display/items/StateItems.h"

#include "display/device/Display.h"

namespace pmk {

int RenderStateItem::Render(platform::DirectDrawSurface*, const Rect*, Display* display) {
    if (!IsVisible()) return 0;
    if (!display) return 1;
    using Setter = int (Direct3DDevice::*)(uint8_t);
    // Entries must stand in the order of RenderStateItem::Slot, because the slot number picks the
    // setter.
    static constexpr Setter kSetters[kSlots] = {
        &Direct3DDevice::SetCullMode,         &Direct3DDevice::SetShadeMode, &Direct3DDevice::SetColorKeyEnable,
        &Direct3DDevice::SetAlphaBlendEnable, &Direct3DDevice::SetSrcBlend,  &Direct3DDevice::SetDestBlend,
        &Direct3DDevice::SetAlphaTestEnable,  &Direct3DDevice::SetAlphaRef,  &Direct3DDevice::SetAlphaFunc};
    for (int i = 0; i < kSlots; ++i) {
        // The result is dropped, so one failing setter does not hold back the later slots.
        if (states_[i] != kUnchanged) (display->*kSetters[i])(states_[i]);
    }
    return 0;
}

int BlendStageItem::Render(platform::DirectDrawSurface*, const Rect*, Display* display) {
    if (!IsVisible()) return 0;
    if (!display) return 1;
    using Setter = int (Direct3DDevice::*)(uint8_t);
    // Ordered by BlendStageItem::Slot, whose numbers differ from RenderStateItem's: kAlphaBlend is
    // 0 here and 3 there.
    static constexpr Setter kSetters[kSlots] = {
        &Direct3DDevice::SetAlphaBlendEnable, &Direct3DDevice::SetSrcBlend,  &Direct3DDevice::SetDestBlend,
        &Direct3DDevice::SetColorOp,          &Direct3DDevice::SetColorArg1, &Direct3DDevice::SetColorArg2,
        &Direct3DDevice::SetAlphaOp,          &Direct3DDevice::SetAlphaArg1, &Direct3DDevice::SetAlphaArg2};
    for (int i = 0; i < kSlots; ++i) {
        if (states_[i] != kUnchanged) (display->*kSetters[i])(states_[i]);
    }
    if (textureFactor_ != -1) display->SetTextureFactor(textureFactor_);
    return 0;
}

}  // namespace pmk
