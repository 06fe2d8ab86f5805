#pragma once
// Time for the engine: the u32 millisecond clock (wraps after ~49.7 days, so
// compare ticks as signed differences), the high-resolution counter, and
// sleep. Tests install a ManualClock so nothing waits on the wall clock.
#include <atomic>
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, from CLOCK_MONOTONIC (or the injected clock).
uint32_t timeGetTime();
// Same source as timeGetTime; kept apart because callers choose one at start-up.
uint32_t GetTickCount();
// High-resolution counter in ticks of QueryPerformanceFrequency (nanoseconds here).
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
// Blocks the calling thread; with a ManualClock installed it returns at once
// after advancing that clock.
void Sleep(uint32_t ms);
// Blocks until QueryPerformanceCounter reaches the deadline; at once when it has passed. The
// deadline is absolute, so a late wake-up does not push the next one back.
void SleepUntilCounter(int64_t deadline);
// Minimum period the millisecond timer supports, in ms (1 on Linux).
uint32_t timeGetDevCapsMinPeriod();

struct TIMECAPS {
    uint32_t wPeriodMin;
    uint32_t wPeriodMax;
};
// Fills the timer's period range; false when the timer is unavailable.
bool timeGetDevCaps(TIMECAPS* caps);
// Asks for a timer period; each begin needs an end with the same period.
bool timeBeginPeriod(uint32_t ms);
bool timeEndPeriod(uint32_t ms);

// The source every function above reads. Installed for a whole test.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual uint64_t NowNanoseconds() = 0;
    virtual void SleepMilliseconds(uint32_t ms) = 0;
    // Until NowNanoseconds reaches the deadline.
    virtual void SleepUntilNanoseconds(uint64_t deadline) = 0;
};

// Installs a source (null restores the real clock). Not thread-safe against
// concurrent reads: install before starting threads.
void SetClockSource(ClockSource* source);
// Whether a source is installed: time then moves only when someone sleeps or moves it.
bool ClockInjected();

// A clock that moves only when told. Sleep advances it by the requested time,
// so a single-threaded loop that sleeps still makes progress.
class ManualClock : public ClockSource {
public:
    explicit ManualClock(uint64_t startMs = 1000) : ns_(startMs * 1000000ull) {}
    uint64_t NowNanoseconds() override { return ns_.load(std::memory_order_acquire); }
    void SleepMilliseconds(uint32_t ms) override { AdvanceMs(ms); }
    void SleepUntilNanoseconds(uint64_t deadline) override {
        uint64_t now = ns_.load(std::memory_order_acquire);
        while (now < deadline && !ns_.compare_exchange_weak(now, deadline, std::memory_order_acq_rel)) {}
    }
    void AdvanceMs(uint64_t ms) { ns_.fetch_add(ms * 1000000ull, std::memory_order_acq_rel); }
    void SetMs(uint64_t ms) { ns_.store(ms * 1000000ull, std::memory_order_release); }

private:
    std::atomic<uint64_t> ns_;
};

// Installs a clock for the lifetime of the scope.
class ScopedClock {
public:
    explicit ScopedClock(ClockSource* source) { SetClockSource(source); }
    ~ScopedClock() { SetClockSource(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform
