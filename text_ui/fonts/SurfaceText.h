#pragma once
// Text on image surfaces, and the list of installed fonts. Each drawing call
// takes an optional font, falling back to gDefaultFont, and records what it
// touched (cut to the clip rect) in the surface's dirty list and modified flag.
#include <cstdint>
#include <vector>

#include "graphics/ImageSurface.h"
#include "platform/gdi/Font.h"
#include "text_ui/fonts/FontBase.h"

namespace pmk {

// The font used when a caller passes none; null until the application sets it.
extern FontBase* gDefaultFont;

// What a glyph font adds for blended drawing (kind 1).
class BlendedTextFont {
public:
    virtual ~BlendedTextFont() = default;
    // 0 ok, else the font's failure code; the rect drawn out.
    virtual int DrawTextBlended(ImageSurface& surface, int32_t x, int32_t y, const char* text, Rect* out) = 0;
};

// 0; 1 no pixels or no text; 2 no font; else DrawToSurface's code + 2.
int DrawText(ImageSurface& surface, int32_t x, int32_t y, const char* text, FontBase* font);
// 0; 1 as DrawText; 2 no font or not a glyph font; else the blended drawing's code + 2.
int DrawTextBlended(ImageSurface& surface, int32_t x, int32_t y, const char* text, FontBase* font);
// 0; 1 no DC of its own or no text; 2 no font or not a GDI font; 3 drawing failed; 4 no lines measured.
int DrawTextWithDC(ImageSurface& surface, int32_t x, int32_t y, const char* text, FontBase* font);
// Re-creates the surface as a picture of the text. 0; 1 no text; 2 no font; 3 the surface cannot be
// created; 4 drawing failed (the surface is destroyed); 5 a font of another kind.
int CreateFromText(ImageSurface& surface, const char* text, FontBase* font, int createFlags);

// Filter flags of EnumerateFonts.
inline constexpr uint8_t kFontsTrueType = 1;
inline constexpr uint8_t kFontsFixedPitch = 2;
inline constexpr uint8_t kFontsNoVertical = 4;
inline constexpr uint8_t kFontsCharset = 8;

struct FontList {
    std::vector<platform::LOGFONTA> fonts;
    uint8_t flags = 0;
    uint8_t charset = 0;
};

// Fills the list with the DC's fonts that pass the flags (faces beginning with '$' never do);
// the number collected.
int EnumerateFonts(FontList& list, platform::HDC dc, uint8_t flags, uint8_t charset);

}  // namespace pmk
