/*
 * Fills cosine tables for a turn of 512 steps, in fixed point and in doubles, plus an arctangent
 * table, and turns the corners of a scaled image with them. The integer tables are filled on
 * construction; the double one is built when first needed and freed with the object.
 * ComputeRotatedQuad reaches the tables through gTrigTables, so it returns false until that is
 * set.
 */
#include "graphics/TrigTables.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace pmk {

TrigTables* gTrigTables = nullptr;

TrigTables::TrigTables() {
    cosine[0] = 0x10000;
    cosine[128] = 0;
    cosine[256] = -0x10000;
    cosine[384] = 0;
    // The first quarter is computed and mirrored into the others: step 64 gives 46340 for entries
    // 64 and 448, and -46340 for 192 and 320. The four axis entries are set by hand, as the cosine
    // of pi / 2 in doubles is not exactly 0.
    for (int i = 1; i < 128; ++i) {
        const auto c = static_cast<int32_t>(std::cos(i * std::numbers::pi / 256.0) * 65536.0);
        cosine[i] = cosine[512 - i] = c;
        cosine[256 - i] = cosine[256 + i] = -c;
    }
    for (int i = 0; i < 256; ++i)
        arctangent[i] = static_cast<uint16_t>(std::atan(i / 256.0) * 32768.0 / std::numbers::pi);
}

TrigTables::~TrigTables() { delete[] cosineDouble; }

bool TrigTables::BuildCosineTableDouble() {
    if (cosineDouble) return true;
    double* t = new (std::nothrow) double[512];
    if (!t) return false;
    t[0] = 1.0;
    t[128] = 0.0;
    t[256] = -1.0;
    t[384] = 0.0;
    for (int i = 1; i < 128; ++i) {
        const double c = std::cos(i * std::numbers::pi / 256.0);
        t[i] = t[512 - i] = c;
        t[256 - i] = t[256 + i] = -c;
    }
    cosineDouble = t;
    return true;
}

bool ComputeRotatedQuad(PointD corners[4], int32_t x, int32_t y, int32_t angle, double scale, int32_t width,
                        int32_t height, int32_t pivotX, int32_t pivotY, int32_t* outWidth, int32_t* outHeight,
                        int32_t* outX, int32_t* outY) {
    // Where this function returns false, none of its outputs have been written.
    if (!gTrigTables || !corners || scale == 0.0 || !std::isfinite(scale)) return false;
    if (scale == 1.0 && (angle & 511) == 0 && x == 0 && y == 0) return false;
    if (!gTrigTables->BuildCosineTableDouble()) return false;
    const double ws = width * scale, hs = height * scale;
    const PointD p{pivotX * scale, pivotY * scale};
    // Angles run counter-clockwise with y pointing down: angle 128 becomes step 384, cosine 0 and
    // sine -1, so a point to the right of the pivot moves above it.
    const uint32_t turn = 0u - static_cast<uint32_t>(angle);  // unsigned: any angle word is safe
    const double cs = gTrigTables->cosineDouble[turn & 511];
    const double msin = gTrigTables->cosineDouble[(turn - 128) & 511];
    const PointD before[4] = {{0, 0}, {ws, 0}, {0, hs}, {ws, hs}};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const double dx = before[i].x - p.x, dy = before[i].y - p.y;
        corners[i] = {p.x + dx * cs - dy * msin, p.y + dx * msin + dy * cs};
        if (i == 0 || corners[i].x < minX) minX = corners[i].x;
        if (i == 0 || corners[i].x > maxX) maxX = corners[i].x;
        if (i == 0 || corners[i].y < minY) minY = corners[i].y;
        if (i == 0 || corners[i].y > maxY) maxY = corners[i].y;
    }
    // A huge scale gives a box wider than any image: held to 32 bits, it fails the allocation later.
    const auto extent = [](double d) { return static_cast<int32_t>(std::min(d, 2147483647.0)); };
    if (outWidth) *outWidth = extent(maxX - minX);
    if (outHeight) *outHeight = extent(maxY - minY);
    // In 64 bits and held to 32: a far position must not overflow.
    const auto place = [](int32_t at, double offset) {
        const int64_t v = at + static_cast<int64_t>(std::clamp(offset, -2147483648.0, 2147483647.0));
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    int32_t bx = place(x, pivotX - p.x + minX + 0.5);
    int32_t by = place(y, pivotY - p.y + minY + 0.5);
    // A caller that takes the box position gets corners relative to the box.
    if (outX) {
        *outX = bx;
        bx = 0;
    }
    if (outY) {
        *outY = by;
        by = 0;
    }
    // An unturned image of width 100 at scale 2, with pivot 0 and x 10, spans 9.5 to 209.5, or
    // -0.5 to 199.5 when outX takes the position.
    for (int i = 0; i < 4; ++i) corners[i] = {corners[i].x - (minX + 0.5) + bx, corners[i].y - (minY + 0.5) + by};
    return true;
}

}  // namespace pmk
