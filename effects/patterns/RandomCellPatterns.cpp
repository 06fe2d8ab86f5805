// Cells that chance places: dissolves drawing from the generator on every call
// (5 to 10, 20), and blocks and jittered cells reading the fixed table (64 to
// 67). Cells are visited row of cells by row of cells, left to right, and every
// draw happens in that order.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "effects/patterns/PatternFastPaths.h"
#include "effects/patterns/PatternRandomTable.h"
#include "effects/patterns/PatternRun.h"
#include "effects/patterns/TransitionPatterns.h"
#include "graphics/PatternRandom.h"

namespace pmk {
namespace {

// Visits the cells of cw x ch: visit(x, y, cut width, cut height).
template <class Visit>
void ForEachCell(const PatternDrawTarget& t, int32_t cw, int32_t ch, Visit visit) {
    for (int32_t cy = 0; cy < t.height; cy += ch) {
        for (int32_t cx = 0; cx < t.width; cx += cw)
            visit(cx, cy, std::min(cw, t.width - cx), std::min(ch, t.height - cy));
    }
}

// Cells of cw x ch drawn in place where drawn(x, y) says so, asked once per
// cell in the visiting order. The fast path decides a row of cells, then
// copies its pixel rows.
template <class Drawn>
int32_t InPlaceCells(PatternDrawTarget& t, int32_t cw, int32_t ch, Drawn drawn) {
    DirectCopy copy;
    if (!copy.Begin(t)) {
        ForEachCell(t, cw, ch, [&](int32_t cx, int32_t cy, int32_t w, int32_t h) {
            if (drawn(cx, cy)) t.DrawInPlace(Rect{cx, cy, cx + w, cy + h});
        });
        return 0;
    }
    uint8_t* mask = MaskBuffer(static_cast<size_t>(t.width));
    for (int32_t cy = 0; cy < t.height; cy += ch) {
        for (int32_t cx = 0; cx < t.width; cx += cw) std::memset(mask + cx, drawn(cx, cy), std::min(cw, t.width - cx));
        for (int32_t y = std::max(cy, copy.top); y < std::min(cy + ch, copy.bottom); ++y) copy.CopyRow(y, mask);
    }
    copy.End();
    return 0;
}

// 4 x 2 cells drawn in place when the low byte of their draw is at most the
// threshold of the cell.
template <class Threshold>
int32_t ThresholdDissolve(PatternDrawTarget& t, Threshold threshold) {
    return InPlaceCells(t, 4, 2,
                        [&](int32_t cx, int32_t cy) { return (PatternRandom::Draw() & 255) <= threshold(cx, cy); });
}

// Blocks of n rising from their cell's bottom edge at moments the table picks.
int32_t RisingBlocks(PatternDrawTarget& t, int32_t n, int32_t shift) {
    BuildPatternRandomTable();
    ForEachCell(t, n, n, [&](int32_t cx, int32_t cy, int32_t, int32_t) {
        const int32_t v = gPatternRandomTable[static_cast<uint32_t>((cx >> 3) + Mul32(13, cy)) & 255];
        int32_t d = (((v >> 1) + t.progress) >> shift) - n;
        if (d <= 0) return;
        d = std::min(d, n);
        t.DrawPiece(Rect{cx, cy, cx + std::min(n, t.width - cx), cy + std::min(d, t.height - cy)}, t.x + cx,
                    t.y + cy + n - d);
    });
    return 0;
}

// 4 x 4 cells displaced by offset(horizontal byte, vertical byte).
template <class Offset>
int32_t JitterCells(PatternDrawTarget& t, Offset offset) {
    BuildPatternRandomTable();
    DirectPieces pieces;
    const bool direct = pieces.Begin(t);
    ForEachCell(t, 4, 4, [&](int32_t cx, int32_t cy, int32_t w, int32_t h) {
        const int32_t i = ((cx >> 2) + Mul32(13, cy >> 2)) & 255;
        const int32_t j = ((cx >> 2) + Mul32(19, cy >> 2)) & 255;
        int32_t dx = 0, dy = 0;
        offset(gPatternRandomTable[i], gPatternRandomTable[j], &dx, &dy);
        if (direct)
            pieces.Copy(cx, cy, w, h, int64_t{cx} + dx, int64_t{cy} + dy);
        else
            t.DrawPiece(Rect{cx, cy, cx + w, cy + h}, t.x + cx + dx, t.y + cy + dy);
    });
    if (direct) pieces.End();
    return 0;
}

}  // namespace

int32_t PatternCellJitterDissolve(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t a = t.progress;
        const int32_t s = a < 128 ? 10 : a < 200 ? 6 : a < 230 ? 4 : 2;
        DirectPieces pieces;
        if (pieces.Begin(t)) {
            ForEachCell(t, 4, 2, [&](int32_t cx, int32_t cy, int32_t w, int32_t h) {
                int32_t dx = 0, dy = 0;
                if ((PatternRandom::Draw() & 255) > a) {
                    dx = PatternRandom::Draw() % s;
                    dy = PatternRandom::Draw() % s;
                    if (int64_t{cx} + dx + w > t.width) dx = 0;
                    if (int64_t{cy} + dy + h > t.height) dy = 0;
                }
                pieces.Copy(cx + dx, cy + dy, w, h, cx, cy);
            });
            pieces.End();
            return 0;
        }
        ForEachCell(t, 4, 2, [&](int32_t cx, int32_t cy, int32_t w, int32_t h) {
            if ((PatternRandom::Draw() & 255) <= a) {
                t.DrawInPlace(Rect{cx, cy, cx + w, cy + h});
                return;
            }
            // Not settled: content from up to s - 1 pixels right and below.
            int32_t dx = PatternRandom::Draw() % s;
            int32_t dy = PatternRandom::Draw() % s;
            if (int64_t{cx} + dx + w > t.width) dx = 0;
            if (int64_t{cy} + dy + h > t.height) dy = 0;
            t.DrawPiece(Rect{cx + dx, cy + dy, cx + dx + w, cy + dy + h}, t.x + cx, t.y + cy);
        });
        return 0;
    });
}

int32_t PatternCellDissolve(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        return ThresholdDissolve(t, [&](int32_t, int32_t) { return t.progress; });
    });
}

int32_t PatternCellDissolveDown(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        return ThresholdDissolve(t, [&](int32_t, int32_t cy) {
            return Mul32(256, t.height - 1 - cy) / t.height - 256 + 2 * t.progress;
        });
    });
}

int32_t PatternCellDissolveUp(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        return ThresholdDissolve(t, [&](int32_t, int32_t cy) { return Mul32(256, cy) / t.height - 256 + 2 * t.progress; });
    });
}

int32_t PatternCellDissolveRight(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        return ThresholdDissolve(t, [&](int32_t cx, int32_t) {
            return Mul32(256, t.width - 1 - cx) / t.width - 256 + 2 * t.progress;
        });
    });
}

int32_t PatternCellDissolveLeft(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        return ThresholdDissolve(t, [&](int32_t cx, int32_t) { return Mul32(256, cx) / t.width - 256 + 2 * t.progress; });
    });
}

int32_t PatternCircleDissolve(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t w = t.width, h = t.height;
        const int32_t r = Mul32(t.progress, Wrap32(int64_t{w} + h)) >> 8;
        return InPlaceCells(t, 2, 2, [&](int32_t cx, int32_t cy) {
            const int32_t r8 = PatternRandom::Draw() & 255;
            const int64_t vy = 2 * int64_t{cy} - h, vx = 2 * int64_t{cx} - w;
            const int32_t d = TruncSqrt(vy * vy + vx * vx);
            return r8 <= int64_t{r} - d;
        });
    });
}

int32_t PatternRisingBlocks8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return RisingBlocks(t, 8, 4); });
}

int32_t PatternRisingBlocks16(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return RisingBlocks(t, 16, 3); });
}

int32_t PatternSettleJitter(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t q = (t.progress >> 1) + 1;
        return JitterCells(t, [q](int32_t ti, int32_t tj, int32_t* dx, int32_t* dy) {
            *dx = (ti - 128) / q;
            *dy = (tj - 128) / q;
        });
    });
}

int32_t PatternFadeJitter(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t k = 256 - t.progress;
        // Only ever downward: the vertical byte is not centred.
        return JitterCells(t, [k](int32_t ti, int32_t tj, int32_t* dx, int32_t* dy) {
            *dx = ((ti - 128) * k) >> 11;
            *dy = (tj * k) >> 11;
        });
    });
}

}  // namespace pmk
