#include "graphics/BlitTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "tests/support/KernelWidths.h"
#include "tests/support/PixelFixtures.h"

namespace pmk {
namespace {

using testsupport::MixedPixels;

testing::Message Describe(const BlitKey& k) {
    testing::Message m;
    m << "op " << static_cast<int>(k.op) << " " << int{k.srcBpp} << "->" << int{k.dstBpp} << (k.keyed ? " keyed" : "")
      << (k.mirror ? " mirror" : "") << (k.stretch ? " stretch" : "");
    return m;
}

TEST(BlitTable, EveryKeyHasOneGeneralRowAndEverySimdRowAReference) {
    const auto general = BlitTable::GeneralRows();
    for (size_t i = 0; i < general.size(); ++i) {
        for (size_t j = i + 1; j < general.size(); ++j) {
            EXPECT_FALSE(general[i].key == general[j].key) << Describe(general[i].key);
        }
    }
    // A kernel without a scalar reference could not be proved against one.
    for (const BlitRow& row : BlitTable::SimdRows()) {
        bool found = false;
        for (const BlitRow& g : general) found = found || g.key == row.key;
        EXPECT_TRUE(found) << Describe(row.key);
    }
    const BlitTable plain(false), simd(true);
    for (const BlitRow& row : general) EXPECT_EQ(plain.Find(row.key), row.kernel) << Describe(row.key);
    for (const BlitRow& row : BlitTable::SimdRows()) EXPECT_EQ(simd.Find(row.key), row.kernel) << Describe(row.key);
}

TEST(BlitTable, KeysNoRowDrawsFindNothing) {
    const BlitTable table(true);
    const BlitKey none[] = {
        {BlitOp::Copy, 8, 32, false, false, false},   // 32 bits into 8 needs a colour search
        {BlitOp::Copy, 24, 24, false, false, false},  // depths outside the table
        {BlitOp::Copy, 32, 16, false, false, false},
        {BlitOp::Copy, 32, 0, false, false, false},    // a copy needs a source
        {BlitOp::FillRgb, 8, 0, false, false, false},  // RGB of an index
        {BlitOp::Count, 32, 32, false, false, false},
    };
    for (const BlitKey& k : none) EXPECT_EQ(table.Find(k), nullptr) << Describe(k);
}

TEST(BlitTable, ActiveTableFollowsTheMmxFlagWhenChosen) {
    const BlitKey copy{BlitOp::Copy, 32, 32, false, false, false};
    const uint8_t saved = gHasMmx;
    gHasMmx = 1;
    ChooseActiveBlitTable();
    EXPECT_EQ(ActiveBlitTable().Find(copy), BlitTable(true).Find(copy));
    gHasMmx = 0;
    EXPECT_EQ(ActiveBlitTable().Find(copy), BlitTable(true).Find(copy)) << "chosen once, not on every blit";
    ChooseActiveBlitTable();
    EXPECT_EQ(ActiveBlitTable().Find(copy), BlitTable(false).Find(copy));
    gHasMmx = saved;
    ChooseActiveBlitTable();
}

constexpr int32_t kRows = 3;
constexpr Skip kPitch = 80 * 4 + 16;  // room for width 67 plus any offset
constexpr size_t kMargin = 16;        // read and write starts move within it

// One draw of a key over a random picture: width and offsets vary, the
// source may be read upside down, a stretch continues a clipped mapping.
// Positions are offsets, so a copy of a draw draws into its own buffers.
struct Draw {
    std::vector<uint8_t> src, dst;
    std::vector<uint32_t> palette;
    StretchSteps steps{};
    SmoothSteps smooth{};
    std::vector<uint8_t> rule, ramp;
    bool ruled = false;
    Skip ruleSkip = 0;
    size_t dstAt = 0;
    ptrdiff_t srcAt = -1;  // none
    Skip dstSkip = 0, srcStep = 0;
    int32_t width = 0, height = kRows;
    uint32_t key = 0, value = 0;
    uint32_t dstWeights = 0, srcWeights = 0;

    void Run(BlitKernel kernel) {
        kernel(dst.data() + dstAt, srcAt < 0 ? nullptr : src.data() + srcAt, dstSkip, srcStep, width, height,
               BlitExtras{&steps, palette.data(), key, value, dstWeights, srcWeights, gMulTable[value & 0xFF],
                          value >> 24, &smooth, ruled ? rule.data() + kMargin : nullptr, ruleSkip, ramp.data()});
    }
};

// Weight words mixing 0, 255 and random bytes per channel.
uint32_t MixedWeights(std::mt19937& rng) {
    uint32_t w = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t pick = rng() % 3;
        w |= (pick == 0 ? 0 : pick == 1 ? 255 : rng() & 0xFF) << (8 * c);
    }
    return w;
}

Draw MakeDraw(std::mt19937& rng, const BlitKey& k, int32_t width, int offset) {
    Draw d;
    const size_t bytes = kMargin + kPitch * kRows + kMargin;
    d.src = MixedPixels(rng, bytes);
    d.dst = MixedPixels(rng, bytes);
    for (int i = 0; i < 256; ++i) d.palette.push_back(static_cast<uint32_t>(rng()));
    const Skip sBytes = k.srcBpp / 8, dBytes = k.dstBpp / 8;
    const bool flip = rng() & 1;
    const Skip pitch = flip ? -kPitch : kPitch;
    const ptrdiff_t firstRow = kMargin + (offset * 7) % 16 + (flip ? (kRows - 1) * kPitch : 0);
    d.dstAt = kMargin + offset;
    d.dstSkip = kPitch - width * dBytes;
    d.width = width;
    d.key = k.srcBpp == 8 ? 0xFF : 0xFFFFFFFF;
    // Across the widths and offsets of one key every opacity comes up.
    d.value = k.srcBpp == 0 ? static_cast<uint32_t>(rng()) : static_cast<uint32_t>(width * 16 + offset) & 0xFF;
    d.rule = MixedPixels(rng, bytes);
    d.ramp = MixedPixels(rng, 256);
    d.ruled = k.op != BlitOp::RuleAlpha || (rng() & 1);
    d.ruleSkip = kPitch - width;
    d.dstWeights = MixedWeights(rng);
    d.srcWeights = MixedWeights(rng);
    if (k.srcBpp == 0) return d;
    if (k.op == BlitOp::Smooth) {
        // Positions and their right and lower neighbours stay inside the rows given.
        d.smooth = SmoothSteps{static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()) >> 2,
                               rng() % ((uint64_t{76} << 32) / 67), rng() % (uint64_t{1} << 30)};
        d.srcAt = kMargin + (offset * 7) % 16;
        d.srcStep = kPitch;
    } else if (k.stretch) {
        // As a clipped blit: the first `cut` columns of `full` are not drawn,
        // the source start and the accumulator advanced past them.
        const int32_t srcW = 1 + static_cast<int32_t>(rng() % 80), srcH = 1 + static_cast<int32_t>(rng() % kRows);
        const int32_t full = width + static_cast<int32_t>(rng() % 8), cut = full - width;
        int64_t error = -(full + 1) + int64_t{cut} * (srcW % full);
        const int64_t carries = error >= 0 ? error / full + 1 : 0;
        error -= carries * full;
        const int64_t skip = int64_t{cut} * (srcW / full) + carries;
        d.steps = StretchSteps{static_cast<int32_t>(error),
                               srcW % full,
                               full,
                               srcW / full,
                               -(kRows + 1),
                               srcH % kRows,
                               kRows,
                               srcH / kRows};
        d.srcAt = firstRow + (k.mirror ? srcW - skip : skip) * sBytes;
        d.srcStep = pitch;
    } else {
        d.srcAt = firstRow + (k.mirror ? width * sBytes : 0);
        d.srcStep = pitch + (k.mirror ? 1 : -1) * width * sBytes;
    }
    return d;
}

// The table's rows in four cases, each row in one: all of them in one case took a minute under
// the sanitizers, in one shard.
class BlitTableQuarter : public ::testing::TestWithParam<int> {};

TEST_P(BlitTableQuarter, EveryKernelMatchesTheGeneralPathBitForBit) {
    InitBlendTables();
    const BlitTable general(false), simd(true);
    std::mt19937 rng(99 + GetParam());
    testsupport::ForEachKernelWidth([&] {
        size_t index = 0;
        for (const BlitRow& row : BlitTable::GeneralRows()) {
            if (index++ % 4 != static_cast<size_t>(GetParam())) continue;
            if (BlitTable::DiffersFromGeneral(row.key.op)) continue;
            const BlitKernel fast = simd.Find(row.key), reference = general.Find(row.key);
            ASSERT_NE(fast, nullptr);
            for (int32_t width = 1; width <= 67; ++width) {
                for (int offset = 0; offset < 16; ++offset) {
                    SCOPED_TRACE(Describe(row.key) << " width " << width << " offset " << offset);
                    Draw a = MakeDraw(rng, row.key, width, offset);
                    Draw b = a;
                    const std::vector<uint8_t> before = a.dst;
                    a.Run(fast);
                    b.Run(reference);
                    ASSERT_EQ(a.dst, b.dst);
                    ASSERT_EQ(a.src, b.src);
                    if (width == 67 && offset == 0) {
                        EXPECT_NE(a.dst, before) << "nothing drawn";
                    }
                }
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, BlitTableQuarter, ::testing::Range(0, 4));

// The SSE2 rules where they differ from the general ones, per pixel.
uint32_t SimdRule(BlitOp op, uint32_t d, uint32_t s, const Draw& draw) {
    uint32_t out = 0;
    const uint32_t a = s >> 24;
    for (int c = 0; c < 3; ++c) {
        const int dc = (d >> (8 * c)) & 0xFF, sc = (s >> (8 * c)) & 0xFF;
        int v = 0;
        if (op == BlitOp::BlendAlpha) {
            const int ws = a == 255 ? 256 : static_cast<int>(a);
            v = std::min(255, (sc * ws >> 8) + (dc * (256 - ws) >> 8));
        } else if (op == BlitOp::Weighted) {
            const int dw = (draw.dstWeights >> (8 * c)) & 0xFF, sw = (draw.srcWeights >> (8 * c)) & 0xFF;
            v = std::min(255, (sc * sw + dc * dw) >> 8);
        } else {
            const int o = draw.value & 0xFF, w = o == 0 ? 0 : o + 1;
            v = dc + ((sc - dc) * w >> 8);
        }
        out |= static_cast<uint32_t>(v) << (8 * c);
    }
    // The blend by alpha and the weighted sums clear alpha; opacity keeps it.
    return op == BlitOp::Opacity ? out | (d & 0xFF000000) : out;
}

TEST(BlitTable, SimdRowsThatRoundDifferentlyFollowTheirOwnRule) {
    InitBlendTables();
    const BlitTable general(false), simd(true);
    std::mt19937 rng(7);
    testsupport::ForEachKernelWidth([&] {
        for (const BlitRow& row : BlitTable::SimdRows()) {
            if (!BlitTable::DiffersFromGeneral(row.key.op)) continue;
            // The plain copy of the same shape shows which source pixel lands where.
            const BlitKernel gather =
                general.Find(BlitKey{BlitOp::Copy, 32, 32, false, row.key.mirror, row.key.stretch});
            for (int32_t width = 1; width <= 67; ++width) {
                for (int offset = 0; offset < 16; ++offset) {
                    SCOPED_TRACE(Describe(row.key) << " width " << width << " offset " << offset);
                    Draw a = MakeDraw(rng, row.key, width, offset);
                    Draw under = a;
                    std::fill(under.dst.begin(), under.dst.end(), uint8_t{0});
                    under.Run(gather);
                    std::vector<uint8_t> want = a.dst;
                    for (int32_t y = 0; y < a.height; ++y) {
                        for (int32_t x = 0; x < width; ++x) {
                            const size_t at = a.dstAt + static_cast<size_t>(y) * kPitch + static_cast<size_t>(x) * 4;
                            uint32_t d, s;
                            std::memcpy(&d, &a.dst[at], 4);
                            std::memcpy(&s, &under.dst[at], 4);
                            if (row.key.keyed && s == a.key) continue;
                            const uint32_t v = SimdRule(row.key.op, d, s, a);
                            std::memcpy(&want[at], &v, 4);
                        }
                    }
                    a.Run(row.kernel);
                    ASSERT_EQ(a.dst, want);
                }
            }
        }
    });
}

}  // namespace
}  // namespace pmk
