// One 1920 x 1080 screen frame as a game composes it: a layered screen canvas
// with a background picture, a standing figure, 36 moving 160 x 160 alpha
// sprites and a translucent message window in the overlay, repainted where
// things moved and presented to the screen's device context. The time column
// is our time per frame on one core. Counter (see BenchSupport.h): vs_memcpy,
// the time of one memcpy of the whole frame over ours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/display/SpriteScene.h"
#include "display/device/Canvas.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "graphics/Kernels.h"
#include "graphics/TvpglLibrary.h"

namespace pmk {
namespace {

constexpr int kWidth = 1920, kHeight = 1080, kSprites = 36, kSide = 160, kFrames = 64;

using bench::Point;

struct Frame {
    std::unique_ptr<TvpglLibrary> library;
    DcCanvas screen;
    ImageSurface output, background, disc, figure, window;
    std::vector<std::unique_ptr<Sprite>> sprites;
    Sprite figureSprite, windowSprite;
    std::vector<std::vector<Point>> frames;
    std::vector<uint8_t> copyStorage;
    uint8_t* copyTarget = nullptr;
    int frame = 0;
    bool ok = false;

    Frame() {
        library = bench::LoadKernels();
        if (!gTvpglLibrary || screen.Create(kWidth, kHeight, 32, 2) != 0 ||
            output.Create(kWidth, kHeight, 32, ImageSurface::kDibSection) != 0)
            return;
        std::mt19937 rng(11);
        bench::PaintNoise(background, kWidth, kHeight, rng);
        bench::PaintSoftDisc(disc, kSide, rng);
        // A standing figure: opaque inside, clear around, a soft edge between.
        figure.Create(560, 1000, 32, 0);
        for (int y = 0; y < 1000; ++y) {
            for (int x = 0; x < 560; ++x) {
                const int edge = std::min(std::abs(x - 280), 280);
                const uint32_t a = edge < 200 ? 255 : edge < 240 ? static_cast<uint32_t>((240 - edge) * 255 / 40) : 0;
                figure.SetPixel(x, y, a << 24 | (rng() & 0xFFFFFF));
            }
        }
        figure.SetHasAlpha(true);
        // The message window: a translucent panel with text-like opaque strokes.
        window.Create(1800, 280, 32, 0);
        for (int y = 0; y < 280; ++y)
            for (int x = 0; x < 1800; ++x)
                window.SetPixel(x, y, (y % 40 > 12 && y % 40 < 34 && (x * 7 + y) % 23 < 6) ? 0xFFFFFFFFu : 0xB0102040u);
        window.SetHasAlpha(true);

        Layer* layer = screen.GetLayer();
        layer->SetBackgroundImage(&background, 0, 0, true);
        figureSprite.SetImage(&figure, nullptr, 680, 80);
        layer->GetDrawList()->Insert(&figureSprite, 1, 0);
        windowSprite.SetImage(&window, nullptr, 60, 780);
        screen.GetOverlayList()->Insert(&windowSprite, 0, 0);

        frames = bench::BouncingPaths(rng, kSprites, kWidth, kHeight, kSide, kFrames, 4);
        for (int i = 0; i < kSprites; ++i) {
            sprites.push_back(std::make_unique<Sprite>());
            const Point p = frames[0][static_cast<size_t>(i)];
            sprites.back()->SetImage(&disc, nullptr, p.x, p.y);
            layer->GetDrawList()->Insert(sprites.back().get(), static_cast<uint32_t>(i % 3 == 0 ? 0 : 2), 0);
        }
        copyTarget = bench::PlacedTarget(copyStorage, output.GetBits(), size_t{kWidth} * kHeight * 4);
        ok = screen.PresentWithTransition(nullptr, output.GetDC(), nullptr, 0, false) == 0;
    }
    ~Frame() { SetTvpglLibrary(nullptr); }

    // Moves every sprite to the next frame's place, repaints what changed and shows it.
    void Ours() {
        frame = (frame + 1) % kFrames;
        const std::vector<Point>& p = frames[static_cast<size_t>(frame)];
        for (int i = 0; i < kSprites; ++i)
            sprites[static_cast<size_t>(i)]->SetPosition(p[static_cast<size_t>(i)].x, p[static_cast<size_t>(i)].y);
        screen.PresentWithTransition(nullptr, output.GetDC(), nullptr, 0, true);
    }
    void Memcpy() {
        std::memcpy(copyTarget, output.GetBits(), size_t{kWidth} * kHeight * 4);
        benchmark::DoNotOptimize(copyTarget);
    }
};

void BM_Frame1080(benchmark::State& state) {
    Frame f;
    if (!f.ok) {
        state.SkipWithError("no pixel-operation library beside the executable, or the screen could not be made");
        return;
    }
    bench::RunAgainst(
        state, [&] { f.Ours(); }, {{"vs_memcpy", [&] { f.Memcpy(); }}}, std::chrono::microseconds(20000));
}

// The same frame on a processor without AVX2: the SSE2 rows.
void BM_Frame1080Sse2(benchmark::State& state) {
    const uint8_t had = gKernelAvx2;
    gKernelAvx2 = 0;
    BM_Frame1080(state);
    gKernelAvx2 = had;
}

BENCHMARK(BM_Frame1080)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
BENCHMARK(BM_Frame1080Sse2)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

}  // namespace
}  // namespace pmk
