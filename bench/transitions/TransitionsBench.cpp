// One banded frame of each transition at 1024 x 576 as the canvas draws it,
// against a memcpy of the screen (goals: cross, rule, addsub and tone 0.5 or
// more, ripple 0.2 or more; hblur at radius 4 and 127 alike), and zoomflip
// and rotcenter against pixman's bilinear scale and affine of the same size
// (vs_pixman 1.0 or less). Counters: see BenchSupport.h.
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/EngineKernels.h"
#include "display/device/Canvas.h"
#include "effects/base/SubtractiveRandom.h"
#include "effects/transitions/TransitionCatalog.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "platform/core/Clock.h"
#include "resources/TcpObjectManager.h"
#include "tests/support/TransitionDriver.h"

namespace pmk {
namespace {

constexpr int32_t kW = 1024;
constexpr int32_t kH = 576;

// What one benchmark run needs, built afresh each time. Make creates a transition by name, the
// driver draws its frames and Memcpy is the reference to time against. A transition must be
// released before its Setting goes, since it is given the canvas and perhaps the rule image.
struct Setting {
    Setting() {
        InitBlendTables();
        // The global now points into this object, so transitions may draw only while it lives.
        gTrigTables = &tables;
        RegisterStartupTransitions(registry);
        RegisterHostTransitions(registry);
        canvas.Create(kW, kH, 32, true);
        copy.resize(size_t(kW) * kH);
    }
    void Memcpy() {
        std::memcpy(copy.data(), driver.from->GetBits(), copy.size() * 4);
        // Nothing reads copy, so without this the compiler could drop the memcpy.
        benchmark::DoNotOptimize(copy.data());
    }
    TransitionObject* Make(const char* name, std::vector<ArgWord> words) {
        // Callers list only the leading words and the rest become 0: {1000, 2} turns into 1000, 2
        // and six zeros.
        words.resize(8, 0);
        TransitionObject* t = registry.CreateObjectWith(&canvas, name, words);
        // The first frame is drawn here, outside the timing. A refused transition comes back as
        // null; any other is the caller's to release.
        if (t != nullptr) driver.Frame(*t, 0);
        return t;
    }

    platform::ManualClock clock{0};
    // Takes the clock's address, so clock has to be declared before it.
    platform::ScopedClock scoped{&clock};
    bench::EngineKernels kernels;
    TrigTables tables;
    TcpObjectManager registry;
    MemoryCanvas canvas;
    testsupport::TransitionDriver driver{kW, kH};
    std::unique_ptr<ImageSurface> rule = testsupport::MakeRuleImage(kW, kH);
    std::vector<uint32_t> copy;
};

void Frame(benchmark::State& state, const char* name, std::vector<ArgWord> words) {
    Setting s;
    // The image exists only once Setting is built, so its address replaces the 0 that RuleFrame
    // leaves in word 1.
    if (std::strcmp(name, "rule") == 0) words[1] = ToArgWord(s.rule.get());
    TransitionObject* t = s.Make(name, words);
    if (t == nullptr) {
        state.SkipWithError("refused");
        return;
    }
    bench::RunAgainst(state, [&] { s.driver.Frame(*t, 500); }, {{"vs_memcpy", [&] { s.Memcpy(); }}},
                      std::chrono::microseconds(5000));
    t->Release();
}

void CrossFrame(benchmark::State& state) { Frame(state, "cross", {1000}); }
void RuleFrame(benchmark::State& state) { Frame(state, "rule", {1000, 0, 32}); }
void AddSubFrame(benchmark::State& state) { Frame(state, "addsub", {1000, 2}); }
void ToneFrame(benchmark::State& state) { Frame(state, "tone", {1000, int32_t(0xFF204060), 0}); }
void RippleFrame(benchmark::State& state) { Frame(state, "ripple", {1000, -1, -1, 32, 0, 0, 24}); }
// The radius comes from the Arg values at registration, 4 and 127, which give a row each.
void HBlurFrame(benchmark::State& state) { Frame(state, "hblur", {1000, 0, state.range(0)}); }

// The whole-screen scale and turn against pixman's bilinear ones of the same size.
void AgainstPixman(benchmark::State& state, const char* name, std::vector<ArgWord> words, bool turn) {
    Setting s;
    TransitionObject* t = s.Make(name, words);
    if (t == nullptr) {
        state.SkipWithError("refused");
        return;
    }
    std::vector<uint32_t> theirs(size_t(kW) * kH);
    // Wraps the driver's own pixels without copying or owning them, so both sides read the same
    // source. The stride is in bytes.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH,
                                                   reinterpret_cast<uint32_t*>(s.driver.from->GetBits()), kW * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, theirs.data(), kW * 4);
    pixman_transform_t m;
    if (turn) {
        // Half size turned by a quarter of a turn's eighth about the middle.
        const double c = std::cos(0.785398) * 2, sn = std::sin(0.785398) * 2;
        // The matrix maps destination to source, so the factor 2 shrinks the picture to half.
        // 0.785398 radians is 45 degrees, which makes c and sn both about 1.414.
        pixman_transform_init_identity(&m);
        m.matrix[0][0] = pixman_double_to_fixed(c);
        m.matrix[0][1] = pixman_double_to_fixed(-sn);
        m.matrix[1][0] = pixman_double_to_fixed(sn);
        m.matrix[1][1] = pixman_double_to_fixed(c);
        // The shift maps the middle to itself: for x, 1.414 * 512 - 1.414 * 288 is about 316.8,
        // and 512 - 316.8 leaves 195.2.
        m.matrix[0][2] = pixman_double_to_fixed(kW / 2 - (c * kW / 2 - sn * kH / 2));
        m.matrix[1][2] = pixman_double_to_fixed(kH / 2 - (sn * kW / 2 + c * kH / 2));
    } else {
        // Destination to source again, so 0.5 enlarges twofold: the target is filled from the
        // source's top left 512 x 288.
        pixman_transform_init_scale(&m, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    }
    pixman_image_set_transform(src, &m);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // PIXMAN_OP_SRC overwrites the target instead of blending, so each pass does the same work
    // whatever the last one left there.
    auto pixman = [&] { pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH); };
    bench::RunAgainst(state, [&] { s.driver.Frame(*t, 250); }, {{"vs_pixman", pixman}},
                      std::chrono::microseconds(5000));
    pixman_image_unref(src);
    pixman_image_unref(dst);
    t->Release();
}

void ZoomFlipFrame(benchmark::State& state) { AgainstPixman(state, "zoomflip", {1000, 4, 1}, false); }
void RotCenterFrame(benchmark::State& state) { AgainstPixman(state, "rotcenter", {1000, 0, 1}, true); }

BENCHMARK(CrossFrame)->Apply(bench::Measured);
BENCHMARK(RuleFrame)->Apply(bench::Measured);
BENCHMARK(AddSubFrame)->Apply(bench::Measured);
BENCHMARK(ToneFrame)->Apply(bench::Measured);
BENCHMARK(RippleFrame)->Apply(bench::Measured);
BENCHMARK(HBlurFrame)->Arg(4)->Arg(127)->Apply(bench::Measured);
BENCHMARK(ZoomFlipFrame)->Apply(bench::Measured);
BENCHMARK(RotCenterFrame)->Apply(bench::Measured);

}  // namespace
}  // namespace pmk
