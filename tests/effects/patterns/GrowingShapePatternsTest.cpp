/*
 * Checks squares, ragged wipes and discs that grow with the progress, mostly at stages where the
 * size can be worked out by hand. Squares and discs are compared as sets of pixels drawn in place;
 * the ragged wipes move whole rows, so those are read through RowShift instead.
 */
#include <gtest/gtest.h>

#include <optional>

#include "effects/patterns/TransitionPatterns.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::DrawPattern;
using testsupport::PatternCanvas;
using testsupport::RowShift;

TEST(SquarePatterns, SquaresStandWhereTheCornerPutsThem) {
    PatternCanvas c(640, 480, 2);
    struct Case {
        uint32_t index;
        int32_t a;
        // Right and bottom are exclusive. The side is 640 x a / 256 rounded down: 320 at 128, 2 at
        // stage 1 and 637 at 255, where pattern 13 runs from column 3 to 640 and is cut at the
        // bottom of the canvas.
        Rect square;
    } cases[] = {
        {11, 128, {160, 80, 480, 400}}, {13, 255, {3, 0, 640, 480}}, {12, 128, {0, 0, 320, 320}},
        {14, 128, {0, 160, 320, 480}},  {15, 128, {320, 160, 640, 480}}, {11, 1, {319, 239, 321, 241}},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(DrawPattern(c, k.index, k.a), 0);
        EXPECT_TRUE(testsupport::InPlaceWhere(c, [&](int32_t x, int32_t y) {
            return x >= k.square.left && x < k.square.right && y >= k.square.top && y < k.square.bottom;
        })) << k.index << " at " << k.a;
    }
}

TEST(RaggedWipePatterns, SixRowsBeyondTheFrontShiftAlternately) {
    // The margin of 256 keeps rows shifted by up to 213 pixels on the canvas, where RowShift can
    // find them.
    PatternCanvas c(640, 480, 256);
    const int32_t offsets[6] = {-71, 71, -142, 142, -213, 213};
    ASSERT_EQ(DrawPattern(c, 21, 128), 0);
    for (int32_t y = 0; y < 240; ++y) ASSERT_EQ(RowShift(c, y), 0) << y;
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(RowShift(c, 240 + k), offsets[k]) << k;
    EXPECT_EQ(RowShift(c, 246), std::nullopt);
    ASSERT_EQ(DrawPattern(c, 22, 128), 0);
    for (int32_t y = 240; y < 480; ++y) ASSERT_EQ(RowShift(c, y), 0) << y;
    // Pattern 22 uncovers from the bottom, so the same offsets are met going up from row 239, and
    // row 233 is the first one past them.
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(RowShift(c, 239 - k), offsets[k]) << k;
    EXPECT_EQ(RowShift(c, 233), std::nullopt);
}

TEST(DiscPatterns, CentreDiscCoversAllAtTheLastStage) {
    PatternCanvas c(640, 480, 2);
    // The corners lie 400 pixels from the centre, half the 800 diagonal, well within the radius of
    // 557.
    ASSERT_EQ(DrawPattern(c, 31, 255), 0);  // diameter 1115
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t, int32_t) { return true; }));
}

TEST(DiscPatterns, HalfDiscTopStartsWithTwoPixels) {
    PatternCanvas c(37, 23, 2);
    // The full diameter is 59: at 8 it is 1 (nothing), at 9 it is 2 (one chord of 2).
    ASSERT_EQ(DrawPattern(c, 27, 8), 0);
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t, int32_t) { return false; }));
    ASSERT_EQ(DrawPattern(c, 27, 9), 0);
    // The chord is centred on column 18, half of 37 rounded down, and starts one pixel to its
    // left.
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t y) { return y == 0 && (x == 17 || x == 18); }));
}

TEST(DiscPatterns, HalfDiscBottomReachesTheLastRowFirst) {
    PatternCanvas c(37, 23, 2);
    // Diameter 4 at 18: n = 2, rows h (empty) and h - 1 with the chord of l = 1, 2 x sqrt(3).
    ASSERT_EQ(DrawPattern(c, 28, 18), 0);
    // 2 x sqrt(3) is 3.46, cut to 3 columns, which start at 18 - 3 / 2 = 17.
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t y) { return y == 22 && x >= 17 && x < 20; }));
}

TEST(DiscPatterns, SideDiscsGrowFromTheirEdge) {
    PatternCanvas c(64, 48, 2);
    for (int32_t a : {40, 128, 200}) {
        ASSERT_EQ(DrawPattern(c, 29, a), 0);
        for (int32_t y = 0; y < c.h; ++y) {
            // Once a gap is seen, a later drawn pixel in the same row means the run is broken or
            // does not start at column 0.
            bool seenGap = false;
            for (int32_t x = 0; x < c.w; ++x) {
                // Each row is a run from the left edge.
                if (!c.Drawn(x, y)) seenGap = true;
                else
                    ASSERT_FALSE(seenGap) << a << " row " << y;
            }
        }
        // Row 24 is the middle of the 48 rows, where the side discs touch their edge. For pattern
        // 30 just this contact on the right is checked.
        ASSERT_TRUE(c.Drawn(0, 24)) << a;
        ASSERT_EQ(DrawPattern(c, 30, a), 0);
        ASSERT_TRUE(c.Drawn(63, 24)) << a;
    }
}

}  // namespace
}  // namespace pmk
