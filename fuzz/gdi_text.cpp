// Any bytes as text for the GDI font: measured, drawn into an 8-bit DIB with
// each effect, and asked for glyphs, on the box-glyph font service.
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/DibSurface.h"
#include "tests/support/FakeFontService.h"
#include "text_ui/fonts/GdiFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pmk::testsupport::FakeFontService service;
    platform::SetFontService(&service);
    // The fake keeps every request; a campaign's millions of inputs would pile them up.
    service.requests.clear();
    if (size < 2) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    pmk::GdiFont font;
    if (font.SetFont(4 + data[0] % 40, data[1] & 1, data[1] & 2, nullptr) != 0) return 0;
    font.effect = static_cast<pmk::TextEffect>((data[1] >> 2) % 3);
    font.shadowX = static_cast<int8_t>(data[0]) / 16;
    font.shadowY = static_cast<int8_t>(data[1]) / 16;
    font.lineSpacing = data[1] >> 5;
    font.transparentBackground = (data[1] & 0x80) != 0;
    platform::SIZE extent;
    int32_t ox = 0, oy = 0, count = 0;
    font.MeasureText(text.c_str(), &extent, &ox, &oy, true, &count);
    pmk::DibSurface dib;
    if (dib.Create(64, 64, 8, 1) == 0) font.DrawToDC(dib.GetDC(), static_cast<int8_t>(data[0]) / 4, 8, text.c_str());
    platform::GetTextExtentPoint32A(dib.GetDC(), text.data(), static_cast<int>(text.size()), &extent);
    const platform::MAT2 scale{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    platform::GLYPHMETRICS gm;
    uint8_t glyph[4096];
    platform::GetGlyphOutlineA(dib.GetDC(), uint32_t{data[0]} << 8 | data[1], platform::GGO_GRAY8_BITMAP, &gm,
                               sizeof(glyph), glyph, &scale);
    return 0;
}
