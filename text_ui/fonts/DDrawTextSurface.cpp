/*
 * Keeps a string and its font as a picture on a DirectDraw surface. SetText stores both and calls
 * Render, which measures the text, has CreateSurface make a surface to fit, and draws through
 * RenderGdi or RenderGlyph, which also settle the source colour key. CreateSurface drops the old
 * surface together with its key record, so Restore has to save the key before rendering again. A
 * failed Render clears text, font and surface, after which SetText is needed to draw anything.
 */
#include "text_ui/fonts/DDrawTextSurface.h"

#include <bit>
#include <cstring>
#include <new>

#include "graphics/DevicePixelFormat.h"
#include "graphics/DibSurface.h"
#include "text_ui/fonts/GdiFont.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {
namespace {

constexpr uint32_t kTextureManage = 0x10;  // DDSCAPS2_TEXTUREMANAGE

}  // namespace

DDrawTextSurface::DDrawTextSurface(FontBase* font, TextSurfaceDevice* device) : font_(font) {
    if (device != nullptr) gTextSurfaceDevice = device;
}

// The qualified name fixes the call to this class's Clear; an override in a derived class cannot
// run here, as that part of the object is already gone.
DDrawTextSurface::~DDrawTextSurface() { DDrawTextSurface::Clear(); }

// The default is looked up on each call rather than stored, so a changed gDefaultFont shows at the
// next Render. This class does not delete font_, which must stay valid for as long as Restore may
// draw with it.
FontBase* DDrawTextSurface::FontInUse() const { return font_ != nullptr ? font_ : gDefaultFont; }

void DDrawTextSurface::ReleaseSurface() {
    if (surface_ != nullptr) surface_->Release();
    surface_ = nullptr;
    keyValue_ = kNoColorKey;
    keyPixelX_ = keyPixelY_ = -1;
    colorKey_ = kNoColorKey;
    SetLayout(0, 0, 0);
}

void DDrawTextSurface::Clear() {
    text_.clear();
    text_.shrink_to_fit();
    hasText_ = false;
    font_ = nullptr;
    ReleaseSurface();
}

int DDrawTextSurface::SetText(const char* text, FontBase* font) {
    if (gTextSurfaceDevice == nullptr || text == nullptr) return 1;
    try {
        text_ = text;
    } catch (const std::bad_alloc&) {
        Clear();
        return 2;
    }
    hasText_ = true;
    font_ = font;
    const int code = Render();
    // Adding 2 keeps 1 and 2 for the failures above: Render's 3 for a missing font comes out as 5.
    return code == 0 ? 0 : code + 2;
}

int DDrawTextSurface::CreateSurface(int32_t width, int32_t height, bool texture,
                                    const platform::DDPIXELFORMAT* format) {
    platform::DirectDraw* dd = gTextSurfaceDevice != nullptr ? gTextSurfaceDevice->GetDirectDraw() : nullptr;
    if (dd == nullptr) return 1;
    // From here on a failure leaves no surface at all, while the return above keeps the old one.
    ReleaseSurface();
    if (width <= 0 || height <= 0) return 2;
    platform::DDSURFACEDESC2 desc;
    desc.dwFlags = platform::DDSD_CAPS | platform::DDSD_HEIGHT | platform::DDSD_WIDTH;
    if (texture) {
        desc.dwFlags |= platform::DDSD_TEXTURESTAGE;
        desc.ddsCaps.dwCaps = platform::DDSCAPS_TEXTURE;
        if (gTextSurfaceDevice->HardwareDevice())
            desc.ddsCaps.dwCaps2 = kTextureManage;
        else
            desc.ddsCaps.dwCaps |= platform::DDSCAPS_SYSTEMMEMORY;
    } else {
        desc.ddsCaps.dwCaps = platform::DDSCAPS_OFFSCREENPLAIN;
        // 24-bit modes blit odd widths wrongly: the surface gets one more column.
        if (gTextSurfaceDevice->DisplayDepth() == 24 && (width & 1) != 0) ++width;
    }
    desc.dwWidth = static_cast<uint32_t>(width);
    desc.dwHeight = static_cast<uint32_t>(height);
    if (format != nullptr) {
        desc.dwFlags |= platform::DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = *format;
    }
    platform::DirectDrawSurface* made = nullptr;
    if (dd->CreateSurface(&desc, &made, nullptr) != platform::DD_OK || made == nullptr) return 2;
    platform::DDSURFACEDESC2 got;
    if (made->GetSurfaceDesc(&got) != platform::DD_OK) {
        // The new surface is not in surface_ yet, so ReleaseSurface would miss it.
        made->Release();
        return 2;
    }
    surface_ = made;
    // The layout takes the size and pitch the surface reports, which may differ from the caller's:
    // a plain surface of width 101 on a 24-bit display was requested as 102.
    SetLayout(static_cast<int32_t>(got.dwWidth), static_cast<int32_t>(got.dwHeight), got.lPitch);
    return 0;
}

int DDrawTextSurface::Render() {
    const auto fail = [&](int code) {
        Clear();
        return code;
    };
    if (gTextSurfaceDevice == nullptr || gTextSurfaceDevice->GetDirectDraw() == nullptr) return fail(1);
    FontBase* font = FontInUse();
    if (!hasText_ || font == nullptr) return fail(3);
    const int kind = font->GetKind();
    if (kind != 0 && kind != 1) return fail(3);
    platform::SIZE size;
    int32_t ox = 0, oy = 0;
    font->MeasureText(text_.c_str(), &size, &ox, &oy, true, nullptr);
    int code = 0;
    if (kind == 1) {
        Rect box;
        font->GetRotatedRect(&box, ox, oy, size.cx, size.cy);
        if (CreateSurface(box.Width(), box.Height(), false, nullptr) != 0) return fail(2);
        // Drawing at the negated corner brings the rotated box to (0, 0): a box with left -40 and
        // top -10 is drawn from (40, 10).
        code = RenderGlyph(static_cast<GlyphFont&>(*font), surface_, box.Width(), box.Height(), -box.left, -box.top);
    } else {
        if (CreateSurface(size.cx, size.cy, false, nullptr) != 0) return fail(2);
        code = RenderGdi(static_cast<GdiFont&>(*font), surface_, size.cx, size.cy, -ox, -oy);
    }
    // Step codes 1 to 7 become 4 to 10, so a refused GetDC, step 3, is returned as 6 and leaves
    // SetText as 8.
    return code == 0 ? 0 : fail(code + 3);
}

bool BlitDibToSurface(platform::HDC dib, platform::DirectDrawSurface* target, int32_t w, int32_t h, int* step) {
    platform::HDC dc = nullptr;
    if (target->GetDC(&dc) != platform::DD_OK) {
        *step = 3;
        return false;
    }
    platform::BitBlt(dc, 0, 0, w, h, dib, 0, 0, platform::SRCCOPY);
    if (target->ReleaseDC(dc) != platform::DD_OK) {
        *step = 4;
        return false;
    }
    return true;
}

int DDrawTextSurface::RenderGdi(GdiFont& font, platform::DirectDrawSurface* target, int32_t w, int32_t h, int32_t x,
                                int32_t y) {
    const bool transparent = font.transparentBackground;
    const Rgb bg = font.background;
    int step = 0;
    if (font.antialias != 0) {
        DibSurface dib;
        if (dib.Create(w, h, 32, 1) != 0 || !dib.HasDC()) return 1;
        // The font is made opaque for this draw, as the DIB gets no fill here. Its own setting is
        // put back before the result is tested, so a failed draw does not leave a shared font
        // changed.
        font.SetBackground(false, bg.r, bg.g, bg.b);
        const int drawn = font.DrawToSurface(dib, x, y, text_.c_str(), nullptr, nullptr);
        font.SetBackground(transparent, bg.r, bg.g, bg.b);
        if (drawn != 0) return 2;
        if (!BlitDibToSurface(dib.GetDC(), target, w, h, &step)) return step;
    } else {
        if (FillDDrawSurface(target, nullptr, bg.r, bg.g, bg.b, nullptr, 0) != 0) return 5;
        platform::HDC dc = nullptr;
        if (target->GetDC(&dc) != platform::DD_OK) return 3;
        font.SetBackground(true, bg.r, bg.g, bg.b);
        const int drawn = font.DrawToDC(dc, x, y, text_.c_str());
        font.SetBackground(transparent, bg.r, bg.g, bg.b);
        // Released before drawn is tested, so a failed draw does not keep the DC; if both fail, 4
        // is returned.
        if (target->ReleaseDC(dc) != platform::DD_OK) return 4;
        if (drawn != 0) return 2;
    }
    if (transparent) return SetColorKey(bg.r, bg.g, bg.b) == 0 ? 0 : 6;
    return ClearColorKey() == 0 ? 0 : 7;
}

int DDrawTextSurface::RenderGlyph(GlyphFont& font, platform::DirectDrawSurface* target, int32_t w, int32_t h, int32_t x,
                                  int32_t y) {
    const Rgb bg = font.background;
    DibSurface dib;
    if (dib.Create(w, h, 32, 1) != 0 || !dib.HasDC()) return 1;
    dib.FillRect(bg.r, bg.g, bg.b, nullptr, nullptr);
    if (font.DrawToSurface(dib, x, y, text_.c_str(), nullptr, nullptr) != 0) return 2;
    int step = 0;
    if (!BlitDibToSurface(dib.GetDC(), target, w, h, &step)) return step;
    // Unlike RenderGdi, this sets the key whatever the font's transparentBackground says.
    return SetColorKey(bg.r, bg.g, bg.b) == 0 ? 0 : 6;
}

int DDrawTextSurface::SetColorKey(int r, int g, int b) {
    if (surface_ == nullptr) return 1;
    platform::DDPIXELFORMAT pf;
    if (surface_->GetPixelFormat(&pf) != platform::DD_OK) return 2;
    uint32_t value = static_cast<uint32_t>(r) & 0xFF;
    if (pf.dwRGBBitCount > 8) {
        // Each channel keeps its top bits, as many as its mask has, moved to the mask's place.
        const auto pack = [](uint32_t v, uint32_t mask) -> uint32_t {
            if (mask == 0) return 0;
            const int bits = std::popcount(mask), shift = std::countr_zero(mask);
            return bits >= 8 ? (v << (shift + bits - 8)) & mask : ((v >> (8 - bits)) << shift) & mask;
        };
        // In a 5-6-5 format with red mask 0xF800, red 200 becomes 200 >> 3 = 25, moved up 11 bits
        // to 0xC800. Green 100 gives 25 << 5 = 0x0320 and blue 50 gives 6, so the key is 0xCB26.
        value = pack(static_cast<uint32_t>(r) & 0xFF, pf.dwRBitMask) |
                pack(static_cast<uint32_t>(g) & 0xFF, pf.dwGBitMask) |
                pack(static_cast<uint32_t>(b) & 0xFF, pf.dwBBitMask);
    }
    const platform::DDCOLORKEY key{value, value};
    if (surface_->SetColorKey(platform::DDCKEY_SRCBLT, &key) != platform::DD_OK) return 3;
    // Recorded only once the surface has accepted the key, so a refusal keeps the former record.
    // Both forms are needed: keyValue_ is in this surface's format, while colorKey_ is what
    // Restore packs again for a new surface.
    keyValue_ = value;
    colorKey_ = (static_cast<uint32_t>(r) & 0xFF) << 16 | (static_cast<uint32_t>(g) & 0xFF) << 8 |
                (static_cast<uint32_t>(b) & 0xFF);
    keyPixelX_ = keyPixelY_ = -1;
    return 0;
}

int64_t DDrawTextSurface::GetPixel(int32_t x, int32_t y) const {
    if (surface_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    platform::DDSURFACEDESC2 desc;
    if (surface_->Lock(nullptr, &desc, 0, nullptr) != platform::DD_OK) return -1;
    const platform::DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    const auto* row = static_cast<const uint8_t*>(desc.lpSurface) + static_cast<ptrdiff_t>(y) * desc.lPitch;
    int64_t value = -1;
    const uint32_t bytes = pf.dwRGBBitCount / 8;
    if (pf.dwRGBBitCount == 8) {
        value = row[x];
    } else if (bytes >= 2 && bytes <= 4 && pf.dwRGBBitCount % 8 == 0) {
        uint32_t raw = 0;
        // Copies just this pixel's bytes, 3 in a 24-bit format, so the last pixel is not read past
        // its end. The masks then drop bits that belong to no colour.
        std::memcpy(&raw, row + static_cast<size_t>(x) * bytes, bytes);
        value = raw & (pf.dwRBitMask | pf.dwGBitMask | pf.dwBBitMask);
    }
    surface_->Unlock(nullptr);
    return value;
}

int DDrawTextSurface::SetColorKeyFromPixel(int32_t x, int32_t y) {
    const int64_t value = GetPixel(x, y);
    if (value < 0) return 1;
    // Unlike in SetColorKey the record is emptied first, so a refusal leaves none. After success
    // colorKey_ stays empty, which is what sends Restore to the pixel instead of a colour.
    keyValue_ = kNoColorKey;
    colorKey_ = kNoColorKey;
    keyPixelX_ = keyPixelY_ = -1;
    const auto raw = static_cast<uint32_t>(value);
    const platform::DDCOLORKEY key{raw, raw};
    if (surface_->SetColorKey(platform::DDCKEY_SRCBLT, &key) != platform::DD_OK) return 2;
    keyValue_ = raw;
    keyPixelX_ = x;
    keyPixelY_ = y;
    return 0;
}

int DDrawTextSurface::ClearColorKey() {
    if (surface_ == nullptr) return 1;
    // A surface fresh from CreateSurface has no key recorded, so RenderGdi's call for an opaque
    // font ends here without reaching DirectDraw.
    if (keyValue_ == kNoColorKey) return 0;
    if (surface_->SetColorKey(platform::DDCKEY_SRCBLT, nullptr) != platform::DD_OK) return 2;
    keyValue_ = kNoColorKey;
    colorKey_ = kNoColorKey;
    return 0;
}

int DDrawTextSurface::Restore(uint8_t onlyIfLost) {
    if (surface_ == nullptr) return 0;
    if (onlyIfLost != 0 && surface_->IsLost() == platform::DD_OK) return 0;
    // Render resets these fields and may set the background key itself, so they are copied first
    // and applied over its result. A colour wins over a pixel, and the pixel is read from the
    // newly drawn surface.
    const uint32_t colour = colorKey_;
    const int32_t px = keyPixelX_, py = keyPixelY_;
    if (Render() != 0) return 1;
    if (colour != kNoColorKey) {
        if (SetColorKey(static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                        static_cast<int>(colour & 0xFF)) != 0) {
            return 5;
        }
    } else if (px >= 0 && SetColorKeyFromPixel(px, py) != 0) {
        return 6;
    }
    return 0;
}

}  // namespace pmk
