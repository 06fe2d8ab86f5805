// The edge spread of one 24 px glyph, SSE2 and plain, against memcpy of the
// bytes its disc passes touch (25 block copies at radius 2). Counters (see
// BenchSupport.h):
//   vs_memcpy  memcpy of the glyph block once per disc offset
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "text_ui/fonts/SoftEdge.h"

namespace pmk {
namespace {

constexpr int kSide = 24;
constexpr int kRadius = 2;
constexpr int kSourcePitch = 24;
constexpr int kPitch = (kSide + 2 * kRadius + 3) & ~3;
constexpr int kRows = kSide + 2 * kRadius;

void Spread(benchmark::State& state, uint8_t simd) {
    InitBlendTables();
    std::mt19937 rng(7);
    std::vector<uint8_t> glyph(kSourcePitch * kSide), edge(kPitch * kRows), copy(kPitch * kRows);
    for (auto& v : glyph) v = static_cast<uint8_t>(rng() % 3 == 0 ? 255 : rng());
    const uint8_t saved = gHasMmx;
    gHasMmx = simd;
    const auto ours = [&] {
        SpreadCoverage(edge.data(), kPitch, kRows, glyph.data(), kSourcePitch, kSide, kSide, 1024, kRadius, 0);
    };
    const auto reference = [&] {
        for (int pass = 0; pass < (2 * kRadius + 1) * (2 * kRadius + 1); ++pass)
            for (int y = 0; y < kSide; ++y)
                std::memcpy(copy.data() + (y + pass % 5) * kPitch + pass / 5, glyph.data() + y * kSourcePitch, kSide);
        benchmark::DoNotOptimize(copy.data());
    };
    bench::RunAgainst(state, ours, {{"vs_memcpy", reference}}, std::chrono::microseconds(2000));
    gHasMmx = saved;
}

void BM_SpreadCoverage_Sse2(benchmark::State& state) { Spread(state, 1); }
void BM_SpreadCoverage_Plain(benchmark::State& state) { Spread(state, 0); }
BENCHMARK(BM_SpreadCoverage_Sse2)->Apply(bench::Measured);
BENCHMARK(BM_SpreadCoverage_Plain)->Apply(bench::Measured);

}  // namespace
}  // namespace pmk
