// Display objects taken through key lists by the timed path actions.
#include "effects/motion/PathActions.h"

#include <gtest/gtest.h>

#include "display/items/GradientQuadItem.h"
#include "display/items/StateItems.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/MotionFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::MotionScene;

class PathActions : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    // Actions still listed point at the scene's sprite, so they are killed before the fixture
    // goes.
    void TearDown() override { list.Clear(); }

    // A plain move of the scene's sprite over the keys given.
    PathMoveAction* Move(const char* keys, uint32_t interval, double easing = 0.0, bool loop = false,
                         bool show = false) {
        // The sixth argument asks for a spline and is off here. The last one asks for the priority
        // boost and is on, which the looping test relies on.
        auto* a = new PathMoveAction(interval, 0, show, easing, PathMoveAction::kPosition, false, loop, true);
        EXPECT_EQ(a->SetKeysFromText(keys), 0);
        return a;
    }
    Sprite& sprite() { return scene.sprite; }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    MotionScene scene;
    TimerTaskList list;
};

TEST_F(PathActions, MoveRunsOneIntervalPerSegmentAndEndsOnTheLastKey) {
    PathMoveAction* a = Move("(10,20,255)(30,40,128)", 100);
    EXPECT_EQ(a->KeyCount(), 3);  // key 0 is the start state
    ASSERT_EQ(a->StartOnSprite(&list, &sprite()), 0);
    EXPECT_EQ(a->GetTypeCode(), 12003);
    // A running action refuses both a second start and new keys with -1, so its keys cannot change
    // under it.
    EXPECT_EQ(a->StartOnSprite(&list, &sprite()), -1);
    EXPECT_EQ(a->SetKeysFromText("(1,1,1)"), -1);
    list.RunDue(0);
    // Halfway through the first segment, from the sprite's own state (0, 0, 200) to (10, 20, 255).
    // The alpha is 200 + 27 = 227.
    list.RunDue(50);
    EXPECT_EQ(sprite().GetX(), 5);
    EXPECT_EQ(sprite().GetY(), 10);
    EXPECT_EQ(sprite().GetAlpha(), 200 + (255 - 200) / 2);
    // The second segment runs from 100 to 200, so 150 is halfway between 10 and 30.
    list.RunDue(150);
    EXPECT_EQ(sprite().GetX(), 20);
    // Two segments of 100 ms each are over. The action sets the last key exactly and leaves the
    // list, so a must not be used after this.
    list.RunDue(200);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(sprite().GetX(), 30);
    EXPECT_EQ(sprite().GetY(), 40);
    EXPECT_EQ(sprite().GetAlpha(), 128);
}

TEST_F(PathActions, KeyTextsAndArraysThatAreRefused) {
    PathMoveAction plain(100, 0, false, 0.0, 1, false, false, false);
    PathMoveAction spline(100, 0, false, 0.0, 1, true, false, false);
    // A spline needs two keys besides the start state, while a plain move does with one. In
    // Shift-JIS 0x82 is the first byte of a two-byte character, so the "(" after it belongs to
    // that character and opens no key.
    struct Case {
        PathMoveAction* action;
        const char* text;
        int code;
    } cases[] = {{&plain, nullptr, 1},      {&plain, "", 2},         {&plain, "10,20,30", 2},
                 {&plain, "\x82(", 2},      {&spline, "(1,2,3)", 2}, {&spline, "(1,2,3)(4,5,6)", 0},
                 {&plain, "(\x82(,5,6)", 0}};
    // Streaming a null char pointer is undefined, so the null case prints a word instead.
    for (const Case& c : cases) EXPECT_EQ(c.action->SetKeysFromText(c.text), c.code) << (c.text ? c.text : "null");
    const int32_t one[3] = {1, 2, 3};
    EXPECT_EQ(plain.SetKeys(0, one), 1);
    EXPECT_EQ(plain.SetKeys(1, nullptr), 1);
    // The array form applies the same minimum for splines but reports it as 1, where the text form
    // gives 2.
    EXPECT_EQ(spline.SetKeys(1, one), 1);
    EXPECT_EQ(plain.SetKeys(1, one), 0);
    PathMoveAction noKeys(100, 0, false, 0.0, 1, false, false, false);
    // Without keys there is nothing to move to, so the start is refused. These actions are on the
    // stack, which works because none of them gets into the list.
    EXPECT_EQ(noKeys.StartOnSprite(&list, &sprite()), 1);
    EXPECT_EQ(plain.StartOnSprite(nullptr, &sprite()), 1);
    // A number that cannot be read keeps the one before it.
    auto* kept = new PathMoveAction(100, 0, false, 0.0, 1, false, false, false);
    ASSERT_EQ(kept->SetKeysFromText("(10,20,30)(x"), 0);
    ASSERT_EQ(kept->StartOnSprite(&list, &sprite()), 0);
    // Killing a move puts the sprite on its last key, which makes the values read from the text
    // visible at once.
    list.Kill(kept);
    EXPECT_EQ(sprite().GetX(), 10);
    EXPECT_EQ(sprite().GetAlpha(), 30);
}

TEST_F(PathActions, EasingShowsAnEarlierOrLaterState) {
    // At half the time, an easing of 2 has covered 0.5 squared, a quarter of the way, and -2 has
    // covered three quarters. Both still end on the key.
    struct Case {
        double easing;
        int32_t x;
    } cases[] = {{0.0, 500}, {2.0, 250}, {-2.0, 750}};
    for (const Case& c : cases) {
        // The previous case left the sprite on its last key, x = 1000, and key 0 is taken from
        // where the sprite stands.
        sprite().SetPosition(0, 0);
        PathMoveAction* a = Move("(1000,0,255)", 1000, c.easing);
        ASSERT_EQ(a->StartOnSprite(&list, &sprite()), 0);
        list.RunDue(0);
        list.RunDue(500);
        EXPECT_EQ(sprite().GetX(), c.x) << c.easing;
        list.Clear();
        clock.clock.SetMs(0);
    }
}

TEST_F(PathActions, SplineBendsTheMove) {
    auto* a = new PathMoveAction(100, 0, false, 0.0, PathMoveAction::kPosition, true, false, false);
    ASSERT_EQ(a->SetKeysFromText("(100,0,255)(0,0,255)"), 0);
    ASSERT_EQ(a->StartOnSprite(&list, &sprite()), 0);
    list.RunDue(0);
    // The keys are 0, 100, 0 and the curve has no bend at either end. Halfway it gives 50 + 0.375
    // * 50 = 68.75, cut to 68, where a straight line would give 50.
    list.RunDue(50);
    EXPECT_EQ(sprite().GetX(), 68);  // M1 = -50: 75 - 6.25
    // The second segment mirrors the first, so its middle has the same value.
    list.RunDue(150);
    EXPECT_EQ(sprite().GetX(), 68);
}

TEST_F(PathActions, LoopingNeverBoostsAndKillingLeavesTheLastKeyHidden) {
    testsupport::CountingPriorityCallbacks nest;
    PathMoveAction* once = Move("(10,0,255)", 100);
    ASSERT_EQ(once->StartOnSprite(&list, &sprite()), 0);
    // The boost is raised once at the start and lowered once when the action ends by itself.
    EXPECT_EQ(nest.raises, 1);
    list.RunDue(0);
    list.RunDue(100);
    EXPECT_EQ(nest.lowers, 1);

    sprite().SetVisible(0);
    PathMoveAction* looping = Move("(100,0,255)", 100, 0.0, true, true);
    ASSERT_EQ(looping->StartOnSprite(&list, &sprite()), 0);
    // The looping move asked for the boost as well, but the count has not risen.
    EXPECT_EQ(nest.raises, 1);
    list.RunDue(200);
    EXPECT_TRUE(sprite().IsVisible());
    // Halfway through a pass from 10, where the first move left the sprite, to 100.
    list.RunDue(250);
    EXPECT_EQ(sprite().GetX(), 10 + 45);
    list.RunDue(300);  // restarts from key 0
    EXPECT_EQ(sprite().GetX(), 10);
    list.RunDue(350);
    EXPECT_EQ(sprite().GetX(), 55);
    // Killing sets the last key even in mid-loop. The sprite is hidden again because the action
    // was asked to show it only for the move.
    list.Kill(looping);
    EXPECT_EQ(sprite().GetX(), 100);
    EXPECT_FALSE(sprite().IsVisible());
}

TEST_F(PathActions, APauseDelaysTheEndByItsLength) {
    PathMoveAction* a = Move("(100,0,255)", 1000);
    ASSERT_EQ(a->StartOnSprite(&list, &sprite()), 0);
    list.RunDue(0);
    // PauseTask takes no tick, so the clock is set first to fix the moment of the pause; the same
    // holds for ResumeTask.
    clock.clock.SetMs(400);
    ASSERT_TRUE(list.PauseTask(a));
    list.RunDue(500);
    clock.clock.SetMs(700);
    ASSERT_TRUE(list.ResumeTask(a));
    // The pause lasted from 400 to 700. At 800 the move has had 800 - 300 = 500 ms of its own
    // time, half the interval, and it ends at 1300 and not 1000.
    list.RunDue(800);
    EXPECT_EQ(sprite().GetX(), 50);
    list.RunDue(1299);
    EXPECT_EQ(list.Count(), 1u);
    list.RunDue(1300);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(sprite().GetX(), 100);
}

TEST_F(PathActions, AtOnceWithIntervalZero) {
    PathMoveAction a(0, 0, true, 0.0, PathMoveAction::kPosition, false, false, true);
    ASSERT_EQ(a.SetKeysFromText("(7,8,9)"), 0);
    // With no time to pass, the last key is applied during the start, and -2 says that the action
    // is finished and was not listed. It can therefore live on the stack.
    EXPECT_EQ(a.StartOnSprite(&list, &sprite()), -2);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(sprite().GetX(), 7);
    EXPECT_EQ(sprite().GetAlpha(), 9);
    EXPECT_FALSE(sprite().IsVisible());
}

TEST_F(PathActions, SourceOffsetItemsAndTheirKinds) {
    auto* scroll = new PathMoveAction(100, 0, false, 0.0, PathMoveAction::kSourceOffset, false, false, false);
    ASSERT_EQ(scroll->SetKeysFromText("(10,20,255)"), 0);
    // A rectangle has no source offset to move, so it is refused with 2. The action stays
    // unstarted and can then be used on the sprite.
    EXPECT_EQ(scroll->StartOnSprite(&list, &scene.rect), 2);
    ASSERT_EQ(scroll->StartOnSprite(&list, &sprite()), 0);
    list.Kill(scroll);
    EXPECT_EQ(sprite().GetSourceOffsetX(), 10);
    EXPECT_EQ(sprite().GetSourceRect().top, 20);
    // Only the part of the picture shown has moved, not the sprite's place on the screen.
    EXPECT_EQ(sprite().GetX(), 0);

    GradientQuadItem quad;
    quad.Setup(10, 10, 0x80FFFFFFu, 5, 6);
    auto* onItem = new PathMoveAction(100, 0, false, 0.0, PathMoveAction::kPosition, false, false, false);
    ASSERT_EQ(onItem->SetKeysFromText("(105,6,0)"), 0);
    ASSERT_EQ(onItem->StartOnItem(&list, &quad), 0);
    // The type code depends on the target: 12000 for an item, 12003 for a sprite.
    EXPECT_EQ(onItem->GetTypeCode(), 12000);
    list.RunDue(0);
    // Halfway from x = 5 to 105 is 55, and the alpha goes from 0x80 towards 0, so it is 0x40.
    list.RunDue(50);
    EXPECT_EQ(quad.GetX(), 55);
    EXPECT_EQ(quad.Vertices()[0].diffuse >> 24, 0x40u);  // from the item's own 0x80
    list.Kill(onItem);                                   // before the item goes
    EXPECT_EQ(quad.GetX(), 105);

    RenderStateItem state;
    PathMoveAction refused(100, 0, false, 0.0, 1, false, false, false);
    ASSERT_EQ(refused.SetKeysFromText("(1,1,1)"), 0);
    // A state item has no place to move, so it is refused.
    EXPECT_EQ(refused.StartOnItem(&list, &state), 2);
}

TEST_F(PathActions, SizeKeepsTheAnchorsPlace) {
    // The anchors 1 and 2 stand for the horizontal centre and the bottom edge. As the size
    // changes, the position is shifted so that these stay put.
    auto* a = new PathSizeAction(100, 0, false, 0.0, 1, 2, true, true, false, false);
    ASSERT_EQ(a->SetKeysFromText("(200,100,255)"), 0);
    ASSERT_EQ(a->StartOnSprite(&list, &sprite()), 0);
    EXPECT_EQ(a->GetTypeCode(), 12005);
    list.RunDue(0);
    // The sprite goes from 100 x 200 to 200 x 100, so both sides are 150 halfway. x = -(150 - 100)
    // / 2 = -25 and y = 200 - 150 = 50.
    list.RunDue(50);
    EXPECT_EQ(sprite().GetStretchWidth(), 150);
    EXPECT_EQ(sprite().GetX(), -25);  // the centre stays
    EXPECT_EQ(sprite().GetY(), 50);   // the bottom stays
    list.RunDue(100);
    EXPECT_EQ(sprite().GetStretchWidth(), 200);
    EXPECT_EQ(sprite().GetStretchHeight(), 100);
    EXPECT_EQ(sprite().GetX(), -50);
    EXPECT_EQ(sprite().GetY(), 100);
}

TEST_F(PathActions, RotateZoomTurnsSpritesOnly) {
    PathRotateZoomAction onRect(100, 0, false, 0.0, true, true, false, false);
    ASSERT_EQ(onRect.SetKeysFromText("(128, 2.0, 255)"), 0);
    EXPECT_EQ(onRect.StartOnSprite(&list, &scene.rect), 2);

    // The sixth argument is false here, which leaves the alpha alone although each key still has
    // to carry one.
    auto* a = new PathRotateZoomAction(100, 0, false, 0.0, true, false, false, false);
    ASSERT_EQ(a->SetKeysFromText("(128, 2.0, 0)"), 0);
    ASSERT_EQ(a->StartOnSprite(&list, &sprite()), 0);
    EXPECT_EQ(a->GetTypeCode(), 12007);
    list.RunDue(0);
    list.RunDue(50);
    // Angle and zoom run in step from 0 and 1.0, so halfway they are 64 and 1.5.
    EXPECT_EQ(sprite().GetAngle(), 64);
    EXPECT_EQ(sprite().GetZoom(), 1.5);
    EXPECT_EQ(sprite().GetAlpha(), 200);  // alpha not animated
    list.RunDue(100);
    EXPECT_EQ(sprite().GetAngle(), 128);
    EXPECT_EQ(sprite().GetZoom(), 2.0);
}

TEST_F(PathActions, ADrawableDestroyedUnderAnActionEndsIt) {
    // Every kind of action keeps a pointer to its sprite, so all three are tried. They loop and
    // show the sprite, so a kill would normally still set the last key and hide it.
    for (int kind = 0; kind < 3; ++kind) {
        auto* doomed = new Sprite;
        ASSERT_EQ(doomed->SetImage(scene.picture.get(), nullptr, 0, 0), 0);
        scene.layer()->GetDrawList()->Insert(doomed, 1, 0);
        PathActionBase* action = nullptr;
        if (kind == 0) {
            auto* a = new PathMoveAction(100, 0, true, 0.0, PathMoveAction::kPosition, false, true, false);
            ASSERT_EQ(a->SetKeysFromText("(10,20,255)"), 0);
            ASSERT_EQ(a->StartOnSprite(&list, doomed), 0);
            action = a;
        } else if (kind == 1) {
            auto* a = new PathSizeAction(100, 0, true, 0.0, 1, 1, false, true, true, false);
            ASSERT_EQ(a->SetKeysFromText("(10,20,255)"), 0);
            ASSERT_EQ(a->StartOnSprite(&list, doomed), 0);
            action = a;
        } else {
            auto* a = new PathRotateZoomAction(100, 0, true, 0.0, true, true, true, false);
            ASSERT_EQ(a->SetKeysFromText("(10,2.0,255)"), 0);
            ASSERT_EQ(a->StartOnSprite(&list, doomed), 0);
            action = a;
        }
        list.RunDue(0);
        delete doomed;
        list.Kill(action);  // killing it now touches nothing
        list.RunDue(1);
        EXPECT_EQ(list.Count(), 0u) << kind;
    }
    auto* a = new PathMoveAction(100, 0, false, 0.0, PathMoveAction::kPosition, false, true, false);
    auto* doomed = new Sprite;
    ASSERT_EQ(doomed->SetImage(scene.picture.get(), nullptr, 0, 0), 0);
    ASSERT_EQ(a->SetKeysFromText("(10,20,255)"), 0);
    ASSERT_EQ(a->StartOnSprite(&list, doomed), 0);
    EXPECT_EQ(a->GetTypeCode(), 12003);
    // No Kill this time: the action has to notice at its next update that the sprite is gone. This
    // sprite was never put in a draw list.
    delete doomed;
    list.RunDue(10);
    EXPECT_EQ(list.Count(), 0u);

    auto* quad = new GradientQuadItem;
    quad->Setup(10, 10, 0x80FFFFFFu, 5, 6);
    auto* onItem = new PathMoveAction(100, 0, true, 0.0, PathMoveAction::kPosition, false, true, false);
    ASSERT_EQ(onItem->SetKeysFromText("(105,6,0)"), 0);
    ASSERT_EQ(onItem->StartOnItem(&list, quad), 0);
    // The item case runs one update first, so the quad is destroyed under an action already in
    // progress.
    list.RunDue(20);
    delete quad;
    list.RunDue(30);
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace pmk
