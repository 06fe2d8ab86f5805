#pragma once
// The font and text objects the display's factory hands out, each made and set
// up in one step: *out is null first; an object whose creation step fails is
// deleted and that step's code comes back unchanged; running out of memory
// gives the code the factory lists for it. The caller owns what *out receives.
#include <cstdint>

#include "display/DisplayTextCreators.h"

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

// The five creators as the display's factory reaches them; the application installs it.
class FontCreatorService : public DisplayTextCreators {
public:
    // Fonts that are not the text library's are refused with 1.
    int CreateDDrawTextSurface(ImageBase** out, const char* text, DisplayFont* font) override;
    int CreateTextTexture(ImageBase** out, uint32_t formatCode, const char* text, DisplayFont* font) override;
    int CreateTextImage(ImageBase** out, const char* text, DisplayFont* font, int flags) override;
    int CreateGdiFont(DisplayFont** out, const char* face, int32_t height) override;
    int CreateGlyphFont(DisplayFont** out, const char* face, int32_t height) override;
};

// The process's one service.
FontCreatorService& TextCreators();

}  // namespace pmk
