// In-place filters against memcpy of the same bytes, and rotated blits
// against pixman's nearest-neighbour affine composite. Counters (see
// BenchSupport.h):
//   vs_memcpy        memcpy of the rect's bytes
//   vs_pixman        pixman over the rotated picture's bounding box
//   vs_pixman_spans  pixman clipped to the rows' drawn spans, so it writes
//                    the pixels ours writes and no others
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"

namespace pmk {
namespace {

// Times operations on 32-bit surfaces that are filled once with random pixels. A static table of
// filters feeds BM_Filter through pointers registered before main, while the rotations are
// registered by macro. Both benchmarks set global state first (blend tables, gHasMmx and, for
// rotation, gTrigTables), then pass closures to bench::RunAgainst. BM_Rotate also draws a solid
// picture beforehand, to learn which pixels the engine's rotation covers, and confines pixman to
// that area.
void Random(ImageSurface& s, std::mt19937& rng, uint32_t orMask = 0) {
    for (int32_t y = 0; y < s.GetHeight(); ++y) {
        uint8_t* row = s.GetRowPointer(y);
        for (int32_t x = 0; x < s.GetWidth(); ++x) {
            // The mask can only set bits: with 0xFF000000 a drawn 0x12345678 becomes 0xFF345678,
            // an opaque pixel, and with 0 the alpha stays random.
            const uint32_t v = static_cast<uint32_t>(rng()) | orMask;
            std::memcpy(row + Skip{x} * 4, &v, 4);
        }
    }
}

struct Filter {
    const char* name;
    // Copied into gHasMmx before the blit table is chosen, which is how the same call can appear
    // twice in the list, once for each setting.
    bool simd;
    std::function<void(ImageSurface&)> run;
};

// The list is a local static, so it is built on the first call, even one made during static
// initialisation. It is const and never grows, so pointers to its elements stay valid for the
// registered benchmarks.
const std::vector<Filter>& Filters() {
    static const std::vector<Filter> filters = {
        {"Grayscale_Sse2", true, [](ImageSurface& s) { s.Grayscale(nullptr); }},
        {"Grayscale_Plain", false, [](ImageSurface& s) { s.Grayscale(nullptr); }},
        {"AdjustColor_Sse2", true, [](ImageSurface& s) { s.AdjustColor(200, 128, 64, 10, -10, 0, nullptr); }},
        {"AdjustColor_Plain", false, [](ImageSurface& s) { s.AdjustColor(200, 128, 64, 10, -10, 0, nullptr); }},
        {"Invert_Sse2", true, [](ImageSurface& s) { s.Invert(0, nullptr); }},
        {"Invert_Plain", false, [](ImageSurface& s) { s.Invert(0, nullptr); }},
        {"AdjustBrightness", true, [](ImageSurface& s) { s.AdjustBrightness(128, nullptr); }},
        {"AdjustAlpha", true, [](ImageSurface& s) { s.AdjustAlpha(128, nullptr); }},
        {"BlurExact", true, [](ImageSurface& s) { s.Blur(2, nullptr); }},
        {"BlurFast", true, [](ImageSurface& s) { s.Blur(0, nullptr); }},
        {"Mosaic8", true, [](ImageSurface& s) { s.Mosaic(8, 0, nullptr); }},
    };
    return filters;
}

// Set gHasMmx before ChooseActiveBlitTable, so that the choice is made with this entry's setting.
// The surface is filled once, and since filters work in place, each call after the first starts
// from the previous call's result.
void BM_Filter(benchmark::State& state, const Filter* f) {
    InitBlendTables();
    gHasMmx = f->simd ? 1 : 0;
    ChooseActiveBlitTable();
    ImageSurface s;
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    s.Create(w, h, 32, 0);
    std::mt19937 rng(2);
    Random(s, rng);
    // Counts whole rows by pitch, so the filter's surface and the memcpy cover the same bytes: a
    // pitch of 4096 and 576 rows give 2,359,296.
    const size_t bytes = static_cast<size_t>(s.GetPitch()) * static_cast<size_t>(h);
    const uint8_t* from = s.GetBits();
    std::vector<uint8_t> target;
    uint8_t* to = bench::PlacedTarget(target, from, bytes);
    bench::RunAgainst(
        state, [&] { f->run(s); }, {{"vs_memcpy", [&] { std::memcpy(to, from, bytes); }}},
        std::chrono::microseconds(1000), static_cast<double>(bytes));
}

// Selects three things that must agree: the source's alpha (opaque or random), the engine call
// (BltRotate or BltRotateAlpha) and pixman's operator (SRC or OVER).
enum class Rotation { Copy, Alpha };

// A source half the destination's size, scaled and turned 30 degrees (43
// steps of 512) about its centre, which sits at the destination's centre.
void BM_Rotate(benchmark::State& state, Rotation kind, int32_t scale) {
    InitBlendTables();
    gHasMmx = 1;
    TrigTables trig;
    // The global points at a local object, so it has to be cleared before this function returns;
    // an early return added below would leave it dangling.
    gTrigTables = &trig;
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int angle = 43;
    ImageSurface src, dst;
    src.Create(w / 2, h / 2, 32, 0);
    dst.Create(w, h, 32, 0);
    std::mt19937 rng(4);
    Random(src, rng, kind == Rotation::Copy ? 0xFF000000u : 0);
    // The scale is 16.16 fixed point, multiplied in 64 bits before the shift. For a 1024-wide
    // destination the source is 512 wide, so 0x18000 (1.5) gives 768, and x becomes (1024 - 768) /
    // 2 = 128.
    const int32_t sw = static_cast<int32_t>((int64_t{src.GetWidth()} * scale) >> 16);
    const int32_t sh = static_cast<int32_t>((int64_t{src.GetHeight()} * scale) >> 16);
    const int32_t x = (w - sw) / 2, y = (h - sh) / 2;
    const auto ours = [&] {
        if (kind == Rotation::Copy)
            dst.BltRotate(&src, 4, x, y, angle, scale, nullptr, nullptr);
        else
            dst.BltRotateAlpha(&src, 4, x, y, angle, scale, 255, nullptr, nullptr);
    };

    // The inverse of ours for pixman: q = (R(a)(d - P) + P - X) / s.
    const double a = angle * 2 * M_PI / 512, s = scale / 65536.0;
    const double c = std::cos(a), sn = std::sin(a);
    const double px = x + (sw >> 1), py = y + (sh >> 1);
    pixman_f_transform_t ft;
    // Pixman's transform maps destination to source, hence the division by the scale. At the
    // centre the rotation terms cancel and leave (px - x) / s: with the numbers above, (512 - 128)
    // / 1.5 = 256, the middle of the 512-wide source.
    ft.m[0][0] = c / s;
    ft.m[0][1] = -sn / s;
    ft.m[0][2] = (-(c * px - sn * py) + px - x) / s;
    ft.m[1][0] = sn / s;
    ft.m[1][1] = c / s;
    ft.m[1][2] = (-(sn * px + c * py) + py - y) / s;
    ft.m[2][0] = ft.m[2][1] = 0;
    ft.m[2][2] = 1;
    pixman_transform_t t;
    // Rounds the doubles to pixman's 16.16 fixed-point matrix, the only form an image accepts.
    pixman_transform_from_pixman_f_transform(&t, &ft);
    pixman_image_t* pSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, src.GetWidth(), src.GetHeight(),
                                                    reinterpret_cast<uint32_t*>(src.GetBits()), src.GetPitch());
    pixman_image_set_transform(pSrc, &t);
    pixman_image_set_filter(pSrc, PIXMAN_FILTER_NEAREST, nullptr, 0);
    // A clip region belongs to a pixman image, not to its pixels, so two images over the same
    // destination memory allow one clipped and one unclipped target.
    const auto wrapDst = [&] {
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, reinterpret_cast<uint32_t*>(dst.GetBits()),
                                        dst.GetPitch());
    };
    pixman_image_t* pBox = wrapDst();
    pixman_image_t* pSpans = wrapDst();

    // Where ours draws: the rows' spans and their bounding box.
    std::memset(dst.GetBits(), 0, static_cast<size_t>(dst.GetPitch()) * h);
    // The destination was just cleared to 0, so a pixel equal to the marker can only come from the
    // solid picture. This probe uses BltRotate for both kinds of rotation.
    const uint32_t marker = 0xFFFFFFFF;
    ImageSurface solid;
    solid.Create(src.GetWidth(), src.GetHeight(), 32, 0);
    solid.FillArgbRect(marker, nullptr);
    dst.BltRotate(&solid, 4, x, y, angle, scale, nullptr, nullptr);
    std::vector<pixman_box32_t> spans;
    // Starts inside out, so that the first span found replaces all four edges through min and max.
    Rect box{w, h, 0, 0};
    for (int32_t row = 0; row < h; ++row) {
        // -1 means no marked pixel yet. A row yields a single span from its first to its last
        // marked pixel, and a row without any adds nothing.
        int32_t first = -1, last = -1;
        for (int32_t col = 0; col < w; ++col) {
            if (dst.GetPixel(col, row) == marker) {
                if (first < 0) first = col;
                last = col;
            }
        }
        if (first < 0) continue;
        // Right and bottom edges are exclusive: marked columns 3 to 7 become a box from 3 to 8.
        spans.push_back(pixman_box32_t{first, row, last + 1, row + 1});
        box = Rect{std::min(box.left, first), std::min(box.top, row), std::max(box.right, last + 1),
                   std::max(box.bottom, row + 1)};
    }
    pixman_region32_t region;
    pixman_region32_init_rects(&region, spans.data(), static_cast<int>(spans.size()));
    pixman_image_set_clip_region32(pSpans, &region);
    const pixman_op_t op = kind == Rotation::Copy ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
    const auto pixman = [&](pixman_image_t* target) {
        // The box corner is passed as the source position as well as the destination position,
        // because the matrix expects destination coordinates. Passing 0, 0 as the source would
        // shift the picture by the box's offset.
        pixman_image_composite32(op, pSrc, nullptr, target, box.left, box.top, 0, 0, box.left, box.top, box.Width(),
                                 box.Height());
    };
    bench::RunAgainst(state, ours, {{"vs_pixman", [&] { pixman(pBox); }}, {"vs_pixman_spans", [&] { pixman(pSpans); }}},
                      std::chrono::microseconds(1000));
    pixman_region32_fini(&region);
    // The pixman images only borrow the surfaces' pixels, so dropping them frees the wrappers and
    // leaves the memory to src and dst.
    pixman_image_unref(pSrc);
    pixman_image_unref(pBox);
    pixman_image_unref(pSpans);
    gTrigTables = nullptr;
}

// Each pair is the destination's width and height; BM_Rotate halves it for its source, so 64 by 64
// reads a 32 by 32 picture.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1024, 576})->Args({256, 256})->Args({64, 64})->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
}

// Exists for its initialiser, which registers the filters before main runs. BM_Filter receives the
// element's address, so the list must be iterated by reference.
const bool kRegistered = [] {
    for (const Filter& f : Filters()) benchmark::RegisterBenchmark(f.name, BM_Filter, &f)->Apply(Sizes);
    return true;
}();

BENCHMARK_CAPTURE(BM_Rotate, BltRotate30_x1_0, Rotation::Copy, 0x10000)->Apply(Sizes);
// At 1024 by 576 the scaled picture is 768 by 432, and turned it needs about 760 rows, so the
// destination's top and bottom cut it off.
BENCHMARK_CAPTURE(BM_Rotate, BltRotate30_x1_5, Rotation::Copy, 0x18000)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Rotate, BltRotateAlpha30_x1_0, Rotation::Alpha, 0x10000)->Apply(Sizes);

}  // namespace
}  // namespace pmk
