#pragma once
// Owns the clipper that keeps the display's Blts to the primary inside its window.
#include "platform/ddraw/DirectDraw.h"

namespace pmk {

class ClipperHolder {
public:
    ClipperHolder() = default;
    virtual ~ClipperHolder() { Release(); }
    ClipperHolder(const ClipperHolder&) = delete;
    ClipperHolder& operator=(const ClipperHolder&) = delete;

    // 0 ok, 1 no DirectDraw object or surface, 2 no clipper, 3 the window refused, 4 the surface refused.
    int Attach(platform::DirectDraw* dd, platform::DirectDrawSurface* surface, platform::HWND hwnd);
    void Release();

private:
    platform::DirectDrawClipper* clipper_ = nullptr;
};

}  // namespace pmk
