/*
 * Predicts, pixel by pixel, what the dissolve, jitter and rising block patterns draw. Dissolves
 * use the running generator, so the test seeds it, draws, and replays the same seed through
 * ReferenceRandom to learn which cells must appear. The table patterns are predicted from
 * gPatternRandomTable instead, which has to be built before a test reads it. The canvas then tells
 * which source pixel, if any, ended up at each position.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "effects/patterns/PatternRandomTable.h"
#include "effects/patterns/TransitionPatterns.h"
#include "graphics/PatternRandom.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::PatternCanvas;
using testsupport::ReferenceRandom;
using testsupport::SourcePoint;

// Clears the previous picture and reseeds just before drawing, so the result depends on the seed,
// the pattern and the stage alone, and not on earlier calls.
int32_t Draw(PatternCanvas& c, uint32_t index, int32_t a, int32_t seed = 77) {
    c.Reset();
    PatternRandom::Seed(seed);
    return DrawTransitionPattern(index, &c.destination, &c.source, a, c.m, c.m, 0, nullptr);
}

// Which 4 x 2 cells a threshold dissolve draws, from the reference generator.
std::vector<bool> CellsDrawn(int32_t w, int32_t h, int32_t seed, int32_t (*threshold)(int32_t, int32_t, int32_t, int32_t, int32_t),
                             int32_t a) {
    ReferenceRandom reference(seed);
    std::vector<bool> drawn;
    // One value per cell, left to right and then down, is taken whether or not the cell is drawn.
    // Skipping a value for an undrawn cell would shift the prediction for the cells after it.
    for (int32_t y = 0; y < h; y += 2)
        for (int32_t x = 0; x < w; x += 4) drawn.push_back((reference.Next() & 255) <= threshold(x, y, w, h, a));
    return drawn;
}

// The directional thresholds slope across the picture. For pattern 7 at stage 128 and height 23,
// the top cells get 256 * 22 / 23 - 256 + 256 = 244 and the bottom cells at y 22 get 0, so down
// there only a zero byte draws. Pattern 8 slopes the other way; at stage 100 its top threshold is
// -56, which no byte meets.
TEST(CellDissolvePatterns, CellsFollowTheirDrawsAndThresholds) {
    struct Case {
        uint32_t index;
        int32_t a;
        int32_t (*threshold)(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a);
    } cases[] = {
        {6, 1, [](int32_t, int32_t, int32_t, int32_t, int32_t a) { return a; }},
        {6, 255, [](int32_t, int32_t, int32_t, int32_t, int32_t a) { return a; }},
        {7, 128, [](int32_t, int32_t y, int32_t, int32_t h, int32_t a) { return 256 * (h - 1 - y) / h - 256 + 2 * a; }},
        {8, 100, [](int32_t, int32_t y, int32_t, int32_t h, int32_t a) { return 256 * y / h - 256 + 2 * a; }},
        {9, 150, [](int32_t x, int32_t, int32_t w, int32_t, int32_t a) { return 256 * (w - 1 - x) / w - 256 + 2 * a; }},
        {10, 200, [](int32_t x, int32_t, int32_t w, int32_t, int32_t a) { return 256 * x / w - 256 + 2 * a; }},
    };
    PatternCanvas c(37, 23, 2);
    for (const auto& k : cases) {
        ASSERT_EQ(Draw(c, k.index, k.a, 5150), 0);
        const auto cells = CellsDrawn(c.w, c.h, 5150, k.threshold, k.a);
        // Rounded up as in CellsDrawn, because the cell cut by the right edge has an entry of its
        // own: width 37 gives 10 cells across.
        const int32_t across = (c.w + 3) / 4;
        EXPECT_TRUE(testsupport::InPlaceWhere(c, [&](int32_t x, int32_t y) { return cells[(y / 2) * across + x / 4]; }))
            << k.index << " at " << k.a;
    }
}

TEST(CellDissolvePatterns, DownwardDissolveAtHalfwayTakesTheTopRows) {
    PatternCanvas c(64, 480, 0);
    ASSERT_EQ(Draw(c, 7, 128), 0);
    int32_t top = 0, bottom = 0;
    for (int32_t x = 0; x < c.w; ++x) {
        top += c.Drawn(x, 0) + c.Drawn(x, 1);
        bottom += c.Drawn(x, 478) + c.Drawn(x, 479);
    }
    EXPECT_EQ(top, 128);  // threshold 255 on the top row of cells
    // The bottom cells have threshold 256 * 1 / 480 = 0. A cell covers 8 of the counted pixels, so
    // the limit allows one of the 16 cells to draw.
    EXPECT_LT(bottom, 16);
}

TEST(JitterDissolvePattern, LateStagesShowContentOffByAtMostOne) {
    PatternCanvas c(64, 48, 2);
    ASSERT_EQ(Draw(c, 5, 240), 0);  // spread 2
    int wrong = 0;
    for (int32_t y = 0; y < c.h; ++y) {
        for (int32_t x = 0; x < c.w; ++x) {
            const auto at = c.At(x, y);
            if (!at) {
                ++wrong;
                continue;
            }
            // An offset of 0 or 1 means that the pixel shows its own source pixel or one just
            // right of or below it. Undrawn pixels were already counted as wrong, so gaps fail the
            // test too.
            const int32_t dx = at->x - x, dy = at->y - y;
            wrong += dx < 0 || dx > 1 || dy < 0 || dy > 1;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(RisingBlockPatterns, BlocksRiseFromTheirCellsBottom) {
    BuildPatternRandomTable();
    PatternCanvas c(64, 48, 2);
    auto byte = [](int32_t x, int32_t y) { return gPatternRandomTable[((x >> 3) + 13 * y) & 255]; };
    ASSERT_EQ(Draw(c, 64, 143), 0);
    for (int32_t by = 0; by < c.h; by += 8) {
        for (int32_t bx = 0; bx < c.w; bx += 8) {
            // By the height formula below with 143 in place of 255, bytes 0 and 1 give (143 >> 4)
            // - 8 = 0 rows, while byte 2 gives (144 >> 4) - 8 = 1.
            if (byte(bx, by) < 2) {
                EXPECT_FALSE(c.Drawn(bx, by + 7)) << bx << "," << by;
            }
        }
    }
    ASSERT_EQ(Draw(c, 64, 255), 0);
    EXPECT_TRUE(testsupport::EveryPixel(c, [&](int32_t x, int32_t y) -> std::optional<SourcePoint> {
        if (x < 0 || y < 0 || x >= c.w || y >= c.h) return std::nullopt;
        const int32_t v = byte(x & ~7, y & ~7);
        // Even at stage 255 bytes 0 and 1 reach only 15 - 8 = 7 rows; from byte 2 on the sum is at
        // least 256 and the block is full. With d = 7, cell row 0 stays empty and row 7 shows
        // source row 6.
        const int32_t d = std::min(8, (((v >> 1) + 255) >> 4) - 8);
        // The top d rows of the block sit at its bottom.
        const int32_t row = y & 7;
        if (d <= 0 || row < 8 - d) return std::nullopt;
        return SourcePoint{x, (y & ~7) + row - (8 - d)};
    }));
}

TEST(FadeJitterPattern, LastStageKeepsRowsAndShiftsLowBytesLeft) {
    BuildPatternRandomTable();
    PatternCanvas c(64, 48, 2);
    ASSERT_EQ(Draw(c, 67, 255), 0);
    // A cell's left column is overdrawn by no later cell: those to its right land at least three
    // columns further on.
    for (int32_t cy = 0; cy < c.h; cy += 4) {
        for (int32_t cx = 0; cx < c.w; cx += 4) {
            const int32_t ti = gPatternRandomTable[((cx >> 2) + 13 * (cy >> 2)) & 255];
            const int32_t shift = ti < 128 ? -1 : 0;
            // In the first column a shift of -1 lands at x = -1, which the canvas's margin of 2
            // keeps visible.
            EXPECT_EQ(c.At(cx + shift, cy), (SourcePoint{cx, cy})) << cx << "," << cy;
        }
    }
}

}  // namespace
}  // namespace pmk
