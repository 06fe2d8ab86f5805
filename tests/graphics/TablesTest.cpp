/*
 * Pins exact values of the drawing tables, the rotated-quad corners, the gradient ramps and the
 * seeded random sequence, so that a change in rounding shows up. The blend tables are globals
 * filled once before the fixture's first test, while trig tables and gradients are locals of the
 * tests that use them. ComputeRotatedQuad finds its trig table through gTrigTables, so that
 * pointer must be set before a call can succeed. GradientTable::Build picks its 32-bit pixel
 * routine by the global gHasMmx, which is therefore saved and put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/GradientTable.h"
#include "graphics/PatternRandom.h"
#include "graphics/TrigTables.h"

namespace pmk {
namespace {

class TablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
};

TEST_F(TablesTest, BlendTablesHoldTheGivenValues) {
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(gMulTable[255][v], v);
        EXPECT_EQ(gMulTable[v][255], v);
        EXPECT_EQ(gAlphaUnionTable[0][v], v);
        EXPECT_EQ(gAlphaUnionTable[255][v], 255);
        // A transparent destination gives the source the full share, even at [0][0], where both
        // are transparent; otherwise a transparent source gets 0.
        EXPECT_EQ(gAlphaOverWeightTable[0][v], 255);
        EXPECT_EQ(gAlphaOverWeightTable[v][0], v == 0 ? 255 : 0);
    }
    EXPECT_EQ(gMulTable[128][128], 64);
    EXPECT_EQ(&gMulTable[255][0] - 256 * 55, &gMulTable[200][0]);
    struct {
        int d, s, share;
    } over[] = {{255, 128, 128}, {128, 128, 170}, {1, 1, 127}, {200, 100, 115}};
    // The share is s * 255 / union, rounded down: for 128 over 128 the union is about 191.75, and
    // 32640 / 191.75 gives 170.
    for (const auto& o : over) EXPECT_EQ(gAlphaOverWeightTable[o.d][o.s], o.share) << o.d << "," << o.s;
    // An opaque source takes the whole share over any destination; [17][30] is 170.
    // Evaluated in single precision, some of these come out one lower.
    for (int d = 0; d < 256; ++d) EXPECT_EQ(gAlphaOverWeightTable[d][255], 255) << d;
    EXPECT_EQ(gAlphaOverWeightTable[17][30], 170);

    // Negative indexes are valid here, so gClamp has to point inside its storage rather than at
    // the start.
    EXPECT_EQ(gClamp[-768], 0);
    EXPECT_EQ(gClamp[-1], 0);
    EXPECT_EQ(gClamp[0], 0);
    EXPECT_EQ(gClamp[200], 200);
    EXPECT_EQ(gClamp[255], 255);
    EXPECT_EQ(gClamp[1023], 255);

    // A nonzero value weighs one more than itself, 1 giving 2 and 255 giving 256, so that full
    // weight can be divided by 256; 0 stays 0.
    EXPECT_EQ(gAlphaWeightTable[0][0], 0);
    EXPECT_EQ(gAlphaWeightTable[1][0], 2);
    EXPECT_EQ(gAlphaWeightTable[255][2], 256);
    EXPECT_EQ(gAlphaWeightTable[255][3], 0);
}

TEST_F(TablesTest, TrigTablesTruncate) {
    TrigTables t;
    EXPECT_EQ(t.cosine[0], 0x10000);
    // A full turn is 512 steps and 0x10000 stands for 1.0, so index 128 is a quarter turn.
    EXPECT_EQ(t.cosine[128], 0);
    EXPECT_EQ(t.cosine[256], -0x10000);
    EXPECT_EQ(t.cosine[384], 0);
    // 45 degrees: 46340.95 truncates, one below the rounded value.
    EXPECT_EQ(t.cosine[64], 46340);
    EXPECT_EQ(t.cosine[512 - 64], 46340);
    EXPECT_EQ(t.cosine[256 - 64], -46340);
    EXPECT_EQ(t.cosine[256 + 64], -46340);
    EXPECT_EQ(t.arctangent[0], 0);
    // The tangent is 255 / 256 and a turn counts 65536: the angle is about 8171.6, cut to 8171.
    EXPECT_EQ(t.arctangent[255], 8171);
    EXPECT_EQ(t.cosineDouble, nullptr);
    EXPECT_TRUE(t.BuildCosineTableDouble());
    // The comparison is exact. The cosine of the double nearest to a quarter turn is about 6e-17,
    // which would fail here.
    EXPECT_EQ(t.cosineDouble[128], 0.0);
    EXPECT_EQ(t.cosineDouble[256], -1.0);
}

TEST_F(TablesTest, RotatedQuadOfAQuarterTurnSwapsTheBox) {
    TrigTables t;
    gTrigTables = &t;
    PointD c[4];
    int32_t w = 0, h = 0, x = 0, y = 0;
    // No turn at scale 1.0, a full turn of 512 and a scale of 0.0 are all refused, so callers must
    // handle false.
    EXPECT_FALSE(ComputeRotatedQuad(c, 0, 0, 0, 1.0, 100, 50, 0, 0, &w, &h, nullptr, nullptr));
    EXPECT_FALSE(ComputeRotatedQuad(c, 0, 0, 512, 1.0, 100, 50, 0, 0, &w, &h, nullptr, nullptr));
    EXPECT_FALSE(ComputeRotatedQuad(c, 5, 5, 0, 0.0, 100, 50, 0, 0, &w, &h, nullptr, nullptr));

    ASSERT_TRUE(ComputeRotatedQuad(c, 0, 0, 128, 1.0, 100, 50, 0, 0, &w, &h, &x, &y));
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -99);  // trunc(-99.5)
    // top-left goes to the bottom-left of the box, top-right to its top-left.
    EXPECT_DOUBLE_EQ(c[0].x, -0.5);
    EXPECT_DOUBLE_EQ(c[0].y, 99.5);
    EXPECT_DOUBLE_EQ(c[1].x, -0.5);
    EXPECT_DOUBLE_EQ(c[1].y, -0.5);

    // Without out x, y the corners carry the box position.
    ASSERT_TRUE(ComputeRotatedQuad(c, 10, 20, 128, 1.0, 100, 50, 0, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_DOUBLE_EQ(c[1].x, 9.5);
    EXPECT_DOUBLE_EQ(c[1].y, 20 - 99 - 0.5);
    // The global points at the local t, so it is cleared before t goes; without tables the same
    // call gives false.
    gTrigTables = nullptr;
    EXPECT_FALSE(ComputeRotatedQuad(c, 10, 20, 128, 1.0, 100, 50, 0, 0, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(TablesTest, GradientBuildsRampsAndRefusesBadArguments) {
    GradientTable g;
    EXPECT_EQ(g.Build(1, 0, 200, 8), 1);
    EXPECT_EQ(g.entries, nullptr);
    EXPECT_EQ(g.count, 0);
    EXPECT_EQ(g.Build(4, 0, 200, 24), 3);
    EXPECT_EQ(g.entries, nullptr);

    ASSERT_EQ(g.Build(2, 0, 200, 8), 0);
    const auto* b = static_cast<const uint8_t*>(g.entries);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 100);  // weight index 128, weight 129

    ASSERT_EQ(g.Build(4, 0, 255, 8), 0);
    b = static_cast<const uint8_t*>(g.entries);
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{0, 64, 128, 192}));
    // A falling ramp is the rising one mirrored, so it starts at 192 and ends exactly on 0.
    // Stepping down from 255 by the floor rule would give other values.
    ASSERT_EQ(g.Build(4, 255, 0, 8), 0);
    b = static_cast<const uint8_t*>(g.entries);
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{192, 128, 64, 0}));
    EXPECT_EQ(g.from, 255);
    EXPECT_EQ(g.to, 0);

    int result = -5;
    GradientTable built;
    GradientTable::GradientTableBuilt(&built, &result, 3, 10, 20, 8);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(built.count, 3);
    g.Clear();
    EXPECT_EQ(g.from, -1);
    EXPECT_EQ(g.count, 0);
}

TEST_F(TablesTest, GradientVariantsDifferOnlyInThePlainRedBorrow) {
    // Alpha comes from the start colour; each channel follows from + floor(diff * w / 256).
    struct Case {
        uint32_t from, to, weight, mmx, plain;
    } cases[] = {
        {0x80000000, 0x00FFFFFF, 129, 0x80808080, 0x80808080},
        {0x00FFFFFF, 0x00000000, 129, 0x007E7E7E, 0x007E7E7E},
        // Blue falls while red holds: the plain variant's red borrows one.
        {0x0010200F, 0x00102000, 100, 0x00102009, 0x000F2009},
        // Red rising by a multiple of 256 / weight also borrows.
        {0x0000000F, 0x00010000, 256, 0x00010000, 0x00000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(GradientPixelMmx(c.from, c.to, c.weight), c.mmx);
        EXPECT_EQ(GradientPixelPlain(c.from, c.to, c.weight), c.plain);
    }
    // Over many ramps the two agree except for that one red step.
    for (uint32_t from = 0; from < 0x01000000; from += 0x00071F3B) {
        for (uint32_t to = 0; to < 0x01000000; to += 0x000B3D17) {
            // Steps of 17 run from 0 to 255 and miss 256, which the last named case above covers.
            for (uint32_t w = 0; w <= 256; w += 17) {
                const uint32_t m = GradientPixelMmx(from, to, w), p = GradientPixelPlain(from, to, w);
                EXPECT_EQ(m & 0xFF00FFFF, p & 0xFF00FFFF);
                const int red = static_cast<int>((m >> 16) & 0xFF) - static_cast<int>((p >> 16) & 0xFF);
                EXPECT_TRUE(red == 0 || (red == 1 && (to & 0xFF) < (from & 0xFF))) << from << " " << to << " " << w;
            }
        }
    }
}

TEST_F(TablesTest, GradientPixelsFollowTheMmxFlag) {
    const uint8_t saved = gHasMmx;
    GradientTable g;
    gHasMmx = 1;
    ASSERT_EQ(g.Build(2, 0x0010200F, 0x00102000, 32), 0);
    // Entry 1 of 2 has weight 129: blue is 15 + floor(-15 * 129 / 256) = 15 - 8 = 7.
    EXPECT_EQ(static_cast<const uint32_t*>(g.entries)[1], 0x00102007u);
    gHasMmx = 0;
    ASSERT_EQ(g.Build(2, 0x0010200F, 0x00102000, 32), 0);
    EXPECT_EQ(static_cast<const uint32_t*>(g.entries)[1], 0x000F2007u);
    EXPECT_EQ(static_cast<const uint32_t*>(g.entries)[0], 0x0010200Fu);
    gHasMmx = saved;
}

// The generator's state is shared by static calls, so seeding must reset all of it for the 200
// draws to repeat.
TEST(PatternRandom, SeedRepeatsTheSequence) {
    PatternRandom::Seed(161803398);
    std::vector<int32_t> first;
    for (int i = 0; i < 200; ++i) first.push_back(PatternRandom::Draw());
    PatternRandom::Seed(161803398);
    for (int i = 0; i < 200; ++i) {
        const int32_t v = PatternRandom::Draw();
        EXPECT_EQ(v, first[i]);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 1000000000);
    }
    PatternRandom::Seed(12345);
    EXPECT_NE(PatternRandom::Draw(), first[0]);
}

}  // namespace
}  // namespace pmk
