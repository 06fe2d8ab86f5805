#pragma once
// Coverage bitmaps (one byte per pixel, 0..255) onto 8- or 32-bit images:
// a colour, a gradient strip or the coverage itself as alpha. x, y is where
// the bitmap's top-left lands. Every blitter cuts the box to the image (not
// to its clip rect), does nothing when none of it is inside, and reports the
// box it processed through out when out is given. Colours are 0x00RRGGBB; on
// 8-bit images the red byte is the palette index. Opacity picks a row of
// gMulTable. Images other than DIB surfaces and pixel buffers are left alone.
#include <cstdint>

#include "framework/core/Rect.h"
#include "graphics/GradientTable.h"
#include "resources/ImageBase.h"

namespace pmk {

// Where a glyph sits against a gradient strip (a 32-bit GradientTable of one
// colour per pixel of the font height, index 0 the top colour).
struct StripPlacement {
    bool vertical = false;  // angle 2700: the strip runs across columns
    int32_t xOffset = 0;    // the glyph's offsets from the pen
    int32_t yOffset = 0;
    int32_t fontHeight = 0;  // either sign
};

// 8 or 32 for the images the blitters draw on (DIB surfaces, pixel buffers), else 0.
int BitsPerPixel(const ImageBase& image);

// Where c >= 128: 32-bit pixel = colour with alpha 0, 8-bit pixel = red byte.
void BlitCoverageThreshold(ImageBase& image, const uint8_t* coverage, uint32_t colour, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t coveragePitch, Rect* out);
// 32-bit: each colour channel moves toward the colour by weight(opacity row[c]),
// alpha kept. 8-bit: d = mul(d, 255 - c) + mul(red, c), opacity unused.
void BlitCoverageBlend(ImageBase& image, const uint8_t* coverage, uint32_t colour, int32_t x, int32_t y, int32_t width,
                       int32_t height, int32_t coveragePitch, Rect* out, int32_t opacity = 255);
// 32-bit only: source-over with coverage x opacity as the source alpha.
void BlitCoverageOver(ImageBase& image, const uint8_t* coverage, uint32_t colour, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t coveragePitch, Rect* out, int32_t opacity = 255);

// The strip entry of the glyph's first row (horizontal) or column (vertical),
// and how many of its rows or columns the strip covers; the rest are not drawn.
struct StripSpan {
    int32_t start = 0;
    int32_t length = 0;
};
StripSpan GradientStripSpan(int32_t count, const StripPlacement& placement, int32_t glyphWidth, int32_t glyphHeight);

// 32-bit only. Threshold writes out even on an 8-bit image, where it draws nothing.
void BlitGradientThreshold(ImageBase& image, const uint8_t* coverage, const GradientTable& strip,
                           const StripPlacement& placement, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t coveragePitch, Rect* out);
void BlitGradientBlend(ImageBase& image, const uint8_t* coverage, const GradientTable& strip,
                       const StripPlacement& placement, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t coveragePitch, Rect* out, int32_t opacity = 255);
void BlitGradientOver(ImageBase& image, const uint8_t* coverage, const GradientTable& strip,
                      const StripPlacement& placement, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t coveragePitch, Rect* out, int32_t opacity = 255);

// 32-bit: alpha = c, or merged alpha = 255 - (255 - a)(255 - c) / 255; colour kept.
void WriteCoverageAlpha(ImageBase& image, const uint8_t* coverage, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t coveragePitch, Rect* out, bool merge);
// 32-bit: every pixel of the box = its strip colour, alpha included.
void FillGradientBox(ImageBase& image, const GradientTable& strip, const StripPlacement& placement, int32_t x,
                     int32_t y, int32_t width, int32_t height, Rect* out);

}  // namespace pmk
