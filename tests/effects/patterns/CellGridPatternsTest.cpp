/*
 * Compares square and spiral cell patterns with modular arithmetic on the pixel position, so one
 * formula covers the whole canvas, cut cells at the edges included.
 */
#include <gtest/gtest.h>

#include "effects/patterns/TransitionPatterns.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::DrawPattern;
using testsupport::PatternCanvas;

TEST(CellSquarePatterns, SquaresGrowInEveryCellCorner) {
    PatternCanvas c(37, 23, 2);
    struct Case {
        // In these cases side is n x a / 256 rounded down: 255 x 16 / 256 = 15, which leaves a
        // one-pixel gap in each cell at the last stage.
        uint32_t index;
        int32_t a, n, side;
    } cases[] = {{34, 15, 16, 0}, {34, 16, 16, 1}, {34, 255, 16, 15}, {33, 128, 8, 4}, {32, 255, 4, 3}, {32, 63, 4, 0}};
    for (const auto& k : cases) {
        ASSERT_EQ(DrawPattern(c, k.index, k.a), 0);
        EXPECT_TRUE(testsupport::InPlaceWhere(c, [&](int32_t x, int32_t y) { return x % k.n < k.side && y % k.n < k.side; }))
            << k.index << " at " << k.a;
    }
}

TEST(SpiralPatterns, FirstOrdersOfTheNamedStages) {
    PatternCanvas c(64, 48, 2);
    ASSERT_EQ(DrawPattern(c, 49, 15), 0);
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t y) { return (x / 4) % 4 == 0 && (y / 4) % 4 == 0; }));
    ASSERT_EQ(DrawPattern(c, 49, 16), 0);
    // One step of progress, 15 to 16, adds the cell to the right of the corner one.
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t y) { return (x / 4) % 4 < 2 && (y / 4) % 4 == 0; }));
    ASSERT_EQ(DrawPattern(c, 48, 15), 0);
    // Pattern 48 has cells of 2 pixels and starts inside the 4 x 4 group, at cell (1, 1).
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t y) { return (x / 2) % 4 == 1 && (y / 2) % 4 == 1; }));
}

}  // namespace
}  // namespace pmk
