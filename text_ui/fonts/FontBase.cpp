/*
 * Holds what fonts share: the starting logFont values, the bounding box of rotated text, and style
 * setters that change logFont and then call Realize to apply it.
 */
#include "text_ui/fonts/FontBase.h"

#include <algorithm>

#include "framework/core/ObjectRevocation.h"
#include "graphics/TrigTables.h"

namespace pmk {

uint8_t gNtPlatform = 0;

FontBase::FontBase() {
    logFont.lfHeight = -16;
    logFont.lfWeight = platform::FW_NORMAL;
    logFont.lfCharSet = platform::SHIFTJIS_CHARSET;
    logFont.lfQuality = 3;
}

FontBase::~FontBase() { RevokeObjectHandle(this); }

bool RotationOf(int32_t angle, int32_t* k, int32_t* s) {
    if (angle == 0 || gTrigTables == nullptr) return false;
    // Tenths of a degree are mapped to a circle of 512 steps: 900 gives u = -128, so k comes from
    // entry 384 and s from entry 256. Angles from 1 to 7 divide down to step 0.
    const int32_t u = -(angle * 512 / 3600);
    *k = gTrigTables->cosine[u & 511];
    *s = gTrigTables->cosine[(u - 128) & 511];
    return true;
}

void FontBase::GetRotatedRect(Rect* out, int32_t x, int32_t y, int32_t width, int32_t height) const {
    int32_t k = 0, s = 0;
    if (!RotationOf(logFont.lfEscapement, &k, &s)) {
        *out = Rect{x, y, x + width, y + height};
        return;
    }
    // The corner is turned about the origin, then the width and height edges are turned as
    // vectors, and the extremes of the four resulting corners form the box. Products are 64-bit
    // because the table values carry 16 fraction bits.
    const int64_t cx = (int64_t{x} * k - int64_t{y} * s) >> 16;
    const int64_t cy = (int64_t{y} * k + int64_t{x} * s) >> 16;
    const int64_t wx = (int64_t{width} * k) >> 16, wy = (int64_t{width} * s) >> 16;
    const int64_t hx = (-int64_t{height} * s) >> 16, hy = (int64_t{height} * k) >> 16;
    const int64_t xs[4] = {cx, cx + wx, cx + hx, cx + wx + hx};
    const int64_t ys[4] = {cy, cy + wy, cy + hy, cy + wy + hy};
    out->left = static_cast<int32_t>(*std::min_element(xs, xs + 4));
    out->right = static_cast<int32_t>(*std::max_element(xs, xs + 4));
    out->top = static_cast<int32_t>(*std::min_element(ys, ys + 4));
    out->bottom = static_cast<int32_t>(*std::max_element(ys, ys + 4));
}

int FontBase::SetUnderlineStrikeOut(bool underline, bool strikeOut) {
    logFont.lfUnderline = underline ? 1 : 0;
    logFont.lfStrikeOut = strikeOut ? 1 : 0;
    return Realize();
}

int FontBase::SetQuality(uint8_t quality) {
    logFont.lfQuality = quality;
    return Realize();
}

void FontBase::SetBackground(bool transparent, uint8_t r, uint8_t g, uint8_t b) {
    SetTransparentBackground(transparent);
    background = Rgb{r, g, b};
}

}  // namespace pmk
