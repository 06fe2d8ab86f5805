#pragma once
// A glyph font of solid boxes, exact for layout tests. At height F a two-byte
// character or a picture code ('@' and digits) advances F, anything else F/2;
// a line is F high. Each glyph is a box one pixel in from its cell in the text
// colour; spaces have no ink. At angle 2700 text runs down from its right edge.
// It records what it drew and can be made to refuse new faces.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/ShiftJis.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk::testsupport {

struct BoxDraw {
    std::string text;
    int32_t x = 0;
    int32_t y = 0;
    int32_t angle = 0;
};

class BoxGlyphFont final : public FontBase, public BlendedTextFont {
public:
    explicit BoxGlyphFont(int32_t height, const char* face = "Box") {
        logFont.lfHeight = -height;
        std::strncpy(logFont.lfFaceName, face, sizeof logFont.lfFaceName - 1);
    }

    int GetKind() const override { return 1; }
    void Release() override {}
    int SetFont(int32_t height, bool, bool italic, const char* face) override {
        logFont.lfHeight = -std::abs(height);
        logFont.lfItalic = italic;
        return SetFace(face);
    }
    int Realize() override { return 0; }
    int SetFace(const char* face) override {
        if (!face || std::strlen(face) >= sizeof logFont.lfFaceName || refuseFaces) return 2;
        std::strcpy(logFont.lfFaceName, face);
        return 0;
    }
    int SetHeight(int32_t height) override {
        logFont.lfHeight = -std::abs(height);
        return 0;
    }
    int SetBold(bool, bool italic) override {
        logFont.lfItalic = italic;
        return 0;
    }
    int SetAngle(int32_t angle) override {
        logFont.lfEscapement = logFont.lfOrientation = angle;
        return 0;
    }
    void SetAntialias(uint8_t) override {}

    int32_t Height() const { return std::abs(logFont.lfHeight); }

    // Calls f(unit start, unit length, advance) for each unit of one line.
    template <typename F>
    static const char* EachUnit(const char* p, int32_t height, F&& f) {
        while (*p && *p != '\n') {
            size_t n = 1;
            int32_t advance = height / 2;
            if (platform::IsDBCSLeadByte(p[0]) && p[1]) {
                n = 2;
                advance = height;
            } else if (p[0] == '@' && p[1] == '@') {
                n = 2;
            } else if (p[0] == '@') {
                while (n < 7 && p[n] >= '0' && p[n] <= '9') ++n;
                advance = height;
            }
            f(p, n, advance);
            p += n;
        }
        return p;
    }

    int MeasureText(const char* text, platform::SIZE* size, int32_t* offsetX, int32_t* offsetY, bool,
                    int32_t* count) override {
        if (!text || !size) return 0;
        int32_t width = 0, lines = 0, units = 0;
        const char* p = text;
        while (true) {
            int32_t w = 0;
            p = EachUnit(p, Height(), [&](const char*, size_t, int32_t a) {
                w += a;
                ++units;
            });
            width = std::max(width, w);
            ++lines;
            if (*p != '\n') break;
            ++p;
        }
        size->cx = width;
        size->cy = lines * Height();
        if (offsetX) *offsetX = 0;
        if (offsetY) *offsetY = 0;
        if (count) *count = units;
        return lines;
    }
    int DrawToSurface(ImageBase&, int32_t, int32_t, const char*, Rect*, platform::POINT*) override { return 1; }
    int DrawToSurfaceAlpha(ImageBase&, int32_t, int32_t, const char*, Rect*, platform::POINT*) override { return 1; }

    int DrawTextBlended(ImageSurface& surface, int32_t x, int32_t y, const char* text, Rect* out) override {
        draws.push_back({text, x, y, logFont.lfEscapement});
        const uint32_t argb = 0xFF000000u | textColor.r << 16 | textColor.g << 8 | textColor.b;
        const bool down = logFont.lfEscapement == 2700;
        const int32_t f = Height();
        int32_t pen = 0;
        EachUnit(text, f, [&](const char* p, size_t, int32_t advance) {
            if (*p != ' ') {
                if (down) {
                    surface.FillArgb(x - f + 1, y + pen + 1, f - 2, advance - 2, argb);
                } else {
                    surface.FillArgb(x + pen + 1, y + 1, advance - 2, f - 2, argb);
                }
            }
            pen += advance;
        });
        if (out) *out = down ? Rect{x - f, y, x, y + pen} : Rect{x, y, x + pen, y + f};
        return 0;
    }

    std::vector<BoxDraw> draws;
    bool refuseFaces = false;
};

}  // namespace pmk::testsupport
