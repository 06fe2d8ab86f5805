/*
 * Ties a new DirectDraw clipper to a window and then to a surface, dropping the clipper held
 * before.
 */
#include "display/device/ClipperHolder.h"

namespace pmk {

using namespace platform;

int ClipperHolder::Attach(DirectDraw* dd, DirectDrawSurface* surface, HWND hwnd) {
    if (dd == nullptr || surface == nullptr) return 1;
    Release();
    if (FAILED(dd->CreateClipper(0, &clipper_, nullptr))) {
        clipper_ = nullptr;
        return 2;
    }
    // Results 3 and 4 leave the clipper held until Release or another Attach.
    if (FAILED(clipper_->SetHWnd(0, hwnd))) return 3;
    if (FAILED(surface->SetClipper(clipper_))) return 4;
    return 0;
}

void ClipperHolder::Release() {
    if (clipper_ != nullptr) clipper_->Release();
    clipper_ = nullptr;
}

}  // namespace pmk
