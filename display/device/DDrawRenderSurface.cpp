/*
 * Keeps a DirectDraw surface as the mirror of a picture in program memory: drawing changes the
 * picture, blits read the surface. Create makes the surface, then the picture and its layer parts,
 * and blackens the surface; from then on Present carries changes across. Size, pixels and key
 * colour are kept outside the surface, so Restore can replace a lost one, present the whole
 * picture and set the key again. Create has to succeed before the other calls have anything to
 * work on.
 */
#include "display/device/DDrawRenderSurface.h"

#include "display/device/Display.h"
#include "display/scene/Layer.h"
#include "graphics/DevicePixelFormat.h"

namespace pmk {

using namespace platform;

namespace {

// The mirror carries no alpha: the alpha formats read as their opaque twins.
uint32_t OpaqueTwin(uint32_t code) {
    if (code == 64) return 4;
    if (code == 256) return 32;
    return code;
}

}  // namespace

// A null display takes the current resource display, which may itself be null; Create then returns
// 1.
DDrawRenderSurface::DDrawRenderSurface(Display* display) : display_(display ? display : gResourceDisplay) {
    if (display != nullptr) gResourceDisplay = display;
}

DDrawRenderSurface::~DDrawRenderSurface() { ReleaseAll(); }

// Create and Recreate end here on failure, so no half-built target remains. surface_ is set to
// null so that a second call does not release it twice.
void DDrawRenderSurface::ReleaseAll() {
    Release();
    if (surface_) surface_->Release();
    surface_ = nullptr;
    formatCode_ = 0;
    keyR_ = keyG_ = keyB_ = -1;
    colorKey_ = kNoColorKey;
}

// Replaces the surface alone; the picture and keyR_, keyG_, keyB_ stay, which Restore relies on.
// colorKey_ is reset because a new surface carries no key.
int DDrawRenderSurface::CreateSurface(int32_t width, int32_t height) {
    if (surface_) surface_->Release();
    surface_ = nullptr;
    colorKey_ = kNoColorKey;
    DirectDraw* dd = display_ ? display_->GetDirectDraw() : nullptr;
    if (dd == nullptr) return 1;
    DDSURFACEDESC2 desc{};
    // No pixel format is requested, so the surface takes the display's, and formatCode_ is read
    // from the result.
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = static_cast<uint32_t>(width);
    desc.dwHeight = static_cast<uint32_t>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    if (FAILED(dd->CreateSurface(&desc, &surface_, nullptr)) || surface_ == nullptr) {
        surface_ = nullptr;
        return 2;
    }
    formatCode_ = OpaqueTwin(GetPixelFormatCode(surface_, nullptr, nullptr));
    return 0;
}

int DDrawRenderSurface::Create(int32_t width, int32_t height, int bpp, int layerMode) {
    ReleaseAll();
    if (display_ == nullptr) return 1;
    if (width <= 0 || height <= 0) return 2;
    if (CreateSurface(width, height) != 0) {
        ReleaseAll();
        return 2;
    }
    // Remembered so that Recreate builds the same kind of picture, even if the display's setting
    // has changed since.
    dcBacked_ = display_->dcTransfer != 0;
    const int flags = (dcBacked_ ? ImageSurface::kDibSection : 0) | ImageSurface::kDirtyList;
    switch (CreateParts(width, height, bpp, flags, layerMode)) {
        case 0: break;
        case kImageFailed: ReleaseAll(); return 3;
        case kNoMemory: ReleaseAll(); return 4;
        case kTargetFailed: ReleaseAll(); return 5;
        default: ReleaseAll(); return 6;
    }
    // The layout describes the picture, not the surface, whose pitch may differ.
    SetLayout(image_.GetWidth(), image_.GetHeight(), image_.GetPitch());
    PixelFormatInfo info;
    GetPixelFormatCode(surface_, &info, nullptr);
    // A new surface's content is undefined, so it is blackened in case it is blitted before the
    // first Present.
    FillDDrawSurface(surface_, &info, 0, 0, 0, nullptr, 0);
    return 0;
}

// Only the picture changes depth; the surface, its format and its key stay as they are.
int DDrawRenderSurface::Recreate(int bpp) {
    if (surface_ == nullptr) return 1;
    const int flags = (dcBacked_ ? ImageSurface::kDibSection : 0) | ImageSurface::kDirtyList;
    if (!RecreatePicture(bpp, flags)) {
        ReleaseAll();
        return 2;
    }
    SetLayout(image_.GetWidth(), image_.GetHeight(), image_.GetPitch());
    return 0;
}

int DDrawRenderSurface::Present(bool dirtyOnly) {
    if (surface_ == nullptr) return 1;
    return PresentMirror(surface_, formatCode_, dirtyOnly);
}

int DDrawRenderSurface::SetColorKey(int r, int g, int b) {
    if (surface_ == nullptr) return 1;
    // Takes the old key off first, so a refusal further down leaves none on record.
    ClearColorKey();
    PixelFormatInfo info;
    if (GetPixelFormatCode(surface_, &info, nullptr) == 0 || info.bitsPerPixel == 0) return 2;
    uint32_t packed = 0;
    if (info.bitsPerPixel == 8) {
        packed = static_cast<uint32_t>(r & 0xFF);
    } else {
        const int channel[3] = {r & 0xFF, g & 0xFF, b & 0xFF};
        for (int i = 0; i < 3; ++i) {
            if (info.bits[i] == 0 || info.shift[i] >= 32) continue;
            // In 5-5-5, 255, 0, 255 becomes 31 << 10 | 31 = 0x7C1F.
            packed |= (static_cast<uint32_t>(channel[i]) >> (8 - info.bits[i])) << info.shift[i];
        }
    }
    DDCOLORKEY key{packed, packed};
    if (FAILED(surface_->SetColorKey(DDCKEY_SRCBLT, &key))) return 3;
    // The 8-bit channels are kept because packing loses their low bits; a keyR_ of 0 or more tells
    // Restore that a key was set.
    keyR_ = r & 0xFF;
    keyG_ = g & 0xFF;
    keyB_ = b & 0xFF;
    colorKey_ = static_cast<uint32_t>(keyR_ << 16 | keyG_ << 8 | keyB_);
    return 0;
}

// Reads the picture in memory, so the surface need not be locked. The key is stored as a colour
// and does not follow later changes to that pixel.
int DDrawRenderSurface::SetColorKeyFromPixel(int32_t x, int32_t y) {
    uint32_t argb = 0;
    if (surface_ == nullptr || !image_.GetColourAt(x, y, &argb)) return 1;
    return SetColorKey(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                       static_cast<int>(argb & 0xFF));
}

int DDrawRenderSurface::ClearColorKey() {
    if (colorKey_ == kNoColorKey) return 0;
    if (surface_ == nullptr) return 1;
    if (FAILED(surface_->SetColorKey(DDCKEY_SRCBLT, nullptr))) return 2;
    colorKey_ = kNoColorKey;
    keyR_ = keyG_ = keyB_ = -1;
    return 0;
}

// The picture supplies the size and everything shown. Present's -1, nothing to copy, does not
// count as a failure here.
int DDrawRenderSurface::Restore(uint8_t onlyIfLost) {
    if (surface_ == nullptr) return 0;
    if (onlyIfLost && surface_->IsLost() == DD_OK) return 0;
    const int r = keyR_, g = keyG_, b = keyB_;
    if (CreateSurface(image_.GetWidth(), image_.GetHeight()) != 0) return 1;
    // A re-made surface is black: everything again.
    if (const int p = Present(false); p > 0) return 2;
    if (r >= 0 && SetColorKey(r, g, b) != 0) return 3;
    return 0;
}

}  // namespace pmk
