// Any bytes as text for the glyph font: counted, measured and drawn (plain,
// blended and with alpha) with each effect, angle and antialias mode, on the
// box-glyph font service, with a small cache so evictions happen mid-string.
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/BlendTables.h"
#include "graphics/DibSurface.h"
#include "graphics/TrigTables.h"
#include "tests/support/FakeFontService.h"
#include "text_ui/fonts/GlyphFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pmk::testsupport::FakeFontService service;
    static pmk::TrigTables trig;
    static const bool ready = [] {
        pmk::InitBlendTables();
        pmk::gTrigTables = &trig;
        return true;
    }();
    (void)ready;
    platform::SetFontService(&service);
    // The fake keeps every request; a campaign's millions of inputs would pile them up.
    service.requests.clear();
    if (size < 3) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
    static const int32_t angles[] = {0, 900, 2700, 300, 1800};
    pmk::GlyphFont font;
    font.SetCacheLimit(data[2] % 4);
    font.SetAntialias(static_cast<uint8_t>(data[2] >> 2 & 3));
    if (font.SetFont(2 + data[0] % 40, data[1] & 1, data[1] & 2, data[1] & 0x80 ? "@IPAGothic" : nullptr) != 0)
        return 0;
    font.SetAngle(angles[(data[2] >> 4) % 5]);
    font.effect = static_cast<pmk::TextEffect>((data[1] >> 2) % 3);
    font.SetEdgeParameters(256 + data[0], data[1] >> 6);
    font.shadowX = static_cast<int8_t>(data[0]) / 16;
    font.shadowY = static_cast<int8_t>(data[1]) / 16;
    font.lineSpacing = data[1] >> 5;
    font.SetGradient((data[2] & 0x80) != 0, 0xFF0000, 0x0000FF, true);
    pmk::CountTextCharacters(text.c_str());
    platform::SIZE extent;
    int32_t ox = 0, oy = 0, count = 0;
    font.MeasureText(text.c_str(), &extent, &ox, &oy, true, &count);
    pmk::DibSurface dib32, dib8;
    pmk::Rect out;
    platform::POINT end;
    const int32_t x = static_cast<int8_t>(data[0]) / 4, y = static_cast<int8_t>(data[2]) / 4;
    if (dib32.Create(48, 48, 32, 0) == 0) {
        font.DrawToSurface(dib32, x, y, text.c_str(), &out, &end);
        font.DrawToSurfaceAlpha(dib32, x, y, text.c_str(), &out, &end);
        font.DrawTextBlended(dib32, x, y, text.c_str(), &out, &end);
    }
    if (dib8.Create(48, 48, 8, 0) == 0) font.DrawToSurface(dib8, x, y, text.c_str(), &out, &end);
    return 0;
}
