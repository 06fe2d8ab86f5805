/*
 * Runs a set of stopwatches against a hand-driven clock, so that the expected times are exact. The
 * first test takes one array through a single pause, nested pauses of the whole array and a second
 * allocation. The second checks an empty array and indices past the end, which are refused or read
 * as 0.
 */
#include "display/TimerArray.h"

#include <gtest/gtest.h>

#include "platform/core/Clock.h"

namespace pmk {
namespace {

TEST(TimerArray, PausedSpansDoNotCount) {
    platform::ManualClock clock;
    platform::ScopedClock scope(&clock);
    TimerArray timers;
    ASSERT_EQ(timers.Allocate(3), 0);
    clock.AdvanceMs(100);
    EXPECT_TRUE(timers.Pause(1));
    clock.AdvanceMs(500);
    EXPECT_EQ(timers.GetElapsed(1), 100u);  // frozen while paused
    EXPECT_TRUE(timers.Resume(1));
    clock.AdvanceMs(50);
    EXPECT_EQ(timers.GetElapsed(0), 650u);
    EXPECT_EQ(timers.GetElapsed(1), 150u);  // 500 ms less

    EXPECT_TRUE(timers.SetElapsed(2, 7));
    EXPECT_EQ(timers.GetElapsed(2), 7u);
    EXPECT_TRUE(timers.Reset(0));
    EXPECT_EQ(timers.GetElapsed(0), 0u);

    // PauseAll nests: two need two ResumeAll.
    EXPECT_TRUE(timers.PauseAll());
    EXPECT_TRUE(timers.PauseAll());
    EXPECT_TRUE(timers.AllPaused());
    EXPECT_TRUE(timers.ResumeAll());
    EXPECT_FALSE(timers.AllPaused());
    // One of the two pauses is still outstanding, so these 10 ms must not count for stopwatch 0,
    // which was reset to 0 above.
    clock.AdvanceMs(10);
    EXPECT_EQ(timers.GetElapsed(0), 0u);
    EXPECT_TRUE(timers.ResumeAll());
    clock.AdvanceMs(10);
    EXPECT_EQ(timers.GetElapsed(0), 10u);

    // Allocating again restarts every stopwatch.
    ASSERT_EQ(timers.Allocate(2), 0);
    EXPECT_EQ(timers.GetElapsed(1), 0u);
}

TEST(TimerArray, IndicesOutsideTheArray) {
    TimerArray timers;
    EXPECT_EQ(timers.Allocate(0), 1);
    EXPECT_FALSE(timers.Reset(0));
    EXPECT_FALSE(timers.PauseAll());
    EXPECT_FALSE(timers.ResumeAll());
    ASSERT_EQ(timers.Allocate(2), 0);
    // Two stopwatches have indices 0 and 1, so 2 is the first index outside the array.
    EXPECT_EQ(timers.GetElapsed(2), 0u);
    EXPECT_FALSE(timers.Pause(2));
    EXPECT_FALSE(timers.Resume(0xFFFF));
    EXPECT_FALSE(timers.SetElapsed(2, 5));
}

}  // namespace
}  // namespace pmk
