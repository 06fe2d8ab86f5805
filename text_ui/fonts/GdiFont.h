#pragma once
// A font GDI draws whole lines with: TextOutA into a DC, or through a work
// 8-bit DIB whose pixels become coverage (at 4x and reduced when antialiased).
#include "text_ui/fonts/FontBase.h"

namespace pmk {

class GdiFont : public FontBase {
public:
    GdiFont();
    ~GdiFont() override;

    int GetKind() const override { return 0; }
    void Release() override;
    int SetFont(int32_t height, bool bold, bool italic, const char* face) override;
    // 0; 1 when the font cannot be created; -1 on any other failure (both handles released).
    int Realize() override;
    int SetFace(const char* face) override;
    int SetHeight(int32_t height) override;
    int SetBold(bool bold, bool italic) override;
    int SetAngle(int32_t angle) override;
    void SetAntialias(uint8_t mode) override { antialias = mode; }
    // 0 without text or font, else the number of lines.
    int MeasureText(const char* text, platform::SIZE* size, int32_t* offsetX, int32_t* offsetY, bool includeEffect,
                    int32_t* count) override;
    // 0 ok; 1 no font or the image has no pixels; 2 no work DIB or edge buffer; 3 drawing into it failed.
    int DrawToSurface(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out, platform::POINT* end) override;
    // 0 ok; 1 no font, no pixels or not 32-bit; 2 no work DIB; 3 no edge buffer.
    int DrawToSurfaceAlpha(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out,
                           platform::POINT* end) override;
    // 0, or 1 without font or text.
    int DrawToDC(platform::HDC dc, int32_t x, int32_t y, const char* text);

    platform::HFONT GetFontHandle() const { return font_; }
    bool transparentBackground = true;

protected:
    void SetTransparentBackground(bool transparent) override { transparentBackground = transparent; }
};

// Alpha of each 32-bit pixel = the coverage byte, cut to the image.
void CopyCoverageToAlpha(ImageBase& image, const uint8_t* coverage, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t pitch);

}  // namespace pmk
