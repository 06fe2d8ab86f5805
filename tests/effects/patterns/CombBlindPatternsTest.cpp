/*
 * Draws the comb and blind patterns at chosen stages and states the covered pixels as a predicate
 * on the row or column remainder. The canvases are small in the direction that repeats, and the
 * comb cases keep the growing direction long enough to show off-by-one differences between
 * opposite sides.
 */
#include <gtest/gtest.h>

#include "effects/patterns/TransitionPatterns.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::DrawPattern;
using testsupport::PatternCanvas;

TEST(CombPatterns, FirstStageShowsTwoAndThreeColumns) {
    PatternCanvas c(640, 9, 2);
    ASSERT_EQ(DrawPattern(c, 16, 1), 0);  // L = 2
    // The far side starts at 640 - L - 1 = 637, so it shows one column more than the near side.
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t y) { return y % 2 == 0 ? x < 2 : x >= 637; }));
}

TEST(CombPatterns, OddHeightLeavesTheLastOddPieceEmpty) {
    PatternCanvas c(20, 5, 2);
    ASSERT_EQ(DrawPattern(c, 16, 128), 0);  // L = 10; row 5 would be the odd row of row 4
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t y) { return y % 2 == 0 ? x < 10 : x >= 9; }));
}

TEST(CombPatterns, ColumnsGrowFromTopAndBottom) {
    PatternCanvas c(6, 256, 2);
    ASSERT_EQ(DrawPattern(c, 17, 64), 0);  // L = 64
    // The odd columns start at 256 - 64 - 1 = 191 and so hold 65 pixels against 64 from the top.
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t y) { return x % 2 == 0 ? y < 64 : y >= 191; }));
}

TEST(CombPatterns, FourRowCombFillsInTwoStages) {
    PatternCanvas c(640, 12, 2);
    ASSERT_EQ(DrawPattern(c, 18, 128), 0);
    // At 128 the even rows are complete and the odd ones still empty; those fill in the second
    // half of the progress.
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t, int32_t y) { return y % 2 == 0; }));
    ASSERT_EQ(DrawPattern(c, 18, 129), 0);  // L2 = 5: five pixels from the left, six from the right
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t y) {
        switch (y % 4) {
        case 1: return x < 5;
        case 3: return x >= 634;
        default: return true;
        }
    }));
    ASSERT_EQ(DrawPattern(c, 19, 129), 0);  // columns: L2 of a 12-high source is 0, one from the bottom
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t y) {
        switch (x % 4) {
        case 1: return false;
        case 3: return y == 11;
        default: return true;
        }
    }));
}

TEST(BlindPatterns, SlatsOpenALineAtATime) {
    PatternCanvas c(64, 8, 2);
    struct Case {
        uint32_t index;
        int32_t a;
        bool (*drawn)(int32_t x, int32_t y);
    } cases[] = {
        {35, 31, [](int32_t x, int32_t) { return x % 8 == 0; }},
        {35, 32, [](int32_t x, int32_t) { return x % 8 < 2; }},
        {42, 1, [](int32_t, int32_t y) { return y % 16 == 15; }},
        {43, 31, [](int32_t, int32_t) { return false; }},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(DrawPattern(c, k.index, k.a), 0);
        EXPECT_TRUE(testsupport::InPlaceWhere(c, k.drawn)) << k.index << " at " << k.a;
    }
}

TEST(BlindPatterns, SlantedSlatsLeaveOnePixelOfEachPeriod) {
    PatternCanvas c(64, 20, 2);
    struct Case {
        uint32_t index;
        int32_t period;
    } cases[] = {{43, 8}, {44, 16}};
    for (const auto& k : cases) {
        ASSERT_EQ(DrawPattern(c, k.index, 255), 0);
        // Row y's slats start at -(y mod (period - 1)); the last pixel of each period stays.
        EXPECT_TRUE(testsupport::InPlaceWhere(c, [&](int32_t x, int32_t y) {
            // For period 8 the gap is at x = 7 in row 0, x = 6 in row 1 and x = 1 in row 6, then
            // back at x = 7 in row 7, because the offset repeats after 7 rows rather than 8.
            const int32_t p = y % (k.period - 1);
            return (x + p) % k.period != k.period - 1;
        })) << k.index;
    }
}

}  // namespace
}  // namespace pmk
