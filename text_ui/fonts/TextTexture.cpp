/*
 * Draws a string into a texture and can draw it again after a loss. SetText stores the text, font
 * and format code and calls Render; Restore calls the same Render. Render measures the text, fits
 * the size to the device's rules, makes the surface and hands it to RenderInto, which picks GDI or
 * glyph drawing by the font's kind. A drawing step reports a small code that Render raises by 4
 * and SetText by 2 more. A Render that fails goes through Clear.
 */
#include "text_ui/fonts/TextTexture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/DevicePixelFormat.h"
#include "graphics/DibSurface.h"
#include "graphics/Kernels.h"
#include "text_ui/fonts/GdiFont.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/SoftEdge.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {
namespace {

constexpr uint32_t kTextureManage = 0x10;  // DDSCAPS2_TEXTUREMANAGE

// Depends on the numbering of the codes: formats with alpha must stay at or above
// kPixelFormatA1R5G5B5, the others below it.
bool WithAlpha(uint32_t code) { return code >= kPixelFormatA1R5G5B5; }

// The smallest power of two not below v: 100 gives 128, 128 stays, 0 or less gives 1. The 64-bit p
// can pass 2^30 without overflowing, and the result is then cut to INT32_MAX.
int32_t RoundUpPow2(int32_t v) {
    int64_t p = 1;
    while (p < v) p <<= 1;
    return static_cast<int32_t>(std::min<int64_t>(p, INT32_MAX));
}

// The locked bits of a surface for one write; Unlock's result on release.
struct Locked {
    platform::DirectDrawSurface* surface;
    platform::DDSURFACEDESC2 desc;
    // Also means "still locked": Unlock clears it, so the destructor releases the lock on an early
    // return but never a second time.
    bool ok = false;
    explicit Locked(platform::DirectDrawSurface* s) : surface(s) {
        ok = s->Lock(nullptr, &desc, platform::DDLOCK_WAIT, nullptr) == platform::DD_OK;
    }
    bool Unlock() {
        ok = false;
        return surface->Unlock(nullptr) == platform::DD_OK;
    }
    ~Locked() {
        if (ok) surface->Unlock(nullptr);
    }
    uint8_t* Bits() const { return static_cast<uint8_t*>(desc.lpSurface); }
};

// An 8-bit DIB with its own DC and a grey ramp, all 0.
bool MakeCoverageDib(DibSurface* dib, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || dib->Create(width, height, 8, 1) != 0 || dib->SetPalette(nullptr, 256, 0) != 0 ||
        !dib->HasDC())
        return false;
    // Cleared row by row, because the pitch may be larger than the width.
    for (int32_t y = 0; y < height; ++y) std::memset(dib->GetRowPointer(y), 0, static_cast<size_t>(width));
    return true;
}

}  // namespace

TextTexture::TextTexture(TextSurfaceDevice* device) : DDrawTextSurface(nullptr, device) {}

TextTexture::~TextTexture() { TextTexture::Clear(); }

void TextTexture::Clear() {
    DDrawTextSurface::Clear();
    textWidth_ = textHeight_ = 0;
    formatCode_ = 0;
}

int TextTexture::SetText(uint32_t formatCode, const char* text, FontBase* font) {
    // A refused call returns before anything is changed, so the earlier text and texture stay.
    if (gTextSurfaceDevice == nullptr || gTextSurfaceDevice->GetDirectDraw() == nullptr || text == nullptr) return 1;
    try {
        text_ = text;
    } catch (const std::bad_alloc&) {
        Clear();
        return 2;
    }
    hasText_ = true;
    font_ = font;
    formatCode_ = formatCode;
    const int code = Render();
    return code == 0 ? 0 : code + 2;
}

int TextTexture::Render() {
    const auto fail = [&](int code) {
        Clear();
        return code;
    };
    FontBase* font = FontInUse();
    if (!hasText_ || font == nullptr) return fail(1);
    const platform::DDPIXELFORMAT* format =
        gTextSurfaceDevice != nullptr ? gTextSurfaceDevice->GetTextureFormat(formatCode_) : nullptr;
    if (format == nullptr) return fail(2);
    const int kind = font->GetKind();
    // RenderInto casts the font by its kind without another check, so other kinds have to stop
    // here.
    if (kind != 0 && kind != 1) return fail(13);
    platform::SIZE size;
    int32_t ox = 0, oy = 0;
    font->MeasureText(text_.c_str(), &size, &ox, &oy, true, nullptr);
    int32_t w = size.cx, h = size.cy;
    // A rotated text can reach left of or above its origin. A box from -12 to 88 gives w = 100 and
    // ox = -12; drawing at -ox = 12 then puts the box's left side at 0.
    if (kind == 1) {
        Rect box;
        font->GetRotatedRect(&box, ox, oy, w, h);
        w = box.Width(), h = box.Height(), ox = box.left, oy = box.top;
    }
    const TextureRules rules = gTextSurfaceDevice->GetTextureRules();
    int32_t tw = w, th = h;
    // With the conditional bit set, the measured size is kept. Otherwise a text of 100 x 20 gets
    // 128 x 32, and the square rule after it makes that 128 x 128.
    if ((rules.caps & kTextureCapsPow2) != 0 && (rules.caps & kTextureCapsNonPow2Conditional) == 0) {
        tw = RoundUpPow2(tw);
        th = RoundUpPow2(th);
    }
    if ((rules.caps & kTextureCapsSquareOnly) != 0) tw = th = std::max(tw, th);
    bool oversize = false;
    // Compares in 64 bits, since the size is signed and the bounds are not. A size below the
    // minimum just leaves an unused margin, while one above the maximum marks the text for
    // shrinking: 1100 rounds up to 2048, and a limit of 1024 cuts it and sets oversize.
    const auto limit = [&](int32_t* v, uint32_t min, uint32_t max) {
        if (max != 0 && static_cast<int64_t>(*v) > max) {
            *v = static_cast<int32_t>(std::min<uint32_t>(max, INT32_MAX));
            oversize = true;
        } else if (static_cast<int64_t>(*v) < min) {
            *v = static_cast<int32_t>(std::min<uint32_t>(min, INT32_MAX));
        }
    };
    limit(&tw, rules.minWidth, rules.maxWidth);
    limit(&th, rules.minHeight, rules.maxHeight);
    const uint32_t formatCode = formatCode_;
    if (const int made = CreateSurface(tw, th, true, format); made != 0) return fail(made + 2);
    if (!oversize) {
        if (const int drawn = RenderInto(*font, surface_, w, h, ox, oy); drawn != 0) return fail(drawn + 4);
    } else {
        // The text at full size on a work texture, shrunk onto the whole texture.
        platform::DDSURFACEDESC2 desc;
        desc.dwFlags = platform::DDSD_CAPS | platform::DDSD_HEIGHT | platform::DDSD_WIDTH |
                       platform::DDSD_TEXTURESTAGE | platform::DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = platform::DDSCAPS_TEXTURE;
        if (gTextSurfaceDevice->HardwareDevice())
            desc.ddsCaps.dwCaps2 = kTextureManage;
        else
            desc.ddsCaps.dwCaps |= platform::DDSCAPS_SYSTEMMEMORY;
        desc.dwWidth = static_cast<uint32_t>(std::max(w, 0));
        desc.dwHeight = static_cast<uint32_t>(std::max(h, 0));
        desc.ddpfPixelFormat = *format;
        platform::DirectDrawSurface* work = nullptr;
        // A text too long one way can still measure 0 the other way, and no surface can be made
        // for that.
        if (w <= 0 || h <= 0 ||
            gTextSurfaceDevice->GetDirectDraw()->CreateSurface(&desc, &work, nullptr) != platform::DD_OK ||
            work == nullptr) {
            return fail(4);
        }
        const int drawn = RenderInto(*font, work, w, h, ox, oy);
        const bool copied =
            drawn == 0 && surface_->Blt(nullptr, work, nullptr, platform::DDBLT_WAIT, nullptr) == platform::DD_OK;
        // Released before either result is examined, so that no failure exit leaks the work
        // texture.
        work->Release();
        if (drawn != 0) return fail(drawn + 4);
        if (!copied) return fail(13);
    }
    formatCode_ = formatCode;
    // The full text size is kept even when the text was shrunk; GetU and GetV compare it with the
    // texture's size.
    textWidth_ = w;
    textHeight_ = h;
    return 0;
}

int TextTexture::RenderInto(FontBase& font, platform::DirectDrawSurface* target, int32_t w, int32_t h, int32_t ox,
                            int32_t oy) {
    if (font.GetKind() == 1) return RenderGlyphTexture(static_cast<GlyphFont&>(font), target, w, h, ox, oy);
    return RenderGdiTexture(static_cast<GdiFont&>(font), target, w, h, ox, oy);
}

// Works in one of three ways. Antialiased text without alpha is drawn on a DIB and copied over.
// Antialiased text with alpha gets its colours and its alpha in separate steps. Other text is
// drawn straight onto the texture's DC.
int TextTexture::RenderGdiTexture(GdiFont& font, platform::DirectDrawSurface* target, int32_t w, int32_t h, int32_t ox,
                                  int32_t oy) {
    const bool transparent = font.transparentBackground;
    const Rgb bg = font.background, ink = font.textColor, fx = font.effectColor;
    const bool alpha = WithAlpha(formatCode_);
    int step = 0;
    if (font.antialias != 0 && !alpha) {
        DibSurface dib;
        if (dib.Create(w, h, 32, 1) != 0 || !dib.HasDC()) return 1;
        // The background is filled for this drawing so that the smoothed edges have a colour to
        // mix with. The font's own setting is put back before the result is checked, so a failure
        // does not leave the font changed.
        font.SetBackground(false, bg.r, bg.g, bg.b);
        const int drawn = font.DrawToSurface(dib, -ox, -oy, text_.c_str(), nullptr, nullptr);
        font.SetBackground(transparent, bg.r, bg.g, bg.b);
        if (drawn != 0) return 2;
        if (!BlitDibToSurface(dib.GetDC(), target, w, h, &step)) return step;
    } else if (font.antialias != 0) {
        // Coverage at 4x, reduced; colours go in by the DC, the coverage becomes the alpha.
        GdiFont work;
        work.logFont = font.logFont;
        // A height of -16 becomes -64, so each texel is covered by a block of 4 x 4 samples.
        work.logFont.lfHeight = -4 * std::abs(font.logFont.lfHeight);
        work.lineSpacing = font.HeldLineSpacing() * 4;
        work.textColor = Rgb{15, 15, 15};
        DibSurface coverage;
        if (!MakeCoverageDib(&coverage, 4 * w, 4 * h) || work.Realize() != 0) return 1;
        work.DrawToDC(coverage.GetDC(), 0, 0, text_.c_str());
        // Reduces in place: the result is the first w x h bytes of the same bits, still at the
        // wide DIB's pitch.
        ReduceCoverage4x4(coverage.GetBits(), coverage.GetPitch(), w, h);
        const uint8_t* plane = coverage.GetBits();
        int32_t planePitch = coverage.GetPitch();
        std::vector<uint8_t> spread;
        // Without an effect the whole texture takes the text colour, and the alpha alone gives the
        // letters their shape.
        if (font.effect == TextEffect::None) {
            if (FillDDrawSurface(target, nullptr, ink.r, ink.g, ink.b, nullptr, 0) != 0) return 5;
        } else {
            DibSurface colours;
            if (colours.Create(w, h, 32, 1) != 0 || !colours.HasDC()) return 2;
            const Rgb& base = font.effect == TextEffect::Shadow ? ink : fx;
            colours.FillRect(base.r, base.g, base.b, nullptr, nullptr);
            // The shadow uses the same mask moved by its offset, and goes in before the text so
            // that the text covers it.
            if (font.effect == TextEffect::Shadow) {
                FillColorThroughMask(font.shadowX - ox, font.shadowY - oy, fx.r, fx.g, fx.b, colours.GetBits(), w, h,
                                     colours.GetPitch(), plane, w, h, planePitch);
            }
            BlendColorThroughMask(-ox, -oy, ink.r, ink.g, ink.b, colours.GetBits(), w, h, colours.GetPitch(), plane, w,
                                  h, planePitch);
            if (!BlitDibToSurface(colours.GetDC(), target, w, h, &step)) return step;
            // The outline needs alpha outside the letters too, so the coverage is widened into a
            // buffer of its own, whose pitch is simply w. The w - 2 and h - 2 passed on would be
            // negative for a text under 2 pixels.
            if (font.effect == TextEffect::Edge) {
                spread.assign(static_cast<size_t>(w) * h, 0);
                if (w < 2 || h < 2 ||
                    !SpreadCoverage(spread.data(), w, h, plane, planePitch, w - 2, h - 2, 512, 1, 6553))
                    return 2;
                plane = spread.data();
                planePitch = w;
            } else {
                // The alpha must cover text and shadow together, so the plane is wiped and both
                // are drawn again in one grey, with the shadow offset scaled by 4 like the font.
                // plane still points at these bits.
                for (int32_t y = 0; y < 4 * h; ++y)
                    std::memset(coverage.GetRowPointer(y), 0, static_cast<size_t>(4 * w));
                work.effect = TextEffect::Shadow;
                work.effectColor = work.textColor;
                work.shadowX = font.HeldShadowX() * 4;
                work.shadowY = font.HeldShadowY() * 4;
                work.DrawToDC(coverage.GetDC(), -4 * ox, -4 * oy, text_.c_str());
                ReduceCoverage4x4(coverage.GetBits(), coverage.GetPitch(), w, h);
            }
        }
        // Alpha goes in last, because the fill or copy above writes whole pixels and would
        // overwrite it.
        Locked locked(target);
        if (!locked.ok) return 6;
        SetAlpha16FromPlane(formatCode_, locked.Bits(), 0, 0, w, h, locked.desc.lPitch, plane, 0, 0, planePitch);
        if (!locked.Unlock()) return 7;
    } else {
        // On a format with alpha, the fill starts at 255 so that untouched pixels differ from
        // those GDI draws.
        if (FillDDrawSurface(target, nullptr, bg.r, bg.g, bg.b, nullptr, alpha ? 255 : 0) != 0) return 5;
        platform::HDC dc = nullptr;
        if (target->GetDC(&dc) != platform::DD_OK) return 3;
        // The fill has already laid the background. An opaque text box would write alpha 0 behind
        // the letters as well, and that area would come out solid.
        font.SetBackground(true, bg.r, bg.g, bg.b);
        const int drawn = font.DrawToDC(dc, -ox, -oy, text_.c_str());
        font.SetBackground(transparent, bg.r, bg.g, bg.b);
        // The DC is given back before the drawing result is checked; while it is held the surface
        // cannot be locked.
        if (target->ReleaseDC(dc) != platform::DD_OK) return 4;
        if (drawn != 0) return 2;
        if (alpha) {
            // GDI writes alpha 0: turned over, the background is clear and the text solid.
            Locked locked(target);
            if (!locked.ok) return 6;
            // Covers the whole texture and not just the text, so the margin beyond the text
            // becomes clear too.
            const Size extent{static_cast<int32_t>(locked.desc.dwWidth), static_cast<int32_t>(locked.desc.dwHeight)};
            const Rect all{0, 0, extent.width, extent.height};
            InvertPixels(2, formatCode_, locked.Bits(), locked.desc.lPitch, extent, &all, nullptr);
            if (!locked.Unlock()) return 7;
        }
    }
    if (transparent) return SetColorKey(bg.r, bg.g, bg.b) == 0 ? 0 : 8;
    return ClearColorKey() == 0 ? 0 : 8;
}

int TextTexture::RenderGlyphTexture(GlyphFont& font, platform::DirectDrawSurface* target, int32_t w, int32_t h,
                                    int32_t ox, int32_t oy) {
    DibSurface dib;
    if (dib.Create(w, h, 32, 1) != 0 || !dib.HasDC()) return 2;
    // Without alpha the background colour stands for the clear pixels, so it is filled first and
    // then set as the key, whatever the font's transparency setting.
    if (!WithAlpha(formatCode_)) {
        const Rgb bg = font.background;
        dib.FillRect(bg.r, bg.g, bg.b, nullptr, nullptr);
        if (font.DrawToSurface(dib, -ox, -oy, text_.c_str(), nullptr, nullptr) != 0) return 2;
        int step = 0;
        if (!BlitDibToSurface(dib.GetDC(), target, w, h, &step)) return step;
        return SetColorKey(bg.r, bg.g, bg.b) == 0 ? 0 : 8;
    }
    if (font.effect == TextEffect::None) dib.FillArgbRect(0, nullptr, nullptr);
    if (font.DrawToSurfaceAlpha(dib, -ox, -oy, text_.c_str(), nullptr, nullptr) != 0) return 2;
    Locked locked(target);
    if (!locked.ok) return 6;
    // The glyph font leaves colour and alpha together in the 32-bit DIB, so one conversion writes
    // both.
    ConvertTo16Bit(formatCode_, locked.Bits(), 0, 0, w, h, locked.desc.lPitch, dib.GetBits(), 0, 0, dib.GetPitch());
    if (!locked.Unlock()) return 7;
    return 0;
}

// Without a surface there is nothing to restore, which counts as success. Otherwise the text is
// drawn anew, since a lost surface does not keep its pixels.
int TextTexture::Restore(uint8_t onlyIfLost) {
    if (surface_ == nullptr) return 0;
    if (onlyIfLost != 0 && surface_->IsLost() == platform::DD_OK) return 0;
    return Render() == 0 ? 0 : 1;
}

float TextTexture::GetU(float x) const {
    const int32_t tw = GetWidth();
    if (tw <= 0) return 0.0f;
    if (tw >= textWidth_) return (x + 0.5f) / static_cast<float>(tw);
    // A text wider than its texture was shrunk to fit, so x is scaled first: 550 of 1100 on a
    // texture of 1024 is texel 512, and the half added aims at its centre, giving 512.5 / 1024.
    return (x * static_cast<float>(tw) / static_cast<float>(textWidth_) + 0.5f) / static_cast<float>(tw);
}

float TextTexture::GetV(float y) const {
    const int32_t th = GetHeight();
    if (th <= 0) return 0.0f;
    if (th >= textHeight_) return (y + 0.5f) / static_cast<float>(th);
    return (y * static_cast<float>(th) / static_cast<float>(textHeight_) + 0.5f) / static_cast<float>(th);
}

}  // namespace pmk
