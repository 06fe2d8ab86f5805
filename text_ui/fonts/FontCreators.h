#pragma once
// The font and text objects the display's factory hands out, each made and set
// up in one step: *out is null first; an object whose creation step fails is
// deleted and that step's code comes back unchanged; running out of memory
// gives the code the factory lists for it. The caller owns what *out receives.
#include <cstdint>

namespace pmk {

class DDrawTextSurface;
class FontBase;
class GdiFont;
class GlyphFont;
class ImageSurface;
class TextTexture;

// DDrawTextSurface::SetText(text, font); no memory 2.
int CreateDDrawTextSurface(DDrawTextSurface** out, const char* text, FontBase* font);
// TextTexture::SetText(formatCode, text, font); no memory 2.
int CreateTextTexture(TextTexture** out, uint32_t formatCode, const char* text, FontBase* font);
// CreateFromText(surface, text, font, flags) on a new ImageSurface; no memory 6.
int CreateTextImage(ImageSurface** out, const char* text, FontBase* font, int flags);
// SetFont(height, not bold, not italic, face) on a new font; no memory 2.
int CreateGdiFont(GdiFont** out, const char* face, int32_t height);
int CreateGlyphFont(GlyphFont** out, const char* face, int32_t height);

}  // namespace pmk
