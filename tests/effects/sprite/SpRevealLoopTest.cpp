// sp_gfade's growing reveal with its soft edge, and sp_loop's belt of two sprites.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/scene/DrawList.h"
#include "display/scene/Sprite.h"
#include "effects/sprite/SpGfadeEffect.h"
#include "effects/sprite/SpLoopEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::EffectScene;

// Keeps one sprite and its picture for the reveal under test; the strip tests derive from it to
// share the clock, list and scene. The sprite is declared after its picture and so is destroyed
// first, while the picture it draws from still exists.
class SpReveal : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override { ASSERT_TRUE(library.Installed()); }
    // A sprite at (10, 5) over a w x h picture whose alpha varies by pixel.
    Sprite* MakeSprite(int32_t w, int32_t h, int bpp = 32) {
        image = std::make_unique<ImageSurface>();
        EXPECT_EQ(image->Create(w, h, bpp, 0), 0);
        if (bpp == 32) {
            for (int32_t y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(image->GetRowPointer(y));
                // Alpha runs from 200 to 255 along the diagonals, since (x + y) % 56 is at most
                // 55. Because it varies, an effect that put back one constant alpha would fail the
                // comparison with the saved bytes.
                for (int32_t x = 0; x < w; ++x) row[x] = static_cast<uint32_t>(200 + (x + y) % 56) << 24 | 0x123456;
            }
        }
        sprite = std::make_unique<Sprite>();
        sprite->SetImage(image.get(), nullptr, 10, 5);
        scene.Current()->GetDrawList()->Insert(sprite.get(), 10, 0);
        return sprite.get();
    }
    // Takes byte 3 of each 4-byte pixel, row by row, so pixel (x, y) is at y * width + x. It suits
    // 32-bit pictures only.
    std::vector<uint8_t> Alphas() const {
        std::vector<uint8_t> a;
        for (int32_t y = 0; y < image->GetHeight(); ++y)
            for (int32_t x = 0; x < image->GetWidth(); ++x) a.push_back(image->GetRowPointer(y)[x * 4 + 3]);
        return a;
    }
    SpGfadeEffect* Start(int duration, int mode, int edge, const char* exponent = nullptr) {
        auto* e = static_cast<SpGfadeEffect*>(SpGfadeEffect::Create(0));
        // The sprite travels as a bare word, so the cast settles which base class address that
        // word holds.
        EXPECT_EQ(e->Setup(&list, nullptr,
                           {ToArgWord(static_cast<Drawable*>(sprite.get())), duration, mode, edge, ToArgWord(exponent)}),
                  0);
        return e;
    }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    TimerTaskList list;
    EffectScene scene{400, 200};
    std::unique_ptr<ImageSurface> image;
    std::unique_ptr<Sprite> sprite;
};

TEST_F(SpReveal, TheVisiblePartGrowsFromTheSideTheModeNames) {
    // The visible part stays at its own place in the picture, so modes 1 and 3 move the sprite
    // along with the source rectangle: mode 1 shows columns 50 to 99 at x = 10 + 50, mode 3 rows
    // 20 to 39 at y = 5 + 20.
    struct Case {
        int mode;
        Rect half;  // the source rectangle half-way
        int32_t x, y;
    } cases[] = {{0, {0, 0, 50, 40}, 10, 5},
                 {1, {50, 0, 100, 40}, 60, 5},
                 {2, {0, 0, 100, 20}, 10, 5},
                 {3, {0, 20, 100, 40}, 10, 25},
                 {7, {0, 20, 100, 40}, 10, 25}};  // above 3 is 3
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MakeSprite(100, 40);
        const std::vector<uint8_t> before = Alphas();
        Start(1000, c.mode, 0);
        // Setup hides the sprite, so the whole picture does not show before the first step.
        EXPECT_FALSE(sprite->IsVisible());
        // Time counts from the first tick, not from Setup: with 100 as the start, 600 is half of
        // the 1000 ms and 1100 is the end.
        list.RunDue(100);
        list.RunDue(600);
        EXPECT_TRUE(sprite->IsVisible());
        EXPECT_EQ(Alphas(), before);  // edge 0: a hard edge, no alpha touched
        EXPECT_EQ(sprite->GetSourceRect(), c.half);
        EXPECT_EQ(sprite->GetX(), c.x);
        EXPECT_EQ(sprite->GetY(), c.y);
        list.RunDue(1100);
        EXPECT_TRUE(list.LiveTasks().empty());
        EXPECT_EQ(sprite->GetSourceRect(), (Rect{0, 0, 100, 40}));
        EXPECT_EQ(sprite->GetX(), 10);
        EXPECT_EQ(sprite->GetY(), 5);
    }
}

TEST_F(SpReveal, TheSoftEdgeRunsPastTheEndAndLeavesTheAlphaAsItWas) {
    MakeSprite(200, 10);
    // Saved before the effect starts, because the soft edge is written into the picture's own
    // alpha bytes.
    const std::vector<uint8_t> before = Alphas();
    Start(2400, 0, 40);  // travel 240: one pixel per 10 ms
    list.RunDue(1);
    list.RunDue(2201);  // progress 220: the whole sprite shows, the band is columns 180-199
    EXPECT_EQ(sprite->GetSourceRect(), (Rect{0, 0, 200, 10}));
    const auto alphaAt = [&](int32_t x) { return image->GetRowPointer(3)[x * 4 + 3]; };
    const auto original = [&](int32_t x) { return before[static_cast<size_t>(3 * 200 + x)]; };
    EXPECT_EQ(alphaAt(179), original(179));
    EXPECT_LT(alphaAt(199), original(199));
    // The picture's own alpha is 215 at column 180 and 234 at column 199 in this row, so only the
    // fade can make the right end the lower one.
    EXPECT_LT(alphaAt(199), alphaAt(180));
    // The effect is killed while the band still lies over the picture; by the end of the next run
    // the saved alpha must be back.
    list.Kill(list.LiveTasks().front());
    list.RunDue(2300);
    EXPECT_EQ(Alphas(), before);
}

TEST_F(SpReveal, AKillHalfWayOrBeforeTheFirstStepLeavesTheSpriteWhole) {
    MakeSprite(100, 40);
    const std::vector<uint8_t> before = Alphas();
    SpGfadeEffect* e = Start(1000, 1, 20);
    list.RunDue(1);
    list.RunDue(501);
    // Makes sure the soft edge had really altered the picture, or the comparison after the kill
    // would prove nothing.
    EXPECT_NE(Alphas(), before);
    list.Kill(e);
    list.RunDue(600);
    EXPECT_EQ(Alphas(), before);
    EXPECT_EQ(sprite->GetSourceRect(), (Rect{0, 0, 100, 40}));
    EXPECT_EQ(sprite->GetX(), 10);

    MakeSprite(100, 40);
    e = Start(1000, 0, 0);
    // No step has run yet, but Setup has already hidden the sprite, so the kill has to end with it
    // visible again.
    list.Kill(e);
    list.RunDue(700);
    EXPECT_TRUE(sprite->IsVisible());
}

TEST_F(SpReveal, Refusals) {
    MakeSprite(100, 40, 8);  // no alpha bytes to work on
    // One effect serves all the calls, since none of them puts it in the task list; that is why it
    // is released by hand at the end.
    auto* e = static_cast<SpGfadeEffect*>(SpGfadeEffect::Create(0));
    EXPECT_EQ(e->Setup(&list, nullptr, {ToArgWord(static_cast<Drawable*>(sprite.get())), 1000, 0, 0, 0}), 1);
    MakeSprite(100, 40);
    // An edge of 1 is refused with 3, although 0, the hard edge, is accepted elsewhere.
    EXPECT_EQ(e->Setup(&list, nullptr, {ToArgWord(static_cast<Drawable*>(sprite.get())), 1000, 0, 1, 0}), 3);
    EXPECT_EQ(e->Setup(&list, nullptr, {0, 1000, 0, 0, 0}), 1);
    sprite->SetVisible(0);
    // A duration of 0 leaves nothing to animate: the answer is -1 and the sprite is shown at once.
    EXPECT_EQ(e->Setup(&list, nullptr, {ToArgWord(static_cast<Drawable*>(sprite.get())), 0, 0, 0, 0}), -1);
    EXPECT_TRUE(sprite->IsVisible());
    e->Release();
}

class SpLoop : public SpReveal {
protected:
    SpLoopEffect* Strip(int32_t window, uint8_t mode, int32_t passes, int32_t length = 100) {
        // Modes below 2 run sideways over a picture of length x 20, the others downwards over 20 x
        // length.
        strip = testsupport::MakeCoordinateImage(mode < 2 ? length : 20, mode < 2 ? 20 : length);
        auto* e = static_cast<SpLoopEffect*>(SpLoopEffect::Create(0));
        EXPECT_EQ(e->SetupStrip(scene.Current(), strip.get(), 50, 60, window, 255, 10, mode, 1000, passes), 0);
        // SetupStrip does not enter the effect in the list, so the helper adds it for the tests
        // that tick.
        EXPECT_EQ(list.Add(e, 0, 0, 0), 0);
        return e;
    }
    std::unique_ptr<ImageSurface> strip;
};

TEST_F(SpLoop, CountedPassesEndAfterTheirPeriodsAndEndlessOnesAtTheEndOfTheStoppedPass) {
    // The first tick at 1 starts the clock, so two passes of 1000 ms are over at 2001 and not
    // before.
    Strip(40, 0, 2);
    list.RunDue(1);
    list.RunDue(1500);
    EXPECT_EQ(list.LiveTasks().size(), 1u);
    list.RunDue(2001);
    EXPECT_TRUE(list.LiveTasks().empty());

    SpLoopEffect* e = Strip(40, 0, 0);
    list.RunDue(3000);
    list.RunDue(9500);
    // Started at 3000, the strip is half-way through its seventh pass at 9500. The stop lets that
    // pass run to 10000, so the task is alive at 9900 and gone at 10001.
    EXPECT_EQ(e->Command({0}), 0);
    list.RunDue(9900);
    EXPECT_EQ(list.LiveTasks().size(), 1u);
    list.RunDue(10001);
    EXPECT_TRUE(list.LiveTasks().empty());
}

TEST_F(SpLoop, TheWindowWrapsIntoTheSecondSprite) {
    SpLoopEffect* e = Strip(40, 0, 0);
    list.RunDue(1);
    list.RunDue(801);  // offset 80: columns 80-99 in sprite 0, 0-19 in sprite 1 beside it
    EXPECT_EQ(e->SpriteAt(0).GetSourceRect(), (Rect{80, 0, 100, 20}));
    EXPECT_TRUE(e->SpriteAt(1).IsVisible());
    EXPECT_EQ(e->SpriteAt(1).GetSourceRect(), (Rect{0, 0, 20, 20}));
    // Sprite 0 has only 20 columns left at offset 80, so sprite 1 starts at 50 + 20 and supplies
    // the other 20 of the window.
    EXPECT_EQ(e->SpriteAt(1).GetX(), 70);

    // Reverse at offset 0 is the forward window; a window the image's length splits it at its start.
    SpLoopEffect* reverse = Strip(40, 1, 0);
    reverse->ShowOffset(0, true);
    EXPECT_EQ(reverse->SpriteAt(0).GetSourceRect(), (Rect{0, 0, 40, 20}));
    EXPECT_FALSE(reverse->SpriteAt(1).IsVisible());
    // A window of 0 stands for the full length. At offset 30 sprite 0 shows the last 70 rows, and
    // sprite 1 follows below them with the first 30.
    SpLoopEffect* whole = Strip(0, 2, 0);
    whole->ShowOffset(30);
    EXPECT_EQ(whole->SpriteAt(0).GetSourceRect(), (Rect{0, 30, 20, 100}));
    EXPECT_EQ(whole->SpriteAt(1).GetSourceRect(), (Rect{0, 0, 20, 30}));
    EXPECT_EQ(whole->SpriteAt(1).GetY(), 60 + 70);
}

TEST_F(SpLoop, HidingAndShowingBringsTheCurrentWindowBackAtOnce) {
    SpLoopEffect* e = Strip(40, 0, 0);
    // ShowOffset places the window without a tick; 80 is chosen so that both sprites are in use
    // before they are hidden.
    e->ShowOffset(80);
    EXPECT_EQ(e->Command({1, 0}), 0);
    EXPECT_FALSE(e->SpriteAt(0).IsVisible());
    EXPECT_FALSE(e->SpriteAt(1).IsVisible());
    EXPECT_EQ(e->Command({1, 1}), 0);
    EXPECT_TRUE(e->SpriteAt(0).IsVisible());
    EXPECT_TRUE(e->SpriteAt(1).IsVisible());
    EXPECT_EQ(e->Command({2, 0, 0}), 0);
    // Command 2 moves the strip to 0,0 and keeps the split, so sprite 1 lands at 0 + 20.
    EXPECT_EQ(e->SpriteAt(1).GetX(), 20);
    auto* empty = static_cast<SpLoopEffect*>(SpLoopEffect::Create(0));
    // Before SetupStrip there is nothing to drive: the command is refused with 1 and Update hands
    // back the time it was given. The window of 101 is then refused because the picture is 100
    // long.
    EXPECT_EQ(empty->Command({0}), 1);
    EXPECT_EQ(empty->Update(5), 5);
    EXPECT_EQ(empty->SetupStrip(scene.Current(), strip.get(), 0, 0, 101, 255, 0, 0, 1, 0), 2);
    empty->Release();
}

}  // namespace
}  // namespace pmk
