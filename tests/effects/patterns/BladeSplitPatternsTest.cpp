/*
 * Draws transitions 83 to 86 on a 640 x 480 canvas and compares the pixels with positions worked
 * out by hand. The blade cases hold a ScopedTrigTables while they draw; the split cases run
 * without one. Each draw must return 0 before its canvas is inspected.
 */
#include <gtest/gtest.h>

#include "effects/patterns/TransitionPatterns.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::DrawPattern;
using testsupport::PatternCanvas;
using testsupport::ScopedTrigTables;
using testsupport::SourcePoint;

TEST(BladePatterns, FirstStageDrawsNothing) {
    ScopedTrigTables trig(true);
    PatternCanvas c(640, 480, 2);
    for (uint32_t index : {83u, 84u}) {
        ASSERT_EQ(DrawPattern(c, index, 1), 0);
        EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t, int32_t) { return false; })) << index;
    }
}

TEST(BladePatterns, BladeTipsAreFivePixelsWideAtTheSecondStage) {
    ScopedTrigTables trig(true);
    PatternCanvas c(640, 480, 2);
    ASSERT_EQ(DrawPattern(c, 83, 2), 0);
    // R 453, S 5, K 452: row 240 + i right of the centre from 320 + i x 452 / 5.
    for (int32_t i = 0; i <= 5; ++i) {
        for (int32_t x = 321; x < 640; ++x) {
            // Integer division places the starts: i = 1 gives 320 + 90 = 410 and i = 3 gives 591.
            // For i = 4 the start is 681, beyond the right edge, so that row must be empty, as
            // must row 245.
            const bool want = i < 5 && x >= 320 + i * 452 / 5;
            ASSERT_EQ(c.Drawn(x, 240 + i), want) << x << "," << 240 + i;
        }
    }
}

TEST(BladePatterns, RectanglesCompleteTheSectorsPastAnEighth) {
    ScopedTrigTables trig(true);
    PatternCanvas c(640, 480, 2);
    ASSERT_EQ(DrawPattern(c, 83, 130), 0);
    // The triangles end at column 320 + K = 638; the rectangle from there covers the rest.
    for (int32_t y = 240; y < 480; ++y) EXPECT_TRUE(c.Drawn(639, y)) << y;
    ASSERT_EQ(DrawPattern(c, 84, 130), 0);
    // Pattern 84 fills the upper half instead, the centre row 240 included.
    for (int32_t y = 0; y <= 240; ++y) EXPECT_TRUE(c.Drawn(639, y)) << y;
}

TEST(SplitPatterns, InnerHalvesSlideInFromTheEdges) {
    PatternCanvas c(640, 480, 2);
    ASSERT_EQ(DrawPattern(c, 85, 128), 0);  // k 160
    EXPECT_TRUE(testsupport::EveryPixel(c, [](int32_t x, int32_t y) -> std::optional<SourcePoint> {
        if (y < 0 || y >= 480) return std::nullopt;
        // Columns 0 to 159 show source columns 160 to 319, the inner part of the left half; the
        // middle 320 columns stay untouched.
        if (x >= 0 && x < 160) return SourcePoint{x + 160, y};
        if (x >= 480 && x < 640) return SourcePoint{x - 160, y};
        return std::nullopt;
    }));
    ASSERT_EQ(DrawPattern(c, 86, 128), 0);  // k 120
    EXPECT_TRUE(testsupport::EveryPixel(c, [](int32_t x, int32_t y) -> std::optional<SourcePoint> {
        if (x < 0 || x >= 640) return std::nullopt;
        if (y >= 0 && y < 120) return SourcePoint{x, y + 120};
        if (y >= 360 && y < 480) return SourcePoint{x, y - 120};
        return std::nullopt;
    }));
}

}  // namespace
}  // namespace pmk
