#pragma once
// The text objects the display's factory lists but cannot make itself: text
// surfaces, text textures, text images and fonts belong to the text library,
// which implements this and the application installs on the display. Each
// creator nulls *out first and answers 0 or the object's own code.
#include <cstdint>

namespace pmk {

class DisplayFont;
class ImageBase;

class DisplayTextCreators {
public:
    virtual ~DisplayTextCreators() = default;
    virtual int CreateDDrawTextSurface(ImageBase** out, const char* text, DisplayFont* font) = 0;
    virtual int CreateTextTexture(ImageBase** out, uint32_t formatCode, const char* text, DisplayFont* font) = 0;
    virtual int CreateTextImage(ImageBase** out, const char* text, DisplayFont* font, int flags) = 0;
    virtual int CreateGdiFont(DisplayFont** out, const char* face, int32_t height) = 0;
    virtual int CreateGlyphFont(DisplayFont** out, const char* face, int32_t height) = 0;
};

}  // namespace pmk
