#pragma once
// The one choice of millisecond clock, made before anything else runs: the
// multimedia timer when it can do better than 10 ms, else the tick count.
// Every timing site reads now through NowMs; ticks wrap modulo 2^32.
#include <cstdint>

namespace pmk {

extern bool gUseTimeGetTime;

class TimerResolution {
public:
    // Chooses the clock and begins the timer period when the multimedia timer is used.
    TimerResolution();
    virtual ~TimerResolution();
    TimerResolution(const TimerResolution&) = delete;
    TimerResolution& operator=(const TimerResolution&) = delete;

    bool UsesTimeGetTime() const { return useTimeGetTime_; }
    uint32_t MinPeriod() const { return minPeriod_; }

private:
    bool useTimeGetTime_ = false;
    uint32_t minPeriod_ = 1;
};

// The minimum timer period in ms, chosen once.
uint32_t InitTimerResolution();

// The millisecond clock chosen by gUseTimeGetTime.
uint32_t NowMs();

// True when tick a is at or after tick b, across the 2^32 wrap.
inline bool TickReached(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) >= 0; }

}  // namespace pmk
