/*
 * Checks frame pacing, a stopwatch with pauses and the choice of timer resolution on a manual
 * clock, so that exact times can be expected. The fixture starts that clock at 5000 ms and
 * installs it for the length of a test. A pacer measures from the clock reading at its last frame,
 * so the order is to set the clock, build the pacer, advance and call Tick. The skip count and the
 * wait hint are read after a Tick and belong to it.
 */
#include "framework/core/FramePacer.h"

#include <gtest/gtest.h>

#include "framework/core/Stopwatch.h"
#include "framework/core/TimerResolution.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Clock.h"

namespace pmk {
namespace {

class ClockTest : public ::testing::Test {
protected:
    platform::ManualClock clock{5000};
    // Holds a pointer to clock, so it must be declared after it: it is then destroyed first, while
    // the clock still exists.
    platform::ScopedClock scoped{&clock};
};

using FramePacerTest = ClockTest;
using StopwatchTest = ClockTest;

TEST_F(FramePacerTest, CounterRateUsesCounterTicksPerFrame) {
    FramePacer p(60, true);
    EXPECT_TRUE(p.CounterMode());
    // 1000 / 60 in whole milliseconds. The counter's finer ticks lose far less to rounding.
    EXPECT_EQ(p.MsPerFrame(), 16u);
    EXPECT_EQ(p.TicksPerFrame(), platform::QueryPerformanceFrequency() / 60);
    p.SetRate(60, false);
    EXPECT_FALSE(p.CounterMode());
}

// Paced millisecond mode at 60 fps (16 ms frames), the last frame at 5000.
TEST_F(FramePacerTest, PacedMillisecondCases) {
    struct Case {
        const char* name;
        uint32_t after;
        bool countSkips;
        uint8_t result;
        // Frames to drop besides the one now due. After 50 ms, 50 / 16 = 3 frames are due, which
        // leaves 2; without countSkips it stays 0.
        int32_t skips;
        // 10 ms into a 16 ms frame leaves 6.
        uint32_t hint;
    } cases[] = {
        {"10 ms into a frame", 10, true, 0, 0, 6},
        {"exactly one frame", 16, true, 1, 0, 0},
        {"50 ms late, counting skips", 50, true, 1, 2, 8},
        {"50 ms late, not counting", 50, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pacer built next takes its starting time from the clock, so each case needs the same
        // reading first.
        clock.SetMs(5000);
        FramePacer p(60, false);
        p.countSkips = c.countSkips;
        clock.AdvanceMs(c.after);
        EXPECT_EQ(p.Tick(), c.result);
        EXPECT_EQ(p.FramesToSkip(), c.skips);
        EXPECT_EQ(p.WaitHint(), c.hint);
    }
}

TEST_F(FramePacerTest, PacedCounterWaitHintOnlyInFirstHalfOfFrame) {
    FramePacer p(60, true);  // 16666666 ns frames
    clock.AdvanceMs(4);
    // A Tick that returns 0 does not start a new frame, so the advances in this test add up: 4,
    // 10, then 50 ms since the last frame.
    EXPECT_EQ(p.Tick(), 0);
    // In whole numbers this is 64000000 / 16666666 = 3. Half a frame is about 8.33 ms, so 4 ms
    // still gets a hint and 10 ms gets 0.
    EXPECT_EQ(p.WaitHint(), 16u * 4000000 / 16666666);
    clock.AdvanceMs(6);  // 10 ms: past half a frame
    EXPECT_EQ(p.Tick(), 0);
    EXPECT_EQ(p.WaitHint(), 0u);
    p.countSkips = true;
    clock.AdvanceMs(40);  // 50 ms: three frames' worth
    EXPECT_EQ(p.Tick(), 1);
    EXPECT_EQ(p.FramesToSkip(), 2);
    EXPECT_EQ(p.WaitHint(), 8u);
}

// A loop that sleeps to the pacer's deadline instead of yielding on its hint:
// one sleep a frame, and every frame on its deadline, none drifting.
TEST_F(FramePacerTest, SleepingToTheNextFrameLandsOnEachDeadline) {
    FramePacer p(60, true);
    const int64_t start = platform::QueryPerformanceCounter();
    int sleeps = 0;
    for (int64_t frame = 1; frame <= 120; ++frame) {
        // The first Tick of a round fails, the sleep moves the clock to the deadline and the
        // second Tick succeeds. Each deadline must build on the one before and not on the time of
        // waking, or the exact multiple checked below would not hold.
        while (!p.Tick()) {
            platform::SleepUntilCounter(p.NextFrameCounter());
            ++sleeps;
        }
        ASSERT_EQ(platform::QueryPerformanceCounter() - start, frame * p.TicksPerFrame()) << frame;
    }
    EXPECT_EQ(sleeps, 120);
    // A deadline already passed leaves the clock where it is.
    const int64_t now = platform::QueryPerformanceCounter();
    platform::SleepUntilCounter(now - 5);
    EXPECT_EQ(platform::QueryPerformanceCounter(), now);
}

TEST_F(FramePacerTest, MeasuresFramesOfTheLastSecond) {
    for (bool counter : {false, true}) {
        SCOPED_TRACE(counter);
        // At 10 fps a frame lasts 100 ms, so ten frames fill exactly the second that is measured.
        FramePacer p(10, counter);
        for (int i = 0; i < 10; ++i) {
            clock.AdvanceMs(100);
            EXPECT_EQ(p.Tick(), 1);
        }
        EXPECT_EQ(p.MeasuredFps(), 10);
        clock.AdvanceMs(100);
        p.Tick();
        EXPECT_EQ(p.MeasuredFps(), 10);  // held until the next full second
    }
}

TEST_F(FramePacerTest, UnpacedAndFreeRunningFrameEveryCall) {
    // A rate of 0 turns pacing off, and frames come although the clock has not moved.
    FramePacer unpaced(0, false);
    EXPECT_EQ(unpaced.Tick(), 1);
    EXPECT_EQ(unpaced.Tick(), 1);

    for (bool counter : {false, true}) {
        SCOPED_TRACE(counter);
        FramePacer p(60, counter);
        // Free running also gives a frame on every call but keeps the rate for counting skips: 50
        // ms is three frames at 60 fps, so 2 were missed.
        p.freeRunning = true;
        p.countSkips = true;
        EXPECT_EQ(p.Tick(), 1);
        EXPECT_EQ(p.FramesToSkip(), 0);  // no previous frame yet
        clock.AdvanceMs(50);
        EXPECT_EQ(p.Tick(), 1);
        EXPECT_EQ(p.FramesToSkip(), 2);
        clock.AdvanceMs(5);
        EXPECT_EQ(p.Tick(), 1);
        EXPECT_EQ(p.FramesToSkip(), 0);  // never negative
        clock.AdvanceMs(1000);
        p.Tick();
        // The four are the first frame, those 50 and 55 ms after it, and the one that ends the
        // second.
        EXPECT_EQ(p.MeasuredFps(), 4);  // this frame included
    }
}

TEST_F(StopwatchTest, PausesNestAndThePausedSpanDoesNotCount) {
    Stopwatch w;
    clock.AdvanceMs(100);
    EXPECT_EQ(w.Elapsed(), 100u);
    w.Pause();
    w.Pause();
    clock.AdvanceMs(50);
    // Two pauses need two resumes. The inner one changes nothing on the clock side; the outer one
    // returns 50 + 50 = 100 ms.
    EXPECT_EQ(w.Resume(), 1);  // still paused
    clock.AdvanceMs(50);
    EXPECT_EQ(w.Elapsed(), 100u);
    EXPECT_EQ(w.Resume(), 100);  // the paused span
    clock.AdvanceMs(10);
    EXPECT_EQ(w.Elapsed(), 110u);
    w.SetElapsed(500);
    EXPECT_EQ(w.Elapsed(), 500u);
    EXPECT_EQ(w.Reset(), platform::timeGetTime());
    EXPECT_EQ(w.Elapsed(), 0u);
}

TEST(TimerResolution, MultimediaTimerOnlyBelowTenMilliseconds) {
    struct Case {
        bool available;
        uint32_t minPeriod;
        bool uses;
        // Falls back to 1 when the multimedia timer is not used, so a device minimum of 10 is
        // reported as 1.
        uint32_t period;
    } cases[] = {{true, 1, true, 1}, {true, 9, true, 9}, {true, 10, false, 1}, {false, 1, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minPeriod);
        platform::SetTimerDevCaps(c.available, c.minPeriod);
        int before = platform::TimerPeriodsOpen();
        {
            // The object opens a timer period when built and closes it when destroyed. The inner
            // block ends its life so that the count can be seen to return.
            TimerResolution r;
            EXPECT_EQ(r.UsesTimeGetTime(), c.uses);
            EXPECT_EQ(r.MinPeriod(), c.period);
            EXPECT_EQ(platform::TimerPeriodsOpen(), before + (c.uses ? 1 : 0));
        }
        EXPECT_EQ(platform::TimerPeriodsOpen(), before);
    }
    // The device values are global, so a usable 1 ms timer is put back for later tests.
    platform::SetTimerDevCaps(true, 1);
}

}  // namespace
}  // namespace pmk
