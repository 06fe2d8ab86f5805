/*
 * Covers patterns that place source pixels away from their own position: mirrors, bulges and
 * cosine waves. The margins are sized to the largest displacement, so what leaves the image area
 * can still be counted or read as a row shift. Bulges and waves draw with a ScopedTrigTables in
 * place.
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
using testsupport::ScopedTrigTables;
using testsupport::SourcePoint;

int32_t DrawnInRow(const PatternCanvas& c, int32_t y) {
    int32_t n = 0;
    // The margins are counted as well, since a widened row reaches into them.
    for (int32_t x = -c.m; x < c.w + c.m; ++x) n += c.Drawn(x, y);
    return n;
}

TEST(MirrorPatterns, EveryStageShowsTheMirroredSource) {
    PatternCanvas c(37, 23, 2);
    for (int32_t a : {1, 128, 255}) {
        ASSERT_EQ(DrawPattern(c, 0, a), 0);
        EXPECT_TRUE(testsupport::EveryPixel(c, [&](int32_t x, int32_t y) -> std::optional<SourcePoint> {
            if (x < 0 || y < 0 || x >= c.w || y >= c.h) return std::nullopt;
            return SourcePoint{c.w - 1 - x, y};
        })) << a;
        ASSERT_EQ(DrawPattern(c, 1, a), 0);
        EXPECT_TRUE(testsupport::EveryPixel(c, [&](int32_t x, int32_t y) -> std::optional<SourcePoint> {
            if (x < 0 || y < 0 || x >= c.w || y >= c.h) return std::nullopt;
            return SourcePoint{x, c.h - 1 - y};
        })) << a;
    }
}

TEST(BulgePatterns, MiddleLineWidensByTwoParts) {
    ScopedTrigTables trig(true);
    PatternCanvas c(640, 480, 4);
    ASSERT_EQ(DrawPattern(c, 2, 255), 0);
    // The middle row gains 5 columns and starts 2 left of the image, which fits in the margin of
    // 4, while the top row keeps its 640.
    EXPECT_EQ(DrawnInRow(c, 240), 645);
    EXPECT_EQ(RowShift(c, 240), -2);
    EXPECT_EQ(DrawnInRow(c, 0), 640);
    EXPECT_EQ(RowShift(c, 0), 0);
    ASSERT_EQ(DrawPattern(c, 3, 255), 0);
    // The vertical bulge is counted down column 320, margins included: 480 rows become 483.
    int32_t column = 0;
    for (int32_t y = -c.m; y < c.h + c.m; ++y) column += c.Drawn(320, y);
    EXPECT_EQ(column, 483);
}

TEST(WavePatterns, RowsShiftByTheCosine) {
    ScopedTrigTables trig(true);
    // A height of 300 gives access to row 256, half a period of the long wave, and the margin of
    // 512 holds the largest shift of 508.
    PatternCanvas c(64, 300, 512);
    struct Case {
        uint32_t index;
        // Patterns 23 and 24 turn from one extreme to the other in 256 rows, 25 and 26 in 32. The
        // largest shift in these cases is 2 x (255 - a) for pattern 23, so 508, 254 and 0 at
        // stages 1, 128 and 255, and 255 - a for pattern 25.
        int32_t a, row, shift;
    } cases[] = {
        {23, 1, 0, 508},   {23, 1, 256, -508}, {23, 1, 128, 0},  {24, 1, 0, -508}, {24, 1, 256, 508},
        {25, 1, 0, 254},   {25, 1, 32, -254},  {26, 1, 0, -254}, {23, 255, 0, 0},  {23, 255, 256, 0},
        {25, 255, 32, 0},  {23, 128, 0, 254},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(DrawPattern(c, k.index, k.a), 0);
        EXPECT_EQ(RowShift(c, k.row), k.shift) << k.index << " at " << k.a << " row " << k.row;
    }
}

TEST(WavePatterns, InvertedWavesShiftTheOtherWay) {
    ScopedTrigTables trig(true);
    PatternCanvas c(64, 300, 512);
    // A second canvas keeps both results readable at once for the comparison row by row.
    PatternCanvas inverted(64, 300, 512);
    for (auto [index, mirror] : {std::pair{23u, 24u}, std::pair{25u, 26u}}) {
        for (int32_t a : {1, 77, 200, 254}) {
            ASSERT_EQ(DrawPattern(c, index, a), 0);
            ASSERT_EQ(DrawPattern(inverted, mirror, a), 0);
            for (int32_t y = 0; y < c.h; ++y) {
                const auto s = RowShift(c, y), t = RowShift(inverted, y);
                // Both rows must have a shift before the optionals are dereferenced below.
                ASSERT_TRUE(s && t);
                // The arithmetic shift rounds both toward minus infinity.
                EXPECT_GE(*s + *t, -1) << index << " at " << a << " row " << y;
                EXPECT_LE(*s + *t, 0) << index << " at " << a << " row " << y;
            }
        }
    }
}

}  // namespace
}  // namespace pmk
