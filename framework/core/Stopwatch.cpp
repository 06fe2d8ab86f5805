/*
 * Measures elapsed milliseconds as now minus a start value, reading a frozen time while paused.
 */
#include "framework/core/Stopwatch.h"

#include "framework/core/TimerResolution.h"

namespace pmk {

uint32_t Stopwatch::Reset() {
    start_ = NowMs();
    depth_ = 0;
    return start_;
}

uint32_t Stopwatch::Elapsed() const { return (depth_ > 0 ? frozen_ : NowMs()) - start_; }

uint32_t Stopwatch::SetElapsed(uint32_t ms) {
    start_ = (depth_ > 0 ? frozen_ : NowMs()) - ms;
    return start_;
}

void Stopwatch::Pause() {
    if (depth_++ == 0) frozen_ = NowMs();
}

int32_t Stopwatch::Resume() {
    if (depth_ <= 0) return depth_;  // unpaired
    if (--depth_ > 0) return depth_;
    uint32_t span = NowMs() - frozen_;
    // Moving the start hides the pause: start 1000, paused at 1500 and resumed at 1800 gives start
    // 1300, so Elapsed still reads 500.
    start_ += span;
    return static_cast<int32_t>(span);
}

}  // namespace pmk
