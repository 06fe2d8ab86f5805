#include <gtest/gtest.h>

#include <cstdlib>

#include "effects/patterns/TransitionPatterns.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::DrawPattern;
using testsupport::PatternCanvas;
using testsupport::ScopedTrigTables;
using testsupport::SourcePoint;

// Calls check(dx, dy) with the displacement of every drawn pixel.
template <class Check>
void ForEachDisplacement(const PatternCanvas& c, Check check) {
    for (int32_t y = -c.m; y < c.h + c.m; ++y)
        for (int32_t x = -c.m; x < c.w + c.m; ++x)
            if (const auto at = c.At(x, y)) check(x - at->x, y - at->y);
}

TEST(ScatterPatterns, LastStageDisplacesDownRightByLessThanFive) {
    PatternCanvas c(640, 480, 8);
    ASSERT_EQ(DrawPattern(c, 54, 255), 0);  // e = 5
    int outside = 0;
    ForEachDisplacement(c, [&](int32_t dx, int32_t dy) { outside += dx < 0 || dx > 4 || dy < 0 || dy > 4; });
    EXPECT_EQ(outside, 0);
}

TEST(ExplodePatterns, CentreCellStaysInPlace) {
    PatternCanvas c(640, 480, 8);
    for (uint32_t index : {55u, 56u}) {
        for (int32_t a : {1, 128, 255}) {
            ASSERT_EQ(DrawPattern(c, index, a), 0);
            const int32_t cw = index == 55 ? 4 : 2;
            for (int32_t y = 240; y < 242; ++y)
                for (int32_t x = 320; x < 320 + cw; ++x) EXPECT_EQ(c.At(x, y), (SourcePoint{x, y})) << index << " at " << a;
        }
    }
}

TEST(ExplodePatterns, RotateExplodeEndsNearHome) {
    ScopedTrigTables trig(true);
    PatternCanvas c(640, 480, 16);
    ASSERT_EQ(DrawPattern(c, 63, 255), 0);
    // Two steps of turn move a corner 400 pixels out by about 10; the explosion adds at most e = 5.
    int far = 0;
    ForEachDisplacement(c, [&](int32_t dx, int32_t dy) { far += std::abs(dx) > 14 || std::abs(dy) > 14; });
    EXPECT_EQ(far, 0);
}

TEST(SwirlPatterns, WideOffsetsAreFormedWithoutOverflow) {
    ScopedTrigTables trig(true);
    // Only the cell at (636, 0) is visible: every other pixel carries the source's key.
    PatternCanvas c(640, 480, 700);
    ASSERT_EQ(c.source.SetColorKey(0x12, 0x34, 0x56), 0);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            if (!(x >= 636 && y < 2)) c.source.SetPixel(x, y, 0x00123456);
    // vx 316, vy -240, L 396.
    struct Case {
        int32_t a, dx, dy;
    } cases[] = {
        {192, 223, 0},   // theta 128: sin 65536, cos 0; rx 204, e 280
        {1, -22, -676},  // theta 510: sin -1608, cos 65516; rx -5, ry -155, e 1116
    };
    for (const auto& k : cases) {
        ASSERT_EQ(DrawPattern(c, 58, k.a), 0);
        EXPECT_EQ(c.At(636 + k.dx, 0 + k.dy), (SourcePoint{636, 0})) << k.a;
    }
}

TEST(RotatePatterns, HalfTurnPlacesCellsAtTheirPointReflection) {
    ScopedTrigTables trig(true);
    PatternCanvas c(640, 480, 8);
    ASSERT_EQ(DrawPattern(c, 61, 128), 0);
    // A 4 x 4 cell with corner (cx, cy) lands with its corner at (640 - cx, 480 - cy), unturned.
    EXPECT_TRUE(testsupport::EveryPixel(c, [](int32_t x, int32_t y) -> std::optional<SourcePoint> {
        const int32_t i = ((x % 4) + 4) % 4, j = ((y % 4) + 4) % 4;
        const int32_t cx = 640 - x + i, cy = 480 - y + j;
        if (cx < 0 || cx >= 640 || cy < 0 || cy >= 480) return std::nullopt;
        return SourcePoint{cx + i, cy + j};
    }));
}

TEST(RotatePatterns, AlmostFullTurnEndsNearHome) {
    ScopedTrigTables trig(true);
    PatternCanvas c(64, 48, 8);
    for (uint32_t index : {60u, 61u, 62u}) {
        ASSERT_EQ(DrawPattern(c, index, 255), 0);
        int far = 0;
        ForEachDisplacement(c, [&](int32_t dx, int32_t dy) { far += std::abs(dx) > 2 || std::abs(dy) > 2; });
        EXPECT_EQ(far, 0) << index;
    }
}

}  // namespace
}  // namespace pmk
