#pragma once
// Scripted play: keys, clicks, wheel turns, mapped actions, cursor moves and
// clicked UI elements by frame pass, on the injected clock. Each frame pass
// advances the clock by frameMs and makes the events of that pass (1 the
// first) current; keys stay down until released, everything else lasts one
// pass. It answers what the frame and the player's commands ask of the input.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/QuietFrameServices.h"
#include "adv/tgs/PlayerServices.h"
#include "platform/core/Clock.h"

namespace pmk::testsupport {

class InputScript final : public FrameServicesWithoutTasks, public PlayerInput {
public:
    explicit InputScript(platform::ManualClock& clock, uint32_t frameMs = 16) : clock_(clock), frameMs_(frameMs) {}

    void KeyDown(int pass, uint8_t key) { At(pass).down.push_back(key); }
    void KeyUp(int pass, uint8_t key) { At(pass).up.push_back(key); }
    // Down for one pass.
    void Tap(int pass, uint8_t key) {
        KeyDown(pass, key);
        KeyUp(pass + 1, key);
    }
    void Click(int pass, int button = 0) { At(pass).buttons.push_back(button); }
    void Action(int pass, uint32_t action) { At(pass).actions.push_back(action); }
    // Wheel turns by the default bindings: down is action 19, up action 14.
    void Wheel(int pass, int notches) { Action(pass, notches < 0 ? 19u : 14u); }
    void Move(int pass, int32_t x, int32_t y) { At(pass).move = std::make_pair(x, y); }
    void ClickUi(int pass, int32_t word) { At(pass).ui = word; }
    // The bottom edge's zone from this pass on (0 elsewhere).
    void Zone(int pass, int32_t zone) { At(pass).zone = zone; }
    void Modal(int pass, uint8_t state) { At(pass).modal = state; }
    // Forgets the script and every state; onPass stays.
    void Reset() {
        events_.clear();
        down_.clear();
        previous_.clear();
        buttons_.clear();
        actions_.clear();
        ui_ = -1;
        zone_ = 0;
        modal_ = 0;
        passes = 0;
        passLimit = 1000000;
        fastForwardKey = 1;
        titleReturn = true;
        cursor = {512, 300};
        cursorRestores = cursorHides = inputResets = 0;
    }

    // MessageFrameServices.
    int RunFramePass() override {
        ++passes;
        clock_.AdvanceMs(frameMs_);
        previous_ = down_;
        buttons_.clear();
        actions_.clear();
        ui_ = -1;
        auto it = events_.find(passes);
        if (it != events_.end()) {
            const Events& e = it->second;
            for (uint8_t k : e.up) down_.erase(k);
            for (uint8_t k : e.down) down_.insert(k);
            buttons_.insert(e.buttons.begin(), e.buttons.end());
            actions_.insert(e.actions.begin(), e.actions.end());
            if (e.move) cursor = *e.move;
            if (e.ui >= 0) ui_ = e.ui;
            if (e.zone >= 0) zone_ = e.zone;
            if (e.modal >= 0) modal_ = static_cast<uint8_t>(e.modal);
        }
        if (onPass) onPass();
        return passes > passLimit ? 0 : 1;
    }
    // A frame at a time, so the script's events keep their passes.
    int RunFramePassResting(std::optional<uint32_t>) override { return RunFramePass(); }
    bool IsMouseButton0Pressed() override { return buttons_.count(0) != 0; }
    bool IsAction4Triggered() override { return actions_.count(4) != 0; }
    // Ctrl, or Shift when the fast-forward key is Shift (0).
    bool IsFastForwardKeyDown() override {
        return fastForwardKey != 0 ? IsKeyDown(0x1D) || IsKeyDown(0x9D) : IsKeyDown(0x2A) || IsKeyDown(0x36);
    }
    int32_t VoiceSpeaker(const char*) override { return -1; }

    // PlayerInput.
    bool IsKeyDown(uint8_t key) override { return down_.count(key) != 0; }
    bool IsKeyPressed(uint8_t key) override { return down_.count(key) != 0 && previous_.count(key) == 0; }
    bool IsMouseButtonPressed(int button) override { return buttons_.count(button) != 0; }
    bool IsActionTriggered(uint32_t action) override { return actions_.count(action) != 0; }
    int32_t MouseZone() override { return zone_; }
    uint8_t ModalState() override { return modal_; }
    bool IsTitleReturnEnabled() override { return titleReturn; }
    int32_t UpdateUi() override { return ui_; }
    std::pair<int32_t, int32_t> CursorPosition() override { return cursor; }
    void RestoreCursor() override { ++cursorRestores; }
    void HideCursor() override { ++cursorHides; }
    void ResetInput() override { ++inputResets; }

    // Runs at the end of each pass (the frame's own work, such as the windows' reveals).
    std::function<void()> onPass;
    int passes = 0;
    int passLimit = 1000000;
    uint8_t fastForwardKey = 1;
    bool titleReturn = true;
    std::pair<int32_t, int32_t> cursor{512, 300};
    int cursorRestores = 0, cursorHides = 0, inputResets = 0;

private:
    struct Events {
        std::vector<uint8_t> down, up;
        std::vector<int> buttons;
        std::vector<uint32_t> actions;
        std::optional<std::pair<int32_t, int32_t>> move;
        int32_t ui = -1;
        int32_t zone = -1;
        int32_t modal = -1;
    };
    Events& At(int pass) { return events_[pass]; }

    platform::ManualClock& clock_;
    uint32_t frameMs_;
    std::map<int, Events> events_;
    std::set<uint8_t> down_, previous_;
    std::set<int> buttons_;
    std::set<uint32_t> actions_;
    int32_t ui_ = -1;
    int32_t zone_ = 0;
    uint8_t modal_ = 0;
};

}  // namespace pmk::testsupport
