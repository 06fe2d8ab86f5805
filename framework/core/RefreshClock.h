#pragma once
// The display's refreshes on the performance counter: where no present waits
// for the vertical blank, a loop that would show pictures as fast as it can
// waits here instead, so that each refresh shows at most one. The refreshes
// keep their own beat: a late picture does not push the next one back.
#include <cstdint>

namespace pmk {

class RefreshClock {
public:
    // Counter ticks from one refresh to the next; <= 0 shows pictures without waiting.
    void SetPeriod(int64_t ticks);
    int64_t Period() const { return period_; }
    // The counter value of the next refresh that has no picture yet.
    int64_t Next() const { return next_; }
    // Sleeps until the next free refresh and takes it for a picture; returns the counter value
    // the picture is shown at (now, without a period).
    int64_t WaitAndTake();

private:
    int64_t period_ = 0;
    int64_t next_ = 0;
};

}  // namespace pmk
