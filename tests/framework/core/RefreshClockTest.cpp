#include "framework/core/RefreshClock.h"

#include <gtest/gtest.h>

#include "platform/core/Clock.h"

namespace pmk {
namespace {

// 10 ms refreshes on the injected clock; each row: how long the caller worked
// before asking for a refresh, and where the clock stands when it gets one.
TEST(RefreshClock, OnePictureARefreshOnAFixedBeat) {
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{&clock};
    RefreshClock refresh;
    refresh.SetPeriod(10'000'000);
    struct Step {
        const char* name;
        uint32_t workMs;
        uint64_t shownAtMs;
    } steps[] = {
        {"the first picture at once", 0, 1000},
        {"the next waits for the refresh", 0, 1010},
        {"work shorter than a refresh waits the rest", 4, 1020},
        {"a late picture is shown at once", 13, 1033},
        {"and the beat stays where it was", 0, 1040},
        {"far behind, the beat starts again", 35, 1075},
        {"from there", 0, 1085},
    };
    for (const Step& s : steps) {
        clock.AdvanceMs(s.workMs);
        refresh.WaitAndTake();
        EXPECT_EQ(clock.NowNanoseconds(), s.shownAtMs * 1000000) << s.name;
    }
    // Without a period pictures never wait.
    refresh.SetPeriod(0);
    const uint64_t now = clock.NowNanoseconds();
    refresh.WaitAndTake();
    refresh.WaitAndTake();
    EXPECT_EQ(clock.NowNanoseconds(), now);
}

}  // namespace
}  // namespace pmk
