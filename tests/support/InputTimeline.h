#pragma once
// Scripted play for a whole game: keys, mouse buttons and wheel turns by time
// on the injected clock. Installed as the clock source over a manual clock; an
// event reaches the input manager (as the window messages bring it) the first
// time the clock is read at or after its time, so the game's own frame passes
// pick it up with their next poll. An event wait on the clock stops at each
// event's time and ends there.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "framework/input/InputManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Clock.h"

namespace pmk::testsupport {

class InputTimeline final : public platform::ClockSource, public platform::InputSchedule {
public:
    InputTimeline(platform::ManualClock& clock, InputManager& input) : clock_(clock), input_(input) {
        platform::SetClockSource(this);
        platform::SetInputSchedule(this);
    }
    ~InputTimeline() override {
        platform::SetInputSchedule(nullptr);
        platform::SetClockSource(&clock_);
    }
    InputTimeline(const InputTimeline&) = delete;
    InputTimeline& operator=(const InputTimeline&) = delete;

    // Times are milliseconds of the clock; keys are virtual-key codes.
    void KeyDown(uint64_t ms, uint32_t vk) { Add(ms, [this, vk] { input_.OnKeyDown(vk, 0); }); }
    void KeyUp(uint64_t ms, uint32_t vk) { Add(ms, [this, vk] { input_.OnKeyUp(vk, 0); }); }
    // Buttons 0 left, 1 right: down at ms, up 1 ms later.
    void Click(uint64_t ms, int button = 0) {
        Add(ms, [this, button] { button == 0 ? input_.OnLButtonDown() : input_.OnRButtonDown(); });
        Add(ms + 1, [this, button] { button == 0 ? input_.OnLButtonUp() : input_.OnRButtonUp(); });
    }
    void ButtonUp(uint64_t ms, int button) {
        Add(ms, [this, button] { button == 0 ? input_.OnLButtonUp() : input_.OnRButtonUp(); });
    }
    // 120 per notch, negative towards the user.
    void Wheel(uint64_t ms, int16_t delta) {
        Add(ms, [this, delta] { input_.OnMouseWheel(static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16); });
    }
    // Whatever else the player does at a time (a move of a pointer the test keeps, say).
    void At(uint64_t ms, std::function<void()> act) { Add(ms, std::move(act)); }
    bool Done() {
        std::lock_guard<std::mutex> guard(lock_);
        return events_.empty();
    }

    uint64_t NowNanoseconds() override {
        const uint64_t ns = clock_.NowNanoseconds();
        Fire(ns / 1000000u);
        return ns;
    }
    // A yield (0 ms) lets a millisecond pass, so a loop waiting for the pacer moves on.
    void SleepMilliseconds(uint32_t ms) override { clock_.AdvanceMs(ms == 0 ? 1 : ms); }
    void SleepUntilNanoseconds(uint64_t deadline) override { clock_.SleepUntilNanoseconds(deadline); }

    uint64_t NextActNanoseconds(uint64_t) override {
        std::lock_guard<std::mutex> guard(lock_);
        return events_.empty() ? UINT64_MAX : events_.begin()->first * 1000000u;
    }
    bool TakeDirectInput() override { return fired_.exchange(false); }

private:
    template <typename F>
    void Add(uint64_t ms, F f) {
        std::lock_guard<std::mutex> guard(lock_);
        events_.emplace(ms, std::function<void()>(std::move(f)));
    }
    void Fire(uint64_t now) {
        for (;;) {
            std::function<void()> event;
            {
                std::lock_guard<std::mutex> guard(lock_);
                // The input manager may read the clock while it takes an event.
                if (firing_ || events_.empty() || events_.begin()->first > now) return;
                event = std::move(events_.begin()->second);
                events_.erase(events_.begin());
                firing_ = true;
            }
            event();
            fired_.store(true);
            std::lock_guard<std::mutex> guard(lock_);
            firing_ = false;
        }
    }

    platform::ManualClock& clock_;
    InputManager& input_;
    std::mutex lock_;
    std::multimap<uint64_t, std::function<void()>> events_;
    bool firing_ = false;
    std::atomic<bool> fired_{false};
};

}  // namespace pmk::testsupport
