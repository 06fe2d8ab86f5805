// Every cell drawn every time, only displaced: scattered or exploded cells
// converging on their places, the cell grid turning back to rest about the
// centre, or both. The random ones read the fixed table.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "effects/patterns/PatternFastPaths.h"
#include "effects/patterns/PatternRandomTable.h"
#include "effects/patterns/PatternRun.h"
#include "effects/patterns/TransitionPatterns.h"

namespace pmk {
namespace {

// What the displacements of one cell are made of.
struct Cell {
    int32_t x = 0, y = 0;    // top-left corner in the source
    int32_t vx = 0, vy = 0;  // the corner's offset from the centre
    int32_t l = 0;           // its length, truncated
    int32_t ux = 0, uy = 0;  // the unit direction in 1/256 units (the offset itself when l is 0)
    int32_t s1 = 0, s2 = 0;  // the row seeds
};

struct Stage {
    int32_t e = 0;       // the flight distance left
    int32_t ca = 0;      // cos16[theta]
    int32_t sa = 0;      // sin16[theta]
    int32_t theta = 0;   // 2 x (256 - a), 512 steps a turn
};

uint8_t TableAt(int64_t i) { return gPatternRandomTable[static_cast<uint64_t>(i) & 255]; }

// A cell's length and unit direction, which depend on the grid alone.
struct Direction {
    int32_t l, ux, uy;
};

Direction DirectionOf(int32_t vx, int32_t vy) {
    const int32_t l = TruncSqrt(int64_t{vx} * vx + int64_t{vy} * vy);
    return Direction{l, l != 0 ? Mul32(vx, 256) / l : vx, l != 0 ? Mul32(vy, 256) / l : vy};
}

// The directions of every cell of a grid, kept from call to call: a
// transition draws one grid frame after frame. Null where the grid is too
// large to keep or the memory is not there; the caller then works them out.
const Direction* GridDirections(int32_t w, int32_t h, int32_t cw, int32_t ch) {
    static std::vector<Direction> kept;
    static int32_t key[4] = {-1, -1, -1, -1};
    if (key[0] == w && key[1] == h && key[2] == cw && key[3] == ch) return kept.data();
    const int64_t columns = (int64_t{w} + cw - 1) / cw, rows = (int64_t{h} + ch - 1) / ch;
    if (columns * rows > (int64_t{1} << 22)) return nullptr;
    try {
        kept.resize(static_cast<size_t>(columns * rows));
    } catch (const std::bad_alloc&) {
        key[0] = -1;
        return nullptr;
    }
    size_t i = 0;
    for (int32_t cy = 0; cy < h; cy += ch)
        for (int32_t cx = 0; cx < w; cx += cw) kept[i++] = DirectionOf(cx - w / 2, cy - h / 2);
    key[0] = w;
    key[1] = h;
    key[2] = cw;
    key[3] = ch;
    return kept.data();
}

// Visits every cw x ch cell with its quantities; displace(cell) gives (dx, dy).
// The length and unit direction cost a square root and two divisions a cell:
// only the patterns that read them (direction) have them worked out.
template <class Displace>
int32_t DisplaceCells(PatternDrawTarget& t, int32_t cw, int32_t ch, int32_t seedStep1, int32_t seedStep2,
                      bool direction, Displace displace) {
    const int32_t w = t.width, h = t.height;
    DirectPieces pieces;
    const bool direct = pieces.Begin(t);
    const Direction* directions =
        direction && gPatternFastPaths && w > 0 && h > 0 ? GridDirections(w, h, cw, ch) : nullptr;
    Cell cell;
    cell.s1 = 0;
    cell.s2 = 1;
    for (int32_t cy = 0; cy < h; cy += ch) {
        for (int32_t cx = 0; cx < w; cx += cw) {
            cell.x = cx;
            cell.y = cy;
            cell.vx = cx - w / 2;
            cell.vy = cy - h / 2;
            if (direction) {
                const Direction d = directions ? *directions++ : DirectionOf(cell.vx, cell.vy);
                cell.l = d.l;
                cell.ux = d.ux;
                cell.uy = d.uy;
            }
            int32_t dx = 0, dy = 0;
            displace(cell, &dx, &dy);
            if (direct)
                pieces.Copy(cx, cy, std::min(cw, w - cx), std::min(ch, h - cy), cx + int64_t{dx}, cy + int64_t{dy});
            else
                t.DrawPiece(Rect{cx, cy, cx + std::min(cw, w - cx), cy + std::min(ch, h - cy)},
                            t.x + cx + int64_t{dx}, t.y + cy + int64_t{dy});
        }
        cell.s1 = Wrap32(int64_t{cell.s1} + seedStep1);
        cell.s2 = Wrap32(int64_t{cell.s2} + seedStep2);
    }
    if (direct) pieces.End();
    return 0;
}

Stage StageOf(const PatternDrawTarget& t, bool trig) {
    Stage s;
    const int32_t span = Wrap32(int64_t{t.width} + t.height);
    s.e = Wrap32(int64_t{span} - (Mul32(t.progress, span) >> 8));
    s.theta = 2 * (256 - t.progress);
    if (trig) {
        s.ca = Cos16(s.theta);
        s.sa = Cos16(s.theta - 128);
    }
    return s;
}

// The explosion's push along the cell's direction: (T x u x e) >> 16.
int32_t Push(uint8_t byte, int32_t u, int32_t e) { return Mul32(Mul32(byte, u), e) >> 16; }

// The rotation by theta of the cell's offset, minus the offset.
void Turn(const Cell& c, const Stage& s, int32_t* dx, int32_t* dy) {
    const int32_t rx = (Mul32(s.ca, c.vx) >> 16) - (Mul32(s.sa, c.vy) >> 16);
    const int32_t ry = (Mul32(s.ca, c.vy) >> 16) + (Mul32(s.sa, c.vx) >> 16);
    *dx = rx - c.vx;
    *dy = ry - c.vy;
}

int32_t Explode(PatternDrawTarget& t, int32_t cw) {
    BuildPatternRandomTable();
    const Stage s = StageOf(t, false);
    return DisplaceCells(t, cw, 2, 26, 38, true, [&](const Cell& c, int32_t* dx, int32_t* dy) {
        *dx = Push(TableAt(int64_t{c.s1} + c.x), c.ux, s.e);
        *dy = Push(TableAt(int64_t{c.s2} + c.x), c.uy, s.e);
    });
}

int32_t RotateCells(PatternDrawTarget& t, int32_t n) {
    if (!gTrigTables) return 1;
    const Stage s = StageOf(t, true);
    return DisplaceCells(t, n, n, 0, 0, false, [&](const Cell& c, int32_t* dx, int32_t* dy) { Turn(c, s, dx, dy); });
}

}  // namespace

int32_t PatternScatter(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        BuildPatternRandomTable();
        const Stage s = StageOf(t, false);
        return DisplaceCells(t, 4, 2, 0, 0, false, [&](const Cell& c, int32_t* dx, int32_t* dy) {
            *dx = Mul32(s.e, TableAt(int64_t{c.x} + c.y)) >> 8;
            *dy = Mul32(s.e, TableAt(int64_t{c.x} + c.y + 1)) >> 8;
        });
    });
}

int32_t PatternExplode(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Explode(t, 4); });
}

int32_t PatternExplodeFine(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Explode(t, 2); });
}

int32_t PatternExplodeSwing(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        if (!gTrigTables) return 1;
        BuildPatternRandomTable();
        const Stage s = StageOf(t, true);
        return DisplaceCells(t, 4, 2, 26, 38, true, [&](const Cell& c, int32_t* dx, int32_t* dy) {
            *dx = Mul32(Push(TableAt(int64_t{c.s1} + c.x), c.ux, s.e), s.ca) >> 16;
            *dy = Mul32(Push(TableAt(int64_t{c.s2} + c.x), c.uy, s.e), s.sa) >> 16;
        });
    });
}

int32_t PatternSwirl(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        if (!gTrigTables) return 1;
        const Stage s = StageOf(t, true);
        return DisplaceCells(t, 4, 2, 0, 0, true, [&](const Cell& c, int32_t* dx, int32_t* dy) {
            int32_t rx = c.vx, ry = c.vy;
            if (c.l != 0) {
                // Formed in 64 bits: sa x vx x 256 overflows 32 bits from |vx| of 128.
                rx = Wrap32(((int64_t{s.sa} * c.vx * 256) >> 16) / c.l);
                ry = Wrap32(((int64_t{s.ca} * c.vy * 256) >> 16) / c.l);
            }
            *dx = Mul32(rx, s.e) >> 8;
            *dy = Mul32(ry, s.e) >> 8;
        });
    });
}

int32_t PatternRadialSpread(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        if (!gTrigTables) return 1;
        const Stage s = StageOf(t, true);
        const int32_t quarter = Cos16(s.theta >> 2);
        return DisplaceCells(t, 4, 2, 0, 0, false, [&](const Cell& c, int32_t* dx, int32_t* dy) {
            *dx = Wrap32((int64_t{Mul32(c.vx, quarter)} * s.e) >> 24);
            *dy = Wrap32((int64_t{Mul32(c.vy, s.sa)} * s.e) >> 24);
        });
    });
}

int32_t PatternRotateCells2(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return RotateCells(t, 2); });
}

int32_t PatternRotateCells4(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return RotateCells(t, 4); });
}

int32_t PatternRotateCells8(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return RotateCells(t, 8); });
}

int32_t PatternRotateExplode(PMK_PATTERN_PARAMS) {
    return RunPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        if (!gTrigTables) return 1;
        BuildPatternRandomTable();
        const Stage s = StageOf(t, true);
        return DisplaceCells(t, 4, 4, 52, 76, true, [&](const Cell& c, int32_t* dx, int32_t* dy) {
            Turn(c, s, dx, dy);
            *dx = Wrap32(int64_t{*dx} + (Mul32(Push(TableAt(int64_t{c.s1} + c.x), c.ux, s.e), s.ca) >> 16));
            *dy = Wrap32(int64_t{*dy} + (Mul32(Push(TableAt(int64_t{c.s2} + c.x), c.uy, s.e), s.sa) >> 16));
        });
    });
}

}  // namespace pmk
