// Every transition pattern at 1024 x 576 and progress 1, 128 and 255 against
// the whole-image blit of the same images (the pattern at 256), in the same
// run. Counter (see BenchSupport.h):
//   vs_whole  whole-image blit time / pattern time; the goal is 0.125 or more
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/BenchSupport.h"
#include "bench/EngineKernels.h"
#include "effects/patterns/TransitionPatterns.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"

namespace pmk {
namespace {

constexpr int32_t kWidth = 1024, kHeight = 576;

struct Images {
    Images() {
        gTrigTables = &trig;
        source.Create(kWidth, kHeight, 32, 0);
        destination.Create(kWidth, kHeight, 32, 0);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) source.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 131 + y));
    }
    bench::EngineKernels kernels;
    TrigTables trig;
    ImageSurface source, destination;
};

Images& Shared() {
    static Images images;
    return images;
}

void BM_Pattern(benchmark::State& state) {
    Images& images = Shared();
    const auto index = static_cast<uint32_t>(state.range(0));
    const auto a = static_cast<int32_t>(state.range(1));
    auto draw = [&images, index](int32_t progress) {
        DrawTransitionPattern(index, &images.destination, &images.source, progress, 0, 0, 0, nullptr);
    };
    bench::RunAgainst(state, [&] { draw(a); }, {{"vs_whole", [&] { draw(256); }}}, std::chrono::microseconds(2000));
}

BENCHMARK(BM_Pattern)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 86, 1), {1, 128, 255}})
    ->Apply(bench::MeasuredBriefly);

}  // namespace
}  // namespace pmk
