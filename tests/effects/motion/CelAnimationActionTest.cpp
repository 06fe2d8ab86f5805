// Cel strips played into a picture: run orders, loops, pauses, holds and ends.
#include "effects/motion/CelAnimationAction.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"
#include "effects/base/SubtractiveRandom.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/AnimationPlayer.h"
#include "graphics/BlendTables.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

constexpr int32_t kFrameW = 2;
constexpr uint32_t kBackground = 0x777777u;

// Frame k of the strip is filled with (k + 1) * 0x10.
uint32_t FrameColour(int32_t k) { return static_cast<uint32_t>(k + 1) * 0x10u; }

// Serves a player opened without a target: the player asks it for the picture to draw into and
// reports each changed rectangle, kept here in order. The picture is borrowed and must outlive
// that use.
class RecordingListener : public AnimationListener {
public:
    explicit RecordingListener(ImageSurface* picture) : picture_(picture) {}
    ImageSurface* GetAnimationTarget() override { return picture_; }
    void InvalidateAnimationRect(int32_t l, int32_t t, int32_t r, int32_t b) override { rects.push_back({l, t, r, b}); }
    std::vector<Rect> rects;

private:
    ImageSurface* picture_;
};

// Plays a strip of four cels, each 2 by 1 pixels and 100 ms long, onto a target whose background
// matches no cel. The list is declared after the player, so it is destroyed before it.
class CelAnimation : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        strip.Create(4 * kFrameW, 1, 32, 0);
        for (int32_t x = 0; x < 4 * kFrameW; ++x)
            reinterpret_cast<uint32_t*>(strip.GetRowPointer(0))[x] = 0xFF000000u | FrameColour(x / kFrameW);
        target.Create(8, 1, 32, 0);
        target.FillArgbRect(0xFF000000u | kBackground, nullptr);
    }
    void TearDown() override { list.Clear(); }

    // Mode 0 runs forward, 1 back and forth and 2 at random; loops 0 means without end. Once
    // started, the action is left to the list.
    CelAnimationAction* Play(uint8_t mode, int32_t endMode, uint8_t loops, uint32_t pause = 0) {
        EXPECT_EQ(player.OpenWithSource(&strip, 4, 100, nullptr, &target, 0, 0, mode, endMode, false), 0);
        auto* a = new CelAnimationAction;
        EXPECT_EQ(a->Start(&list, &player, nullptr, loops, pause, 0, false, nullptr), 0);
        return a;
    }
    // The frame on show, -1 for the background.
    int32_t Shown() const {
        const uint32_t rgb = testsupport::PixelAt(&target, 0, 0) & 0xFFFFFFu;
        for (int32_t k = 0; k < 4; ++k)
            if (rgb == FrameColour(k)) return k;
        return -1;
    }
    std::vector<int32_t> FramesAt(std::initializer_list<uint32_t> ticks) {
        std::vector<int32_t> frames;
        for (uint32_t t : ticks) {
            list.RunDue(t);
            frames.push_back(Shown());
        }
        return frames;
    }

    testsupport::EffectClock clock;
    ImageSurface strip;
    ImageSurface target;
    AnimationPlayer player;
    TimerTaskList list;
};

TEST_F(CelAnimation, BackAndForthThenPausesOnFrameZero) {
    // One run is 0 1 2 3 2 1 0, seven cels or 700 ms. The pause of 500 lasts until 1200, where the
    // next run opens with cel 0 again, so cel 1 returns at 1300.
    Play(1, 1, 0, 500);
    EXPECT_EQ(FramesAt({0, 100, 200, 300, 400, 500, 600, 700, 1100, 1200, 1300}),
              (std::vector<int32_t>{0, 1, 2, 3, 2, 1, 0, 0, 0, 0, 1}));
}

// A script's frame count near the end of the 32-bit range turns back at the
// last frame without overflowing.
TEST_F(CelAnimation, BackAndForthOverTheWholeRangeTurnsAtTheEnd) {
    ASSERT_EQ(player.OpenWithSource(&strip, INT32_MAX, 1, nullptr, &target, 0, 0, 1, 1, false), 0);
    auto* a = new CelAnimationAction;
    ASSERT_EQ(a->Start(&list, &player, nullptr, 0, 0, 0, false, nullptr), 0);
    // At 1 ms a frame, the last frame, INT32_MAX - 1, is due at the second tick, and the third
    // starts the way back. A run there and back is nearly twice the count, more than a signed
    // 32-bit number holds.
    for (uint32_t t : {0u, uint32_t{INT32_MAX} - 1, uint32_t{INT32_MAX}}) list.RunDue(t);
    EXPECT_EQ(list.Count(), 1u);
}

TEST_F(CelAnimation, LoopCountsEndTheActionOrNever) {
    CelAnimationAction* twice = Play(0, 1, 2);
    // A run lasts 400 ms. At 400 cel 3 stays on while the second run starts counting, so 750 is
    // 350 ms into it and shows cel 3 again; 800 ends the action.
    EXPECT_EQ(FramesAt({0, 350, 400, 750}), (std::vector<int32_t>{0, 3, 3, 3}));
    EXPECT_EQ(twice->LoopsLeft(), 1);
    list.RunDue(800);
    EXPECT_EQ(list.Count(), 0u);

    Play(0, 1, 0);
    for (uint32_t t = 1000; t < 10000; t += 150) list.RunDue(t);
    EXPECT_EQ(list.Count(), 1u);
}

TEST_F(CelAnimation, RandomOrderNeverShowsAFrameTwiceInARow) {
    Play(2, 1, 0);
    // This starts as -1, so the check at 100 asks only that some cel be on show; from then on it
    // compares neighbours.
    int32_t last = -1;
    for (uint32_t t = 0; t < 20000; t += 100) {
        list.RunDue(t);
        if (t == 0) continue;
        EXPECT_NE(Shown(), last) << t;
        last = Shown();
    }
}

// A loop at rest sleeps until the list's next due tick: before it no run may
// change the picture, and between cels (and through pauses and holds) it lies ahead.
TEST_F(CelAnimation, QuietTicksComeBeforeNoChange) {
    struct Case {
        const char* name;
        uint8_t mode;
        uint32_t pause;
        bool held;
    } cases[] = {{"forward", 0, 0, false},
                 {"back and forth with pauses", 1, 500, false},
                 {"random", 2, 0, false},
                 {"held", 0, 0, true}};
    for (const Case& c : cases) {
        list.Clear();
        target.FillArgbRect(0xFF000000u | kBackground, nullptr);
        CelAnimationAction* a = Play(c.mode, 1, 0, c.pause);
        list.RunDue(1);
        if (c.held) {
            list.RunDue(150);
            a->Hold();
            list.RunDue(160);
        }
        // Counting the waiting ticks keeps the test from passing when NextDue always answers now.
        // Of the 2830 ticks from 170 to 2999 fewer than 30 should bring a change, so 2700 leaves
        // room.
        int quiet = 0;
        for (uint32_t t = 170; t < 3000; ++t) {
            uint32_t due = 0;
            const bool any = list.NextDue(t, &due);
            // The signed difference keeps the comparison right when the tick counter wraps: due 5
            // at tick 0xFFFFFFFF gives 6, still ahead.
            const bool waits = !any || static_cast<int32_t>(due - t) > 0;
            const int32_t before = Shown();
            list.RunDue(t);
            if (waits) {
                ++quiet;
                EXPECT_EQ(Shown(), before) << c.name << " at " << t;
            }
        }
        // The changes come every 100 ms: nearly every tick is quiet.
        EXPECT_GT(quiet, 2700) << c.name;
    }
}

// Cels that look alike repaint nothing: a loop at rest sleeps past them to the next cel that
// differs, or to its run's end when all of them are one picture.
TEST_F(CelAnimation, QuietThroughCelsThatLookAlike) {
    // The first due tick belongs to the first cel unlike cel 0: with pairs, cel 1 at 100 is passed
    // over and cel 2 at 200 counts. All alike, only the end of the run remains, 4 times 100.
    struct Case {
        const char* name;
        int32_t colours[4];  // of the strip's cels, as frame numbers
        uint32_t firstDue;
    } cases[] = {{"all differ", {0, 1, 2, 3}, 100}, {"pairs", {0, 0, 2, 2}, 200}, {"all alike", {1, 1, 1, 1}, 400}};
    for (const Case& c : cases) {
        list.Clear();
        for (int32_t x = 0; x < 4 * kFrameW; ++x)
            reinterpret_cast<uint32_t*>(strip.GetRowPointer(0))[x] = 0xFF000000u | FrameColour(c.colours[x / kFrameW]);
        Play(0, 1, 0);
        list.RunDue(0);
        uint32_t due = 0;
        ASSERT_TRUE(list.NextDue(1, &due)) << c.name;
        EXPECT_EQ(due, c.firstDue) << c.name;
    }
}

TEST_F(CelAnimation, EndModesDrawAFrameOrTheBackground) {
    struct Case {
        int32_t endMode;
        int32_t shown;
    } cases[] = {{-2, 2}, {0, 0}, {1, 1}, {2, -1}};
    for (const Case& c : cases) {
        // Each case starts from the bare background, so a cel left by the one before cannot pass
        // for its result.
        target.FillArgbRect(0xFF000000u | kBackground, nullptr);
        CelAnimationAction* a = Play(0, c.endMode, 0);
        list.RunDue(0);
        list.RunDue(150);
        // Killed at 150 with cel 1 on show, the action ends by its mode: -2 draws cel 2, 0 draws
        // cel 0, 1 ends with cel 1 and 2 with the background.
        list.Kill(a);
        EXPECT_EQ(Shown(), c.shown) << c.endMode;
        clock.clock.SetMs(0);
    }
}

TEST_F(CelAnimation, AHoldFreezesTheRunUntilReleased) {
    CelAnimationAction* a = Play(0, 1, 0);
    list.RunDue(0);
    list.RunDue(150);
    a->Hold();
    EXPECT_EQ(FramesAt({250, 900}), (std::vector<int32_t>{1, 1}));
    a->ReleaseHold();
    // 150 ms had run when the hold came, and the held time up to 900 does not count: 1000 stands
    // at 250 ms, cel 2, and 1050 at 300 ms, cel 3.
    EXPECT_EQ(FramesAt({1000, 1050}), (std::vector<int32_t>{2, 3}));

    // Held before it ever ran: nothing until released.
    CelAnimationAction* late = Play(0, 1, 0);
    late->Hold();
    list.RunDue(2000);
    EXPECT_EQ(late->CurrentFrame(), -1);
    late->ReleaseHold();
    // The time before the release does not count here either: 100 ms after the run at 2000 it is
    // still cel 0 that shows, not cel 1.
    list.RunDue(2100);
    EXPECT_EQ(late->CurrentFrame(), 0);
}

TEST_F(CelAnimation, StartRefusalsAndTheChangedRectangle) {
    // This one can live on the stack because each Start on it is refused, so the list does not
    // take it over.
    CelAnimationAction a;
    ASSERT_EQ(player.OpenWithSource(&strip, 4, 100, nullptr, &target, 0, 0, 0, 1, false), 0);
    EXPECT_EQ(a.Start(nullptr, &player, nullptr, 0, 0, 0, false, nullptr), 1);
    EXPECT_EQ(a.Start(&list, nullptr, nullptr, 0, 0, 0, false, nullptr), 1);
    AnimationPlayer unopened;
    EXPECT_EQ(a.Start(&list, &unopened, nullptr, 0, 0, 0, false, nullptr), 1);
    RectItem rect;
    EXPECT_EQ(a.Start(&list, &player, &rect, 0, 0, 0, false, nullptr), 2);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(a.MoveTo(1, 1, false), 1);  // never started: no player

    AnimationPlayer told;
    RecordingListener listener(&target);
    ASSERT_EQ(told.OpenWithSource(&strip, 4, 100, &listener, nullptr, 4, 0, 0, 1, false), 0);
    auto* b = new CelAnimationAction;
    ASSERT_EQ(b->Start(&list, &told, nullptr, 0, 0, 0, false, nullptr), 0);
    list.RunDue(0);
    ASSERT_EQ(listener.rects.size(), 1u);
    // The cel is drawn at x 4 and is 2 by 1, so the edges 6 and 1 lie one past its last pixel.
    EXPECT_EQ(listener.rects[0], (Rect{4, 0, 6, 1}));
    list.Clear();  // before the player goes
}

// A strip whose first three cels look alike: stepping between those leaves
// the picture alone and reports nothing, a different cel is drawn and reported.
TEST_F(CelAnimation, ACelLikeTheOneOnShowIsNotRepainted) {
    for (int32_t x = 0; x < 3 * kFrameW; ++x)
        reinterpret_cast<uint32_t*>(strip.GetRowPointer(0))[x] = 0xFF000000u | FrameColour(0);
    AnimationPlayer told;
    RecordingListener listener(&target);
    ASSERT_EQ(told.OpenWithSource(&strip, 4, 100, &listener, nullptr, 0, 0, 0, 1, false), 0);
    auto* a = new CelAnimationAction;
    ASSERT_EQ(a->Start(&list, &told, nullptr, 0, 0, 0, false, nullptr), 0);
    std::vector<int32_t> shown;
    for (uint32_t t : {0u, 100u, 200u, 300u, 400u, 500u}) {
        list.RunDue(t);
        shown.push_back(Shown());
    }
    // Shown returns the first cel with a matching colour, so cel 1 at 500 reads as 0.
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 0, 0, 3, 3, 0}));  // the run's last cel stays through 400
    // Reported: the first cel, cel 3, and cel 1 after it.
    EXPECT_EQ(listener.rects.size(), 3u);
    // The action uses the local player and listener, which are gone before TearDown clears the
    // list.
    list.Clear();
}

TEST_F(CelAnimation, RandomPausesComeFromTheGivenGenerator) {
    SubtractiveRandomState state;
    SeedSubtractiveRandom(&state, 11);
    // The copy draws the number that the action will take, leaving the state itself unmoved. The
    // pause before the first cel is then 300 to 349 ms, and no cel may show until it is over.
    SubtractiveRandomState copy = state;
    const uint32_t first = 300 + NextSubtractiveRandom(&copy) % 50;
    ASSERT_EQ(player.OpenWithSource(&strip, 4, 100, nullptr, &target, 0, 0, 0, 1, false), 0);
    auto* a = new CelAnimationAction;
    ASSERT_EQ(a->Start(&list, &player, nullptr, 0, 300, 50, true, &state), 0);
    list.RunDue(0);
    list.RunDue(first - 1);
    EXPECT_EQ(a->CurrentFrame(), -1);
    list.RunDue(first);
    EXPECT_EQ(a->CurrentFrame(), 0);
}

TEST_F(CelAnimation, ADrawableDestroyedUnderTheAnimationEndsIt) {
    testsupport::RecordingTvpgl library;
    auto picture = testsupport::MakeCoordinateImage(8, 1);
    auto* doomed = new Sprite;
    ASSERT_EQ(doomed->SetImage(picture.get(), nullptr, 0, 0), 0);
    // End mode 0 asks for cel 0 to be drawn at the end, so the ending too must notice that the
    // sprite, whose picture is drawn into instead of the target, is gone.
    ASSERT_EQ(player.OpenWithSource(&strip, 4, 100, nullptr, &target, 0, 0, 0, 0, false), 0);
    auto* a = new CelAnimationAction;
    ASSERT_EQ(a->Start(&list, &player, doomed, 0, 0, 0, false, nullptr), 0);
    list.RunDue(0);
    EXPECT_EQ(testsupport::PixelAt(picture.get(), 0, 0) & 0xFFFFFFu,
              FrameColour(0));  // drawn into the sprite's picture
    delete doomed;
    EXPECT_EQ(a->MoveTo(1, 1, true), 1);
    list.RunDue(100);
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace pmk
