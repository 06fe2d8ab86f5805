// Four blades turning about the centre, built from 1-pixel rows and columns
// in integer trigonometry, and the two halves of the picture sliding in from
// opposite edges.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/patterns/PatternFastPaths.h"
#include "effects/patterns/PatternRun.h"
#include "effects/patterns/TransitionPatterns.h"

namespace pmk {
namespace {

Rect R(int64_t l, int64_t t, int64_t r, int64_t b) { return Rect{Wrap32(l), Wrap32(t), Wrap32(r), Wrap32(b)}; }

// Clockwise sweeps right -> down; counter-clockwise is its mirror across the
// horizontal axis. draw takes each piece, in source coordinates.
template <class Draw>
void Blades(const PatternDrawTarget& t, bool clockwise, Draw draw) {
    const int64_t w2 = t.width >> 1, h2 = t.height >> 1;
    const int64_t m = w2 > h2 ? w2 : h2;
    // The reach of a blade: (M + 1) over the cosine of an eighth of a turn.
    const int32_t reach = Mul32(m + 1, 65536) / Cos16(448);
    const int32_t phi = t.progress >> 1;
    const int32_t s = Mul32(Cos16(phi - 128), reach) >> 16;
    const int32_t k = Mul32(Cos16(phi), reach) >> 16;
    for (int32_t i = 0; i < s; ++i) {
        const int32_t q = Mul32(i, k) / s;
        if (clockwise) {
            draw(R(w2 + q, h2 + i, w2 + k, h2 + i + 1));
            draw(R(w2 - k, h2 - i, w2 - q, h2 - i + 1));
            draw(R(w2 - i, h2 + q, w2 - i + 1, h2 + k));
            draw(R(w2 + i, h2 - k, w2 + i + 1, h2 - q));
        } else {
            draw(R(w2 + q, h2 - i, w2 + k, h2 - i + 1));
            draw(R(w2 - k, h2 + i, w2 - q, h2 + i + 1));
            draw(R(w2 - i, h2 - k, w2 - i + 1, h2 - q));
            draw(R(w2 + i, h2 + q, w2 + i + 1, h2 + k));
        }
    }
    if (s <= k) return;
    // Past an eighth of a turn the triangles no longer reach the edges.
    if (clockwise) {
        draw(R(w2 + k, h2, 2 * w2, h2 + s + 1));
        draw(R(0, h2 - s, w2 - k, h2 + 1));
        draw(R(0, h2 + k, w2 + 1, 2 * h2));
        draw(R(w2, 0, 2 * w2 + 1, h2 - k));
    } else {
        draw(R(w2 + k, h2 - s, 2 * w2, h2 + 1));
        draw(R(0, h2, w2 - k, h2 + s + 1));
        draw(R(0, 0, w2 + 1, h2 - k));
        draw(R(w2, h2 + k, 2 * w2 + 1, 2 * h2));
    }
}

int32_t Blades(PatternDrawTarget& t, bool clockwise) {
    if (!gTrigTables) return 1;
    DirectCopy copy;
    if (copy.Begin(t)) {
        // The pieces are mostly 1-pixel columns: mark them in a mask of the
        // source and copy it row by row, not down each column. Only the rows
        // the pieces reach are cleared and copied: early stages draw little.
        static std::vector<Rect> pieces;
        pieces.clear();
        const int32_t height = std::max(t.height, 0);
        int32_t top = height, bottom = 0;
        Blades(t, clockwise, [&](const Rect& r) {
            const Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, t.width), std::min(r.bottom, height)};
            if (c.left >= c.right || c.top >= c.bottom) return;
            pieces.push_back(c);
            top = std::min(top, c.top);
            bottom = std::max(bottom, c.bottom);
        });
        const auto width = static_cast<size_t>(std::max(t.width, 0));
        if (top < bottom) {
            uint8_t* mask = MaskBuffer(width * static_cast<size_t>(bottom - top));
            auto row = [&](int32_t y) { return mask + static_cast<size_t>(y - top) * width; };
            std::memset(mask, 0, width * static_cast<size_t>(bottom - top));
            for (const Rect& c : pieces)
                for (int32_t y = c.top; y < c.bottom; ++y)
                    std::memset(row(y) + c.left, 1, static_cast<size_t>(c.right - c.left));
            for (int32_t y = std::max(top, copy.top); y < std::min(bottom, copy.bottom); ++y) copy.CopyRow(y, row(y));
        }
        copy.End();
        return 0;
    }
    Blades(t, clockwise, [&t](const Rect& r) { t.DrawInPlace(r); });
    return 0;
}

}  // namespace

int32_t PatternBladesClockwise(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Blades(t, true); });
}

int32_t PatternBladesCounterClockwise(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Blades(t, false); });
}

int32_t PatternSplitColumns(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t half = t.width >> 1;
        const int32_t k = Mul32(t.progress, half) >> 8;
        t.DrawPiece(Rect{half - k, 0, half, t.height}, t.x, t.y);
        t.DrawPiece(Rect{half, 0, half + k, t.height}, t.x + t.width - k, t.y);
        return 0;
    });
}

int32_t PatternSplitRows(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t half = t.height >> 1;
        const int32_t k = Mul32(t.progress, half) >> 8;
        t.DrawPiece(Rect{0, half - k, t.width, half}, t.x, t.y);
        t.DrawPiece(Rect{0, half, t.width, half + k}, t.x, t.y + t.height - k);
        return 0;
    });
}

}  // namespace pmk
