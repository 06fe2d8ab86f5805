// Bytes into device images: OZG (unpacked straight into 32-bit surfaces) and
// the loader's formats on 32-, 16- and 24-bit displays, then into an image
// texture on a Direct3D device.
#include <cstdint>
#include <memory>

#include "display/device/DDrawImageSurface.h"
#include "display/device/Display.h"
#include "display/device/ImageTexture.h"
#include "fuzz/ImageFuzzCommon.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "tests/support/FakeDirect3D.h"

namespace {

struct Setup {
    pmk::testsupport::DesktopScope desktop;
    pmk::Display display;
    bool open = false;
    Setup() {
        pmk::fuzz::Manager();
        open = pmk::testsupport::OpenWithFakeDirect3D(desktop, display, {}) == 0;
    }
    void Depth(int bpp) {
        platform::MonitorDesc m = pmk::testsupport::Monitor(0, 640, 480);
        m.bitsPerPixel = bpp;
        desktop.SetMonitors({m});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* setup = new Setup;
    if (!setup->open || size > (1u << 20)) return 0;
    const auto n = static_cast<uint32_t>(size);
    for (int bpp : {32, 16, 24}) {
        setup->Depth(bpp);
        pmk::DDrawImageSurface surface(&setup->display);
        if (surface.Load(nullptr, data, n, false) == 0) {
            surface.GetPixel(surface.GetWidth() - 1, surface.GetHeight() - 1);
            platform::SetSurfaceLost(surface.GetDirectDrawSurface(), true);
            surface.Restore(1);
        }
    }
    setup->Depth(32);
    for (uint32_t format : {pmk::kPixelFormatX8R8G8B8, pmk::kPixelFormatA8R8G8B8}) {
        pmk::ImageTexture texture(&setup->display);
        if (texture.Load(format, nullptr, data, n, false) == 0) texture.GetU(texture.GetImageWidth());
    }
    return 0;
}
