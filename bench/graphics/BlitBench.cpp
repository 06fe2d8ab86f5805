// Copies, keyed copies, 8-to-32 palette copies, fills and stretches, each
// reported as a fraction of memcpy over the same bytes and of pixman's
// matching operation, both measured in the same run. Counters:
//   vs_memcpy = memcpy time / our time (1.0 = as fast as memcpy)
//   vs_pixman = pixman time / our time
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>

#include "bench/BenchSupport.h"
#include "framework/core/CpuInfo.h"
#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

// Short operations: small batches, many rounds.
double SecondsPerCall(const std::function<void()>& op) {
    return bench::SecondsPerCall(op, {std::chrono::milliseconds(5), 1 << 20, 7});
}

enum class Op { Copy, KeyedCopy, Palette, Fill, Stretch };

struct Case {
    ImageSurface src, dst;
    pixman_image_t* pSrc = nullptr;
    pixman_image_t* pDst = nullptr;
    pixman_indexed_t indexed{};

    ~Case() {
        if (pSrc) pixman_image_unref(pSrc);
        if (pDst) pixman_image_unref(pDst);
    }
};

void Setup(Case& c, Op op, int w, int h) {
    std::mt19937 rng(1);
    const int sw = op == Op::Stretch ? w / 2 : w, sh = op == Op::Stretch ? h / 2 : h;
    const int sbpp = op == Op::Palette ? 8 : 32;
    c.src.Create(sw, sh, sbpp, 0);
    c.dst.Create(w, h, 32, 0);
    uint8_t* bits = c.src.GetBits();
    for (int64_t i = 0; i < int64_t{c.src.GetPitch()} * sh; ++i) bits[i] = static_cast<uint8_t>(rng());
    if (op == Op::Palette) {
        c.src.SetPalette(nullptr, 256, 0);
        c.indexed.color = false;
        for (int i = 0; i < 256; ++i) c.indexed.rgba[i] = c.src.GetPalette()[i];
    }
    if (op == Op::KeyedCopy) c.src.SetColorKey(255, 0, 255);
    c.pSrc = pixman_image_create_bits(sbpp == 8 ? PIXMAN_c8 : PIXMAN_a8r8g8b8, sw, sh,
                                      reinterpret_cast<uint32_t*>(c.src.GetBits()), c.src.GetPitch());
    if (op == Op::Palette) pixman_image_set_indexed(c.pSrc, &c.indexed);
    c.pDst = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, reinterpret_cast<uint32_t*>(c.dst.GetBits()),
                                      c.dst.GetPitch());
    if (op == Op::Stretch) {
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_transform(c.pSrc, &t);
        pixman_image_set_filter(c.pSrc, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
}

void RunOurs(Case& c, Op op, int w, int h) {
    switch (op) {
    case Op::Copy:
    case Op::KeyedCopy:
    case Op::Palette: c.dst.Blt(&c.src, 0, 0, nullptr, 0); break;
    case Op::Fill: c.dst.FillArgb(0, 0, w, h, 0x80402010); break;
    case Op::Stretch: c.dst.BltStretch(&c.src, nullptr, 0, 0, nullptr, 0); break;
    }
}

void RunPixman(Case& c, Op op, int w, int h) {
    switch (op) {
    case Op::Fill:
        pixman_fill(reinterpret_cast<uint32_t*>(c.dst.GetBits()), c.dst.GetPitch() / 4, 32, 0, 0, w, h, 0x80402010);
        break;
    case Op::KeyedCopy:  // pixman has no colour key; the nearest per-pixel test is OVER
        pixman_image_composite32(PIXMAN_OP_OVER, c.pSrc, nullptr, c.pDst, 0, 0, 0, 0, 0, 0, w, h);
        break;
    default: pixman_image_composite32(PIXMAN_OP_SRC, c.pSrc, nullptr, c.pDst, 0, 0, 0, 0, 0, 0, w, h); break;
    }
}

void BM_Graphics(benchmark::State& state, Op op, bool mmx) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    gHasMmx = mmx ? 1 : 0;
    Case c;
    Setup(c, op, w, h);
    const size_t bytes = static_cast<size_t>(c.dst.GetPitch()) * static_cast<size_t>(h);
    std::vector<uint8_t> from(bytes, 0x5A);
    // memcpy over the same destination bytes.
    const double tMemcpy = SecondsPerCall([&] {
        std::memcpy(c.dst.GetBits(), from.data(), bytes);
        benchmark::ClobberMemory();
    });
    const double tPixman = SecondsPerCall([&] { RunPixman(c, op, w, h); });
    const double tOurs = SecondsPerCall([&] { RunOurs(c, op, w, h); });
    for (auto _ : state) {
        RunOurs(c, op, w, h);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["vs_memcpy"] = tMemcpy / tOurs;
    state.counters["vs_pixman"] = tPixman / tOurs;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1024, 576})->Args({256, 256})->Args({64, 64})->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_Graphics, Copy32_Sse2, Op::Copy, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Graphics, Copy32_Plain, Op::Copy, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Graphics, KeyedCopy32, Op::KeyedCopy, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Graphics, Pal8To32, Op::Palette, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Graphics, FillArgb32, Op::Fill, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Graphics, Stretch32x2_Sse2, Op::Stretch, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Graphics, Stretch32x2_Plain, Op::Stretch, false)->Apply(Sizes);

}  // namespace
}  // namespace pmk
