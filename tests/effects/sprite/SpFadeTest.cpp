// The sprite fades: sp_fade's standing entries and sp_cfade's cross-fade,
// composed where the two pictures overlap and by opacity where they do not.
#include <gtest/gtest.h>

#include <memory>

#include "display/scene/DrawList.h"
#include "display/scene/Sprite.h"
#include "effects/sprite/SpCfadeEffect.h"
#include "effects/sprite/SpFadeEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::EffectScene;

std::unique_ptr<ImageSurface> SolidImage(int32_t w, int32_t h, uint32_t argb) {
    auto image = std::make_unique<ImageSurface>();
    image->Create(w, h, 32, 0);
    image->FillArgbRect(argb, nullptr);
    return image;
}

// The fader stays in the list and takes its work through Command, one sprite per entry. Its clock
// is whatever the tests pass to RunDue, and a fade counts from the first tick after its command.
class SpFade : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override { ASSERT_TRUE(library.Installed()); }
    // A sprite of the layer's list on a solid picture.
    Sprite* AddSprite(int32_t x, int32_t y, uint8_t alpha = 255, bool visible = true) {
        images.push_back(SolidImage(20, 10, 0xFF808080));
        sprites.push_back(std::make_unique<Sprite>());
        Sprite* s = sprites.back().get();
        s->SetImage(images.back().get(), nullptr, x, y);
        s->SetAlpha(alpha);
        s->SetVisible(visible ? 1 : 0);
        scene.Current()->GetDrawList()->Insert(s, 10, 0);
        return s;
    }
    // The third set-up word stays 0 here; the test of the end flag sets the effect up itself to
    // pass 1.
    SpFadeEffect* MakeFader(int32_t entries, int32_t endFlag = 0) {
        auto* e = static_cast<SpFadeEffect*>(SpFadeEffect::Create(0));
        EXPECT_EQ(e->Setup(&list, nullptr, {entries, endFlag, 0}), 0);
        return e;
    }
    // Mode 1 fades in and mode 2 fades out. The four trailing zeros mean that the sprite does not
    // move while it fades.
    static int Fade(SpFadeEffect* e, int mode, int index, Sprite* s, int time, int delay = 0) {
        return e->Command({mode, index, ToArgWord(static_cast<Drawable*>(s)), time, delay, 0, 0, 0, 0});
    }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    TimerTaskList list;
    EffectScene scene{200, 100};
    std::vector<std::unique_ptr<ImageSurface>> images;
    // Declared last so that the sprites go before their pictures, and both before the list, which
    // may still hold a fader that knows them.
    std::vector<std::unique_ptr<Sprite>> sprites;
};

TEST_F(SpFade, FadingInAHiddenSpriteStartsAtZeroAndFadingOutHidesItAtFullOpacity) {
    SpFadeEffect* e = MakeFader(2);
    // Its opacity of 200 must not count: a hidden sprite starts from 0, and the command sets that
    // at once, before any tick.
    Sprite* in = AddSprite(0, 0, 200, false);
    Sprite* out = AddSprite(50, 0, 255, true);
    ASSERT_EQ(Fade(e, 1, 0, in, 1000, 100), 0);
    ASSERT_EQ(Fade(e, 2, 1, out, 1000), 0);
    EXPECT_EQ(in->GetAlpha(), 0);
    // Query answers 1 while an entry is still waiting or fading, and 0 once the effect is idle.
    EXPECT_EQ(e->Query({}), 1);
    // The delay of 100 counts from this tick, not from the command, so it is reached at 110.
    list.RunDue(10);  // start tick
    EXPECT_FALSE(in->IsVisible());  // still in its delay
    list.RunDue(110);
    EXPECT_FALSE(in->IsVisible());  // the delay has to be passed, not reached
    list.RunDue(111);
    EXPECT_TRUE(in->IsVisible());
    list.RunDue(610);
    // The fade in counts from 110, where the delay ended: 255 * 500 / 1000 = 127.5, cut to 127.
    EXPECT_EQ(in->GetAlpha(), 127);   // 500 ms into its fade
    // This one had no delay and counts from 10: 255 - 255 * 600 / 1000 = 102.
    EXPECT_EQ(out->GetAlpha(), 102);  // 600 ms into its fade
    list.RunDue(1200);
    EXPECT_EQ(in->GetAlpha(), 255);
    EXPECT_FALSE(out->IsVisible());
    // Hidden now, so the opacity goes back to full and the sprite is whole when it is next shown.
    EXPECT_EQ(out->GetAlpha(), 255);
    list.RunDue(1300);
    EXPECT_EQ(e->Query({}), 0);
    EXPECT_EQ(list.LiveTasks().size(), 1u);  // idle, still listed for the next command
}

// The time given is that of a full swing from 0 to 255. From 128 there are 127 steps left, and
// 1000 * 127 / 255 = 498 ms.
TEST_F(SpFade, APartFadeTakesItsShareOfTheFullSwing) {
    struct Case {
        uint8_t alpha;
        int time;
        uint32_t doneAfter;  // ms after the starting tick
    } cases[] = {{128, 1000, 498}, {0, 1000, 1000}, {128, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        SpFadeEffect* e = MakeFader(1);
        Sprite* s = AddSprite(0, 0, c.alpha);
        ASSERT_EQ(Fade(e, 1, 0, s, c.time), 0);
        // The starting tick, from which doneAfter is counted.
        list.RunDue(1000);
        // With a time of 0 there is no moment before the end to look at.
        if (c.doneAfter > 0) {
            list.RunDue(1000 + c.doneAfter - 1);
            EXPECT_LT(s->GetAlpha(), 255);
        }
        // A fade without time still needs one tick after the starting one, hence the extra
        // millisecond.
        list.RunDue(1000 + c.doneAfter + (c.doneAfter == 0 ? 1 : 0));
        EXPECT_EQ(s->GetAlpha(), 255);
        list.Kill(e);
        list.RunDue(5000);
    }
}

TEST_F(SpFade, ASecondCommandReplacesTheEntryAndModeZeroFinishesEverything) {
    SpFadeEffect* e = MakeFader(2);
    Sprite* first = AddSprite(0, 0, 0);
    Sprite* second = AddSprite(0, 0, 255);
    Sprite* mover = AddSprite(10, 10, 255);
    ASSERT_EQ(Fade(e, 1, 0, first, 1000), 0);
    // Starts the first fade at 100; by 600 it is half done, and that opacity is noted before the
    // entry is taken over.
    list.RunDue(100);
    list.RunDue(600);
    const uint8_t left = first->GetAlpha();
    // Entry 0 again, with another sprite: the running fade is dropped, not finished.
    ASSERT_EQ(Fade(e, 2, 0, second, 1000), 0);
    // A non-zero sixth word adds a move to the fade, here from (10, 10) to (110, 60).
    ASSERT_EQ(e->Command({2, 1, ToArgWord(static_cast<Drawable*>(mover)), 1000, 0, 1, 110, 60, -2}), 0);
    // The starting tick of both new entries, which puts 1200 halfway through them.
    list.RunDue(700);
    list.RunDue(1200);
    EXPECT_EQ(first->GetAlpha(), left);  // let go where it was
    EXPECT_LT(second->GetAlpha(), 255);
    EXPECT_GT(mover->GetX(), 10);
    EXPECT_LT(mover->GetX(), 110);
    // Mode 0 needs no further words. It puts both running entries in their end state without
    // waiting for a tick.
    EXPECT_EQ(e->Command({0}), 0);
    EXPECT_EQ(second->GetAlpha(), 255);
    EXPECT_FALSE(second->IsVisible());
    EXPECT_EQ(mover->GetX(), 110);
    EXPECT_EQ(mover->GetY(), 60);
    EXPECT_EQ(e->Query({}), 0);
    // Refusals change nothing.
    EXPECT_EQ(Fade(e, 1, 2, first, 100), 1);
    EXPECT_EQ(Fade(e, 1, 0, nullptr, 100), 1);
    EXPECT_EQ(e->Query({}), 0);
}

TEST_F(SpFade, TheEndFlagEndsTheEffectOnlyAfterItsLastFade) {
    // Has to exist before set-up, since it counts the boost from there on.
    testsupport::CountingPriorityCallbacks nest;
    auto* e = static_cast<SpFadeEffect*>(SpFadeEffect::Create(0));
    ASSERT_EQ(e->Setup(&list, nullptr, {1, 1, 1}), 0);
    Sprite* s = AddSprite(0, 0, 0);
    ASSERT_EQ(Fade(e, 1, 0, s, 500), 0);
    EXPECT_EQ(nest.depth, 1);  // boosted while running
    list.RunDue(100);
    list.RunDue(300);
    // The end flag is set, but a running fade keeps the effect alive.
    ASSERT_EQ(list.LiveTasks().size(), 1u);  // running: not ended at its first tick
    // Started at 100, the fade is due at 600. This tick finishes it and, with nothing left to run,
    // ends the effect too.
    list.RunDue(700);
    EXPECT_EQ(s->GetAlpha(), 255);
    EXPECT_TRUE(list.LiveTasks().empty());
    // The boost is given back with the effect, so the calls balance.
    EXPECT_EQ(nest.depth, 0);
}

TEST_F(SpFade, ASpriteDestroyedMidFadeIsForgotten) {
    SpFadeEffect* e = MakeFader(1);
    Sprite* s = AddSprite(0, 0, 0);
    ASSERT_EQ(Fade(e, 1, 0, s, 1000), 0);
    list.RunDue(100);
    // Destroys the sprite while entry 0 still fades it; the entry has to let go, which leaves the
    // effect idle.
    sprites.back().reset();
    list.RunDue(500);  // would touch freed memory (ASan)
    EXPECT_EQ(e->Query({}), 0);
}

TEST_F(SpFade, SetupRefusals) {
    auto* e = static_cast<SpFadeEffect*>(SpFadeEffect::Create(0));
    // A missing list and a count of zero entries give the same code. Neither puts the effect in a
    // list, so the test releases it.
    EXPECT_EQ(e->Setup(nullptr, nullptr, {1, 0, 0}), 1);
    EXPECT_EQ(e->Setup(&list, nullptr, {0, 0, 0}), 1);
    e->Release();
}

// Reuses the fixture's list, scene and new sprites. The old sprites are kept apart because a
// successful set-up gives them to the effect.
class SpCfade : public SpFade {
protected:
    // A sprite that owns its picture, as the scene's do; the picture, held in a
    // base, goes only after the sprite.
    struct PictureHold {
        std::unique_ptr<ImageSurface> picture;
    };
    struct OwningSprite : PictureHold, Sprite {};
    // The old sprite is handed to the effect, so it is not kept in `sprites`.
    Sprite* AddOldSprite(int32_t x, int32_t y, uint32_t argb, int32_t w = 40, int32_t h = 20) {
        auto* s = new OwningSprite;
        s->picture = SolidImage(w, h, argb);
        s->SetImage(s->picture.get(), nullptr, x, y);
        scene.Current()->GetDrawList()->Insert(s, 10, 0);
        return s;
    }
    Sprite* AddNewSprite(int32_t x, int32_t y, uint32_t argb, int32_t w = 40, int32_t h = 20) {
        images.push_back(SolidImage(w, h, argb));
        sprites.push_back(std::make_unique<Sprite>());
        Sprite* s = sprites.back().get();
        s->SetImage(images.back().get(), nullptr, x, y);
        scene.Current()->GetDrawList()->Insert(s, 10, 0);
        return s;
    }
    // For tests whose set-up was refused; after a successful one the effect deletes the sprite.
    static void DeleteOld(Sprite* s) { delete static_cast<OwningSprite*>(s); }
    // Either sprite may be null, but not both. The new sprite comes first in the argument words.
    SpCfadeEffect* Start(Sprite* fresh, Sprite* old, int time = 1000) {
        auto* e = static_cast<SpCfadeEffect*>(SpCfadeEffect::Create(0));
        const int r = e->Setup(&list, scene.Target(),
                               {ToArgWord(static_cast<Drawable*>(fresh)), ToArgWord(old), 20, time, 0});
        EXPECT_EQ(r, 0);
        return e;
    }
};

TEST_F(SpCfade, OverlappingHalfTransparentSpritesNeverLetTheBackgroundThroughTheOverlap) {
    Sprite* old = AddOldSprite(10, 10, 0x80FF0000);
    Sprite* fresh = AddNewSprite(30, 20, 0x800000FF);
    SpCfadeEffect* e = Start(fresh, old);
    ASSERT_TRUE(e->Composite());
    EXPECT_FALSE(fresh->IsVisible());
    // The union is (10, 10)-(70, 40); the overlap (30, 20)-(50, 30) lies at (20, 10)-(40, 20) in it.
    ASSERT_EQ(e->WorkImage()->GetWidth(), 60);
    ASSERT_EQ(e->WorkImage()->GetHeight(), 30);
    // Samples the whole fade at uneven steps. The first tick is 1, so the end falls on 1001.
    for (uint32_t t = 0; t < 1000; t += 37) {
        list.RunDue(t + 1);
        ASSERT_TRUE(e->CompositeSprite()->IsVisible());
        // Both sprites have an opacity of 0x80. Faded separately they would each be at about a
        // quarter halfway, together 1 - 0.75 * 0.75 = 0.44 or about 112 of 255. Composing them
        // keeps the overlap at half, less one for rounding.
        for (int32_t y = 10; y < 20; ++y)
            for (int32_t x = 20; x < 40; ++x) ASSERT_GE(testsupport::PixelAt(e->WorkImage(), x, y) >> 24, 127u) << t;
    }
    list.RunDue(1001);
    EXPECT_TRUE(list.LiveTasks().empty());
    EXPECT_TRUE(fresh->IsVisible());
    EXPECT_EQ(fresh->GetAlpha(), 255);
}

TEST_F(SpCfade, ApartOrOffScreenTheSpritesFadeByOpacity) {
    struct Case {
        const char* name;
        // Sprites are 40 wide on a screen of 200: 0 to 40 and 100 to 140 do not meet, and -100 to
        // -60 lies wholly outside.
        int32_t oldX, newX;
    } cases[] = {{"apart", 0, 100}, {"old off screen", -100, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* old = AddOldSprite(c.oldX, 0, 0xFFFF0000);
        Sprite* fresh = AddNewSprite(c.newX, 0, 0xFF0000FF);
        SpCfadeEffect* e = Start(fresh, old);
        EXPECT_FALSE(e->Composite());
        list.RunDue(1);
        EXPECT_TRUE(fresh->IsVisible());
        EXPECT_EQ(fresh->GetAlpha(), 0);
        list.RunDue(501);
        // Halfway, 255 * 500 / 1000 is cut to 127, and the old sprite has the rest: 255 - 127 =
        // 128.
        EXPECT_EQ(fresh->GetAlpha(), 127);
        // An old sprite off screen is not held to any opacity.
        if (c.oldX >= 0) {
            EXPECT_EQ(old->GetAlpha(), 128);
        }
        list.RunDue(1001);
        EXPECT_EQ(fresh->GetAlpha(), 255);
        EXPECT_TRUE(list.LiveTasks().empty());  // the old sprite went with the effect (ASan: no leak)
    }
}

TEST_F(SpCfade, OnlyANewOrOnlyAnOldSprite) {
    Sprite* fresh = AddNewSprite(0, 0, 0xFF0000FF);
    // Without an old sprite the new one fades in alone, from 0 at the first tick.
    Start(fresh, nullptr);
    list.RunDue(1);
    EXPECT_EQ(fresh->GetAlpha(), 0);
    list.RunDue(1001);
    EXPECT_EQ(fresh->GetAlpha(), 255);

    Sprite* old = AddOldSprite(0, 0, 0xFFFF0000);
    SpCfadeEffect* e = Start(nullptr, old);
    (void)e;
    // The list has already run to 1001, so the second effect starts here and is halfway at 1600.
    list.RunDue(1100);
    list.RunDue(1600);
    EXPECT_EQ(old->GetAlpha(), 128);
    // Past the end at 2100; the old sprite goes with the effect, so the test does not delete it.
    list.RunDue(2200);
    EXPECT_TRUE(list.LiveTasks().empty());
}

TEST_F(SpCfade, RefusalsLeaveTheOldSpriteToTheCaller) {
    Sprite* fresh = AddNewSprite(0, 0, 0xFF0000FF);
    Sprite* old = AddOldSprite(10, 0, 0xFFFF0000);
    // Refuses the task after the sprites have been accepted, so the effect must give up its claim
    // on the old one.
    struct RefusingList : TimerTaskList {
        int Add(TaskBase*, uint32_t, uint32_t, int32_t) override { return 1; }
    } refusing;
    auto* e = static_cast<SpCfadeEffect*>(SpCfadeEffect::Create(0));
    EXPECT_EQ(e->Setup(&refusing, scene.Target(), {ToArgWord(static_cast<Drawable*>(fresh)), ToArgWord(old), 20, 100, 0}),
              6);
    e->Release();
    EXPECT_EQ(old->GetImage()->GetWidth(), 40);  // still whole (ASan)

    struct Case {
        Drawable* fresh;
        Sprite* old;
        void* target;
        // Code 3 means neither sprite was given, 4 that there is no target to draw to.
        int code;
    } cases[] = {{nullptr, nullptr, scene.Target(), 3}, {fresh, old, nullptr, 4}};
    for (const Case& c : cases) {
        auto* r = static_cast<SpCfadeEffect*>(SpCfadeEffect::Create(0));
        EXPECT_EQ(r->Setup(&list, c.target, {ToArgWord(c.fresh), ToArgWord(c.old), 20, 100, 0}), c.code);
        r->Release();
    }
    DeleteOld(old);
}

}  // namespace
}  // namespace pmk
