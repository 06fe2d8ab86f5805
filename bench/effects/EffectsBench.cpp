// One frame of the pixel-redrawing layer effects at 1024 x 576, against a
// memcpy of the layer's image (goals: bg_rast 0.5 or more, bg_haze 0.25 or
// more, bg_cross 0.5 or more), and bg_blur's affine draw against pixman's
// bilinear affine (goal: vs_pixman 1.0 or less is acceptable, the library's
// own routine being the one measured), and one sp_cfade level change of two
// overlapping 512 x 512 sprites against a memcpy of their union (goal 0.25 or
// more). Counters: see BenchSupport.h.
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/EngineKernels.h"
#include "display/scene/DrawList.h"
#include "display/scene/Sprite.h"
#include "effects/background/BgCrossEffect.h"
#include "effects/background/BgWaveEffect.h"
#include "effects/sprite/SpCfadeEffect.h"
#include "framework/core/CpuInfo.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/TrigTables.h"
#include "platform/core/Clock.h"
#include "tests/support/EffectFixtures.h"

namespace pmk {
namespace {

constexpr int32_t kW = 1024;
constexpr int32_t kH = 576;

struct Setting {
    Setting() {
        InitBlendTables();
        gTrigTables = &tables;
        scene.SetBackground(kW, kH);
        scene.SetBackground(kW, kH, true);
        copy.resize(static_cast<size_t>(kW) * kH);
    }
    // The reference: the layer's image copied once.
    void Memcpy() {
        std::memcpy(copy.data(), scene.currentBackground->GetBits(), copy.size() * 4);
        benchmark::DoNotOptimize(copy.data());
    }

    platform::ManualClock clock{0};
    platform::ScopedClock scoped{&clock};
    bench::EngineKernels kernels;
    TrigTables tables;
    TimerTaskList list;
    testsupport::EffectScene scene{kW, kH};
    std::vector<uint32_t> copy;
};

void BgRastFrame(benchmark::State& state) {
    Setting s;
    auto* e = static_cast<BgRastEffect*>(BgRastEffect::Create(0));
    if (e->Setup(&s.list, s.scene.Target(), {24, 96, 1000, 0, 0, 0, 1, 0}) != 0) {
        state.SkipWithError("bg_rast refused");
        return;
    }
    uint32_t phase = 0;
    bench::RunAgainst(state, [&] { e->Render(phase++ & 511, 24); }, {{"vs_memcpy", [&] { s.Memcpy(); }}},
                      std::chrono::microseconds(5000));
}

void BgHazeFrame(benchmark::State& state) {
    Setting s;
    auto* e = static_cast<BgHazeEffect*>(BgHazeEffect::Create(0));
    if (e->Setup(&s.list, s.scene.Target(), {ToArgWord("(1,0,20)"), 256, 1000, 0, 0, 0, 1, 0}) != 0) {
        state.SkipWithError("bg_haze refused");
        return;
    }
    uint32_t position = 0;
    bench::RunAgainst(state, [&] { e->Render(position++ & 255, 512); }, {{"vs_memcpy", [&] { s.Memcpy(); }}},
                      std::chrono::microseconds(5000));
}

void BgCrossFrame(benchmark::State& state) {
    Setting s;
    auto* e = static_cast<BgCrossEffect*>(BgCrossEffect::Create(0));
    if (e->Setup(&s.list, s.scene.Target(), {2000, 0, 0, 0, 0}) != 0) {
        state.SkipWithError("bg_cross refused");
        return;
    }
    uint32_t t = 0;
    bench::RunAgainst(state, [&] { e->Render((t += 7) % 2000); }, {{"vs_memcpy", [&] { s.Memcpy(); }}},
                      std::chrono::microseconds(5000));
}

// bg_blur's turned and zoomed frame: the library's affine routine with the
// matrix the effect builds, against pixman drawing the same map bilinearly.
void BgBlurAffineFrame(benchmark::State& state) {
    Setting s;
    ImageSurface target;
    target.Create(kW, kH, 32, 0);
    const ImageSurface* source = s.scene.currentBackground.get();
    const double z = 1.25, angle = 0.3;
    const double c = std::cos(angle), sn = std::sin(angle);
    const double cx = kW / 2.0, cy = kH / 2.0;
    const double m[6] = {z * c, -z * sn, z * sn, z * c, cx - z * (cx * c + cy * sn), cy + z * (cx * sn - cy * c)};
    auto ours = [&] { target.TvpglOp12(source, m, nullptr, 0, 1, 255, 0, 0, 0, nullptr); };

    std::vector<uint32_t> theirs(static_cast<size_t>(kW) * kH);
    pixman_image_t* pSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH,
                                                    reinterpret_cast<uint32_t*>(source->GetBits()), source->GetPitch());
    pixman_image_t* pDst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, theirs.data(), kW * 4);
    // pixman maps destination to source: the inverse of x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5.
    const double det = m[0] * m[3] - m[2] * m[1];
    const double inv[6] = {m[3] / det,  -m[2] / det, -m[1] / det,
                           m[0] / det,  (m[2] * m[5] - m[3] * m[4]) / det, (m[1] * m[4] - m[0] * m[5]) / det};
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(inv[0]);
    t.matrix[0][1] = pixman_double_to_fixed(inv[1]);
    t.matrix[0][2] = pixman_double_to_fixed(inv[4]);
    t.matrix[1][0] = pixman_double_to_fixed(inv[2]);
    t.matrix[1][1] = pixman_double_to_fixed(inv[3]);
    t.matrix[1][2] = pixman_double_to_fixed(inv[5]);
    pixman_image_set_transform(pSrc, &t);
    pixman_image_set_filter(pSrc, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    auto pixman = [&] { pixman_image_composite32(PIXMAN_OP_SRC, pSrc, nullptr, pDst, 0, 0, 0, 0, 0, 0, kW, kH); };
    bench::RunAgainst(state, ours, {{"vs_pixman", pixman}}, std::chrono::microseconds(5000));
    pixman_image_unref(pSrc);
    pixman_image_unref(pDst);
}

// The composite redrawn for a new cross-fade level: the old picture again,
// the new one crossed over it.
void SpCfadeLevelChange(benchmark::State& state) {
    Setting s;
    // The game runs the SIMD rows on any processor it supports.
    gHasMmx = 1;
    ChooseActiveBlitTable();
    constexpr int32_t kSide = 512, kShiftX = 256, kShiftY = 32;
    auto oldPicture = testsupport::MakeCoordinateImage(kSide, kSide);
    auto newPicture = testsupport::MakeCoordinateImage(kSide, kSide);
    auto* old = new Sprite;  // the effect takes it
    old->SetImage(oldPicture.get(), nullptr, 0, 0);
    Sprite fresh;
    fresh.SetImage(newPicture.get(), nullptr, kShiftX, kShiftY);
    s.scene.Current()->GetDrawList()->Insert(old, 10, 0);
    s.scene.Current()->GetDrawList()->Insert(&fresh, 10, 0);
    auto* e = static_cast<SpCfadeEffect*>(SpCfadeEffect::Create(0));
    if (e->Setup(&s.list, s.scene.Target(), {ToArgWord(static_cast<Drawable*>(&fresh)), ToArgWord(old), 5, 1000, 0}) !=
            0 ||
        !e->Composite()) {
        state.SkipWithError("sp_cfade refused or not composed");
        delete old;
        return;
    }
    e->Update(0);
    // Ticks 400 and 404 are levels 102 and 103: every call draws.
    uint32_t tick = 400;
    const int32_t w = kSide + kShiftX, h = kSide + kShiftY;
    std::vector<uint32_t> unionCopy(static_cast<size_t>(w) * h);
    const auto* bits = reinterpret_cast<const uint8_t*>(s.scene.currentBackground->GetBits());
    const int32_t pitch = s.scene.currentBackground->GetPitch();
    auto memcpyUnion = [&] {
        for (int32_t y = 0; y < h; ++y) std::memcpy(&unionCopy[static_cast<size_t>(y) * w], bits + y * pitch, w * 4u);
        benchmark::DoNotOptimize(unionCopy.data());
    };
    bench::RunAgainst(state, [&] { e->Update(tick ^= 4); }, {{"vs_memcpy", memcpyUnion}},
                      std::chrono::microseconds(5000));
    s.list.Clear();  // the old sprite goes before its picture
}

BENCHMARK(BgRastFrame)->Apply(bench::Measured);
BENCHMARK(BgHazeFrame)->Apply(bench::Measured);
BENCHMARK(BgCrossFrame)->Apply(bench::Measured);
BENCHMARK(BgBlurAffineFrame)->Apply(bench::Measured);
BENCHMARK(SpCfadeLevelChange)->Apply(bench::Measured);

}  // namespace
}  // namespace pmk
