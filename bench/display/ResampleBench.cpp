// The display's scaling strip: the logical screen resampled into the fitted
// picture, 640x480 -> 1280x960 and 1024x576 -> 1920x1080, bilinear and
// nearest. Against the plain per-pixel reference (counter vs_scalar, goal 3
// or more) and against SDL's and pixman's scale of the same picture (vs_sdl,
// vs_pixman; goal 1.0 or more against the faster of the two).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/ddraw/StripResample.h"

namespace pmk {
namespace {

using namespace platform;

// The vectors own the pixels; the SDL surfaces and pixman images made in Resample only point into
// them, so none of these vectors may be resized or destroyed while those wrappers are alive.
struct Pictures {
    int sw, sh, dw, dh;
    // The declaration order matters: theirs is sized from ours.size(), so ours has to be
    // initialised before it.
    std::vector<uint32_t> src, ours, theirs;
    Pictures(int sw_, int sh_, int dw_, int dh_)
        : sw(sw_), sh(sh_), dw(dw_), dh(dh_), src(size_t(sw_) * sh_), ours(size_t(dw_) * dh_), theirs(ours.size()) {
        // A fixed seed gives the same picture on every run, so timings are compared on equal
        // input.
        std::mt19937 rng(5);
        for (uint32_t& p : src) p = 0xFF000000u | (rng() & 0xFFFFFF);
    }
    // Pitches are in bytes, four to a pixel: a 640 pixel row is 2560 bytes, with no padding
    // between rows.
    ResampleBlock Block() const { return {reinterpret_cast<const uint8_t*>(src.data()), sw * 4, sw, sh}; }
    ResampleTarget Target(std::vector<uint32_t>& out) const {
        return {reinterpret_cast<uint8_t*>(out.data()), dw * 4, dw, dh};
    }
};

void Resample(benchmark::State& state, int sw, int sh, int dw, int dh, int filter) {
    Pictures p(sw, sh, dw, dh);
    SDL_Surface* sdlSrc =
        SDL_CreateRGBSurfaceWithFormatFrom(p.src.data(), sw, sh, 32, sw * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* sdlDst =
        SDL_CreateRGBSurfaceWithFormatFrom(p.theirs.data(), dw, dh, 32, dw * 4, SDL_PIXELFORMAT_ARGB8888);
    pixman_image_t* pSrc = pixman_image_create_bits(PIXMAN_x8r8g8b8, sw, sh, p.src.data(), sw * 4);
    pixman_image_t* pDst = pixman_image_create_bits(PIXMAN_x8r8g8b8, dw, dh, p.theirs.data(), dw * 4);
    pixman_transform_t t;
    // pixman maps destination to source, so the factor is source over destination: 640 / 1280
    // gives 0.5, not 2. The second size gives 1024 / 1920 = 0.5333..., which 16.16 fixed point
    // holds only approximately.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(sw) / dw), pixman_double_to_fixed(double(sh) / dh));
    pixman_image_set_transform(pSrc, &t);
    pixman_image_set_filter(pSrc, filter == 2 ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    // Bilinear samples at the border reach past the picture: at 0.5 the first destination centre
    // falls at source 0.25, left of the first pixel's centre at 0.5. Padding repeats the edge
    // pixel there instead of blending in transparent black.
    pixman_image_set_repeat(pSrc, PIXMAN_REPEAT_PAD);

    // Both of our routines run once before the timing and must agree on every pixel. SDL's and
    // pixman's results are never compared.
    ResampleStrip(p.Block(), p.Target(p.ours), filter);
    std::vector<uint32_t> reference(p.ours.size());
    ResampleStripScalar(p.Block(), p.Target(reference), filter);
    if (reference != p.ours) {
        state.SkipWithError("the fast resample differs from the reference");
    } else {
        bench::RunAgainst(
            state, [&] { ResampleStrip(p.Block(), p.Target(p.ours), filter); },
            {{"vs_scalar", [&] { ResampleStripScalar(p.Block(), p.Target(reference), filter); }},
             {"vs_sdl",
              [&] {
                  // The same test as for pixman's filter above: 2 is bilinear, any other value
                  // nearest. Both libraries write into p.theirs, each overwriting the other's
                  // picture.
                  if (filter == 2) {
                      SDL_SoftStretchLinear(sdlSrc, nullptr, sdlDst, nullptr);
                  } else {
                      SDL_SoftStretch(sdlSrc, nullptr, sdlDst, nullptr);
                  }
              }},
             {"vs_pixman",
              [&] { pixman_image_composite32(PIXMAN_OP_SRC, pSrc, nullptr, pDst, 0, 0, 0, 0, 0, 0, dw, dh); }}},
            std::chrono::microseconds(4000));
    }
    // A mismatch also comes through here, as it does not return early. The wrappers go while p
    // still holds their pixels.
    pixman_image_unref(pSrc);
    pixman_image_unref(pDst);
    SDL_FreeSurface(sdlSrc);
    SDL_FreeSurface(sdlDst);
}

void BM_StripBilinear640(benchmark::State& s) { Resample(s, 640, 480, 1280, 960, 2); }
void BM_StripNearest640(benchmark::State& s) { Resample(s, 640, 480, 1280, 960, 1); }
// The factor here is 1.875 both ways, so the sampling pattern repeats only every 15 destination
// pixels (8 source pixels), unlike the plain doubling of 640 x 480.
void BM_StripBilinear1024(benchmark::State& s) { Resample(s, 1024, 576, 1920, 1080, 2); }
void BM_StripNearest1024(benchmark::State& s) { Resample(s, 1024, 576, 1920, 1080, 1); }
BENCHMARK(BM_StripBilinear640)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
BENCHMARK(BM_StripNearest640)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
BENCHMARK(BM_StripBilinear1024)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
BENCHMARK(BM_StripNearest1024)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

}  // namespace
}  // namespace pmk
