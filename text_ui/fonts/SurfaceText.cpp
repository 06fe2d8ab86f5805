/*
 * Draws text onto surfaces through whichever font is passed, or the default font, and reports the
 * touched area to the surface. The draw functions check their input, test the font's kind where
 * they need a particular one, draw, and then pass the resulting box to Record. CreateFromText
 * instead measures first, creates a surface of that size and makes its background transparent by
 * alpha or colour key. EnumerateFonts gathers the installed faces through a callback that applies
 * the list's filters.
 */
#include "text_ui/fonts/SurfaceText.h"

#include "framework/core/Saturate.h"
#include "text_ui/fonts/GdiFont.h"

namespace pmk {

// Borrowed: nothing here creates or frees it, so it must stay alive while callers pass a null
// font.
FontBase* gDefaultFont = nullptr;

namespace {

void Record(ImageSurface& surface, Rect r) {
    if (surface.ClipToClipRect(&r)) surface.MarkChanged(r);
}

}  // namespace

int DrawText(ImageSurface& surface, int32_t x, int32_t y, const char* text, FontBase* font) {
    if (surface.GetBits() == nullptr || text == nullptr || *text == '\0') return 1;
    if (font == nullptr) font = gDefaultFont;
    if (font == nullptr) return 2;
    Rect drawn;
    const int code = font->DrawToSurface(surface, x, y, text, &drawn, nullptr);
    // Shifted by 2 to stay apart from this function's own 1 and 2: a font's 1 comes back as 3.
    if (code != 0) return code + 2;
    Record(surface, drawn);
    return 0;
}

int DrawTextBlended(ImageSurface& surface, int32_t x, int32_t y, const char* text, FontBase* font) {
    if (surface.GetBits() == nullptr || text == nullptr || *text == '\0') return 1;
    if (font == nullptr) font = gDefaultFont;
    // BlendedTextFont is a base separate from FontBase, so reaching it takes a dynamic_cast; a
    // null font gives null here and is caught by the next test.
    auto* blended = dynamic_cast<BlendedTextFont*>(font);
    if (font == nullptr || font->GetKind() != 1 || blended == nullptr) return 2;
    Rect drawn;
    const int code = blended->DrawTextBlended(surface, x, y, text, &drawn);
    if (code != 0) return code + 2;
    Record(surface, drawn);
    return 0;
}

int DrawTextWithDC(ImageSurface& surface, int32_t x, int32_t y, const char* text, FontBase* font) {
    if (!surface.HasDC() || text == nullptr || *text == '\0') return 1;
    if (font == nullptr) font = gDefaultFont;
    auto* gdi = dynamic_cast<GdiFont*>(font);
    if (font == nullptr || font->GetKind() != 0 || gdi == nullptr) return 2;
    if (gdi->DrawToDC(surface.GetDC(), x, y, text) != 0) return 3;
    platform::SIZE size;
    int32_t ox = 0, oy = 0;
    // Drawing to the DC returns no box, so the area is measured afterwards, effect included. Zero
    // from MeasureText means failure, unlike the draw calls; on a return of 4 the text is already
    // drawn but no change is recorded.
    if (gdi->MeasureText(text, &size, &ox, &oy, true, nullptr) == 0) return 4;
    Rect box;
    gdi->GetRotatedRect(&box, ox, oy, size.cx, size.cy);
    Record(surface, SaturatedShift(box, x, y));
    return 0;
}

int CreateFromText(ImageSurface& surface, const char* text, FontBase* font, int createFlags) {
    if (text == nullptr || *text == '\0') return 1;
    if (font == nullptr) font = gDefaultFont;
    if (font == nullptr) return 2;
    const int kind = font->GetKind();
    // The static_cast to GdiFont below relies on this check and on the kind test.
    if (kind != 0 && kind != 1) return 5;
    platform::SIZE size;
    int32_t ox = 0, oy = 0;
    font->MeasureText(text, &size, &ox, &oy, true, nullptr);
    const Rgb bg = font->background;
    int code = 0;
    if (kind == 0) {
        auto* gdi = static_cast<GdiFont*>(font);
        if (surface.Create(size.cx, size.cy, 32, createFlags) != 0) return 3;
        if (gdi->antialias != 0) {
            surface.SetHasAlpha(true);
            // Drawing at the negated offset puts the measured box at the surface's origin: an
            // offset of -3 puts the pen at 3.
            code = gdi->DrawToSurfaceAlpha(surface, -ox, -oy, text, nullptr, nullptr);
        } else {
            const bool transparent = gdi->transparentBackground;
            surface.FillRect(bg.r, bg.g, bg.b, nullptr, nullptr);
            // The font is switched to an opaque background in the fill colour for this draw, and
            // its own setting is put back below whether or not the draw succeeds. The colour key
            // then removes that background, if the font was transparent to begin with.
            gdi->SetBackground(true, bg.r, bg.g, bg.b);
            code = surface.HasDC() ? DrawTextWithDC(surface, -ox, -oy, text, gdi) : DrawText(surface, -ox, -oy, text, gdi);
            gdi->SetBackground(transparent, bg.r, bg.g, bg.b);
            if (code == 0 && transparent) surface.SetColorKey(bg.r, bg.g, bg.b);
        }
    } else {
        Rect box;
        // Turned text needs the size of its rotated box: one starting at -20 is drawn with the pen
        // at 20.
        font->GetRotatedRect(&box, ox, oy, size.cx, size.cy);
        if (surface.Create(box.Width(), box.Height(), 32, createFlags) != 0) return 3;
        if (font->antialias != 0) {
            if (font->effect == TextEffect::None) static_cast<DibSurface&>(surface).FillArgbRect(0, nullptr, nullptr);
            code = font->DrawToSurfaceAlpha(surface, -box.left, -box.top, text, nullptr, nullptr);
            surface.SetHasAlpha(true);
        } else {
            surface.FillRect(bg.r, bg.g, bg.b, nullptr, nullptr);
            code = DrawText(surface, -box.left, -box.top, text, font);
            // Text pixels that exactly match the background colour are keyed out as well.
            if (code == 0) surface.SetColorKey(bg.r, bg.g, bg.b);
        }
    }
    // Any drawing failure becomes 4, and the surface is destroyed so that no half-drawn one is
    // left.
    if (code != 0) {
        surface.Destroy();
        return 4;
    }
    return 0;
}

namespace {

// Each set flag can only reject a face, so a face must pass all of them. Rejected faces also
// return 1, because 0 would end the enumeration.
int Collect(const platform::LOGFONTA* lf, const platform::TEXTMETRICA*, uint32_t fontType, intptr_t param) {
    auto* list = reinterpret_cast<FontList*>(param);
    const uint8_t f = list->flags;
    if (lf->lfFaceName[0] == '$') return 1;
    if ((f & kFontsTrueType) && !(fontType & platform::TRUETYPE_FONTTYPE)) return 1;
    if ((f & kFontsFixedPitch) && !(lf->lfPitchAndFamily & platform::FIXED_PITCH)) return 1;
    if ((f & kFontsNoVertical) && lf->lfFaceName[0] == '@') return 1;
    if ((f & kFontsCharset) && lf->lfCharSet != list->charset) return 1;
    list->fonts.push_back(*lf);
    return 1;
}

}  // namespace

int EnumerateFonts(FontList& list, platform::HDC dc, uint8_t flags, uint8_t charset) {
    list.fonts.clear();
    // Collect reads the flags and charset from the list, so they are stored before the enumeration
    // starts.
    list.flags = flags;
    list.charset = charset;
    platform::LOGFONTA all;
    // Asks for every character set, so a face can be listed once for each one it supports;
    // kFontsCharset narrows that in Collect.
    all.lfCharSet = platform::DEFAULT_CHARSET;
    platform::EnumFontFamiliesExA(dc, &all, Collect, reinterpret_cast<intptr_t>(&list), 0);
    return static_cast<int>(list.fonts.size());
}

}  // namespace pmk
