// A sprite moved along a motion text, and its end state applied at once.
#include "effects/sprite/SpPanimeEffect.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/scene/DrawList.h"
#include "effects/base/SubtractiveRandom.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/MotionFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::MotionScene;

// Effects run on one scene sprite, which starts at x 0 with opacity 200 and priority 10. Ticks are
// fed by hand, and the first one starts the path.
class SpPanime : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        // Both priorities are globals that one test changes, so they are set afresh for every
        // test.
        gPathFrontPriority = 1;
        gPathBackPriority = 99;
    }
    void TearDown() override { list.Clear(); }

    // Starts a path on the scene's sprite; null when set-up refused it.
    SpPanimeEffect* Start(const char* text, int32_t duration, bool looping = false, int expected = 0) {
        auto* e = static_cast<SpPanimeEffect*>(SpPanimeEffect::Create(0));
        const int r = e->Setup(&list, nullptr, {ToArgWord(&sprite()), ToArgWord(text), duration, looping ? 1 : 0, 0});
        // A result other than 0 leaves the effect out of the list. That includes -1, where the end
        // state was applied at once, so the effect is released here in both cases.
        EXPECT_EQ(r, expected) << text;
        if (r != 0) {
            e->Release();
            return nullptr;
        }
        return e;
    }
    Sprite& sprite() { return scene.sprite; }
    // The draw priority is kept by the list entry, not by the sprite, so it is looked up there.
    uint32_t Priority() { return sprite().GetOwnerList()->Find(&sprite())->priority; }
    // Runs the list at each tick and collects the sprite's x.
    std::vector<int32_t> XsAt(std::initializer_list<uint32_t> ticks) {
        std::vector<int32_t> xs;
        for (uint32_t t : ticks) {
            list.RunDue(t);
            xs.push_back(sprite().GetX());
        }
        return xs;
    }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    MotionScene scene;
    TimerTaskList list;
};

TEST_F(SpPanime, SegmentsReachEachKeyAndEndOnTheLast) {
    // Two keys of 100 ms each. The trailing F stands after the last key and sets the front
    // priority, which is 1 here.
    ASSERT_NE(Start("P100 P200O100 F", 100), nullptr);
    EXPECT_EQ(XsAt({0, 50, 100, 150}), (std::vector<int32_t>{0, 50, 100, 150}));
    EXPECT_EQ(sprite().GetAlpha(), 150);  // halfway from 200 to 100
    EXPECT_EQ(Priority(), 10u);
    list.RunDue(200);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(sprite().GetX(), 200);
    EXPECT_EQ(sprite().GetAlpha(), 100);
    EXPECT_EQ(Priority(), 1u);  // the record after the last key still ran
}

TEST_F(SpPanime, LateTicksCarryTheirOverrun) {
    ASSERT_NE(Start("P100 P200 P300", 100), nullptr);
    // The ticks jump over the keys at 100 and 200. At 150, 50 ms are left over for the second
    // segment, giving 150; starting that segment afresh would lag behind.
    EXPECT_EQ(XsAt({0, 150, 250, 299}), (std::vector<int32_t>{0, 150, 250, 299}));
}

TEST_F(SpPanime, LoopingGoesOnToKeyOneAndCommandZeroEndsThePass) {
    SpPanimeEffect* e = Start("P100 P200", 100, true);
    ASSERT_NE(e, nullptr);
    // After the last key the next segment heads for key 1, not the start.
    EXPECT_EQ(XsAt({0, 150, 250, 350, 450}), (std::vector<int32_t>{0, 150, 150, 150, 150}));
    // Command 0 lets the current pass run out instead of stopping it: key 1 at 500, key 2 at 600,
    // then the end. Other commands are refused with 1.
    EXPECT_EQ(e->Command({0}), 0);
    EXPECT_EQ(e->Command({1}), 1);
    EXPECT_EQ(XsAt({500, 550}), (std::vector<int32_t>{100, 150}));
    list.RunDue(600);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(sprite().GetX(), 200);
}

TEST_F(SpPanime, EasingAtAQuarterAndAtHalfTime) {
    struct Case {
        const char* text;
        int32_t quarter, half;
    } cases[] = {{"P100", 25, 50}, {"A P100", 14, 50}, {"A2 P100", 6, 25}, {"A-2 P100", 43, 75}};
    for (const Case& c : cases) {
        // The round before has moved the sprite, and the expected values count from 0.
        sprite().SetPosition(0, 0);
        ASSERT_NE(Start(c.text, 1000), nullptr);
        EXPECT_EQ(XsAt({0, 250, 500}), (std::vector<int32_t>{0, c.quarter, c.half})) << c.text;
        list.Clear();
    }
}

TEST_F(SpPanime, SwayGoesToBothSidesAndLandsOnTheKey) {
    ASSERT_NE(Start("P0$", 1000), nullptr);
    // One full swing of 25 pixels per segment: first below the key, through it at half time, then
    // above, and back onto it.
    EXPECT_EQ(XsAt({0, 250, 500, 750, 1000}), (std::vector<int32_t>{0, -25, 0, 25, 0}));
    EXPECT_EQ(list.Count(), 0u);
}

// A sway about a key at the end of the 32-bit range swings no further than
// the end instead of wrapping to the other side.
TEST_F(SpPanime, SwayAtTheEndsOfTheRangeHoldsThere) {
    struct Case {
        const char* text;
        std::vector<int32_t> xs;
    } cases[] = {
        {"P2147483647 P2147483647$", {0, INT32_MAX, INT32_MAX - 25, INT32_MAX}},
        {"P-2147483648 P-2147483648$", {0, INT32_MIN, INT32_MIN, INT32_MIN + 25}},
    };
    for (const Case& c : cases) {
        sprite().SetPosition(0, 0);
        ASSERT_NE(Start(c.text, 1000), nullptr);
        // The first key brings the sprite to the end of the range by 1000; the second sways about
        // it. At 1250 the swing is -25 and at 1750 +25, and whichever would leave the range stays
        // at its end.
        EXPECT_EQ(XsAt({0, 1000, 1250, 1750}), c.xs) << c.text;
        list.Clear();
    }
}

TEST_F(SpPanime, AtOnceAndKilledBothLeaveTheEndState) {
    // A duration of 0 applies the end state inside set-up and answers -1; nothing is left to run.
    // B gives the back priority, 99.
    ASSERT_EQ(Start("P100 B", 0, false, -1), nullptr);
    EXPECT_EQ(sprite().GetX(), 100);
    EXPECT_EQ(Priority(), 99u);
    EXPECT_EQ(list.Count(), 0u);

    SpPanimeEffect* e = Start("P300 O50", 1000);
    ASSERT_NE(e, nullptr);
    list.RunDue(0);
    list.RunDue(100);
    // Killed after 100 of 1000 ms, the path still leaves its last key's values, not those reached
    // so far.
    list.Kill(e);
    EXPECT_EQ(sprite().GetX(), 300);
    EXPECT_EQ(sprite().GetAlpha(), 50);
}

TEST_F(SpPanime, RotationAndZoomFollowTheKeys) {
    // Zoom and turn belong to one key and run together. Half a turn is 0.5 * 512 = 256, so half
    // time shows 128.
    SpPanimeEffect* e = Start("Z2R0.5", 1000);
    ASSERT_NE(e, nullptr);
    list.RunDue(0);
    list.RunDue(500);
    EXPECT_EQ(sprite().GetZoom(), 1.5);
    EXPECT_EQ(sprite().GetAngle(), 128);
    float zoom = 0, angle = 0, active = 0;
    int32_t opacity = 0;
    // Reports where the path ends, not where the sprite is now: zoom 2 while it stands at 1.5.
    // Opacity, which the text leaves alone, comes back as the sprite's 200.
    EXPECT_EQ(e->Query({0, 0, ToArgWord(&opacity), 0, ToArgWord(&zoom), ToArgWord(&angle), 0, 0, ToArgWord(&active)}),
              0);
    EXPECT_EQ(opacity, 200);
    EXPECT_EQ(zoom, 2.0f);
    EXPECT_EQ(angle, 0.5f);
    EXPECT_EQ(active, 1.0f);
    list.RunDue(1000);
    EXPECT_EQ(sprite().GetAngle(), 256);
    EXPECT_EQ(sprite().GetZoom(), 2.0);
}

TEST_F(SpPanime, RefusalsAndAPathWithoutKeys) {
    auto* e = SpPanimeEffect::Create(0);
    EXPECT_EQ(e->Setup(nullptr, nullptr, {ToArgWord(&sprite()), ToArgWord("c"), 100, 0, 0}), 1);
    // A drawable that is not a sprite is refused with the same code as a null one; text that
    // cannot be read gives 2.
    EXPECT_EQ(e->Setup(&list, nullptr, {ToArgWord(&scene.rect), ToArgWord("c"), 100, 0, 0}), 1);
    EXPECT_EQ(e->Setup(&list, nullptr, {0, ToArgWord("c"), 100, 0, 0}), 1);
    EXPECT_EQ(e->Setup(&list, nullptr, {ToArgWord(&sprite()), ToArgWord("#"), 100, 0, 0}), 2);
    // A loop with nothing to reach would never return from its walk.
    EXPECT_EQ(e->Setup(&list, nullptr, {ToArgWord(&sprite()), ToArgWord("F 100"), 100, 1, 0}), 2);
    EXPECT_EQ(list.Count(), 0u);
    e->Release();

    // Not looping, a path without keys is accepted and runs its record on the first tick.
    SpPanimeEffect* once = Start("F", 100);
    ASSERT_NE(once, nullptr);
    int32_t opacity = 0, mode = 0;
    EXPECT_EQ(once->Query({0, 0, ToArgWord(&opacity), ToArgWord(&mode), 0, 0, 0, 0, 0}), 0);
    // Opacity has no end value on such a path and comes back as -1.
    EXPECT_EQ(opacity, -1);
    EXPECT_EQ(mode, 1);
    list.RunDue(0);
    EXPECT_EQ(list.Count(), 0u);  // ran its record and ended
}

TEST_F(SpPanime, RandomTimesDrawFromTheSharedGenerator) {
    SubtractiveRandomState state;
    SeedSubtractiveRandom(&state, 5);
    // The static pointer now refers to a local, so it must be cleared before this test returns.
    SpPanimeEffect::random = &state;
    // Equal bounds leave one possible draw, 200, whatever the seed. It replaces the duration of
    // 1000, so x is 50 after 100 ms.
    ASSERT_NE(Start("t200,200 P100", 1000), nullptr);
    EXPECT_EQ(XsAt({0, 100, 200}), (std::vector<int32_t>{0, 50, 100}));
    SpPanimeEffect::random = nullptr;
    // Without a generator the time stays.
    sprite().SetPosition(0, 0);
    ASSERT_NE(Start("t200,300 P100", 1000), nullptr);
    // Starting at 300, 500 of the 1000 ms have passed at 800, which gives 50. A drawn time of 300
    // or less would have ended the path.
    EXPECT_EQ(XsAt({300, 800}), (std::vector<int32_t>{0, 50}));
}

TEST_F(SpPanime, PathEndAtOnce) {
    // With a first word of 0 the call just stores the front and back priorities.
    EXPECT_EQ(SetSpritePathEnd(MakeArgWords(0, 7, 8).data()), 0);
    EXPECT_EQ(gPathFrontPriority, 7);
    EXPECT_EQ(gPathBackPriority, 8);

    // Gives the sprite a zoom the text does not mention, to show below that it is kept although
    // the result reads 0.
    sprite().SetRotation(0, 1.5);
    int32_t x = 0, y = 0, opacity = 0, mode = 0, px = 0, py = 0;
    float zoom = -1, angle = -1;
    auto args = MakeArgWords(1, &sprite(), "c R0.25 F", &x, &y, &opacity, &mode, &zoom, &angle, &px, &py);
    ASSERT_EQ(SetSpritePathEnd(args.data()), 0);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(opacity, 200);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(angle, 0.25f);
    EXPECT_EQ(zoom, 0.0f);  // not given
    EXPECT_EQ(sprite().GetZoom(), 1.5);
    EXPECT_EQ(sprite().GetAngle(), 128);
    // The F is reported through mode as 1, but the priority stays as it was.
    EXPECT_EQ(Priority(), 10u);  // the draw order is the caller's

    const ArgWord none = 0;
    EXPECT_EQ(
        SetSpritePathEndVa(1, ToArgWord(&scene.rect), ToArgWord("c"), none, none, none, none, none, none, none, none),
        1);
    // Unreadable text is code 4 here, where the effect's own set-up answers 2.
    EXPECT_EQ(
        SetSpritePathEndVa(1, ToArgWord(&sprite()), ToArgWord("c #"), none, none, none, none, none, none, none, none),
        4);
}

TEST_F(SpPanime, ASpriteDestroyedUnderThePathEndsIt) {
    auto* doomed = new Sprite;
    ASSERT_EQ(doomed->SetImage(scene.picture.get(), nullptr, 0, 0), 0);
    scene.layer()->GetDrawList()->Insert(doomed, 1, 0);
    auto* e = static_cast<SpPanimeEffect*>(SpPanimeEffect::Create(0));
    // Looping, so the path would not end by itself; an empty list afterwards can come only from
    // the sprite's destruction.
    ASSERT_EQ(e->Setup(&list, nullptr, {ToArgWord(doomed), ToArgWord("P100 Z2"), 100, 1, 0}), 0);
    list.RunDue(0);
    delete doomed;
    // The next tick must find the sprite gone and end the effect without touching it.
    list.RunDue(50);
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace pmk
