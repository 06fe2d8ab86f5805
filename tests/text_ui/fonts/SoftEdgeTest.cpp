/*
 * Checks the byte arithmetic behind soft glyph edges: the weight normaliser, the spreading of a
 * cell into a larger buffer, the weighted add and the in-place scalers. Weights are 16.16 fixed
 * point, so 65536 means 1.0, and sums stop at 255. The plain and the MMX routes are held to the
 * same bytes, with Expected as the reference formula for the weighted add.
 */
#include "text_ui/fonts/SoftEdge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/BlendTables.h"
#include "tests/support/SurfaceFixtures.h"

namespace pmk {
namespace {

using testsupport::MmxSwitch;

class SoftEdge : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
};

TEST_F(SoftEdge, NormaliserPerRadius) {
    // The values equal 65536 divided by the sum of radius + 1 - floor(distance) over the pixels
    // around the centre, where that is positive. Radius 1 sums to 2 + 8 * 1 = 10, giving 6553;
    // radius 3 sums to 80, giving 819. A negative radius counts as 0.
    const struct {
        int32_t radius;
        int32_t normaliser;
    } cases[] = {{0, 65536}, {1, 6553}, {2, 1872}, {3, 819}, {4, 439}, {-1, 65536}};
    for (const auto& c : cases) EXPECT_EQ(SoftEdgeNormaliser(c.radius), c.normaliser) << "radius " << c.radius;
}

TEST_F(SoftEdge, LoneFullPixelSpreadsByDistance) {
    // Radius 2, strength 1024: weights 22464, 14976 and 7488 give 87, 58, 29.
    const uint8_t source[4] = {255, 0, 0, 0};
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        // The 0xEE fill exposes any byte the call leaves unwritten, the padding columns 5 to 7
        // included.
        std::vector<uint8_t> dst(8 * 5, 0xEE);
        ASSERT_TRUE(SpreadCoverage(dst.data(), 8, 5, source, 4, 1, 1, 1024, 2, 0));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                // Within radius 2 the larger of the two axis distances equals the floored true
                // distance: the corner is 2.83 away and counts as 2. Padding is marked -1.
                const int ring = x >= 5 ? -1 : std::max(std::abs(x - 2), std::abs(y - 2));
                // 255 * 22464 >> 16 is 87; the weight is 1872 * 3 * 4, from the normaliser, the
                // centre's 3 and strength 1024 / 256.
                const int expected = ring < 0 ? 0 : (ring == 0 ? 87 : ring == 1 ? 58 : 29);
                EXPECT_EQ(dst[y * 8 + x], expected) << "mmx " << int(mmx) << " at " << x << "," << y;
            }
    }
}

TEST_F(SoftEdge, SpreadRefusesATooSmallDestination) {
    const uint8_t source[4] = {255, 255, 0, 0};
    std::vector<uint8_t> dst(4 * 5, 0xEE);
    // Two columns plus 2 x 2 need a pitch of 6.
    EXPECT_FALSE(SpreadCoverage(dst.data(), 4, 5, source, 4, 2, 1, 1024, 2, 0));
    // Even a refused call clears the destination.
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 0; }));
}

// min(255, d + (w * s >> 16)), nothing for weights of 0 and below.
uint8_t Expected(uint8_t d, uint8_t s, int32_t w) {
    if (w <= 0) return d;
    // The product needs 64 bits: INT32_MAX * 255 does not fit in 32.
    return static_cast<uint8_t>(std::min<int64_t>(255, d + ((int64_t{w} * s) >> 16)));
}

TEST_F(SoftEdge, AddScaledCoverageVariantsMatchTheFormula) {
    // Weights from 32768 up are where a signed 16-bit multiply goes wrong.
    const int32_t weights[] = {-7, 0, 1, 7488, 22464, 32767, 32768, 40000, 65535, 65536, 100000, 1 << 24, INT32_MAX};
    // Offset 3 plus width 40 ends at column 43, inside the pitch.
    constexpr int kPitch = 48;
    uint32_t seed = 12345;
    // The fixed seed gives the same bytes on every run, so a failing case can be repeated.
    auto next = [&] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
    for (int32_t weight : weights)
        for (int width = 1; width <= 40; ++width)
            for (int offset = 0; offset < 4; ++offset) {
                // The destination has one row more than the two written from row 1 on. The whole
                // buffers are compared, so a write to row 0 or beside the cell shows up too.
                std::vector<uint8_t> src(kPitch * 2), dst(kPitch * 3);
                for (auto& v : src) v = next();
                for (auto& v : dst) v = next();
                std::vector<uint8_t> want = dst;
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < width; ++x) {
                        uint8_t& d = want[(y + 1) * kPitch + offset + x];
                        d = Expected(d, src[y * kPitch + x], weight);
                    }
                std::vector<uint8_t> plain = dst, sse = dst;
                AddScaledCoverage(plain.data(), offset, 1, kPitch, src.data(), width, 2, kPitch, weight);
                AddScaledCoverageMmx(sse.data(), offset, 1, kPitch, src.data(), width, 2, kPitch, weight);
                ASSERT_EQ(plain, want) << "plain, weight " << weight << " width " << width << " offset " << offset;
                ASSERT_EQ(sse, want) << "sse2, weight " << weight << " width " << width << " offset " << offset;
            }
}

TEST_F(SoftEdge, ByteScalers) {
    std::vector<uint8_t> bytes = {0, 100, 255};
    // Each call works on the previous result. Strength 1024 bypasses the formula below, which
    // would turn 100 into 402.
    ScaleCoverage(bytes.data(), 3, 1024);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 100, 255})) << "strength 1024 leaves coverage";
    ScaleCoverage(bytes.data(), 3, 128);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 50, 128})) << "(v * 128 + 127) / 255";
    ScaleCoverage(bytes.data(), 3, -5);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0}));

    // Levels are multiplied by 16 and capped: 15 gives 240, while 16 gives 256 and is stored as
    // 255.
    std::vector<uint8_t> gray4 = {0, 1, 15, 16, 17};
    ScaleGray16(gray4.data(), 5);
    EXPECT_EQ(gray4, (std::vector<uint8_t>{0, 16, 240, 255, 255}));
    // Here the factor is 4: 63 gives 252, and 64 reaches the cap.
    std::vector<uint8_t> gray8 = {0, 1, 63, 64, 65};
    ScaleGray64(gray8.data(), 5);
    EXPECT_EQ(gray8, (std::vector<uint8_t>{0, 4, 252, 255, 255}));
}

}  // namespace
}  // namespace pmk
