// Copies from whatever image the display holds: memory images directly,
// render targets through the memory image their canvas draws into, device
// surfaces through GDI.
#include <algorithm>

#include "graphics/DeviceImageSource.h"
#include "graphics/ImageSurface.h"
#include "graphics/Kernels.h"

namespace pmk {

using namespace platform;

namespace {

// The memory image a source reads from, or null when it is a device image (or none at all).
const ImageBase* MemorySource(const ImageBase* source, bool* known) {
    *known = true;
    // A null result alone is ambiguous, so known tells a device image (kinds 0 to 3) from a kind
    // that cannot be copied, such as 6. Kinds 7 and 8 may also give null, when no canvas image is
    // at hand.
    switch (source->GetKind()) {
    case 4:
    case 5: return source;
    case 7:
    case 8: {
        const auto* canvas = dynamic_cast<const CanvasBackedImage*>(source);
        return canvas != nullptr ? canvas->GetCanvasImage() : nullptr;
    }
    case 0:
    case 1:
    case 2:
    case 3: return nullptr;
    default: *known = false; return nullptr;
    }
}

DirectDrawSurface* DeviceSurface(const ImageBase* source) {
    const auto* device = dynamic_cast<const DeviceSurfaceImage*>(source);
    return device != nullptr ? device->GetDirectDrawSurface() : nullptr;
}

}  // namespace

int ImageSurface::BltFromItem(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect) {
    // The DC is required even for memory sources, although only the GDI path below draws through
    // it.
    if (!GetDC() || !bits_ || !source) return 1;
    bool known = false;
    const uint8_t kind = source->GetKind();
    const ImageBase* memory = MemorySource(source, &known);
    if (!known) return 1;
    // Unknown kinds are gone by now, so 4 and up means a memory image, and null here is a failure
    // rather than a device surface.
    if (kind >= 4) return memory ? Blt(memory, x, y, sourceRect, 0) : 1;
    DirectDrawSurface* surface = DeviceSurface(source);
    if (!surface) return 1;
    const Rect whole{0, 0, source->GetWidth(), source->GetHeight()};
    // A nonzero result means there is nothing to draw, which counts as success. Otherwise the
    // clipped rects are left in the scratch members.
    if (ClipBlit(nullptr, x, y, sourceRect ? sourceRect : &whole, nullptr, nullptr, nullptr) != 0) return 0;
    // Taken as local copies because the scratch rects are shared by whatever clips next.
    const Rect src = scratchSrc_;
    const Rect dst = scratchDst_;
    HDC dc = nullptr;
    // GetDC holds the surface until ReleaseDC, so no return may come between the two.
    if (FAILED(surface->GetDC(&dc))) return 2;
    platform::BitBlt(GetDC(), dst.left, dst.top, dst.Width(), dst.Height(), dc, src.left, src.top, SRCCOPY);
    surface->ReleaseDC(dc);
    MarkChanged(dst);
    return 0;
}

int ImageSurface::StretchBltFromItem(const ImageBase* source, const Size* size, int32_t x, int32_t y,
                                     const Rect* sourceRect) {
    if (!GetDC() || !bits_ || !source) return 1;
    bool known = false;
    const uint8_t kind = source->GetKind();
    const ImageBase* memory = MemorySource(source, &known);
    if (!known) return 1;
    if (kind >= 4) return memory ? BltStretch(memory, size, x, y, sourceRect, 0) : 1;
    DirectDrawSurface* surface = DeviceSurface(source);
    if (!surface) return 1;
    // Without a size the picture is stretched over the whole of this surface.
    const Size shown = size ? *size : Size{width_, height_};
    const Rect from = sourceRect ? *sourceRect : Rect{0, 0, source->GetWidth(), source->GetHeight()};
    StretchSteps steps{};
    if (ClipBlit(nullptr, x, y, &from, &shown, &steps, nullptr) != 0) return 0;
    const Rect dst = scratchDst_;
    // along divides by these sizes, so zero must be turned away before it runs.
    if (shown.width <= 0 || shown.height <= 0) return 0;
    // The source part that the clipped destination shows, so a clipped picture is not squeezed.
    auto along = [](int32_t s0, int32_t sw, int64_t d, int32_t d0, int32_t dw) {
        // A source 100 wide drawn at x = -50 with width 200 and clipped at 0 starts at 50 * 100 /
        // 200 = 25. d is 64-bit so that the product cannot overflow.
        return static_cast<int32_t>(s0 + (d - d0) * sw / dw);
    };
    const int32_t sl = along(from.left, from.Width(), dst.left, x, shown.width);
    // Mapping both edges by the same rule, rather than one edge and a width, keeps the scale of
    // the unclipped picture.
    const int32_t sr = along(from.left, from.Width(), dst.right, x, shown.width);
    const int32_t st = along(from.top, from.Height(), dst.top, y, shown.height);
    const int32_t sb = along(from.top, from.Height(), dst.bottom, y, shown.height);
    HDC dc = nullptr;
    if (FAILED(surface->GetDC(&dc))) return 2;
    platform::StretchBlt(GetDC(), dst.left, dst.top, dst.Width(), dst.Height(), dc, sl, st, sr - sl, sb - st, SRCCOPY);
    surface->ReleaseDC(dc);
    MarkChanged(dst);
    return 0;
}

}  // namespace pmk
