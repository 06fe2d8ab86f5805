/*
 * Draws a scene in a canvas picture and copies it into a texture on request. Create makes the
 * texture first and then the picture with its layer, and Present moves pixels from one to the
 * other. After a device loss only the texture is rebuilt: Restore fills it from the picture, which
 * stays in the canvas, and then sets the colour key again.
 */
#include "display/device/D3DRenderTexture.h"

#include <algorithm>

#include "display/device/Display.h"
#include "display/scene/Layer.h"
#include "graphics/DevicePixelFormat.h"

namespace pmk {

using namespace platform;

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

// Replaces only the texture and leaves the picture alone, which lets Restore call it. The format
// code and memory choice are stored on success only.
int D3DRenderTexture::CreateTexture(uint32_t formatCode, int32_t width, int32_t height, bool systemMemory) {
    texture_.Release();
    if (display_ == nullptr) return 1;
    const DDPIXELFORMAT* format = display_->GetTextureFormat(formatCode);
    if (format == nullptr || width <= 0 || height <= 0) return 2;
    int32_t w = width, h = height;
    ApplyTextureShapeCaps(display_->TriangleTextureCaps(), &w, &h);
    // Checked after the shape rules, since they can change the sides. A device maximum of 0 counts
    // as no limit.
    if ((display_->MaxTextureWidth() != 0 && static_cast<uint32_t>(w) > display_->MaxTextureWidth()) ||
        (display_->MaxTextureHeight() != 0 && static_cast<uint32_t>(h) > display_->MaxTextureHeight()))
        return 3;
    // Small sides are raised to the device minimum: a width of 5 with a minimum of 8 gives 8.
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
    // The base image gets the picture's size, while GetWidth and GetHeight answer the texture's.
    SetLayout(image_.GetWidth(), image_.GetHeight(), image_.GetPitch());
    PixelFormatInfo info;
    GetPixelFormatCode(texture_.GetDirectDrawSurface(), &info, nullptr);
    // The texture may be larger than the picture, so it is filled here and not left to a copy of
    // the picture to cover.
    FillDDrawSurface(texture_.GetDirectDrawSurface(), &info, 0, 0, 0, nullptr, 0);
    return 0;
}

int D3DRenderTexture::Recreate(int bpp) {
    if (texture_.GetDirectDrawSurface() == nullptr) return 1;
    const int flags = (dcBacked_ ? ImageSurface::kDibSection : 0) | ImageSurface::kDirtyList;
    // Only the picture changes depth. The texture keeps its format and its old pixels until the
    // next Present.
    if (!RecreatePicture(bpp, flags)) {
        ReleaseAll();
        return 2;
    }
    SetLayout(image_.GetWidth(), image_.GetHeight(), image_.GetPitch());
    return 0;
}

int D3DRenderTexture::Present(bool dirtyOnly) {
    DirectDrawSurface* surface = texture_.GetDirectDrawSurface();
    if (surface == nullptr) return 1;
    return PresentMirror(surface, texture_.FormatCode(), dirtyOnly);
}

int D3DRenderTexture::SetColorKey(int r, int g, int b) {
    // A key given by colour forgets the remembered pixel, so Restore uses the colour.
    keyPixelX_ = keyPixelY_ = -1;
    return texture_.SetColorKey(r, g, b);
}

int D3DRenderTexture::SetColorKeyFromPixel(int32_t x, int32_t y) {
    uint32_t rgb = 0;
    if (texture_.GetDirectDrawSurface() == nullptr || !image_.GetColourAt(x, y, &rgb)) return 1;
    // The colour is split from red in the high bits down to blue: 0xFF8040 gives 255, 128 and 64.
    const int r = texture_.SetColorKey(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                                       static_cast<int>(rgb & 0xFF));
    if (r == 0) {
        // Remembered so that Restore can read the key from the picture again; -1 means no pixel
        // was chosen.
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
    // Read before CreateTexture releases the texture that holds the key.
    const uint32_t colour = texture_.KeyColour();
    const int32_t keyX = keyPixelX_, keyY = keyPixelY_;
    if (CreateTexture(formatCode_, image_.GetWidth(), image_.GetHeight(), systemMemory_) != 0) return 1;
    // A full copy, as the new texture has none of the picture yet. Present's -1, nothing to copy,
    // is not a failure here.
    if (Present(false) > 0) return 2;
    // A remembered pixel wins over the saved colour and is looked up in the picture as it is now,
    // so the key follows a pixel that has been redrawn.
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
