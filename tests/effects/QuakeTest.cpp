// The screen shake: sine swings timed or endless, random jolts, and the
// layers put back where they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "effects/base/SubtractiveRandom.h"
#include "effects/screen/QuakeScreenEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/EffectFixtures.h"

namespace pmk {
namespace {

using testsupport::EffectScene;

// The current layer's background rests at (5, 7) and the next one's at (0, 0). With different
// resting places a test can tell that a swing is applied relative to each layer's own base and
// that each layer gets its own offsets back. Start returns null when Setup refuses, having
// released the effect.
class Quake : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        gScreenEffectRandom = &gSharedRandom;
        gSharedRandom.Seed(4242);
        scene.SetBackground(640, 480);
        scene.SetBackground(640, 480, true);
        scene.Current()->SetBackgroundOffset(5, 7);
    }
    EffectObject* Start(std::initializer_list<ArgWord> words) {
        EffectObject* e = QuakeScreenEffect::Create(0);
        if (e->Setup(&list, scene.Target(), words) != 0) {
            e->Release();
            return nullptr;
        }
        return e;
    }
    // Reads where a layer's background lies now, the next scene's if asked; the null arguments are
    // results that the tests do not need.
    void Offset(int32_t* x, int32_t* y, bool next = false) const {
        (next ? scene.Next() : scene.Current())->GetBackground(nullptr, x, y, nullptr, nullptr, nullptr);
    }

    testsupport::EffectClock clock;
    TimerTaskList list;
    EffectScene scene{640, 480};
};

TEST_F(Quake, ATimedSineOfWholeHalfSwingsEndsAtRestAndRestoresTheOffsets) {
    // Two half swings of amplitude 20 over 1000 ms on both layers.
    ASSERT_NE(Start({2, 20, 20, 1000, 0, 0, 1, 1, 0}), nullptr);
    list.RunDue(0);
    int32_t x = 0, y = 0;
    Offset(&x, &y);
    EXPECT_EQ(x, 5);  // phase 0: sine 0
    list.RunDue(250);  // a quarter: phase 128, full sine at intensity 0.75
    Offset(&x, &y);
    // Half a swing is 256 phase units, so two of them over 1000 ms put 250 ms at phase 128. The
    // strength fades with the time left: 20 * 0.75 = 15. The result is subtracted from the base,
    // giving x = -10 and y = -8.
    EXPECT_EQ(x, 5 - 15);
    EXPECT_EQ(y, 7 - 15);
    list.RunDue(999);
    Offset(&x, &y);
    EXPECT_LE(std::abs(x - 5), 1);  // the swing comes back to rest
    // At the full duration the effect leaves the list and writes the exact bases back, without the
    // pixel of rounding allowed at 999.
    list.RunDue(1000);
    EXPECT_EQ(list.Count(), 0u);
    Offset(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
    Offset(&x, &y, true);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(Quake, AnEndlessSineStoppedFinishesItsPeriod) {
    // With a duration of 0 the shake has no end, and the first word is the period in milliseconds,
    // 400 here, rather than a number of half swings.
    EffectObject* e = Start({400, 10, 0, 0, 0, 0, 1, 0, 0});
    ASSERT_NE(e, nullptr);
    list.RunDue(0);
    list.RunDue(100);
    // The stop is accepted at once but only takes effect at the end of the period, so that the
    // picture does not jump back from the middle of a swing.
    EXPECT_EQ(e->Command({0}), 0);
    list.RunDue(300);
    EXPECT_EQ(list.Count(), 1u);  // still swinging
    int32_t x = 0, y = 0;
    Offset(&x, &y);
    // At 300 of 400 ms the sine is at its other extreme, so the offset cannot be mistaken for the
    // resting place.
    EXPECT_NE(x, 5);
    list.RunDue(400);  // the period ends: the stop takes effect
    EXPECT_EQ(list.Count(), 0u);
    Offset(&x, &y);
    EXPECT_EQ(x, 5);
}

TEST_F(Quake, RandomWithOnlyAVerticalAmplitudeJumpsUpAndDown) {
    // A first word of 0 selects random jolts. The horizontal amplitude is 0, so x must stay
    // exactly at its base of 5.
    ASSERT_NE(Start({0, 0, 10, 0, 0, 0, 1, 0, 0}), nullptr);
    int previousSign = 0;
    for (uint32_t t = 0; t < 20; ++t) {
        list.RunDue(t);
        int32_t x = 0, y = 0;
        Offset(&x, &y);
        EXPECT_EQ(x, 5);
        EXPECT_LE(std::abs(y - 7), 10);
        // The sign is -1, 0 or 1 for above, at or below the base. A jolt of 0 has no direction, so
        // neither it nor the one after it is checked for alternation.
        const int sign = (y > 7) - (y < 7);
        if (sign != 0 && previousSign != 0) {
            EXPECT_NE(sign, previousSign) << t;  // alternates
        }
        previousSign = sign;
    }
}

TEST_F(Quake, RandomWithEqualAmplitudesJoltsBothWaysOverTheWholeHalfAmplitude) {
    // Amplitude 40 on both axes: each offset lies in [-20, 20) about the base and, over a
    // hundred jolts, reaches well past a quarter of the amplitude on either side.
    ASSERT_NE(Start({0, 40, 40, 0, 0, 0, 1, 0, 0}), nullptr);
    // Both extremes start at 0, so a shake that does not move, or that moves to one side only,
    // fails the last two checks.
    int lowest[2] = {0, 0}, highest[2] = {0, 0};
    for (uint32_t t = 0; t < 100; ++t) {
        list.RunDue(t);
        int32_t x = 0, y = 0;
        Offset(&x, &y);
        const int offset[2] = {x - 5, y - 7};
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_GE(offset[axis], -20) << axis << " at " << t;
            EXPECT_LE(offset[axis], 20) << axis << " at " << t;
            lowest[axis] = std::min(lowest[axis], offset[axis]);
            highest[axis] = std::max(highest[axis], offset[axis]);
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        EXPECT_LT(lowest[axis], -10) << axis;
        EXPECT_GT(highest[axis], 10) << axis;
    }
}

TEST_F(Quake, ALayerWithoutBackgroundIsLeftAlone) {
    // The next layer loses the background it got in SetUp. Setup must still succeed, and at 250
    // ms, when a swing would be near its widest, the layer's offset is unchanged.
    scene.Next()->SetBackgroundImage(nullptr, 0, 0, false);
    ASSERT_NE(Start({2, 20, 20, 1000, 0, 1, 0, 1, 0}), nullptr);
    list.RunDue(0);
    list.RunDue(250);
    int32_t x = 0, y = 0;
    Offset(&x, &y, true);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(Quake, WorkImageModeShiftsThePictureAndFillsTheGap) {
    // With the base at (0, 0) the shift in the work image comes from the swing alone.
    scene.Current()->SetBackgroundOffset(0, 0);
    scene.Current()->SetBackgroundPixel(0xFF123456, false);
    scene.SetBackground(640, 480);
    ASSERT_NE(Start({2, 20, 0, 1000, ToArgWord("1.0"), 1, 1, 0, 0}), nullptr);
    list.RunDue(0);
    // The fifth word, 1.0 here, keeps the full 20 pixels at a quarter of the run, where the timed
    // test with a 0 there has faded to 15.
    list.RunDue(250);  // sine 1: offset -20, the picture moves right by 20
    ImageSurface* work = scene.Current()->GetWorkImage();
    ASSERT_NE(work, nullptr);
    // The work image at x = 30 shows the background's x = 10. Columns 0 to 19 have no picture
    // behind them, and the check at x = 5 finds the background colour there; the mask leaves the
    // alpha byte out.
    EXPECT_EQ(testsupport::PixelAt(work, 30, 10), testsupport::CoordinatePixel(10, 10));
    EXPECT_EQ(testsupport::PixelAt(work, 5, 10) & 0xFFFFFF, 0x123456u);
    list.Kill(list.LiveTasks()[0]);
    // The kill takes the work image away immediately, with no dispatch in between.
    EXPECT_EQ(scene.Current()->GetWorkImage(), nullptr);
}

TEST_F(Quake, RefusalsLeaveNothingBehind) {
    gScreenEffectRandom = nullptr;
    EXPECT_EQ(Start({0, 1, 1, 0, 0, 0, 1, 0, 0}), nullptr);
    gScreenEffectRandom = &gSharedRandom;
    EffectObject* e = QuakeScreenEffect::Create(0);
    // One object is refused twice, first without a list and then without a next scene, and is
    // released once: a refused Setup leaves it able to be set up again.
    EXPECT_EQ(e->Setup(nullptr, scene.Target(), {0, 1, 1, 0, 0, 0, 1, 0, 0}), 1);
    scene.current.SetNextScene(nullptr);
    EXPECT_EQ(e->Setup(&list, scene.Target(), {0, 1, 1, 0, 0, 0, 1, 0, 0}), 1);
    e->Release();
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace pmk
