#include "framework/core/RefreshClock.h"

#include "platform/core/Clock.h"

namespace pmk {

void RefreshClock::SetPeriod(int64_t ticks) {
    period_ = ticks > 0 ? ticks : 0;
    next_ = 0;
}

int64_t RefreshClock::WaitAndTake() {
    int64_t now = platform::QueryPerformanceCounter();
    if (period_ == 0) return now;
    if (next_ == 0) next_ = now;
    if (now < next_) {
        platform::SleepUntilCounter(next_);
        now = next_;
    }
    next_ += period_;
    // More than a refresh behind: the beat starts again from now rather than catching up.
    if (next_ <= now) next_ = now + period_;
    return now;
}

}  // namespace pmk
