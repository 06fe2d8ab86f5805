// Mirrors, bulges, the row jitter and the cosine waves: every stage draws the
// whole source row by row (column by column) and only displaces or stretches
// the lines.
#include <cstdint>

#include "effects/patterns/PatternFastPaths.h"
#include "effects/patterns/PatternRun.h"
#include "effects/patterns/TransitionPatterns.h"
#include "graphics/PatternRandom.h"

namespace pmk {
namespace {

// Rows (columns) widened about the centre, most in the middle; k runs from
// near 1 at a = 1 down to 1/256 at a = 255.
int32_t Bulge(PatternDrawTarget& t, bool rows) {
    if (!gTrigTables) return 1;
    const int32_t w = t.width, h = t.height;
    const int32_t lines = rows ? h : w;
    if (lines <= 0) return 0;
    const double k = (256 - t.progress) * (1.0 / 256);
    StretchedColumns columns;
    if (!rows && columns.Begin(t)) {
        for (int32_t n = 0; n < lines; ++n) {
            const int32_t i = (Mul32(256, n) / lines - 128) & 511;
            const double s = 2.0 * Cos16(i) * k / 65536 + 1.0;
            columns.Add(n, static_cast<int64_t>(s * h), t.x + n, t.y - static_cast<int64_t>((s - 1.0) * (h >> 1)));
        }
        columns.End();
        return 0;
    }
    for (int32_t n = 0; n < lines; ++n) {
        const int32_t i = (Mul32(256, n) / lines - 128) & 511;
        const double s = 2.0 * Cos16(i) * k / 65536 + 1.0;
        if (rows) {
            t.DrawPieceStretched(Rect{0, n, w, n + 1}, static_cast<int64_t>(s * w), 1,
                                 t.x - static_cast<int64_t>((s - 1.0) * (w >> 1)), t.y + n);
        } else {
            t.DrawPieceStretched(Rect{n, 0, n + 1, h}, 1, static_cast<int64_t>(s * h), t.x + n,
                                 t.y - static_cast<int64_t>((s - 1.0) * (h >> 1)));
        }
    }
    return 0;
}

// Every row shifted by offset(y).
template <class Offset>
int32_t ShiftRows(PatternDrawTarget& t, Offset offset) {
    for (int32_t row = 0; row < t.height; ++row) t.DrawPiece(Rect{0, row, t.width, row + 1}, t.x + offset(row), t.y + row);
    return 0;
}

// A cosine wave: amplitude times cos16[step x y + phase] >> 16, the product taken in 32 bits.
int32_t Wave(PatternDrawTarget& t, int32_t step, int32_t phase, int32_t amplitude) {
    if (!gTrigTables) return 1;
    return ShiftRows(t, [&](int32_t row) { return Mul32(Cos16(int64_t{step} * row + phase), amplitude) >> 16; });
}

}  // namespace

int32_t PatternMirrorColumns(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        DirectCopy copy;
        if (copy.Begin(t)) {
            // Rows are not displaced, so the in-place window's rows are the drawn ones.
            for (int32_t row = copy.top; row < copy.bottom; ++row) copy.CopyRowMirrored(row);
            copy.End();
            return 0;
        }
        for (int32_t col = 0; col < t.width; ++col)
            t.DrawPiece(Rect{col, 0, col + 1, t.height}, t.x + t.width - 1 - col, t.y);
        return 0;
    });
}

int32_t PatternMirrorRows(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        for (int32_t row = 0; row < t.height; ++row)
            t.DrawPiece(Rect{0, row, t.width, row + 1}, t.x, t.y + t.height - 1 - row);
        return 0;
    });
}

int32_t PatternRowBulge(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Bulge(t, true); });
}

int32_t PatternColumnBulge(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Bulge(t, false); });
}

int32_t PatternRowJitter(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        // One draw per row, even where the spread has shrunk to nothing.
        const int32_t d = 256 - t.progress;
        return ShiftRows(t, [d](int32_t) { return PatternRandom::Draw() % d - (d >> 1); });
    });
}

int32_t PatternRowWave(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Wave(t, 1, 0, (255 - t.progress) * 2); });
}

int32_t PatternRowWaveInverted(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Wave(t, 1, -256, (255 - t.progress) * 2); });
}

int32_t PatternRowRipple(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Wave(t, 8, 0, 255 - t.progress); });
}

int32_t PatternRowRippleInverted(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Wave(t, 8, -256, 255 - t.progress); });
}

}  // namespace pmk
