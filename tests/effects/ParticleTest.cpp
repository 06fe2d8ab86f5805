// Paper, light, snow and rain with a seeded generator: rebirth chances,
// speed floor, drift limits, rain's start depth, the ending and the scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "display/scene/Drawable.h"
#include "effects/base/SubtractiveRandom.h"
#include "effects/screen/ParticleEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::EffectScene;

// One fixture serves paper, light, snow and rain, since all four are driven through
// ParticleEffect. The fixed seed makes the random births and drifts repeat from run to run. Time
// is held in now and only moves forward, either by Step or by the single millisecond that clears a
// killed effect away.
class Particles : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        ASSERT_TRUE(library.Installed());
        gScreenEffectRandom = &gSharedRandom;
        gSharedRandom.Seed(2024);
        WriteImages("SYS/PAPER_%d.OZG", 8, 48, 6);
        WriteImages("SYS/GR_LT%d.OZG", 3, 10, 4);
        WriteImages("SYS/SNOW_%d.OZG", 5, 3, 3);
    }
    void WriteImages(const char* pattern, int count, int w, int h) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, pattern, i);
            // A negative height in a BMP means the rows are stored from the top down. The pictures
            // are plain opaque grey, as the tests look at positions, counts and alpha rather than
            // at colours.
            folder.Write(name, testsupport::BuildBmp({32, w, -h}, std::vector<uint32_t>(w * h, 0xFF808080u)));
        }
    }
    // With scatter off only the first piece starts active; with it on the pieces are spread out
    // from the beginning. A null speed goes through ToArgWord and leaves the speed to the family.
    ParticleEffect* Start(EffectObject* (*create)(int32_t), int32_t count, bool scatter, const char* speed = nullptr) {
        auto* e = static_cast<ParticleEffect*>(create(0));
        const int code = e->Setup(&list, scene.Target(), {count, 19950, 600, scatter ? 1 : 0, ToArgWord(speed), 1, 1});
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer, so the failure is noted here and the caller gets null to check.
        EXPECT_EQ(code, 0);
        if (code != 0) {
            e->Release();
            return nullptr;
        }
        return e;
    }
    static size_t Active(const ParticleEffect& e) {
        size_t n = 0;
        for (const auto& p : e.Particles()) n += p.active ? 1 : 0;
        return n;
    }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    testsupport::ImageFolder folder;
    TimerTaskList list;
    EffectScene scene{320, 240};
    uint32_t now = 0;
    void Step() {
        // The tests count one update for each step of 80 ms; the speed test depends on this, since
        // it expects exactly one pixel of movement.
        now += 80;
        list.RunDue(now);
    }
};

// Rebirth is a matter of chance, so the number of active pieces is held against its expected
// value. The rarer families get more pieces and more steps to bring the expected count to about
// 200 for all four.
TEST_F(Particles, IdlePiecesAreRebornAtTheirFamilysChance) {
    struct Case {
        EffectObject* (*create)(int32_t);
        int32_t count;
        int steps;
        double chance;
    } cases[] = {{&PaperEffect::Create, 2000, 1, 0.1},
                 {&LightEffect::Create, 2000, 1, 0.1},
                 {&SnowEffect::Create, 5000, 20, 0.002},
                 {&RainEffect::Create, 5000, 20, 0.002}};
    for (const Case& c : cases) {
        ParticleEffect* e = Start(c.create, c.count, false);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Active(*e), 1u);  // only the first starts, at its edge
        for (int i = 0; i < c.steps; ++i) Step();
        // Expected rebirths and a tolerance of four standard deviations.
        const double idle = c.count - 1;
        // A piece stays idle through all steps with probability (1 - chance) to the power of
        // steps. Paper: 1999 * 0.1 = 199.9 after one step. Snow: 4999 * (1 - 0.998^20), about 196.
        const double expected = idle * (1.0 - std::pow(1.0 - c.chance, c.steps));
        // The square root of the expected count is slightly more than the true binomial deviation,
        // so the tolerance errs on the wide side: about 57 for paper.
        const double tolerance = 4.0 * std::sqrt(expected);
        EXPECT_NEAR(static_cast<double>(Active(*e)) - 1.0, expected, tolerance) << e->GetName();
        list.Kill(e);
        // The dispatch removes the killed effect before the next family starts, so that Step
        // drives one effect at a time.
        list.RunDue(++now);
    }
}

TEST_F(Particles, ASlowSpeedStillMovesOnePixelAStep) {
    // A speed of 0.01 would barely move a flake in a step; the effect raises it to one pixel. All
    // 50 flakes are scattered, so every one of them has to move.
    ParticleEffect* e = Start(&SnowEffect::Create, 50, true, "0.01");
    ASSERT_NE(e, nullptr);
    std::vector<double> before;
    for (const auto& p : e->Particles()) before.push_back(p.y);
    Step();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_DOUBLE_EQ(e->Particles()[i].y - before[i], 1.0) << i;
}

TEST_F(Particles, DriftStaysWithinTheFamilysLimit) {
    struct Case {
        EffectObject* (*create)(int32_t);
        double limit;
    } cases[] = {{&PaperEffect::Create, 3.0}, {&LightEffect::Create, 5.0}, {&SnowEffect::Create, 1.5},
                 {&RainEffect::Create, 0.0}};
    for (const Case& c : cases) {
        ParticleEffect* e = Start(c.create, 100, true);
        ASSERT_NE(e, nullptr);
        for (int i = 0; i < 60; ++i) {
            Step();
            // The drift may go either way, so its size is compared. The limit of 0 for rain means
            // a drop must fall exactly straight.
            for (const auto& p : e->Particles()) EXPECT_LE(std::abs(p.drift), c.limit) << e->GetName();
        }
        list.Kill(e);
        list.RunDue(++now);
    }
}

TEST_F(Particles, RainStartsOneLengthAboveAndIsRebornAtARandomDepth) {
    ParticleEffect* e = Start(&RainEffect::Create, 1, false);
    ASSERT_NE(e, nullptr);
    // The reference stays with the same drop through its rebirths, because the pieces are reused
    // in place.
    const auto& drop = e->Particles()[0];
    EXPECT_EQ(drop.y, -drop.height);
    int reborn = 0;
    for (int i = 0; i < 40; ++i) {
        const double y = drop.y;
        Step();
        // A falling drop's y grows, so a smaller y than before the step can only mean a rebirth.
        if (drop.y < y) {  // reborn above
            ++reborn;
            EXPECT_GE(drop.y, -drop.height);
            EXPECT_LE(drop.y, 0.0);
            // A reborn drop lies strictly below the first start at -height; this tells the random
            // depth from the fixed one.
            EXPECT_GT(drop.y, -drop.height);
        }
    }
    // An idle drop with a chance of 0.002 a step would average 0.08 rebirths in 40 steps, so more
    // than three means that a drop does not wait for that chance after its fall.
    EXPECT_GT(reborn, 3);
}

TEST_F(Particles, LightEndsAtTheFirstUpdateWithEveryGlowIdle) {
    ParticleEffect* e = Start(&LightEffect::Create, 30, false);  // most glows idle from the start
    ASSERT_NE(e, nullptr);
    Step();
    EXPECT_EQ(e->Command({0}), 0);
    int steps = 0;
    // The limit of 400 steps keeps the test from hanging if the effect does not end; the count
    // check after the loop then fails.
    while (list.Count() != 0 && steps < 400) {
        Step();
        ++steps;
        // Still running means some glow is still rising.
        if (list.Count() != 0) {
            // The effect may be read only while the list still holds it. Once the count is 0 the
            // object is gone and e points nowhere.
            EXPECT_GT(Active(*e), 0u);
        }
    }
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(Particles, GlowsTwinkleEveryStepWithoutStickingAtFullPhase) {
    ParticleEffect* e = Start(&LightEffect::Create, 40, true);
    ASSERT_NE(e, nullptr);
    for (int i = 0; i < 40; ++i) {
        Step();
        for (const auto& p : e->Particles()) {
            EXPECT_LT(p.twinkle, 510);
            if (p.active) {
                // The alpha is the low byte of 510 - twinkle. Twinkle 300 gives 210, while twinkle
                // 100 gives 410, which wraps to 154. At 510 the glow would have alpha 0, hence the
                // strict bound above.
                EXPECT_EQ(p.drawables[0]->GetAlpha(), static_cast<uint8_t>((510 - p.twinkle) & 0xFF));
            }
        }
    }
}

TEST_F(Particles, AfterAScenesSwapTheShowCommandReachesTheCurrentLayer) {
    ParticleEffect* e = Start(&SnowEffect::Create, 10, true);
    ASSERT_NE(e, nullptr);
    // Each piece has one drawable per layer, and the layers trade scenes here. The command has to
    // go by the scene that holds a layer now, which makes drawables[1] the visible one.
    scene.current.ExchangeLayers(&scene.next);
    EXPECT_EQ(e->Command({1, 1, 0}), 0);
    for (const auto& p : e->Particles()) {
        EXPECT_FALSE(p.drawables[0]->IsVisible());  // now in the next scene's layer
        EXPECT_TRUE(p.drawables[1]->IsVisible());
    }
    list.Kill(e);  // every piece leaves at once
    // This check belongs between the kill and the dispatch: the pieces are already gone, but the
    // effect object itself lives until RunDue.
    EXPECT_TRUE(e->Particles().empty());
    list.RunDue(++now);
}

TEST_F(Particles, RefusalsNameWhatIsMissing) {
    struct Case {
        bool random;
        int32_t count;
        bool next;
        const char* removed;
        int code;
    } cases[] = {{false, 5, true, nullptr, 1}, {true, 0, true, nullptr, 1}, {true, 5, false, nullptr, 2},
                 {true, 5, true, "SYS/SNOW_4.OZG", 3}};
    for (const Case& c : cases) {
        gScreenEffectRandom = c.random ? &gSharedRandom : nullptr;
        scene.current.SetNextScene(c.next ? &scene.next : nullptr);
        // Removing the last of the five snow pictures shows that a partial set is refused too. The
        // file stays away afterwards, so this case comes last.
        if (c.removed) std::remove((folder.dir.Host() + "/" + c.removed).c_str());
        EffectObject* e = SnowEffect::Create(0);
        EXPECT_EQ(e->Setup(&list, scene.Target(), {c.count, 0, 600, 1, 0, 1, 1}), c.code);
        e->Release();
    }
    EXPECT_TRUE(scene.Current()->GetDrawList()->IsEmpty());
}

}  // namespace
}  // namespace pmk
