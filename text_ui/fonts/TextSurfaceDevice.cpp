/*
 * Answers questions about the display by asking the Direct3D device wrapper anew on each call, so
 * nothing is cached here and a change of mode or device shows at the next call. A display mode or
 * caps query that fails gives a neutral value instead of an error.
 */
#include "text_ui/fonts/TextSurfaceDevice.h"

#include "display/device/Direct3DDevice.h"
#include "platform/ddraw/Direct3D.h"

namespace pmk {

TextSurfaceDevice* gTextSurfaceDevice = nullptr;

platform::DirectDraw* DisplayTextDevice::GetDirectDraw() const { return device_.GetDirectDraw(); }

int DisplayTextDevice::DisplayDepth() const {
    platform::DirectDraw* dd = device_.GetDirectDraw();
    platform::DDSURFACEDESC2 mode;
    if (dd == nullptr || dd->GetDisplayMode(&mode) != platform::DD_OK) return 0;
    return static_cast<int>(mode.ddpfPixelFormat.dwRGBBitCount);
}

bool DisplayTextDevice::HardwareDevice() const { return device_.DeviceClass() == 1 || device_.DeviceClass() == 2; }

const platform::DDPIXELFORMAT* DisplayTextDevice::GetTextureFormat(uint32_t code) const {
    return device_.GetTextureFormat(code);
}

TextureRules DisplayTextDevice::GetTextureRules() const {
    TextureRules rules;
    platform::D3DDEVICEDESC7 desc;
    // These are the default rules, all 0: no size restriction applies and the measured text size
    // stands.
    if (device_.GetDevice() == nullptr || device_.GetDevice()->GetCaps(&desc) != platform::DD_OK) return rules;
    rules.caps = desc.dpcTriCaps.dwTextureCaps;
    rules.minWidth = desc.dwMinTextureWidth;
    rules.minHeight = desc.dwMinTextureHeight;
    rules.maxWidth = desc.dwMaxTextureWidth;
    rules.maxHeight = desc.dwMaxTextureHeight;
    return rules;
}

}  // namespace pmk
