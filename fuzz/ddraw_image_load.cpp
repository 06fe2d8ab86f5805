// Bytes into device images: OZG (unpacked straight into 32-bit surfaces) and
// the loader's formats on 32-, 16- and 24-bit displays, then into an image
// texture on a Direct3D device.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "display/device/DDrawImageSurface.h"
#include "display/device/Display.h"
#include "display/device/ImageTexture.h"
#include "fuzz/ImageFuzzCommon.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "resources/OzgDecoder.h"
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

// Each input here fills eight device surfaces of the picture it claims, a
// cost in proportion to a size real games may use; claims above this are
// passed over so that one input stays well under a second under ASan.
constexpr int64_t kMaxClaimBytes = int64_t{16} << 20;

int64_t ClaimedBytes(const uint8_t* data, size_t size) {
    struct Claim {
        int64_t pixels = 0;
        static uint8_t* Request(int32_t w, int32_t h, int32_t, bool, int32_t*, uint32_t**, void* context) {
            static_cast<Claim*>(context)->pixels = int64_t{w} * h;
            return nullptr;
        }
    } claim;
    pmk::fuzz::Manager().LoadMemory(data, static_cast<uint32_t>(size), &Claim::Request, nullptr, &claim, false, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    pmk::OzgHeader header;
    if (pmk::ParseOzgHeader(data, size, &header) == 0)
        claim.pixels = std::max(claim.pixels, int64_t{header.width} * header.height);
    return claim.pixels * 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* setup = new Setup;
    if (!setup->open || size > (1u << 20) || ClaimedBytes(data, size) > kMaxClaimBytes) return 0;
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
