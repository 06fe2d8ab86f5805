/*
 * Decides on each Tick whether a frame is due, using the performance counter or a millisecond
 * clock. SetRate chooses the clock, works out the frame length and restarts the measurement; Tick
 * then hands over to one of four variants, by clock and by freeRunning. The paced variants add up
 * elapsed time in the accumulators, while the free-running ones keep the previous frame's time
 * there.
 */
#include "framework/core/FramePacer.h"

#include "framework/core/TimerResolution.h"
#include "platform/core/Clock.h"

namespace pmk {

FramePacer::FramePacer(int32_t fps, bool useCounter) { SetRate(fps, useCounter); }

void FramePacer::SetRate(int32_t fps, bool useCounter) {
    if (fps > 0) {
        if (frequency_ == 0 && useCounter) frequency_ = platform::QueryPerformanceFrequency();
        // Whole milliseconds only: 60 fps gives 16, while a 10 MHz counter gives 166666 ticks.
        msPerFrame_ = 1000u / static_cast<uint32_t>(fps);
        ticksPerFrame_ = frequency_ / fps;
        // A missing counter, or a rate above its frequency, leaves 0 ticks per frame and falls
        // back to milliseconds.
        if (useCounter && frequency_ != 0 && ticksPerFrame_ != 0) {
            counterMode_ = true;
            lastFrame_ = platform::QueryPerformanceCounter();
            accumTicks_ = 0;
            current_ = lastFrame_;
            halfFrame_ = ticksPerFrame_ >> 1;
        } else {
            counterMode_ = false;
            uint32_t now = NowMs();
            lastTick_ = now;
            accumMs_ = 0;
            currentTick_ = now;
        }
    } else {
        counterMode_ = false;
        // With a frame length of 0, the paced millisecond test is true on every call.
        msPerFrame_ = 0;
        uint32_t now = NowMs();
        accumMs_ = 0;
        lastTick_ = now;
        currentTick_ = now;
    }
    measuredFps_ = 0;
    frameCount_ = 0;
    fps_ = fps;
}

uint8_t FramePacer::Tick() {
    framesToSkip_ = 0;
    if (freeRunning) return counterMode_ ? TickFreeCounter() : TickFreeMs();
    return counterMode_ ? TickPacedCounter() : TickPacedMs();
}

uint8_t FramePacer::TickPacedCounter() {
    int64_t now = platform::QueryPerformanceCounter();
    int64_t elapsed = now - lastFrame_;
    uint8_t result;
    if (elapsed >= ticksPerFrame_) {
        result = 1;
        if (countSkips) {
            // The frame now due is not a skipped one: 500000 ticks at 166666 per frame is 3
            // frames, so 2 were missed.
            framesToSkip_ = static_cast<int32_t>(elapsed / ticksPerFrame_ - 1);
            if (framesToSkip_ != 0) waitHint_ = msPerFrame_ / 2;
        }
        // The next frame is timed from now, so lateness is not made up by shorter frames.
        lastFrame_ = now;
        accumTicks_ += elapsed;
        ++frameCount_;
    } else {
        result = 0;
        waitHint_ = elapsed < halfFrame_
                        ? static_cast<uint32_t>(static_cast<int64_t>(msPerFrame_) * elapsed / ticksPerFrame_)
                        : 0;
    }
    if (accumTicks_ >= frequency_) {
        measuredFps_ = frameCount_;
        accumTicks_ = 0;
        frameCount_ = 0;
    }
    return result;
}

uint8_t FramePacer::TickPacedMs() {
    uint32_t now = NowMs();
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    uint32_t elapsed = now - lastTick_;
    uint8_t result;
    if (elapsed >= msPerFrame_) {
        result = 1;
        if (countSkips && msPerFrame_ != 0) {
            framesToSkip_ = static_cast<int32_t>(elapsed / msPerFrame_ - 1);
            if (framesToSkip_ != 0) waitHint_ = msPerFrame_ / 2;
        }
        ++frameCount_;
        accumMs_ += elapsed;
        lastTick_ = now;
    } else {
        result = 0;
        // The time left: 10 ms into a 16 ms frame gives 6.
        waitHint_ = msPerFrame_ - elapsed;
    }
    if (accumMs_ >= 1000) {
        measuredFps_ = frameCount_;
        frameCount_ = 0;
        accumMs_ = 0;
    }
    return result;
}

uint8_t FramePacer::TickFreeCounter() {
    int64_t now = platform::QueryPerformanceCounter();
    current_ = now;
    ++frameCount_;
    if (countSkips) {
        // Zero means there is no previous frame to measure from, as after SetRate.
        if (accumTicks_ != 0 && ticksPerFrame_ != 0) {
            int64_t skips = (now - accumTicks_) / ticksPerFrame_ - 1;
            framesToSkip_ = skips > 0 ? static_cast<int32_t>(skips) : 0;
            waitHint_ = 0;
        }
        accumTicks_ = now;
    }
    if (now - lastFrame_ >= frequency_) {
        lastFrame_ = now;
        measuredFps_ = frameCount_;
        frameCount_ = 0;
    }
    return 1;
}

uint8_t FramePacer::TickFreeMs() {
    uint32_t now = NowMs();
    currentTick_ = now;
    ++frameCount_;
    if (countSkips && msPerFrame_ != 0) {
        if (accumMs_ != 0) {
            uint32_t gap = now - accumMs_;
            // The quotient is unsigned, so it is tested before 1 is taken off. With 16 ms frames,
            // a gap of 50 gives 2 skips and a gap of 10 gives 0.
            framesToSkip_ = gap / msPerFrame_ >= 1 ? static_cast<int32_t>(gap / msPerFrame_ - 1) : 0;
            waitHint_ = 0;
        }
        accumMs_ = now;
    }
    if (now - lastTick_ >= 1000) {
        measuredFps_ = frameCount_;
        frameCount_ = 0;
        lastTick_ = now;
    }
    return 1;
}

}  // namespace pmk
