#include "display/device/D3DRenderTexture.h"

#include <algorithm>

#include "display/device/Display.h"
#include "display/scene/Layer.h"
#include "graphics/DevicePixelFormat.h"

namespace pmk {

using namespace platform;

namespace {

constexpr uint32_t kPow2 = 0x2;
constexpr uint32_t kSquareOnly = 0x20;
constexpr uint32_t kNonPow2Conditional = 0x100;

int32_t NextPowerOfTwo(int32_t v) {
    int64_t p = 1;
    while (p < v) p <<= 1;
    return static_cast<int32_t>(std::min<int64_t>(p, INT32_MAX));
}

// The picture's pixel at (x, y) as 0x00RRGGBB; false outside or in a depth without one.
bool PixelColour(const ImageSurface& image, int32_t x, int32_t y, uint32_t* rgb) {
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return false;
    const uint8_t* row = image.GetRowPointer(y);
    if (row == nullptr) return false;
    switch (image.GetBitsPerPixel()) {
        case 32: *rgb = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF; return true;
        case 24: *rgb = uint32_t{row[x * 3]} | uint32_t{row[x * 3 + 1]} << 8 | uint32_t{row[x * 3 + 2]} << 16; return true;
        case 8: {
            const uint32_t* palette = image.GetPalette();
            *rgb = (palette ? palette[row[x]] : uint32_t{row[x]} * 0x010101u) & 0xFFFFFF;
            return true;
        }
        default: return false;
    }
}

}  // namespace

D3DRenderTexture::D3DRenderTexture(Display* display) : texture_(display) {
    display_ = display ? display : gTextureDisplay;
}

D3DRenderTexture::~D3DRenderTexture() { ReleaseAll(); }

void D3DRenderTexture::ReleaseAll() {
    Release();
    texture_.Release();
    formatCode_ = 0;
    keyPixelX_ = keyPixelY_ = -1;
}

int D3DRenderTexture::CreateTexture(uint32_t formatCode, int32_t width, int32_t height, bool systemMemory) {
    texture_.Release();
    if (display_ == nullptr) return 1;
    const DDPIXELFORMAT* format = display_->GetTextureFormat(formatCode);
    if (format == nullptr || width <= 0 || height <= 0) return 2;
    int32_t w = width, h = height;
    const uint32_t caps = display_->TriangleTextureCaps();
    if ((caps & kPow2) != 0 && (caps & kNonPow2Conditional) == 0) {
        w = NextPowerOfTwo(w);
        h = NextPowerOfTwo(h);
    }
    if ((caps & kSquareOnly) != 0) w = h = std::max(w, h);
    if ((display_->MaxTextureWidth() != 0 && static_cast<uint32_t>(w) > display_->MaxTextureWidth()) ||
        (display_->MaxTextureHeight() != 0 && static_cast<uint32_t>(h) > display_->MaxTextureHeight()))
        return 3;
    w = static_cast<int32_t>(std::max<int64_t>(w, display_->MinTextureWidth()));
    h = static_cast<int32_t>(std::max<int64_t>(h, display_->MinTextureHeight()));
    if (texture_.Create(w, h, systemMemory, true, format) != 0) return 2;
    formatCode_ = formatCode;
    systemMemory_ = systemMemory;
    return 0;
}

int D3DRenderTexture::Create(uint32_t formatCode, int32_t width, int32_t height, int bpp, int layerMode,
                             bool systemMemory) {
    ReleaseAll();
    if (display_ == nullptr) return 1;
    if (const int r = CreateTexture(formatCode, width, height, systemMemory); r != 0) {
        ReleaseAll();
        return r;
    }
    // Device contexts carry no alpha: a texture with alpha is filled by converting pixels.
    dcBacked_ = display_->dcTransfer != 0 && formatCode <= 32;
    const int flags = (dcBacked_ ? ImageSurface::kDibSection : 0) | ImageSurface::kDirtyList;
    switch (CreateParts(width, height, bpp, flags, layerMode)) {
        case 0: break;
        case kImageFailed: ReleaseAll(); return 3;
        case kNoMemory: ReleaseAll(); return 4;
        case kTargetFailed: ReleaseAll(); return 5;
        default: ReleaseAll(); return 6;
    }
    SetLayout(image_.GetWidth(), image_.GetHeight(), image_.GetPitch());
    PixelFormatInfo info;
    GetPixelFormatCode(texture_.GetDirectDrawSurface(), &info, nullptr);
    FillDDrawSurface(texture_.GetDirectDrawSurface(), &info, 0, 0, 0, nullptr, 0);
    return 0;
}

int D3DRenderTexture::Recreate(int bpp) {
    if (texture_.GetDirectDrawSurface() == nullptr) return 1;
    const int flags = (dcBacked_ ? ImageSurface::kDibSection : 0) | ImageSurface::kDirtyList;
    if (image_.Create(image_.GetWidth(), image_.GetHeight(), bpp, flags) != 0) {
        ReleaseAll();
        return 2;
    }
    image_.SetActiveDirtyList(layerMode_ ? nullptr : image_.GetOwnedDirtyList());
    if (layer_ != nullptr) layer_->SetTarget(&image_, true);
    SetLayout(image_.GetWidth(), image_.GetHeight(), image_.GetPitch());
    return 0;
}

int D3DRenderTexture::Present(bool dirtyOnly) {
    DirectDrawSurface* surface = texture_.GetDirectDrawSurface();
    if (surface == nullptr) return 1;
    if (IsTransitioning()) {
        PresentWithTransition(nullptr, nullptr, surface, texture_.FormatCode(), dirtyOnly);
        return 0;
    }
    const int r = PresentWithTransition(nullptr, nullptr, surface, texture_.FormatCode(), dirtyOnly);
    if (layerMode_ && layer_ != nullptr) return r == 0 ? 0 : r + 1;
    return r;
}

int D3DRenderTexture::SetColorKey(int r, int g, int b) {
    keyPixelX_ = keyPixelY_ = -1;
    return texture_.SetColorKey(r, g, b);
}

int D3DRenderTexture::SetColorKeyFromPixel(int32_t x, int32_t y) {
    uint32_t rgb = 0;
    if (texture_.GetDirectDrawSurface() == nullptr || !PixelColour(image_, x, y, &rgb)) return 1;
    const int r = texture_.SetColorKey(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                                       static_cast<int>(rgb & 0xFF));
    if (r == 0) {
        keyPixelX_ = x;
        keyPixelY_ = y;
    }
    return r;
}

int D3DRenderTexture::ClearColorKey() {
    keyPixelX_ = keyPixelY_ = -1;
    return texture_.ClearColorKey();
}

int D3DRenderTexture::Restore(uint8_t onlyIfLost) {
    DirectDrawSurface* surface = texture_.GetDirectDrawSurface();
    if (surface == nullptr) return 0;
    if (onlyIfLost && surface->IsLost() == DD_OK) return 0;
    const uint32_t colour = texture_.KeyColour();
    const int32_t keyX = keyPixelX_, keyY = keyPixelY_;
    if (CreateTexture(formatCode_, image_.GetWidth(), image_.GetHeight(), systemMemory_) != 0) return 1;
    if (Present(false) > 0) return 2;
    if (keyX >= 0) {
        if (SetColorKeyFromPixel(keyX, keyY) != 0) return 4;
    } else if (colour != kNoColorKey) {
        if (SetColorKey(static_cast<int>(colour >> 16), static_cast<int>((colour >> 8) & 0xFF),
                        static_cast<int>(colour & 0xFF)) != 0)
            return 3;
    }
    return 0;
}

}  // namespace pmk
