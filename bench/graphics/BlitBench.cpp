// Copies, keyed copies, 8-to-32 palette copies, fills and stretches against
// the bandwidth limit and pixman's matching operation, each drawing the same
// picture into the same destination. Counters (see BenchSupport.h):
//   vs_memcpy  memcpy of the destination's bytes from the source's buffer
//   vs_memset  memset of the destination's bytes (fills)
//   vs_pixman  pixman's operation, whose picture ours must equal before timing
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/core/CpuInfo.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

enum class Op { Copy, KeyedCopy, Palette, Fill, Stretch };

constexpr uint32_t kFill = 0x80402010;

struct Case {
    Op op;
    int w, h;
    ImageSurface src, dst;
    Rect read;  // the part of the source drawn
    pixman_image_t* pSrc = nullptr;
    pixman_image_t* pDst = nullptr;
    pixman_indexed_t indexed{};

    ~Case() {
        if (pSrc) pixman_image_unref(pSrc);
        if (pDst) pixman_image_unref(pDst);
    }
    size_t DstBytes() const { return static_cast<size_t>(dst.GetPitch()) * static_cast<size_t>(h); }
};

// The source's buffer holds at least the destination's bytes, so memcpy can
// read them from it; a smaller read (8 bits, a stretch) uses its top part.
void Setup(Case& c, Op op, int w, int h) {
    std::mt19937 rng(1);
    c.op = op;
    c.w = w;
    c.h = h;
    const int sw = op == Op::Stretch ? w / 2 : w, sh = op == Op::Stretch ? h / 2 : h;
    const int sbpp = op == Op::Palette ? 8 : 32;
    const int rowBytes = sw * sbpp / 8;
    const int rows = std::max(sh, (w * 4 * h + rowBytes - 1) / rowBytes);
    c.src.Create(sw, rows, sbpp, 0);
    c.dst.Create(w, h, 32, 0);
    c.read = Rect{0, 0, sw, sh};
    uint8_t* bits = c.src.GetBits();
    for (int64_t i = 0; i < int64_t{c.src.GetPitch()} * rows; ++i) bits[i] = static_cast<uint8_t>(rng());
    if (op == Op::Palette) {
        std::vector<uint32_t> colours(256);
        for (uint32_t& v : colours) v = rng() | 0xFF000000;
        c.src.SetPalette(colours.data(), 256, 0);
        c.indexed.color = false;
        for (int i = 0; i < 256; ++i) c.indexed.rgba[i] = colours[i];
    }
    if (op == Op::KeyedCopy) {
        // A sprite: an opaque disc in a keyed (transparent black) field, so
        // pixman's OVER draws exactly the pixels the key lets through.
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw; ++x) {
                const double dx = (x - sw / 2.0) / (sw / 2.0), dy = (y - sh / 2.0) / (sh / 2.0);
                const uint32_t v = dx * dx + dy * dy < 1.0 ? (rng() | 0xFF000000) : 0;
                std::memcpy(bits + static_cast<ptrdiff_t>(y) * c.src.GetPitch() + x * 4, &v, 4);
            }
        }
        c.src.SetColorKey(0, 0, 0);
    }
    c.pSrc = pixman_image_create_bits(sbpp == 8 ? PIXMAN_c8 : PIXMAN_a8r8g8b8, sw, sh,
                                      reinterpret_cast<uint32_t*>(c.src.GetBits()), c.src.GetPitch());
    if (op == Op::Palette) pixman_image_set_indexed(c.pSrc, &c.indexed);
    c.pDst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, reinterpret_cast<uint32_t*>(c.dst.GetBits()), c.dst.GetPitch());
    if (op == Op::Stretch) {
        // Ours shows destination column i as source column ceil(i / 2) - 1
        // (0 for i = 0): half a source pixel left of pixman's centred sample,
        // with the edge held.
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-0.5), pixman_double_to_fixed(-0.5));
        pixman_image_set_transform(c.pSrc, &t);
        pixman_image_set_filter(c.pSrc, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(c.pSrc, PIXMAN_REPEAT_PAD);
    }
}

void RunOurs(Case& c) {
    switch (c.op) {
    case Op::Copy:
    case Op::KeyedCopy:
    case Op::Palette: c.dst.Blt(&c.src, 0, 0, &c.read, 0); break;
    case Op::Fill: c.dst.FillArgb(0, 0, c.w, c.h, kFill); break;
    case Op::Stretch: c.dst.BltStretch(&c.src, nullptr, 0, 0, &c.read, 0); break;
    }
}

void RunPixman(Case& c) {
    switch (c.op) {
    case Op::Fill:
        pixman_fill(reinterpret_cast<uint32_t*>(c.dst.GetBits()), c.dst.GetPitch() / 4, 32, 0, 0, c.w, c.h, kFill);
        break;
    case Op::KeyedCopy:
        pixman_image_composite32(PIXMAN_OP_OVER, c.pSrc, nullptr, c.pDst, 0, 0, 0, 0, 0, 0, c.w, c.h);
        break;
    default: pixman_image_composite32(PIXMAN_OP_SRC, c.pSrc, nullptr, c.pDst, 0, 0, 0, 0, 0, 0, c.w, c.h); break;
    }
}

// Both draw over the same starting picture; true when they end equal.
bool SamePictureAsPixman(Case& c) {
    const size_t bytes = c.DstBytes();
    std::vector<uint8_t> start(bytes);
    for (size_t i = 0; i < bytes; ++i) start[i] = static_cast<uint8_t>(i * 7 + 3);
    std::memcpy(c.dst.GetBits(), start.data(), bytes);
    RunPixman(c);
    const std::vector<uint8_t> theirs(c.dst.GetBits(), c.dst.GetBits() + bytes);
    std::memcpy(c.dst.GetBits(), start.data(), bytes);
    RunOurs(c);
    return std::memcmp(c.dst.GetBits(), theirs.data(), bytes) == 0;
}

void BM_Graphics(benchmark::State& state, Op op, bool mmx) {
    gHasMmx = mmx ? 1 : 0;
    ChooseActiveBlitTable();
    Case c;
    Setup(c, op, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!SamePictureAsPixman(c)) {
        state.SkipWithError("our picture differs from pixman's");
        return;
    }
    const size_t bytes = c.DstBytes();
    uint8_t* to = c.dst.GetBits();
    const uint8_t* from = c.src.GetBits();
    bench::Reference bandwidth = op == Op::Fill ? bench::Reference{"vs_memset", [&] { std::memset(to, 0x5A, bytes); }}
                                                : bench::Reference{"vs_memcpy", [&] { std::memcpy(to, from, bytes); }};
    bench::RunAgainst(
        state, [&] { RunOurs(c); }, {bandwidth, {"vs_pixman", [&] { RunPixman(c); }}}, std::chrono::microseconds(1000),
        static_cast<double>(bytes));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1024, 576})->Args({256, 256})->Args({64, 64})->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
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
