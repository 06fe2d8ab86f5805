#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Clock.h"

namespace pmk::testsupport {

// The play's clock. It moves when the game sleeps, and by a step at each
// reading on the game's thread: while an effect holds the game's priority up
// the frame loop redraws without sleeping until the next tick is due. Only
// the game's thread moves it, so a play is the same every time; the play
// acts at most once a frame, and an event wait lets the clock run a frame at a
// time so that the player acts through a rest too.
class PlayClock : public platform::ClockSource, public platform::InputSchedule {
public:
    explicit PlayClock(uint64_t startMs) : ns_(startMs * 1000000ull) { platform::SetInputSchedule(this); }
    ~PlayClock() override { platform::SetInputSchedule(nullptr); }
    PlayClock(const PlayClock&) = delete;
    PlayClock& operator=(const PlayClock&) = delete;
    uint64_t NowNanoseconds() override {
        if (!Mine() || holdReads) return ns_.load(std::memory_order_acquire);
        const uint64_t now = ns_.fetch_add(kReadStepNs, std::memory_order_acq_rel) + kReadStepNs;
        if (now - lastActNs_ >= kActEveryNs) Act(now);
        return now;
    }
    void SleepMilliseconds(uint32_t ms) override {
        const uint64_t now =
            ns_.fetch_add(uint64_t{ms} * 1000000ull, std::memory_order_acq_rel) + uint64_t{ms} * 1000000ull;
        if (Mine()) Act(now);
    }
    void SleepUntilNanoseconds(uint64_t deadline) override {
        uint64_t now = ns_.load(std::memory_order_acquire);
        while (now < deadline && !ns_.compare_exchange_weak(now, deadline, std::memory_order_acq_rel)) {}
        if (Mine()) Act(std::max(now, deadline));
    }
    uint64_t NextActNanoseconds(uint64_t now) override { return now + kActEveryNs; }
    // The player's input goes through the window's message queue.
    bool TakeDirectInput() override { return false; }
    uint32_t NowMs() const { return static_cast<uint32_t>(ns_.load() / 1000000ull); }
    // The game's thread is the one that made the clock, until the worker that runs
    // the game in worker-thread mode takes it over as its first act.
    void TakeGameThread() { owner_.store(std::this_thread::get_id()); }
    std::function<void()> hook;
    // While set, the game's thread reads the clock without moving it: for a hook that waits for
    // another thread to act on the time as it stands.
    bool holdReads = false;

private:
    static constexpr uint64_t kReadStepNs = 2000000;
    static constexpr uint64_t kActEveryNs = 16000000;

    bool Mine() const { return std::this_thread::get_id() == owner_.load(); }
    void Act(uint64_t now) {
        if (!hook || inHook_) return;
        inHook_ = true;
        lastActNs_ = now;
        hook();
        inHook_ = false;
    }

    std::atomic<uint64_t> ns_;
    std::atomic<std::thread::id> owner_{std::this_thread::get_id()};
    bool inHook_ = false;
    uint64_t lastActNs_ = 0;
};

}  // namespace pmk::testsupport
