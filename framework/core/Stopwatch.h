#pragma once
// A pausable elapsed-time counter on the millisecond clock. Pauses nest; the
// paused span does not count.
#include <cstdint>

namespace pmk {

class StopwatchBase {
public:
    virtual ~StopwatchBase() = default;
    virtual uint32_t Reset() = 0;
    virtual uint32_t Elapsed() const = 0;
    virtual uint32_t SetElapsed(uint32_t ms) = 0;
    virtual void Pause() = 0;
    virtual int32_t Resume() = 0;
};

class Stopwatch : public StopwatchBase {
public:
    Stopwatch() { Stopwatch::Reset(); }
    // Restarts at now, unpaused; returns now.
    uint32_t Reset() override;
    uint32_t Elapsed() const override;
    // Makes Elapsed read ms; returns the new start.
    uint32_t SetElapsed(uint32_t ms) override;
    void Pause() override;
    // The last resume returns the paused span; an inner one returns the remaining depth.
    int32_t Resume() override;

private:
    uint32_t start_ = 0;
    uint32_t frozen_ = 0;
    int32_t depth_ = 0;
};

}  // namespace pmk
