/*
 * Keeps one system-memory surface together with the layout, pixel pointer and format code read
 * from it while it was briefly locked. Create replaces whatever is held, and Restore runs it again
 * at the stored size under the holder's lock, so the result is a black surface and not the earlier
 * picture.
 */
#include "display/device/ComResourceHolder.h"

#include "display/device/Display.h"
#include "graphics/DevicePixelFormat.h"

namespace pmk {

using namespace platform;

ComResourceHolder::ComResourceHolder(Display* display) {
    // The display given here also becomes the default for holders constructed later without one.
    if (display != nullptr) gResourceDisplay = display;
    display_ = gResourceDisplay;
}

ComResourceHolder::~ComResourceHolder() { ReleaseSurface(); }

void ComResourceHolder::ReleaseSurface() {
    if (surface_ != nullptr) surface_->Release();
    surface_ = nullptr;
    pixels_ = nullptr;
    formatCode_ = 0;
}

int ComResourceHolder::Create(int32_t width, int32_t height) {
    ReleaseSurface();
    if (display_ == nullptr || width < 1 || height < 1) return 1;
    DirectDraw* dd = display_->GetDirectDraw();
    if (dd == nullptr) return 2;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = static_cast<uint32_t>(width);
    desc.dwHeight = static_cast<uint32_t>(height);
    // Rows of 24-bit pixels stay whole words only at even widths.
    if (display_->CurrentDepth() == 24 && (width & 1) != 0) desc.dwWidth += 1;
    if (FAILED(dd->CreateSurface(&desc, &surface_, nullptr))) {
        surface_ = nullptr;
        return 3;
    }
    DDSURFACEDESC2 locked;
    if (FAILED(surface_->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) {
        ReleaseSurface();
        return 4;
    }
    pixels_ = locked.lpSurface;
    surface_->Unlock(nullptr);
    // The layout keeps the requested width while the pitch is the surface's own: at 24 bits a
    // request for 101 makes a surface 102 wide but records 101.
    SetLayout(width, height, locked.lPitch);
    formatCode_ = GetPixelFormatCode(nullptr, nullptr, &locked.ddpfPixelFormat);
    if (formatCode_ == 64) formatCode_ = 4;
    if (formatCode_ == 256) formatCode_ = 32;
    DDBLTFX black;
    black.dwFillColor = 0;
    surface_->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &black);
    return 0;
}

int ComResourceHolder::Restore(uint8_t afterLoss) {
    if (surface_ == nullptr) return 0;
    // With afterLoss 0 the surface is re-created even when it is intact.
    if (afterLoss && surface_->IsLost() == DD_OK) return 0;
    LockGuard guard(lock_);
    return Create(width_, height_) != 0 ? 1 : 0;
}

}  // namespace pmk
