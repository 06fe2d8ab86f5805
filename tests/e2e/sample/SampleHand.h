#pragma once
// A hand that plays the sample headless, stage by stage, once a pass of the
// game's loop: its keys and clicks reach the window's thread as the window
// system reports them and are let go a moment later; it reads the frame, the
// scenario and the title's list, and gives up on a stage that never comes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/tgs/GameTgsFrame.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "script/host/GameScriptHost.h"
#include "tests/e2e/sample/SamplePlay.h"
#include "tests/support/PlayedGame.h"
#include "text_ui/controls/TextViewWidget.h"

namespace pmk::e2e {

template <typename Stage>
class SampleHand {
public:
    // PLAY names the hand in what it reports; it gives up on a stage after giveUpMs.
    SampleHand(GameApplication& app, testsupport::HeadlessPlay& play, PlayOutcome& out, const char* name,
               uint32_t giveUpMs, Stage first)
        : app_(app), play_(play), out_(out), start_(play.clock.NowMs()), name_(name), giveUpMs_(giveUpMs),
          step_(first) {}
    virtual ~SampleHand() = default;

    void Act() {
        now_ = play_.clock.NowMs() - start_;
        window_ = app_.MainWindow();
        if (!window_) return;
        if (!activated_) {
            activated_ = true;
            platform::PostMessageA(window_, platform::WM_ACTIVATE, 1, 0);
        }
        // In worker-thread mode the worker waits out a dialog of the window's thread in sleeps
        // that move the play clock at once: that time is the dialog's, not the step's.
        if (app_.IsModal()) {
            stepAt_ = now_;
            return;
        }
        if (now_ > GiveUpAt()) return GiveUp();
        if (!held_.empty() || button_) {
            if (now_ < releaseAt_) return;
            Feed([this] {
                for (uint8_t k : held_) platform::HeadlessInput::KeyUp(window_, k);
                if (button_) platform::HeadlessInput::MouseButton(window_, 0, false);
            });
            held_.clear();
            button_ = false;
            return;
        }
        Step();
    }

protected:
    static constexpr uint32_t kHoldMs = 50;
    static constexpr uint32_t kSettleMs = 400;  // the list's pointer glide is over by then

    virtual void Step() = 0;

    void Feed(const std::function<void()>& act) { testsupport::FeedOnWindowThread(window_, act); }
    void Keys(std::initializer_list<uint8_t> keys) {
        held_.assign(keys.begin(), keys.end());
        Feed([this] {
            for (uint8_t k : held_) platform::HeadlessInput::KeyDown(window_, k);
        });
        releaseAt_ = now_ + kHoldMs;
    }
    void MoveTo(int x, int y) {
        Feed([this, x, y] {
            platform::POINT p{x, y};
            platform::ClientToScreen(window_, &p);
            platform::HeadlessInput::MoveMouse(p.x, p.y);
            platform::PostMessageA(window_, platform::WM_MOUSEMOVE, 0, static_cast<platform::LPARAM>(y) << 16 | x);
        });
    }
    void Click(int x, int y) {
        MoveTo(x, y);
        Feed([this] { platform::HeadlessInput::MouseButton(window_, 0, true); });
        button_ = true;
        releaseAt_ = now_ + kHoldMs;
    }
    Rect RowRect(int row) const {
        Rect r{};
        if (List() && List()->GetItem(row)) List()->GetItem(row)->GetBounds(&r);
        return r;
    }
    void PointAt(int row) {
        const Rect r = RowRect(row);
        MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void PressAt(int row) {
        const Rect r = RowRect(row);
        Click((r.left + r.right) / 2 + 1, (r.top + r.bottom) / 2);
    }

    void Next(Stage s) {
        step_ = s;
        stepAt_ = now_;
        stayingSince_ = 0;
    }
    // HOLDS has held for ms.
    bool Stayed(bool holds, uint32_t ms = kSettleMs) {
        if (!holds) {
            stayingSince_ = 0;
            return false;
        }
        if (stayingSince_ == 0) stayingSince_ = now_ + 1;
        return now_ >= stayingSince_ + ms;
    }
    void Fail(const std::string& what) { out_.failures.push_back(what); }
    uint32_t GiveUpAt() const { return stepAt_ + giveUpMs_; }
    // A game that never comes back here hangs: what it reached goes to the log, and the play ends.
    void GiveUp() {
        if (gaveUp_) {
            if (now_ > GiveUpAt() + giveUpMs_) {
                std::fprintf(stderr, "%s play: stuck at step %d, the game no longer ends\n", name_, int(step_));
                std::_Exit(3);
            }
            return;
        }
        gaveUp_ = true;
        Fail("gave up at step " + std::to_string(int(step_)) + " in " + Scenario() + ", message " +
             std::to_string(Frame() ? Frame()->messageNumber : -1) + ", opcode " +
             std::to_string(Frame() ? Frame()->CurrentOpcode() : -1));
        platform::PostMessageA(window_, platform::WM_CLOSE, 0, 0);
    }

    GameTgsFrame* Frame() const {
        GameScriptHost* host = app_.ScriptHost();
        return host ? dynamic_cast<GameTgsFrame*>(host->Frame()) : nullptr;
    }
    std::string Scenario() const {
        const TgsScript* s = Frame() ? Frame()->CurrentScript() : nullptr;
        return s ? s->name : std::string();
    }
    TextViewWidget* List() const { return Frame() ? Frame()->ChoiceList() : nullptr; }
    // The title's list of three rows, waiting for a pick.
    bool ListUp() const {
        return Scenario() == "TITLE" && Frame()->CurrentOpcode() == 17 && List() && List()->RowCount() == 3 &&
               Frame()->MessageWindows().choicePending;
    }

    GameApplication& app_;
    testsupport::HeadlessPlay& play_;
    PlayOutcome& out_;
    const uint32_t start_;
    const char* name_;
    const uint32_t giveUpMs_;
    uint32_t now_ = 0, stepAt_ = 0, stayingSince_ = 0, releaseAt_ = 0;
    platform::HWND window_ = nullptr;
    bool activated_ = false, gaveUp_ = false, button_ = false;
    std::vector<uint8_t> held_;
    Stage step_;
};

}  // namespace pmk::e2e
