// Patterns of single rows or columns drawn in place: combs whose alternate
// lines slide in from opposite sides, straight blinds opening one line of each
// slat at a time, and slanted blinds.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "effects/patterns/PatternFastPaths.h"
#include "effects/patterns/PatternRun.h"
#include "effects/patterns/TransitionPatterns.h"

namespace pmk {
namespace {

// Rows and columns told apart once: a line piece covering [from, to) along
// line number n, cut to the source on the last line.
void Line(PatternDrawTarget& t, bool rows, int32_t n, int32_t from, int32_t to) {
    if (rows)
        t.DrawInPlace(Rect{from, n, to, n + std::min(1, t.height - n)});
    else
        t.DrawInPlace(Rect{n, from, n + std::min(1, t.width - n), to});
}

// The fast path of the in-place line patterns: the source copied where
// covered(x, y) holds. False when the pieces must draw.
template <class Covered>
bool CopyCovered(PatternDrawTarget& t, Covered covered) {
    DirectCopy copy;
    if (!copy.Begin(t)) return false;
    uint8_t* mask = MaskBuffer(static_cast<size_t>(t.width));
    for (int32_t y = copy.top; y < copy.bottom; ++y) {
        for (int32_t x = copy.left; x < copy.right; ++x) mask[x] = covered(x, y);
        copy.CopyRow(y, mask);
    }
    copy.End();
    return true;
}

// Lines are rows (length w) or columns (length h).
int32_t Lines(const PatternDrawTarget& t, bool rows) { return rows ? t.height : t.width; }
int32_t Length(const PatternDrawTarget& t, bool rows) { return rows ? t.width : t.height; }

// Even lines from the start by L, odd lines from the end by L + 1.
int32_t Comb(PatternDrawTarget& t, bool rows) {
    const int32_t len = Length(t, rows);
    const int32_t l = Mul32(t.progress, len) >> 8;
    // Columns would be one pixel per piece row; rows are long pieces already.
    if (!rows && CopyCovered(t, [&](int32_t x, int32_t y) {
            return (x & 1) == 0 ? y < l : int64_t{y} >= int64_t{len} - l - 1;
        }))
        return 0;
    for (int32_t n = 0; n < Lines(t, rows); n += 2) {
        Line(t, rows, n, 0, std::min(len, l));
        Line(t, rows, n + 1, std::max(0, len - l - 1), len);
    }
    return 0;
}

// Lines 4k and 4k + 2 first at twice the speed, then 4k + 1 and 4k + 3.
int32_t Comb4(PatternDrawTarget& t, bool rows) {
    const int32_t len = Length(t, rows), lines = Lines(t, rows);
    const int32_t l = Mul32(t.progress, len) >> 7;
    if (!rows) {
        const int32_t l2 = t.progress > 128 ? Mul32(len, t.progress - 128) >> 7 : 0;
        const bool second = t.progress > 128;
        if (CopyCovered(t, [&](int32_t x, int32_t y) {
                switch (x & 3) {
                case 0: return y < l;
                case 2: return int64_t{y} >= int64_t{len} - l - 1;
                case 1: return second && y < l2;
                default: return second && int64_t{y} >= int64_t{len} - l2 - 1;
                }
            }))
            return 0;
    }
    for (int32_t n = 0; n < lines; n += 4) {
        Line(t, rows, n, 0, std::min(len, l));
        Line(t, rows, n + 2, std::max(0, len - l - 1), len);
    }
    if (t.progress <= 128) return 0;
    const int32_t l2 = Mul32(len, t.progress - 128) >> 7;
    for (int32_t n = 3;; n += 4) {
        Line(t, rows, n - 2, 0, std::min(len, l2));
        Line(t, rows, n, std::max(0, len - l2 - 1), len);
        if (int64_t{n} + 1 >= lines) break;
    }
    return 0;
}

// Every line whose place in its slat passes the test is drawn whole.
template <class Test>
int32_t Blinds(PatternDrawTarget& t, bool rows, Test drawn) {
    DirectCopy copy;
    if (copy.Begin(t)) {
        uint8_t* mask = MaskBuffer(static_cast<size_t>(t.width));
        if (rows) std::memset(mask, 1, static_cast<size_t>(t.width));
        else
            for (int32_t x = 0; x < t.width; ++x) mask[x] = drawn(x);
        for (int32_t y = copy.top; y < copy.bottom; ++y) {
            if (!rows || drawn(y)) copy.CopyRow(y, mask);
        }
        copy.End();
        return 0;
    }
    const int32_t len = Length(t, rows);
    for (int32_t n = 0; n < Lines(t, rows); ++n) {
        if (drawn(n)) Line(t, rows, n, 0, len);
    }
    return 0;
}

// Slats of period p drawn L = a >> shift long, stepping one pixel left per
// row and jumping back every p - 1 rows.
int32_t DiagonalBlinds(PatternDrawTarget& t, int32_t period, int32_t shift) {
    const int32_t w = t.width;
    const int32_t l = t.progress >> shift;
    DirectCopy copy;
    if (copy.Begin(t)) {
        // Covered where (x + y % (period - 1)) % period < l: the phase steps along the row.
        uint8_t* mask = MaskBuffer(static_cast<size_t>(w));
        for (int32_t y = copy.top; y < copy.bottom; ++y) {
            int32_t phase = (copy.left + y % (period - 1)) % period;
            for (int32_t x = copy.left; x < copy.right; ++x) {
                mask[x] = phase < l;
                if (++phase == period) phase = 0;
            }
            copy.CopyRow(y, mask);
        }
        copy.End();
        return 0;
    }
    for (int32_t row = 0; row < t.height; ++row) {
        for (int64_t sx = -(row % (period - 1)); sx < w; sx += period) {
            int64_t n = sx + l > w ? w - sx : l;
            int64_t left = sx;
            if (left < 0) {
                n = std::max<int64_t>(0, n + left);
                left = 0;
            }
            t.DrawInPlace(Rect{static_cast<int32_t>(left), row, static_cast<int32_t>(left + n), row + 1});
        }
    }
    return 0;
}

}  // namespace

int32_t PatternCombRows(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Comb(t, true); });
}

int32_t PatternCombColumns(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Comb(t, false); });
}

int32_t PatternCombRows4(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Comb4(t, true); });
}

int32_t PatternCombColumns4(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Comb4(t, false); });
}

int32_t PatternBlindsColumns8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS,
                      [](PatternDrawTarget& t) { return Blinds(t, false, [&](int32_t n) { return (n & 7) <= t.progress >> 5; }); });
}

int32_t PatternBlindsColumns8Reverse(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        return Blinds(t, false, [&](int32_t n) { return 7 - (n & 7) <= t.progress >> 5; });
    });
}

int32_t PatternBlindsColumns16(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        return Blinds(t, false, [&](int32_t n) { return (n & 15) <= t.progress >> 4; });
    });
}

int32_t PatternBlindsColumns16Reverse(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        return Blinds(t, false, [&](int32_t n) { return 15 - (n & 15) <= t.progress >> 4; });
    });
}

int32_t PatternBlindsRows8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS,
                      [](PatternDrawTarget& t) { return Blinds(t, true, [&](int32_t n) { return (n & 7) <= t.progress >> 5; }); });
}

int32_t PatternBlindsRows8Reverse(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        return Blinds(t, true, [&](int32_t n) { return 7 - (n & 7) <= t.progress >> 5; });
    });
}

int32_t PatternBlindsRows16(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        return Blinds(t, true, [&](int32_t n) { return (n & 15) <= t.progress >> 4; });
    });
}

int32_t PatternBlindsRows16Reverse(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        return Blinds(t, true, [&](int32_t n) { return 15 - (n & 15) <= t.progress >> 4; });
    });
}

int32_t PatternDiagonalBlinds8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DiagonalBlinds(t, 8, 5); });
}

int32_t PatternDiagonalBlinds16(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return DiagonalBlinds(t, 16, 4); });
}

}  // namespace pmk
