#include <gtest/gtest.h>

#include "effects/patterns/TransitionPatterns.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::DrawPattern;
using testsupport::PatternCanvas;
using testsupport::SourcePoint;

TEST(StairPatterns, FrontMakesAStaircase) {
    PatternCanvas c(640, 4, 2);
    // n 41, k 28: strips 0 to 12 full, 13 to 27 holding 15 down to 1, the rest empty.
    ASSERT_EQ(DrawPattern(c, 71, 128), 0);
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t) {
        const int32_t j = x / 16;
        return x % 16 < std::min(16, std::max(0, 28 - j));
    }));
    // From the right, each strip from its right side.
    ASSERT_EQ(DrawPattern(c, 72, 128), 0);
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t) {
        const int32_t j = (639 - x) / 16;
        return (639 - x) % 16 < std::min(16, std::max(0, 28 - j));
    }));
}

TEST(StairPatterns, EightPixelStripsFromTheRight) {
    PatternCanvas c(64, 4, 2);
    // n = 9, k = (17 x 100) / 256 = 6.
    ASSERT_EQ(DrawPattern(c, 74, 100), 0);
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t) {
        const int32_t j = (63 - x) / 8;
        return (63 - x) % 8 < std::min(8, std::max(0, 6 - j));
    }));
}

TEST(StairPatterns, LastSourceLineWaitsForThePlainDraw) {
    PatternCanvas c(37, 480, 2);
    // Rows: n 31, k 46; band 30 starts at row 480, outside the source.
    ASSERT_EQ(DrawPattern(c, 75, 255), 0);
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t, int32_t) { return true; }));
    // Columns of a width that is not a multiple of 8: the strip over the edge ends at w - 1.
    ASSERT_EQ(DrawPattern(c, 73, 255), 0);
    EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t x, int32_t) { return x < 36; }));
}

TEST(SmearPatterns, EdgeLineStretchesToTheDestinationEdge) {
    struct Case {
        const char* name;
        uint32_t index;
        int32_t w, h, m, a;
        // The source pixel at destination (x, y), in destination coordinates minus m.
        std::optional<SourcePoint> (*expect)(int32_t x, int32_t y);
    } cases[] = {
        {"from the left", 80, 640, 4, 0, 128,
         [](int32_t x, int32_t y) -> std::optional<SourcePoint> { return SourcePoint{std::min(x, 320), y}; }},
        {"from the right, from x 0", 79, 640, 4, 10, 128,
         [](int32_t x, int32_t y) -> std::optional<SourcePoint> {
             if (y < 0 || y >= 4 || x >= 640) return std::nullopt;
             return SourcePoint{x < 320 ? 319 : x, y};
         }},
        {"from the top", 82, 4, 480, 0, 1,
         [](int32_t x, int32_t y) -> std::optional<SourcePoint> { return SourcePoint{x, y == 0 ? 0 : 1}; }},
        {"from the bottom, from y 0", 81, 4, 480, 10, 128,
         [](int32_t x, int32_t y) -> std::optional<SourcePoint> {
             if (x < 0 || x >= 4 || y >= 480) return std::nullopt;
             return SourcePoint{x, y < 240 ? 239 : y};
         }},
    };
    for (const auto& k : cases) {
        PatternCanvas c(k.w, k.h, k.m);
        ASSERT_EQ(DrawPattern(c, k.index, k.a), 0) << k.name;
        EXPECT_TRUE(testsupport::EveryPixel(c, k.expect)) << k.name;
    }
}

TEST(SmearPatterns, NoRoomForTheSmearDrawsNoStretch) {
    PatternCanvas c(64, 8, 0);
    // Drawn past the destination's right edge: the stretch width W' - r - x is negative.
    EXPECT_EQ(DrawTransitionPattern(80, &c.destination, &c.source, 128, 70, 0, 0, nullptr), 0);
    EXPECT_EQ(DrawTransitionPattern(82, &c.destination, &c.source, 128, 0, 20, 0, nullptr), 0);
    EXPECT_TRUE(testsupport::EveryPixel(c, [](int32_t, int32_t) { return std::nullopt; }));
}

}  // namespace
}  // namespace pmk
