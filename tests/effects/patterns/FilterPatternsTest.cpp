/*
 * Checks the patterns that compute colours or pick other source pixels: the cross-fade, the two
 * mosaics and the negative. Expected values are rebuilt from CoordinatePixel, or the source point
 * shown at a position is read back from the canvas. The margin is checked too, so writes outside
 * the image area fail.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effects/patterns/TransitionPatterns.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::CoordinatePixel;
using testsupport::DrawPattern;
using testsupport::PatternCanvas;
using testsupport::SourcePoint;

// Product of two 0 to 255 values scaled back to that range and rounded to nearest: 128 x 32 gives
// 4223 / 255 = 16.
uint32_t Mul(uint32_t p, uint32_t q) { return (p * q + 127) / 255; }

TEST(CrossFadePattern, WeightsFollowTheProgressAndKeepAlpha) {
    PatternCanvas c(37, 23, 2);
    const uint32_t under = 0x40C08020;
    struct Case {
        int32_t a;
    } cases[] = {{128}, {2}, {255}};
    for (const auto& k : cases) {
        // The fade needs a known colour beneath it, so the test fills the destination itself and
        // calls DrawTransitionPattern directly.
        c.destination.FillArgbRect(under, nullptr);
        ASSERT_EQ(DrawTransitionPattern(53, &c.destination, &c.source, k.a, 2, 2, 0, nullptr), 0);
        for (int32_t y = 0; y < c.h; ++y) {
            for (int32_t x = 0; x < c.w; ++x) {
                const uint32_t s = CoordinatePixel(x, y);
                uint32_t want = under & 0xFF000000;
                for (int shift : {0, 8, 16}) {
                    const uint32_t d = (under >> shift) & 255, v = (s >> shift) & 255;
                    // The weights add up to 255: 128 and 127 at stage 128, 1 and 254 at stage 255,
                    // so the last stage still keeps a trace of the destination. Each product is
                    // rounded before the sum; rounding the sum once could differ by one.
                    want |= (Mul(256 - k.a, d) + Mul(k.a - 1, v)) << shift;
                }
                ASSERT_EQ(c.destination.GetPixel(x + 2, y + 2), want) << k.a << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(c.destination.GetPixel(0, 0), under);
    }
}

TEST(CrossFadePattern, FirstStageDrawsNothing) {
    PatternCanvas c(8, 8, 2);
    for (int32_t mode : {0, 1}) {
        ASSERT_EQ(DrawPattern(c, 53, 1, mode), 0);
        EXPECT_TRUE(testsupport::EveryPixel(c, [](int32_t, int32_t) { return std::nullopt; })) << mode;
    }
}

TEST(MosaicPatterns, CornerGridBlocksOfSixtyFourAtTheStart) {
    PatternCanvas c(640, 480, 2);
    ASSERT_EQ(DrawPattern(c, 69, 1), 0);
    EXPECT_TRUE(testsupport::EveryPixel(c, [&](int32_t x, int32_t y) -> std::optional<SourcePoint> {
        if (x < 0 || y < 0 || x >= c.w || y >= c.h) return std::nullopt;
        // Column 130 shows column 128. The bottom blocks start at row 448 and are cut to 32 rows.
        return SourcePoint{x / 64 * 64, y / 64 * 64};
    }));
}

TEST(MosaicPatterns, CentredGridPutsEqualPartialBlocksAtBothEdges) {
    PatternCanvas c(640, 480, 2);
    ASSERT_EQ(DrawPattern(c, 68, 1), 0);
    // Runs of one source column along a row: the inner ones 64 wide, the two outer ones equal.
    std::vector<int32_t> runs;
    // No source column is -1, so the first pixel opens a run and runs.back() has an element to
    // count in.
    int32_t last = -1;
    for (int32_t x = 0; x < c.w; ++x) {
        const int32_t sx = c.At(x, 100)->x;
        if (sx != last) runs.push_back(0);
        ++runs.back();
        last = sx;
    }
    ASSERT_GE(runs.size(), 3u);
    // With 640 columns, equal ends below 64 can only be 32 each, around nine whole blocks.
    EXPECT_EQ(runs.front(), runs.back());
    EXPECT_LT(runs.front(), 64);
    for (size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i], 64) << i;
}

TEST(MosaicPatterns, LastStagesShowThePlainSource) {
    PatternCanvas c(37, 23, 2);
    for (uint32_t index : {68u, 69u}) {
        for (int32_t a : {252, 253, 254, 255}) {
            ASSERT_EQ(DrawPattern(c, index, a), 0);
            // From 252 on each pixel shows its own source pixel, so the blocks have shrunk to one
            // pixel.
            EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t, int32_t) { return true; })) << index << " at " << a;
        }
    }
}

TEST(NegativePattern, EveryStageInvertsTheColourAndKeepsAlpha) {
    PatternCanvas c(37, 23, 2);
    for (int32_t a : {1, 128, 255}) {
        ASSERT_EQ(DrawPattern(c, 70, a), 0);
        for (int32_t y = -2; y < c.h + 2; ++y) {
            for (int32_t x = -2; x < c.w + 2; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < c.w && y < c.h;
                ASSERT_EQ(c.destination.GetPixel(x + 2, y + 2),
                          inside ? CoordinatePixel(x, y) ^ 0xFFFFFFu : testsupport::kSentinel)
                    << a << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace pmk
