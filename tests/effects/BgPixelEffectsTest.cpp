// Raster, haze, loop and cross on coordinate-coded backgrounds: every pixel
// of the work image says which background pixel it shows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "effects/background/BgCrossEffect.h"
#include "effects/background/BgLoopEffect.h"
#include "effects/background/BgWaveEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::CoordinatePixel;
using testsupport::CoordinateX;
using testsupport::CoordinateY;
using testsupport::EffectScene;
using testsupport::PixelAt;

struct ScreenSize {
    int32_t w, h;
};

class BgPixelEffects : public testing::TestWithParam<ScreenSize> {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        ASSERT_TRUE(library.Installed());
        scene.SetBackground(W(), H());
    }
    int32_t W() const { return GetParam().w; }
    int32_t H() const { return GetParam().h; }
    ImageSurface* Work() const { return scene.Current()->GetWorkImage(); }
    // How far row r of the work image is shifted right of the background (column W/2).
    int32_t RowShift(int32_t r) const { return W() / 2 - CoordinateX(PixelAt(Work(), W() / 2, r)); }
    int32_t MaxShift() const {
        int32_t m = 0;
        for (int32_t r = 0; r < H(); ++r) m = std::max(m, std::abs(RowShift(r)));
        return m;
    }
    EffectObject* Start(EffectObject* e, std::initializer_list<ArgWord> words, int expected = 0) {
        const int code = e->Setup(&list, scene.Target(), words);
        EXPECT_EQ(code, expected);
        if (code != 0) {
            e->Release();
            return nullptr;
        }
        return e;
    }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    TimerTaskList list;
    EffectScene scene{GetParam().w, GetParam().h};
};

TEST_P(BgPixelEffects, RasterWithoutHoldWavesUntilCommandedAndFallsFromWhereItWas) {
    // Amplitude 16, one wave per 64 rows, rising over 1000 ms, falling over 400 ms.
    EffectObject* e = Start(BgRastEffect::Create(0), {16, 64, 500, 0, 1000, 400, 0, 0});
    ASSERT_NE(e, nullptr);
    list.RunDue(0);
    list.RunDue(500);  // half risen: amplitude 8
    EXPECT_EQ(MaxShift(), 8);
    EXPECT_EQ(e->Command({}), 0);  // commanded while rising
    EXPECT_EQ(e->Query({}), BgWaveEffect::kEndRequested);
    EXPECT_EQ(e->Command({}), 1);
    list.RunDue(600);  // the fall starts from 8, not 16
    EXPECT_EQ(MaxShift(), 8);
    list.RunDue(800);
    EXPECT_EQ(MaxShift(), 4);
    list.RunDue(1000);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(Work(), nullptr);
}

TEST_P(BgPixelEffects, RasterHoldingForeverKeepsItsFullAmplitude) {
    ASSERT_NE(Start(BgRastEffect::Create(0), {12, 100, 300, 0, 0, 0, 1, 0}), nullptr);
    for (uint32_t t = 0; t <= 5000; t += 700) {
        list.RunDue(t);
        EXPECT_EQ(MaxShift(), 12) << t;
    }
    EXPECT_EQ(list.Count(), 1u);
}

TEST_P(BgPixelEffects, HazeOfOneCosineMovesPixelsByAtMostItsAmplitude) {
    ASSERT_NE(Start(BgHazeEffect::Create(0), {ToArgWord("(1,0,10)"), 128, 1000, 0, 0, 0, 0, 0}), nullptr);
    list.RunDue(0);  // position 0: row 0 uses entry 0, displaced by (10, 10)
    EXPECT_EQ(PixelAt(Work(), 0, 0), CoordinatePixel(10, 10));
    for (int32_t r = 0; r < H() - 10; r += 7) {
        for (int32_t x = 0; x < W() - 10; x += 31) {
            const uint32_t p = PixelAt(Work(), x, r);
            EXPECT_LE(std::abs(CoordinateX(p) - x), 10);
            EXPECT_EQ(CoordinateX(p) - x, CoordinateY(p) - r);  // diagonal
        }
    }
    // Entry 64 of 128 is half a cosine period on: -10.
    EXPECT_EQ(PixelAt(Work(), 20, 64), CoordinatePixel(10, 54));
}

TEST_P(BgPixelEffects, LoopLeftwardsBringsTheRightPartInFirst) {
    scene.SetBackground(W() * 2, H());
    ASSERT_NE(Start(BgLoopEffect::Create(0), {1, 1000, 0, 0}), nullptr);
    list.RunDue(0);
    EXPECT_EQ(CoordinateX(PixelAt(Work(), 0, 0)), 0);
    list.RunDue(250);  // a quarter of 2W: the window starts at 2W - W/2
    EXPECT_EQ(CoordinateX(PixelAt(Work(), 0, 3)), W() * 2 - W() / 2);
    EXPECT_EQ(CoordinateX(PixelAt(Work(), W() / 2, 3)), 0);
    list.RunDue(500);
    EXPECT_EQ(CoordinateX(PixelAt(Work(), 0, 3)), W());  // the right half
}

TEST_P(BgPixelEffects, TwoLoopsRunTwoPeriodsEvenWhenStopped) {
    EffectObject* e = Start(BgLoopEffect::Create(0), {0, 400, 2, 0});
    ASSERT_NE(e, nullptr);
    list.RunDue(0);
    list.RunDue(100);
    e->Command({0});
    for (uint32_t t = 200; t < 800; t += 100) {
        list.RunDue(t);
        EXPECT_EQ(list.Count(), 1u) << t;
    }
    list.RunDue(800);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(Work(), nullptr);
}

// A skip runs the commands after a gentle stop at once: a new background can come while the effect
// still fades out, and frees the work image and the background it drew with. The effect ends at its
// next update without drawing, and leaves a work image made since for another effect alone.
TEST_P(BgPixelEffects, ANewBackgroundEndsAFadingEffectAndLeavesTheNextWorkImage) {
    struct Case {
        const char* name;
        EffectObject* (*create)(int32_t);
        std::initializer_list<ArgWord> words;
    } cases[] = {{"raster", &BgRastEffect::Create, {16, 64, 500, 0, 0, 400, 0, 0}},
                 {"haze", &BgHazeEffect::Create, {ToArgWord("(1,0,10)"), 128, 1000, 0, 0, 400, 0, 0}},
                 {"loop", &BgLoopEffect::Create, {0, 400, 0, 0}}};
    uint32_t t = 0;
    for (const Case& c : cases) {
        EffectObject* e = Start(c.create(0), c.words);
        ASSERT_NE(e, nullptr) << c.name;
        list.RunDue(t);
        list.RunDue(t += 100);
        e->Command({0});
        scene.SetBackground(W(), H());
        ASSERT_EQ(scene.Current()->PrepareWorkImage(false), 0);
        ImageSurface* another = Work();
        list.RunDue(t += 50);
        EXPECT_EQ(list.Count(), 0u) << c.name;
        EXPECT_EQ(Work(), another) << c.name;
        scene.Current()->FreeWorkImage();
    }
}

TEST_P(BgPixelEffects, CrossReachesTheOtherBackgroundAtHalfPeriod) {
    scene.SetBackground(W(), H(), true);
    scene.nextBackground->FillArgbRect(0xFF0000FF, nullptr);
    EffectObject* e = Start(BgCrossEffect::Create(0), {2000, 0, 0, 0, 0});
    ASSERT_NE(e, nullptr);
    list.RunDue(0);
    EXPECT_EQ(PixelAt(Work(), 3, 4), CoordinatePixel(3, 4));
    list.RunDue(1000);
    EXPECT_EQ(PixelAt(Work(), 3, 4) & 0xFFFFFF, 0x0000FFu);
    list.RunDue(2000);
    EXPECT_EQ(PixelAt(Work(), 3, 4), CoordinatePixel(3, 4));
    e->Command({});
    list.RunDue(3000);
    EXPECT_EQ(list.Count(), 1u);  // the stop waits for the period's end
    list.RunDue(4000);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_P(BgPixelEffects, ZeroDivisorsAreRefused) {
    Start(BgRastEffect::Create(0), {10, 0, 500, 0, 0, 0, 0, 0}, 1);
    Start(BgRastEffect::Create(0), {10, 64, 0, 0, 0, 0, 0, 0}, 1);
    Start(BgHazeEffect::Create(0), {ToArgWord("(1,0,10)"), 0, 500, 0, 0, 0, 0, 0}, 1);
    Start(BgHazeEffect::Create(0), {ToArgWord("no groups"), 16, 500, 0, 0, 0, 0, 0}, 6);
    EXPECT_EQ(Work(), nullptr);
}

TEST_P(BgPixelEffects, ASetUpRefusedAfterTheWorkImageWasMadeFreesIt) {
    EffectScene other(W(), H());
    other.SetBackground(W(), H());
    struct Case {
        EffectObject* (*create)(int32_t);
        std::initializer_list<ArgWord> words;
        int refusal;
    } cases[] = {{&BgRastEffect::Create, {10, 64, 500, 0, 0, 0, 0, 0}, 6},
                 {&BgHazeEffect::Create, {ToArgWord("(1,0,4)"), 16, 500, 0, 0, 0, 0, 0}, 7},
                 {&BgLoopEffect::Create, {0, 500, 0, 0}, 5}};
    for (const Case& c : cases) {
        EffectScene first(W(), H());
        first.SetBackground(W(), H());
        EffectObject* e = c.create(0);
        ASSERT_EQ(e->SetupV(&list, first.Target(), c.words.begin()), 0);
        // Listed already: the list refuses it a second time.
        EXPECT_EQ(e->SetupV(&list, other.Target(), c.words.begin()), c.refusal);
        EXPECT_EQ(other.Current()->GetWorkImage(), nullptr);
        list.Kill(e);
        list.RunDue(1);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, BgPixelEffects, testing::Values(ScreenSize{1024, 576}, ScreenSize{640, 480}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
}  // namespace pmk
