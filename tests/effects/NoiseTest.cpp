// The noise grain: a random stretch of the noise image each refresh, shown
// on whichever layer now holds the current scene.
#include <gtest/gtest.h>

#include "display/scene/Sprite.h"
#include "effects/base/SubtractiveRandom.h"
#include "effects/screen/NoiseEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::EffectScene;

// Each test sets up a noise effect on a 40 by 30 scene with a fixed seed, so the random starts
// repeat from run to run. The effect keeps two sprites, one for each scene's layer; index 0
// belongs to the layer that was current at Setup. The generator pointer and the image file must be
// ready before Setup, which refuses without them.
class Noise : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        ASSERT_TRUE(library.Installed());
        gScreenEffectRandom = &gSharedRandom;
        gSharedRandom.Seed(77);
        folder.Write("SYS/NOISE.OZG", testsupport::SequenceNoiseFile());
    }
    // The noise sequence index at frame pixel (x, y).
    uint32_t Index(const NoiseEffect& e, int32_t x, int32_t y) const {
        // The noise file carries the sequence index in the low byte of its pixels, so masking the
        // rest off tells which noise pixel was copied to (x, y).
        return testsupport::PixelAt(e.SpriteAt(0)->GetImage(), x, y) & 0xFF;
    }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    testsupport::ImageFolder folder;
    TimerTaskList list;
    EffectScene scene{40, 30};
};

TEST_F(Noise, TheFrameRepeatsTheNoiseSequenceFromARandomStart) {
    auto* e = static_cast<NoiseEffect*>(NoiseEffect::Create(0));
    ASSERT_EQ(e->Setup(&list, scene.Target(), {128, 19900, 1, 0}), 0);
    const uint32_t start = Index(*e, 0, 0);
    // The sequence has 35 steps and runs on across row ends. For i = 52 the pixel is (12, 1), and
    // its index must be start + 52 modulo 35, that is start + 17.
    for (int32_t i = 0; i < 40 * 30; i += 13) {
        EXPECT_EQ(Index(*e, i % 40, i / 40), (start + static_cast<uint32_t>(i)) % 35) << i;
    }
    std::vector<uint32_t> starts{start};
    for (uint32_t t = 100; t <= 1000; t += 100) {
        list.RunDue(t);
        starts.push_back(Index(*e, 0, 0));
    }
    // std::unique drops only neighbouring duplicates, so the starts are sorted first. Of the
    // eleven starts at least four must differ, which leaves room for chance repeats.
    std::sort(starts.begin(), starts.end());
    EXPECT_GT(std::unique(starts.begin(), starts.end()) - starts.begin(), 3);  // refreshes start apart
    EXPECT_EQ(e->SpriteAt(0)->GetAlpha(), 128);
    EXPECT_TRUE(e->SpriteAt(0)->IsVisible());
    EXPECT_FALSE(e->SpriteAt(1)->IsVisible());
    list.Kill(e);
    list.RunDue(1100);
    EXPECT_TRUE(scene.Current()->GetDrawList()->IsEmpty());
}

TEST_F(Noise, AfterAScenesSwapTheCommandReachesTheCurrentLayer) {
    auto* e = static_cast<NoiseEffect*>(NoiseEffect::Create(0));
    ASSERT_EQ(e->Setup(&list, scene.Target(), {255, 10, 0, 0}), 0);
    // The sprites stay in the layers they were made in while the layers change scenes. The
    // command's first word is for the current scene, so the effect has to find out which sprite
    // lies there now instead of always using sprite 0.
    scene.current.ExchangeLayers(&scene.next);
    EXPECT_EQ(e->Command({1, 0}), 0);
    EXPECT_TRUE(e->SpriteAt(1)->IsVisible());  // sprite 1 now lies in the current layer
    EXPECT_FALSE(e->SpriteAt(0)->IsVisible());
    list.Kill(e);
    list.RunDue(1);
}

TEST_F(Noise, RefusalsNameWhatIsMissing) {
    struct Case {
        bool random, next, image;
        int code;
    } cases[] = {{false, true, true, 1}, {true, false, true, 2}, {true, true, false, 3}};
    for (const Case& c : cases) {
        gScreenEffectRandom = c.random ? &gSharedRandom : nullptr;
        scene.current.SetNextScene(c.next ? &scene.next : nullptr);
        // The empty picture replaces the file for good, so this case has to come last in the
        // table; the other two need the proper image.
        if (!c.image) folder.Write("SYS/NOISE.OZG", testsupport::BuildBmp({32, 0, 0}, {}));
        EffectObject* e = NoiseEffect::Create(0);
        EXPECT_EQ(e->Setup(&list, scene.Target(), {255, 10, 1, 1}), c.code);
        e->Release();
    }
    // No refusal may leave a sprite behind in the draw list, however far Setup had come.
    EXPECT_TRUE(scene.Current()->GetDrawList()->IsEmpty());
}

}  // namespace
}  // namespace pmk
