#pragma once
// A glyph font (kind 1) for printer tests: it draws nothing, records every
// string it is asked to draw with its position and routine, and answers a
// fixed metric: a two-byte character is twoByteWidth wide (the height unless
// set), a picture code ('@' and digits) the height, anything else ("@@"
// included) half of it.
// Strings listed in refuse fail as a font failure would.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/text/ShiftJis.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk::testsupport {

struct PenDraw {
    std::string text;
    int32_t x = 0;
    int32_t y = 0;
    bool blended = false;
    bool operator==(const PenDraw&) const = default;
};

class PenGlyphFont final : public FontBase, public BlendedTextFont {
public:
    explicit PenGlyphFont(int32_t height) {
        logFont.lfHeight = height;
        twoByteWidth = std::abs(height);
    }

    int GetKind() const override { return 1; }
    void Release() override {}
    int SetFont(int32_t, bool, bool, const char*) override { return 0; }
    int Realize() override { return 0; }
    int SetFace(const char*) override { return 0; }
    int SetHeight(int32_t height) override {
        logFont.lfHeight = height;
        return 0;
    }
    int SetBold(bool, bool) override { return 0; }
    int SetAngle(int32_t) override { return 0; }
    void SetAntialias(uint8_t) override {}

    int32_t Width(const char* text) const {
        const int32_t h = std::abs(logFont.lfHeight);
        int32_t w = 0;
        for (const char* p = text; *p;) {
            if (platform::IsDBCSLeadByte(*p) && p[1]) {
                w += twoByteWidth;
                p += 2;
            } else if (*p == '@' && p[1] == '@') {
                w += h / 2;
                p += 2;
            } else if (*p == '@' && p[1] >= '0' && p[1] <= '9') {
                w += h;
                ++p;
                while (*p >= '0' && *p <= '9') ++p;
            } else {
                w += h / 2;
                ++p;
            }
        }
        return w;
    }
    int MeasureText(const char* text, platform::SIZE* size, int32_t*, int32_t*, bool, int32_t*) override {
        if (!text || !size) return 0;
        size->cx = Width(text);
        size->cy = std::abs(logFont.lfHeight);
        return 1;
    }
    int DrawToSurface(ImageBase&, int32_t x, int32_t y, const char* text, Rect* out, platform::POINT* end) override {
        return Record(x, y, text, false, out, end);
    }
    int DrawToSurfaceAlpha(ImageBase&, int32_t x, int32_t y, const char* text, Rect* out,
                           platform::POINT* end) override {
        return Record(x, y, text, false, out, end);
    }
    int DrawTextBlended(ImageSurface&, int32_t x, int32_t y, const char* text, Rect* out) override {
        return Record(x, y, text, true, out, nullptr);
    }

    std::vector<PenDraw> draws;
    std::set<std::string> refuse;
    int32_t twoByteWidth = 0;

private:
    int Record(int32_t x, int32_t y, const char* text, bool blended, Rect* out, platform::POINT* end) {
        if (refuse.count(text)) return 1;
        draws.push_back({text, x, y, blended});
        const int32_t w = Width(text);
        if (out) *out = Rect{x, y, x + w, y + std::abs(logFont.lfHeight)};
        if (end) *end = platform::POINT{x + w, y};
        return 0;
    }
};

}  // namespace pmk::testsupport
