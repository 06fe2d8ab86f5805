#pragma once
// A Direct3D device for the texture and render-item tests: the headless
// adapter offers one hardware device with the texture caps, limits and
// formats asked for, and the display's Direct3D part is given that device on
// its back surface (the game itself never makes one). The device records the
// states and textures it is sent.
#include <cstdint>
#include <vector>

#include "display/device/Display.h"
#include "platform/ddraw/DirectDrawAdapter.h"
#include "tests/support/DesktopFixtures.h"

namespace pmk::testsupport {

struct FakeDirect3DCaps {
    uint32_t textureCaps = 0;  // D3DPTEXTURECAPS_*
    uint32_t minWidth = 1, minHeight = 1;
    uint32_t maxWidth = 4096, maxHeight = 4096;
    std::vector<platform::SurfaceFormat> formats = {platform::SurfaceFormat::X8R8G8B8,
                                                    platform::SurfaceFormat::A8R8G8B8};
};

inline platform::Direct3DDeviceInfo FakeDirect3DDevice(const FakeDirect3DCaps& caps) {
    platform::Direct3DDeviceInfo d = platform::HardwareDirect3DDevice(platform::IID_IDirect3DHALDevice);
    d.desc.dpcTriCaps.dwTextureCaps = caps.textureCaps;
    d.desc.dwMinTextureWidth = caps.minWidth;
    d.desc.dwMinTextureHeight = caps.minHeight;
    d.desc.dwMaxTextureWidth = caps.maxWidth;
    d.desc.dwMaxTextureHeight = caps.maxHeight;
    d.textureFormats.clear();
    for (platform::SurfaceFormat f : caps.formats) d.textureFormats.push_back(platform::PixelFormatOf(f));
    return d;
}

// Opens the display windowed at 640 x 480 on a 32-bit desktop and gives its Direct3D part the
// device; the display becomes the resource and texture display. 0, or the first failing code.
inline int OpenWithFakeDirect3D(DesktopScope& desktop, Display& display, const FakeDirect3DCaps& caps) {
    desktop.SetMonitors({Monitor(0, 640, 480)});
    platform::SetDirectDrawAdapters({Adapter(true, {FakeDirect3DDevice(caps)})});
    display.SetScreenSize(640, 480);
    if (int r = display.Open(reinterpret_cast<platform::HWND>(uintptr_t{0x1000}), true, false, false); r != 0) return r;
    gResourceDisplay = &display;
    gTextureDisplay = &display;
    return display.CreateDevice(display.GetBackSurface(), nullptr, false);
}

}  // namespace pmk::testsupport
