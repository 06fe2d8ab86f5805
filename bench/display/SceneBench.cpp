// One frame of a layer's repaint: a 1024 x 576 target with a background image
// and 64 moving 128 x 128 alpha sprites (mode 2, opacity 255). Ours collects
// and merges the dirty rectangles, bands them and paints background and
// sprites; pixman does the same painting under the same rectangles (the
// background copied, the sprites composited OVER), given the rectangles.
// Counter (see BenchSupport.h): vs_pixman, pixman's time / ours.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/display/SpriteScene.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "graphics/Kernels.h"
#include "graphics/TvpglLibrary.h"

namespace pmk {
namespace {

constexpr int kWidth = 1024, kHeight = 576, kSprites = 64, kSide = 128, kFrames = 64;

using bench::Point;

struct Scene {
    std::unique_ptr<TvpglLibrary> library;
    ImageSurface target, background, picture;
    Layer layer;
    std::vector<std::unique_ptr<Sprite>> sprites;
    std::vector<std::vector<Point>> frames;        // sprite positions per frame
    std::vector<std::vector<Rect>> dirty;          // the rects ours repainted per frame
    DirtyRectList out;
    int frame = 0;
    pixman_image_t* pTarget = nullptr;
    pixman_image_t* pBackground = nullptr;
    pixman_image_t* pPicture = nullptr;

    Scene() {
        library = bench::LoadKernels();  // as start-up does: the kernels follow the processor
        std::mt19937 rng(7);
        target.Create(kWidth, kHeight, 32, 0);
        bench::PaintNoise(background, kWidth, kHeight, rng);
        bench::PaintSoftDisc(picture, kSide, rng);
        layer.SetTarget(&target, false);
        layer.SetBackgroundImage(&background, 0, 0, true);
        // Each sprite bounces at its own speed; the last frame returns to the first.
        frames = bench::BouncingPaths(rng, kSprites, kWidth, kHeight, kSide, kFrames, 3);
        for (int i = 0; i < kSprites; ++i) {
            sprites.push_back(std::make_unique<Sprite>());
            const Point p = frames[0][static_cast<size_t>(i)];
            sprites.back()->SetImage(&picture, nullptr, p.x, p.y);
            layer.GetDrawList()->Insert(sprites.back().get(), static_cast<uint32_t>(i), 0);
        }
        layer.Redraw(nullptr, nullptr, 0, 0);
        // One pass through the cycle records what each frame repaints.
        dirty.resize(kFrames);
        for (int f = 1; f <= kFrames; ++f) {
            out.Clear();
            Ours(&out);
            dirty[static_cast<size_t>((f) % kFrames)] = out.Rects();
        }
        frame = 0;
        pTarget = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                           reinterpret_cast<uint32_t*>(target.GetBits()), target.GetPitch());
        pBackground = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                               reinterpret_cast<uint32_t*>(background.GetBits()), background.GetPitch());
        pPicture = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
                                            reinterpret_cast<uint32_t*>(picture.GetBits()), picture.GetPitch());
    }
    ~Scene() {
        pixman_image_unref(pTarget);
        pixman_image_unref(pBackground);
        pixman_image_unref(pPicture);
        SetTvpglLibrary(nullptr);
    }

    // Moves every sprite to the next frame's place and repaints; the rects go
    // to out only while the cycle is recorded.
    void Ours(DirtyRectList* repainted = nullptr) {
        frame = (frame + 1) % kFrames;
        const std::vector<Point>& p = frames[static_cast<size_t>(frame)];
        for (int i = 0; i < kSprites; ++i) sprites[static_cast<size_t>(i)]->SetPosition(p[static_cast<size_t>(i)].x, p[static_cast<size_t>(i)].y);
        layer.Redraw(repainted, nullptr, 0, 0);
    }

    int pixmanFrame = 0;
    void Pixman() {
        pixmanFrame = (pixmanFrame + 1) % kFrames;
        const std::vector<Point>& p = frames[static_cast<size_t>(pixmanFrame)];
        for (const Rect& r : dirty[static_cast<size_t>(pixmanFrame)]) {
            pixman_image_composite32(PIXMAN_OP_SRC, pBackground, nullptr, pTarget, r.left, r.top, 0, 0, r.left, r.top,
                                     r.Width(), r.Height());
            for (int i = kSprites - 1; i >= 0; --i) {
                const Point s = p[static_cast<size_t>(i)];
                const Rect cut{std::max(r.left, s.x), std::max(r.top, s.y), std::min(r.right, s.x + kSide),
                               std::min(r.bottom, s.y + kSide)};
                if (cut.IsEmpty()) continue;
                pixman_image_composite32(PIXMAN_OP_OVER, pPicture, nullptr, pTarget, cut.left - s.x, cut.top - s.y, 0,
                                         0, cut.left, cut.top, cut.Width(), cut.Height());
            }
        }
    }
};

void BM_LayerRepaint(benchmark::State& state) {
    Scene scene;
    if (!gTvpglLibrary) {
        state.SkipWithError("no pixel-operation library beside the executable");
        return;
    }
    bench::RunAgainst(
        state,
        [&] { scene.Ours(); },
        {{"vs_pixman", [&] { scene.Pixman(); }}}, std::chrono::microseconds(20000));
}

// The same frame on a processor without AVX2: the SSE2 rows.
void BM_LayerRepaintSse2(benchmark::State& state) {
    const uint8_t had = gKernelAvx2;
    gKernelAvx2 = 0;
    BM_LayerRepaint(state);
    gKernelAvx2 = had;
}

BENCHMARK(BM_LayerRepaint)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
BENCHMARK(BM_LayerRepaintSse2)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

}  // namespace
}  // namespace pmk
