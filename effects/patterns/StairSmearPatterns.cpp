// Staircases (strips of 8 or 16 pixels filling one after another behind a
// diagonal front) and smears (the revealed part drawn in place, the line at
// its edge stretched over the rest of the destination).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "effects/patterns/PatternFastPaths.h"
#include "effects/patterns/PatternRun.h"
#include "effects/patterns/TransitionPatterns.h"

namespace pmk {
namespace {

// Strips of s along the columns (rows false) or rows; forward fills from the
// left (top), each strip from its own left (top) edge.
int32_t DrawStairs(PatternDrawTarget& t, bool rows, bool forward, int32_t s) {
    const int32_t extent = rows ? t.height : t.width;
    const int32_t n = Wrap32(int64_t{extent} + s + 1) / s;
    if (n <= 0) return 0;
    const int32_t k = Mul32(Wrap32(int64_t{n} + s), t.progress) / 256;
    // Strip j's lines [from, to).
    auto strip = [&](int32_t j, int32_t* from, int32_t* to) {
        const int32_t len = std::min(s, k - j);
        if (forward) {
            *from = Mul32(j, s);
            *to = Wrap32(int64_t{*from} + len);
        } else {
            *to = Wrap32(int64_t{extent} - Mul32(j, s));
            *from = Wrap32(int64_t{*to} - len);
        }
        // The last source line waits for the plain draw at the end.
        if (*to > extent) *to = extent - 1;
        if (*from < 0) *from = 0;
    };
    DirectCopy copy;
    if (!rows && copy.Begin(t)) {
        // Column strips are disjoint and in place: one mask of columns, copied
        // a row at a time, so neighbouring strips make one run.
        uint8_t* mask = MaskBuffer(static_cast<size_t>(t.width));
        std::memset(mask, 0, static_cast<size_t>(t.width));
        for (int32_t j = 0; j < k && j < n; ++j) {
            int32_t from = 0, to = 0;
            strip(j, &from, &to);
            if (from < to) std::memset(mask + from, 1, static_cast<size_t>(to - from));
        }
        for (int32_t y = copy.top; y < copy.bottom; ++y) copy.CopyRow(y, mask);
        copy.End();
        return 0;
    }
    for (int32_t j = 0; j < k && j < n; ++j) {
        int32_t from = 0, to = 0;
        strip(j, &from, &to);
        t.DrawInPlace(rows ? Rect{0, from, t.width, to} : Rect{from, 0, to, t.height});
    }
    return 0;
}

int32_t DrawSmearColumns(PatternDrawTarget& t, bool fromRight) {
    const int32_t w = t.width, h = t.height;
    const int32_t r = Mul32(t.progress, w) >> 8;
    const Rect revealed = fromRight ? Rect{w - r, 0, w, h} : Rect{0, 0, r, h};
    if (!revealed.IsEmpty()) t.DrawInPlace(revealed);
    if (fromRight) {
        // From the destination's left edge (x = 0, not x) to the revealed part.
        t.DrawPieceStretched(Rect{std::max(0, w - r - 1), 0, std::min(w - r, w), h}, t.x + w - r, h, 0, t.y);
    } else {
        t.DrawPieceStretched(Rect{r, 0, std::min(r + 1, w), h}, t.destinationWidth - int64_t{r} - t.x, h, t.x + r, t.y);
    }
    return 0;
}

int32_t DrawSmearRows(PatternDrawTarget& t, bool fromBottom) {
    const int32_t w = t.width, h = t.height;
    const int32_t r = Mul32(t.progress, h) >> 8;
    if (fromBottom) {
        t.DrawPiece(Rect{0, h - r, w, h}, t.x, t.y + h - r);
        t.DrawPieceStretched(Rect{0, std::max(0, h - r - 1), w, std::min(h - r, h)}, w, t.y + h - r, t.x, 0);
    } else {
        t.DrawPiece(Rect{0, 0, w, r}, t.x, t.y);
        t.DrawPieceStretched(Rect{0, r, w, std::min(r + 1, h)}, w, t.destinationHeight - int64_t{r} - t.y, t.x, t.y + r);
    }
    return 0;
}

}  // namespace

int32_t PatternStairsRight16(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawStairs(t, false, true, 16); });
}

int32_t PatternStairsLeft16(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawStairs(t, false, false, 16); });
}

int32_t PatternStairsRight8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawStairs(t, false, true, 8); });
}

int32_t PatternStairsLeft8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawStairs(t, false, false, 8); });
}

int32_t PatternStairsDown16(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawStairs(t, true, true, 16); });
}

int32_t PatternStairsUp16(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawStairs(t, true, false, 16); });
}

int32_t PatternStairsDown8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawStairs(t, true, true, 8); });
}

int32_t PatternStairsUp8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawStairs(t, true, false, 8); });
}

int32_t PatternSmearFromRight(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawSmearColumns(t, true); });
}

int32_t PatternSmearFromLeft(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawSmearColumns(t, false); });
}

int32_t PatternSmearFromBottom(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawSmearRows(t, true); });
}

int32_t PatternSmearFromTop(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DrawSmearRows(t, false); });
}

}  // namespace pmk
