// The one-pass mixes against the two steps they replace: a copy of the from
// picture, then the opacity or rule blend of the to picture over it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graphics/BlendTables.h"
#include "graphics/Kernels.h"
#include "tests/support/KernelWidths.h"

namespace pmk {
namespace {

// Three pictures with rows wider than the runs drawn, so runs can start at an
// offset and leave pixels on either side that must not change.
struct Pictures {
    static constexpr int32_t kPitchPixels = 80, kRows = 3;
    std::vector<uint32_t> from, to, dst;
    std::vector<uint8_t> rule;

    explicit Pictures(std::mt19937& rng)
        : from(Pixels(rng)), to(Pixels(rng)), dst(Pixels(rng)), rule(kPitchPixels * kRows) {
        // Random rule bytes, or bytes near either end, or runs of one value,
        // so that whole runs fall inside a ramp's flat ends and just past them.
        const uint32_t kind = rng() % 4;
        for (size_t i = 0; i < rule.size(); ++i) {
            const uint32_t v = static_cast<uint32_t>(rng());
            rule[i] = static_cast<uint8_t>(kind == 0   ? v
                                           : kind == 1 ? v % 3
                                           : kind == 2 ? 253 + v % 3
                                           : i % 8 == 0 ? v
                                                        : rule[i - 1]);
        }
    }
    static std::vector<uint32_t> Pixels(std::mt19937& rng) {
        std::vector<uint32_t> p(kPitchPixels * kRows);
        for (uint32_t& v : p) v = static_cast<uint32_t>(rng());
        return p;
    }
};

struct Area {
    int32_t width, dstAt, fromAt, toAt;
    Skip Skip32() const { return Skip{Pictures::kPitchPixels - width} * 4; }
    Skip Skip8() const { return Skip{Pictures::kPitchPixels - width}; }
};

uint8_t* Bytes(std::vector<uint32_t>& v, int32_t at) { return reinterpret_cast<uint8_t*>(v.data() + at); }

// Every width 1..67 at a few start offsets, each picture at its own.
template <class Body>
void ForEachRun(Body body) {
    constexpr int32_t kStarts[][3] = {{0, 0, 0}, {1, 3, 2}, {3, 1, 0}};
    for (int32_t width = 1; width <= 67; ++width)
        for (const auto& at : kStarts) body(Area{width, at[0], at[1], at[2]});
}

class MixKernelsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
};

TEST_F(MixKernelsTest, MixEqualsCopyThenOpacity) {
    std::mt19937 rng(5);
    testsupport::ForEachKernelWidth([&] {
        for (int32_t opacity : {0, 1, 2, 127, 128, 254, 255, 256, -1}) {
            SCOPED_TRACE(opacity);
            ForEachRun([&](const Area& r) {
                Pictures p(rng);
                std::vector<uint32_t> expected = p.dst;
                KernelCopy32Mmx(Bytes(expected, r.dstAt), Bytes(p.from, r.fromAt), r.Skip32(), r.Skip32(), r.width,
                                Pictures::kRows);
                KernelOpacity32Mmx(Bytes(expected, r.dstAt), Bytes(p.to, r.toAt), r.Skip32(), r.Skip32(), r.width,
                                   Pictures::kRows, opacity);
                KernelMix32Mmx(Bytes(p.dst, r.dstAt), Bytes(p.from, r.fromAt), Bytes(p.to, r.toAt), r.Skip32(),
                               r.Skip32(), r.Skip32(), r.width, Pictures::kRows, opacity);
                ASSERT_EQ(p.dst, expected) << "width " << r.width << " at " << r.dstAt;
            });
        }
        // The destination may be the from picture itself.
        Pictures p(rng);
        std::vector<uint32_t> expected = p.from;
        KernelOpacity32Mmx(Bytes(expected, 0), Bytes(p.to, 0), 0, 0, Pictures::kPitchPixels, Pictures::kRows, 77);
        KernelMix32Mmx(Bytes(p.from, 0), Bytes(p.from, 0), Bytes(p.to, 0), 0, 0, 0, Pictures::kPitchPixels,
                       Pictures::kRows, 77);
        EXPECT_EQ(p.from, expected);
    });
}

TEST_F(MixKernelsTest, RuleMixEqualsCopyThenRuleBlend) {
    std::mt19937 rng(6);
    // Ramps as the library builds them (runs wholly shown or hidden, a soft
    // band between) and a random one that mixes every weight in a run.
    std::vector<std::vector<uint8_t>> ramps;
    for (auto [front, soft] : {std::pair{1u, 1u}, {2u, 1u}, {128u, 32u}, {255u, 8u}, {255u, 1u}, {300u, 40u},
                               {511u, 511u}}) {
        ramps.emplace_back(256);
        BuildRuleRamp(ramps.back().data(), front, soft, 255);
    }
    ramps.emplace_back(256);
    for (uint8_t& v : ramps.back()) v = static_cast<uint8_t>(rng() % 3 == 0 ? 255 : rng());
    // Flat ends of partial coverage, so whole runs share a weight between 0 and 256.
    ramps.emplace_back(256);
    for (size_t i = 0; i < 256; ++i) ramps.back()[i] = static_cast<uint8_t>(i < 200 ? 77 : i >= 230 ? 140 : rng());

    using RuleKernel = void (*)(uint8_t*, const uint8_t*, const uint8_t*, Skip, Skip, Skip, int32_t, int32_t,
                                const uint8_t*);
    using MixKernel = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, Skip, Skip, Skip, Skip,
                               int32_t, int32_t, const uint8_t*);
    const std::pair<MixKernel, RuleKernel> pairs[] = {{KernelMixRule32, KernelRuleAlpha32},
                                                      {KernelMixRule32Mmx, KernelRuleAlpha32Mmx}};
    testsupport::ForEachKernelWidth([&] {
        for (const auto& pair : pairs) {
            const MixKernel mix = pair.first;
            const RuleKernel reference = pair.second;
            for (size_t k = 0; k < ramps.size(); ++k) {
                SCOPED_TRACE(::testing::Message() << "ramp " << k << (mix == KernelMixRule32 ? " plain" : " mmx"));
                ForEachRun([&](const Area& r) {
                    Pictures p(rng);
                    const uint8_t* rule = p.rule.data() + r.toAt;
                    std::vector<uint32_t> expected = p.dst;
                    KernelCopy32Mmx(Bytes(expected, r.dstAt), Bytes(p.from, r.fromAt), r.Skip32(), r.Skip32(),
                                    r.width, Pictures::kRows);
                    reference(Bytes(expected, r.dstAt), Bytes(p.to, r.toAt), rule, r.Skip32(), r.Skip32(), r.Skip8(),
                              r.width, Pictures::kRows, ramps[k].data());
                    mix(Bytes(p.dst, r.dstAt), Bytes(p.from, r.fromAt), Bytes(p.to, r.toAt), rule, r.Skip32(),
                        r.Skip32(), r.Skip32(), r.Skip8(), r.width, Pictures::kRows, ramps[k].data());
                    ASSERT_EQ(p.dst, expected) << "width " << r.width << " at " << r.dstAt;
                });
            }
        }
    });
}

}  // namespace
}  // namespace pmk
