/*
 * Picks the millisecond clock during static initialisation and routes NowMs to it through one
 * global flag.
 */
#include "framework/core/TimerResolution.h"

#include "platform/core/Clock.h"

namespace pmk {

bool gUseTimeGetTime = false;

TimerResolution::TimerResolution() {
    platform::TIMECAPS caps{};
    if (platform::timeGetDevCaps(&caps) && caps.wPeriodMin < 10) {
        useTimeGetTime_ = true;
        minPeriod_ = caps.wPeriodMin;
        // Held until the destructor passes the same period to timeEndPeriod, as the two calls must
        // match.
        platform::timeBeginPeriod(minPeriod_);
    } else {
        useTimeGetTime_ = false;
        minPeriod_ = 1;
    }
}

TimerResolution::~TimerResolution() {
    if (useTimeGetTime_) platform::timeEndPeriod(minPeriod_);
}

uint32_t InitTimerResolution() {
    // Built on the first call, so repeated calls reuse one choice and begin the period once.
    static TimerResolution gTimerResolution;
    gUseTimeGetTime = gTimerResolution.UsesTimeGetTime();
    return gTimerResolution.MinPeriod();
}

namespace {
// Fixes the clock before main runs, as every timing site expects.
[[maybe_unused]] const uint32_t gTimerMinPeriod = InitTimerResolution();
}  // namespace

uint32_t NowMs() { return gUseTimeGetTime ? platform::timeGetTime() : platform::GetTickCount(); }

}  // namespace pmk
