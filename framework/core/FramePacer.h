#pragma once
// Tells the frame loops when the next frame is due, how many frames were
// missed, and how many frames were shown over the last full second. Tick runs
// thousands of times a second while waiting: one clock read, no allocation.
#include <cstdint>

namespace pmk {

class FramePacer {
public:
    // fps <= 0 is unpaced: every Tick is a frame.
    FramePacer(int32_t fps, bool useCounter);

    void SetRate(int32_t fps, bool useCounter);
    // 1 draw a frame now, 0 not yet. Afterwards FramesToSkip, MeasuredFps and WaitHint are valid.
    uint8_t Tick();

    int32_t FramesToSkip() const { return framesToSkip_; }
    int32_t MeasuredFps() const { return measuredFps_; }
    uint32_t WaitHint() const { return waitHint_; }
    int32_t Fps() const { return fps_; }
    bool CounterMode() const { return counterMode_; }
    uint32_t MsPerFrame() const { return msPerFrame_; }
    int64_t TicksPerFrame() const { return ticksPerFrame_; }
    // When Tick next answers 1 while paced: the counter value in counter mode, the tick otherwise.
    int64_t NextFrameCounter() const { return lastFrame_ + ticksPerFrame_; }
    uint32_t NextFrameTick() const { return lastTick_ + msPerFrame_; }

    // Set directly by the owner.
    bool freeRunning = false;  // every call is a frame
    bool countSkips = false;

private:
    uint8_t TickPacedCounter();
    uint8_t TickPacedMs();
    uint8_t TickFreeCounter();
    uint8_t TickFreeMs();

    int32_t fps_ = 0;
    bool counterMode_ = false;
    int32_t framesToSkip_ = 0;
    int32_t measuredFps_ = 0;
    int32_t frameCount_ = 0;
    int64_t frequency_ = 0;
    int64_t ticksPerFrame_ = 0;
    int64_t lastFrame_ = 0;   // free running: start of the current second
    int64_t accumTicks_ = 0;  // free running: the previous frame's counter
    int64_t current_ = 0;
    int64_t halfFrame_ = 0;
    uint32_t msPerFrame_ = 0;
    uint32_t lastTick_ = 0;  // free running: start of the current second
    uint32_t accumMs_ = 0;   // free running: the previous frame's tick
    uint32_t currentTick_ = 0;
    uint32_t waitHint_ = 0;
};

}  // namespace pmk
