#pragma once
// The font every text-drawing part holds: a GDI font description with the
// engine's own styling (colour, shadow or edge, line spacing, background),
// measured and drawn onto images. GetKind tells GdiFont (0) from GlyphFont (1).
#include <algorithm>
#include <cstdint>

#include "display/DisplayFont.h"
#include "framework/core/Rect.h"
#include "platform/gdi/Font.h"
#include "resources/ImageBase.h"

namespace pmk {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// A colour word 0x00RRGGBB as the fonts keep it.
constexpr Rgb RgbOfWord(uint32_t c) {
    return Rgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

enum class TextEffect : uint8_t { None = 0, Shadow = 1, Edge = 2 };

// Text places, spacings and shadows from scripts are held within this far off
// any window: far enough that nothing held lands on a picture, near enough
// that sums of a few of them stay in the 32-bit range.
inline constexpr int32_t kTextNumberLimit = 1 << 24;
constexpr int32_t HeldTextNumber(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -kTextNumberLimit, kTextNumberLimit));
}

class FontBase : public DisplayFont {
public:
    FontBase();
    ~FontBase() override;
    FontBase(const FontBase&) = delete;
    FontBase& operator=(const FontBase&) = delete;

    virtual int GetKind() const = 0;
    virtual void Release() = 0;
    virtual int SetFont(int32_t height, bool bold, bool italic, const char* face) = 0;
    virtual int Realize() = 0;
    virtual int SetFace(const char* face) = 0;
    virtual int SetHeight(int32_t height) = 0;
    virtual int SetBold(bool bold, bool italic) = 0;
    virtual int SetAngle(int32_t angle) = 0;
    virtual void SetAntialias(uint8_t mode) = 0;
    // Lines of the text; size, offsets (where the effect reaches left and up) and the character count out.
    virtual int MeasureText(const char* text, platform::SIZE* size, int32_t* offsetX, int32_t* offsetY,
                            bool includeEffect, int32_t* count) = 0;
    // out (optional): the box drawn; end (optional): the pen after the last character (a
    // GdiFont, which draws whole lines, leaves it).
    virtual int DrawToSurface(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out,
                              platform::POINT* end) = 0;
    virtual int DrawToSurfaceAlpha(ImageBase& image, int32_t x, int32_t y, const char* text, Rect* out,
                                   platform::POINT* end) = 0;

    // The box of width x height at (x, y) turned about (0, 0) by the font's angle.
    void GetRotatedRect(Rect* out, int32_t x, int32_t y, int32_t width, int32_t height) const;
    int SetUnderlineStrikeOut(bool underline, bool strikeOut);
    int SetQuality(uint8_t quality);
    // The colour always; the transparent flag only where the font has one (a GdiFont).
    void SetBackground(bool transparent, uint8_t r, uint8_t g, uint8_t b);

    platform::LOGFONTA logFont;
    uint8_t antialias = 2;
    Rgb textColor{255, 255, 255};
    TextEffect effect = TextEffect::None;
    Rgb effectColor{0, 0, 0};
    int32_t shadowX = 0;
    int32_t shadowY = 0;
    // Scripts set the shadow to any 32-bit offset; measuring and drawing read
    // it held where text boxes stay in range. A shadow that far off the text
    // lies off the picture all the same.
    int32_t HeldShadowX() const { return HeldTextNumber(shadowX); }
    int32_t HeldShadowY() const { return HeldTextNumber(shadowY); }
    // The line spacing likewise.
    int32_t HeldLineSpacing() const { return HeldTextNumber(lineSpacing); }
    int32_t lineSpacing = 0;
    Rgb background{0, 255, 0};

protected:
    // Only a font that draws its own background cell has anything to switch.
    virtual void SetTransparentBackground(bool) {}

    platform::HFONT font_ = nullptr;
    platform::HDC dc_ = nullptr;
};

// The engine emboldens glyph fonts itself, whatever the host: always 0.
extern uint8_t gNtPlatform;

// Rotation values of an angle in tenths of a degree: k = cos, s = sin in 16.16; false at angle 0
// or without the trig tables.
bool RotationOf(int32_t angle, int32_t* k, int32_t* s);

}  // namespace pmk
