// Shapes that grow with the progress and show the source through them in
// place: squares from the centre or a corner, wipes with a frayed front, and
// discs built from one row piece per row.
#include <algorithm>
#include <cstdint>

#include "effects/patterns/PatternRun.h"
#include "effects/patterns/TransitionPatterns.h"

namespace pmk {
namespace {

enum class Corner { Centre, TopLeft, TopRight, BottomLeft, BottomRight };

int32_t Square(PatternDrawTarget& t, Corner corner) {
    const int32_t w = t.width, h = t.height;
    // The side follows the longer dimension, so the shorter one fills up first: at 100 x 60 and a
    // = 128, s is 50, and from the centre the square covers columns 25 to 74 and rows 5 to 54.
    const int32_t s = Mul32(t.progress, std::max(w, h)) >> 8;
    int32_t x0 = 0, y0 = 0;
    switch (corner) {
    case Corner::Centre:
        x0 = (w >> 1) < (s >> 1) ? 0 : (w >> 1) - (s >> 1);
        y0 = (h >> 1) < (s >> 1) ? 0 : (h >> 1) - (s >> 1);
        break;
    case Corner::TopLeft: break;
    case Corner::TopRight: x0 = std::max(0, w - s); break;
    case Corner::BottomLeft: y0 = std::max(0, h - s); break;
    case Corner::BottomRight:
        x0 = std::max(0, w - s);
        y0 = std::max(0, h - s);
        break;
    }
    // Each extent is cut to what remains of the source from its start: at 100 x 60 and a = 192,
    // centred, s is 75, y0 is 0 and the height is cut to 60.
    t.DrawInPlace(Rect{x0, y0, x0 + std::min(s, w - x0), y0 + std::min(s, h - y0)});
    return 0;
}

// The six rows beyond the front, drawn early and shifted alternately left and right.
void FrayedRows(PatternDrawTarget& t, int32_t firstRow, int32_t step) {
    const int32_t w = t.width;
    // The shift grows in pairs away from the front: for w = 90 the rows move by -10, 10, -20, 20,
    // -30 and 30. DrawPiece cuts away rows outside the source, so callers need not stop at the
    // image's edge.
    const int32_t offsets[6] = {-(w / 9), w / 9, -(Mul32(2, w) / 9), Mul32(2, w) / 9, -(w / 3), w / 3};
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t row = firstRow + step * k;
        t.DrawPiece(Rect{0, row, w, row + 1}, t.x + offsets[k], t.y + row);
    }
}

// One row piece of a disc's chord c, centred on the source's middle column.
void CentredChord(PatternDrawTarget& t, int32_t row, int32_t c) {
    const int32_t w = t.width;
    // For w = 100 and c = 30 the piece covers columns 35 to 64. A chord wider than the source
    // starts at 0 and is cut to w; a row past the bottom comes out empty.
    int32_t x0 = (w >> 1) - (c >> 1);
    if (x0 < 0) x0 = 0;
    t.DrawInPlace(Rect{x0, row, x0 + std::min(c, w - x0), row + std::min(1, t.height - row)});
}

// Dp, the diameter reached at this progress, from the full diameter.
int32_t Diameter(const PatternDrawTarget& t, int32_t full) { return Mul32(t.progress, full) >> 8; }

enum class Side { Left, Right };

// A half-disc centred on the middle of the left or right edge: half chords.
int32_t SideDisc(PatternDrawTarget& t, Side side) {
    const int32_t w = t.width, h = t.height;
    // The squared distance from the middle of the edge to the far corners, the farthest points to
    // reach: 40 x 60 gives 1600 + 900 = 2500.
    const int32_t r2 = Wrap32(int64_t{Mul32(w, w)} + Mul32(h, h) / 4);
    const int32_t dp = Diameter(t, TruncTwiceSqrt(r2));
    const int32_t n = dp >> 1;
    // Taken from dp and not from n, which has lost the half of an odd diameter. As |d| is at most
    // n, q - d * d cannot go negative while dp * dp fits 32 bits.
    const int32_t q = Mul32(dp, dp) / 4;
    for (int64_t row = (h >> 1) - int64_t{n}; row < (h >> 1) + int64_t{n}; ++row) {
        const int64_t d = row - (h >> 1);
        const int32_t c = TruncSqrt(q - d * d);
        // Rows above the image are drawn on row 0. Their chords are no wider than that of row 0
        // itself, which comes after them, so the outline is unchanged.
        const auto yc = static_cast<int32_t>(std::max<int64_t>(0, row));
        const int32_t x0 = side == Side::Left ? 0 : std::max(0, w - c);
        t.DrawInPlace(Rect{x0, yc, x0 + std::min(c, w - x0), yc + std::min(1, h - yc)});
    }
    return 0;
}

}  // namespace

int32_t PatternSquareCentre(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Square(t, Corner::Centre); });
}

int32_t PatternSquareTopLeft(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Square(t, Corner::TopLeft); });
}

int32_t PatternSquareTopRight(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Square(t, Corner::TopRight); });
}

int32_t PatternSquareBottomLeft(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Square(t, Corner::BottomLeft); });
}

int32_t PatternSquareBottomRight(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Square(t, Corner::BottomRight); });
}

int32_t PatternRaggedWipeDown(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t l = Mul32(t.progress, t.height) >> 8;
        // With h = 200 and a = 64, l is 50: rows 0 to 49 are in place and rows 50 to 55 are
        // frayed.
        t.DrawInPlace(Rect{0, 0, t.width, std::min(t.height, l)});
        FrayedRows(t, l, 1);
        return 0;
    });
}

int32_t PatternRaggedWipeUp(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t h = t.height;
        const int32_t l = Mul32(t.progress, h) >> 8;
        // With h = 200 and a = 64, rows 150 to 199 are in place and the frayed ones run from 149
        // up to 144.
        const int32_t y0 = h - l;
        const int32_t yc = std::max(0, y0);
        t.DrawInPlace(Rect{0, yc, t.width, yc + std::min(l, h - yc)});
        FrayedRows(t, y0 - 1, -1);
        return 0;
    });
}

int32_t PatternHalfDiscTop(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t w = t.width, h = t.height;
        const int32_t r2 = Wrap32(int64_t{Mul32(w, w) / 4} + Mul32(h, h));
        const int32_t dp = Diameter(t, TruncTwiceSqrt(r2));
        const int32_t n = dp >> 1;
        const int32_t q = Mul32(dp, dp) / 4;
        // At dp = 50, q is 625, so row 15 gets a chord of 2 x 20 = 40 columns.
        for (int32_t row = 0; row < n; ++row) CentredChord(t, row, TruncTwiceSqrt(q - int64_t{row} * row));
        return 0;
    });
}

int32_t PatternHalfDiscBottom(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t w = t.width, h = t.height;
        const int32_t r2 = Wrap32(int64_t{Mul32(w, w) / 4} + Mul32(h, h));
        const int32_t dp = Diameter(t, TruncTwiceSqrt(r2));
        // Once the radius exceeds the height, h - l can turn negative; DrawPiece cuts those rows
        // away.
        const int32_t n = dp >> 1;
        const int32_t q = Mul32(dp, dp) / 4;
        // The centre row is h, one below the image: the row of l = 0 is empty.
        for (int32_t l = 0; l < n; ++l) CentredChord(t, h - l, TruncTwiceSqrt(q - int64_t{l} * l));
        return 0;
    });
}

int32_t PatternHalfDiscLeft(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return SideDisc(t, Side::Left); });
}

int32_t PatternHalfDiscRight(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return SideDisc(t, Side::Right); });
}

int32_t PatternDiscCentre(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t h = t.height;
        // w + h is longer than the diagonal, so the disc covers the image before a = 256: at 300 x
        // 400 the diagonal is 500 of 700, reached at a = 183.
        const int32_t dp = Diameter(t, Wrap32(int64_t{t.width} + h));
        const int32_t n = dp >> 1;
        const int32_t q = Mul32(dp, dp) / 4;
        for (int64_t row = (h >> 1) - int64_t{n}; row < (h >> 1) + int64_t{n}; ++row) {
            const int64_t d = row - (h >> 1);
            CentredChord(t, static_cast<int32_t>(std::max<int64_t>(0, row)), TruncTwiceSqrt(q - d * d));
        }
        return 0;
    });
}

}  // namespace pmk
