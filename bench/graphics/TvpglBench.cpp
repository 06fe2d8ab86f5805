// Blits through the pixel-operation library against the same blits drawn by
// the engine itself, on the same surfaces. Counter (see BenchSupport.h):
//   vs_direct  the engine's own path; the goal is at least 0.95 (the library
//              no more than 5 % slower)
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/core/CpuInfo.h"
#include "framework/core/PathHelpers.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "graphics/TvpglLibrary.h"

namespace pmk {
namespace {

// Draws the same three blits with the library switched on and off through the global that
// SetTvpglLibrary sets. BM_Library loads the module, gives two destinations equal starting pixels,
// draws once each way and goes on to timing only if the results match byte for byte. Run serves
// both routes, so the switch alone tells them apart.
enum class Op { Opacity, AlphaOver, Stretch };

// Only Stretch reads size. The opacities and positions are fixed here, so both destinations
// receive identical arguments.
int Run(Op op, ImageSurface& dst, const ImageSurface& src, const Size& size) {
    switch (op) {
    case Op::Opacity: return dst.BltOpacity(&src, 128, 0, 0, nullptr);
    case Op::AlphaOver: return dst.BltAlphaOver(&src, 200, 0, 0, nullptr);
    case Op::Stretch: return dst.BltStretch(&src, &size, 0, 0, nullptr, 0);
    }
    return -1;
}

void BM_Library(benchmark::State& state, Op op) {
    InitBlendTables();
    gHasMmx = 1;
    ChooseActiveBlitTable();
    char path[kMaxPath];
    std::unique_ptr<TvpglLibrary> library;
    if (TvpglModulePath(path, sizeof path)) library = std::make_unique<TvpglLibrary>(path, &gCpuInfo);
    // The pointer stays null when no module path is found, and module() is null when loading
    // failed; the null test must come first.
    if (!library || !library->module()) {
        state.SkipWithError("tvpgl.dll did not load from beside the benchmark");
        return;
    }
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Size size{w, h};
    ImageSurface src, direct, viaLibrary;
    // Stretch doubles its source, for example 512 by 288 into 1024 by 576; the other operations
    // read a source of the destination's size.
    src.Create(op == Op::Stretch ? w / 2 : w, op == Op::Stretch ? h / 2 : h, 32, 0);
    direct.Create(w, h, 32, 0);
    viaLibrary.Create(w, h, 32, 0);
    std::mt19937 rng(1);
    for (ImageSurface* s : {&src, &direct}) {
        uint8_t* bits = s->GetBits();
        for (int64_t i = 0; i < int64_t{s->GetPitch()} * s->GetHeight(); ++i) bits[i] = static_cast<uint8_t>(rng());
    }
    // Copied rather than filled from rng, which would continue with different bytes and make the
    // comparison below fail.
    std::memcpy(viaLibrary.GetBits(), direct.GetBits(), static_cast<size_t>(direct.GetPitch()) * h);
    // Expects the switch to be off on entry, which holds because each run that turns it on clears
    // it before returning.
    Run(op, direct, src, size);
    SetTvpglLibrary(library.get());
    Run(op, viaLibrary, src, size);
    SetTvpglLibrary(nullptr);
    if (std::memcmp(direct.GetBits(), viaLibrary.GetBits(), static_cast<size_t>(direct.GetPitch()) * h) != 0) {
        state.SkipWithError("the library's picture differs from the engine's");
        return;
    }
    // The switch is a global both paths read, so each batch sets its own.
    bench::RunAgainst(
        state,
        [&] {
            SetTvpglLibrary(library.get());
            Run(op, viaLibrary, src, size);
        },
        {{"vs_direct",
          [&] {
              SetTvpglLibrary(nullptr);
              Run(op, direct, src, size);
          }}},
        std::chrono::microseconds(1000), static_cast<double>(direct.GetPitch()) * h);
    // The last batch may have left the library switched on, and the object is destroyed on return,
    // so the global must be cleared first.
    SetTvpglLibrary(nullptr);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1024, 576})->Args({256, 256})->Args({64, 64})->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
}

BENCHMARK_CAPTURE(BM_Library, BltOpacity, Op::Opacity)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Library, BltAlphaOver, Op::AlphaOver)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Library, BltStretch, Op::Stretch)->Apply(Sizes);

}  // namespace
}  // namespace pmk
