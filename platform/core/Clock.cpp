/*
 * Answers time reads and sleeps from one replaceable source, by default the system's monotonic
 * clock. Milliseconds and counter ticks come from the same nanosecond value, so the two can be
 * compared. The source is held by bare pointer and must outlive its installation. Timer periods
 * bypass it and go to the backend.
 */
#include "platform/core/Clock.h"

#include <cerrno>
#include <ctime>

#include "platform/backend/Backend.h"

namespace platform {
namespace {

class RealClock : public ClockSource {
public:
    uint64_t NowNanoseconds() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
    }
    void SleepMilliseconds(uint32_t ms) override {
        timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        // A signal can cut the sleep short; nanosleep then writes the time left into ts, and the
        // next round sleeps only that.
        while (nanosleep(&ts, &ts) != 0) {}
    }
    void SleepUntilNanoseconds(uint64_t deadline) override {
        const timespec ts{static_cast<time_t>(deadline / 1000000000ull), static_cast<long>(deadline % 1000000000ull)};
        // The deadline is absolute, so an interrupted wait restarts unchanged. This call returns
        // its error instead of setting errno.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
    }
};

RealClock gRealClock;
std::atomic<ClockSource*> gSource{&gRealClock};

ClockSource& Source() { return *gSource.load(std::memory_order_acquire); }

}  // namespace

void SetClockSource(ClockSource* source) { gSource.store(source ? source : &gRealClock, std::memory_order_release); }
bool ClockInjected() { return gSource.load(std::memory_order_acquire) != &gRealClock; }

// Divided before it is narrowed, so the result wraps at 2^32 milliseconds and not at 2^32
// nanoseconds.
uint32_t timeGetTime() { return static_cast<uint32_t>(Source().NowNanoseconds() / 1000000ull); }
uint32_t GetTickCount() { return timeGetTime(); }
int64_t QueryPerformanceCounter() { return static_cast<int64_t>(Source().NowNanoseconds()); }
int64_t QueryPerformanceFrequency() { return 1000000000; }
void Sleep(uint32_t ms) { Source().SleepMilliseconds(ms); }

void SleepUntilCounter(int64_t deadline) {
    // A negative deadline cast to unsigned would lie centuries ahead; zero and below count as
    // passed.
    if (deadline > 0) Source().SleepUntilNanoseconds(static_cast<uint64_t>(deadline));
}
uint32_t timeGetDevCapsMinPeriod() { return 1; }

bool timeGetDevCaps(TIMECAPS* caps) {
    uint32_t minPeriod = 0;
    if (!caps || !GetBackend().TimerCaps(&minPeriod)) return false;
    caps->wPeriodMin = minPeriod;
    caps->wPeriodMax = 1000000;
    return true;
}

bool timeBeginPeriod(uint32_t ms) {
    GetBackend().TimerPeriod(ms, true);
    return true;
}

bool timeEndPeriod(uint32_t ms) {
    GetBackend().TimerPeriod(ms, false);
    return true;
}

}  // namespace platform
