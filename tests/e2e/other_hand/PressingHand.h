#pragma once
// The hand that plays a game of another hand through, headless on the play
// clock: it presses a key every so often (Enter unless the game's play says
// otherwise), looks at the presented picture between presses, and closes
// the window when the game has not ended by itself in ten minutes. The
// suite plays once per thread mode and its tests read what it saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/tgs/GameTgsFrame.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/dsound/SoftwareMixer.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "script/host/GameScriptHost.h"
#include "tests/support/HeadlessPlay.h"
#include "tests/support/PlayClock.h"
#include "tests/support/PlayedGame.h"

namespace pmk::e2e {

constexpr uint8_t kEnterScan = 0x1C;

struct PlaySeen {
    int presses = 0;
    bool gaveUp = false;
    bool ranOnWorker = false;
    std::vector<std::string> boxes;
};

// Which of a game's tones sound in the mixer's output, block by block (Goertzel).
class ToneEar {
public:
    explicit ToneEar(std::initializer_list<double> tones) : tones_(tones) {}
    // BLOCKS, when given, counts the blocks each tone sounds in (BlockMs() each).
    void Hear(const std::vector<int16_t>& stereo, std::set<int>* heard, std::map<int, int>* blocks = nullptr) {
        for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
            block_.push_back((stereo[i] + stereo[i + 1]) / 2.0);
            if (block_.size() < kBlock) continue;
            const double rate = platform::SoftwareMixer::Instance().OutputRate();
            for (double hz : tones_) {
                const double k = 2 * std::cos(2 * 3.141592653589793 * hz / rate);
                double s1 = 0, s2 = 0;
                for (double x : block_) {
                    const double s0 = x + k * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                const double amplitude = 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / kBlock;
                if (amplitude <= 600) continue;
                heard->insert(static_cast<int>(hz));
                if (blocks) ++(*blocks)[static_cast<int>(hz)];
            }
            block_.clear();
        }
    }

    // A block's length at the mixer's rate (rounded up).
    static uint32_t BlockMs() {
        const uint32_t rate = static_cast<uint32_t>(platform::SoftwareMixer::Instance().OutputRate());
        return static_cast<uint32_t>((kBlock * 1000 + rate - 1) / rate);
    }

private:
    static constexpr size_t kBlock = 2048;
    std::vector<double> tones_;
    std::vector<double> block_;
};

class PressingHand {
public:
    static constexpr uint32_t kPressEveryMs = 1500, kHoldMs = 150, kLookEveryMs = 100, kGiveUpMs = 600000;

    PressingHand(GameApplication& app, testsupport::HeadlessPlay& play, PlaySeen& seen)
        : app_(app), play_(play), seen_(seen) {}
    virtual ~PressingHand() = default;

    void OnFrame() {
        play_.audio.Pump();
        Hear(play_.audio.TakeCaptured());
        window_ = app_.MainWindow();
        if (!window_) return;
        if (!activated_) {
            activated_ = true;
            platform::PostMessageA(window_, platform::WM_ACTIVATE, 1, 0);
        }
        const uint32_t now = play_.clock.NowMs();
        if (now - start_ > kGiveUpMs) {
            if (!seen_.gaveUp) platform::PostMessageA(window_, platform::WM_CLOSE, 0, 0);
            seen_.gaveUp = true;
            return;
        }
        if (upAt_ && now >= upAt_) {
            testsupport::FeedOnWindowThread(window_, [this] {
                if (clicked_)
                    platform::HeadlessInput::MouseButton(window_, 0, false);
                else
                    platform::HeadlessInput::KeyUp(window_, key_);
            });
            upAt_ = 0;
        }
        if (now - lookedAt_ >= kLookEveryMs && platform::GetPresentedFrame(window_, &shown_)) {
            lookedAt_ = now;
            Look(shown_);
        }
        if (now - pressedAt_ >= kPressEveryMs) {
            pressedAt_ = now;
            ++seen_.presses;
            int x = 0, y = 0;
            clicked_ = ClickFor(&x, &y);
            key_ = clicked_ ? 0 : KeyFor(now);
            testsupport::FeedOnWindowThread(window_, [this, x, y] {
                if (clicked_) {
                    platform::POINT p{x, y};
                    platform::ClientToScreen(window_, &p);
                    platform::HeadlessInput::MoveMouse(p.x, p.y);
                    platform::HeadlessInput::MouseButton(window_, 0, true);
                } else {
                    platform::HeadlessInput::KeyDown(window_, key_);
                }
            });
            upAt_ = now + kHoldMs;
        }
    }

protected:
    // Whether the press due now is a click, and where (client pixels).
    virtual bool ClickFor(int* /*x*/, int* /*y*/) { return false; }
    // Else the key of the press due at NOW (a scan code).
    virtual uint8_t KeyFor(uint32_t /*now*/) { return kEnterScan; }
    // A look at the picture the window presents.
    virtual void Look(const platform::HeadlessFrame& /*shown*/) {}
    // A frame's sound, as the headless mixer gives it.
    virtual void Hear(const std::vector<int16_t>& /*stereo*/) {}
    bool ChoiceUp() const {
        GameTgsFrame* frame = Frame();
        return frame && frame->MessageWindows().choicePending;
    }

    GameTgsFrame* Frame() const {
        GameScriptHost* host = app_.ScriptHost();
        return host ? dynamic_cast<GameTgsFrame*>(host->Frame()) : nullptr;
    }
    int32_t Message() const {
        const GameTgsFrame* frame = Frame();
        return frame ? frame->messageNumber : -2;
    }
    static uint32_t Rgb(const platform::HeadlessFrame& shown, int x, int y) {
        return shown.pixels[static_cast<size_t>(y) * static_cast<size_t>(shown.width) + static_cast<size_t>(x)] &
               0xFFFFFF;
    }

    GameApplication& app_;
    testsupport::HeadlessPlay& play_;
    PlaySeen& seen_;
    platform::HWND window_ = nullptr;

private:
    bool activated_ = false;
    uint32_t start_ = play_.clock.NowMs();
    uint32_t pressedAt_ = play_.clock.NowMs(), lookedAt_ = 0, upAt_ = 0;
    uint8_t key_ = kEnterScan;
    bool clicked_ = false;
    platform::HeadlessFrame shown_;
};

// The game WRITE writes, played through once per suite by HAND (a PressingHand
// taking the app, the play and its SEEN), on the window's thread or on the worker.
template <class Hand, class Seen, void (*Write)(const std::string&), bool kPlayedOnWorker>
class PlayedThrough : public ::testing::Test {
public:
    static constexpr bool kWorker = kPlayedOnWorker;
    static constexpr const char* kName = kWorker ? "WorkerThread" : "SingleThread";

protected:
    static void SetUpTestSuite() {
        seen_ = new Seen;
        testsupport::HeadlessPlay headless;
        Write(headless.game);
        headless.windowDialogs.Answer(1);  // a play that gives up closes the window and says yes to leaving
        {
            testsupport::PlayedGame app(headless.clock, kPlayedOnWorker);
            Hand hand(app, headless, *seen_);
            exitCode_ = headless.Run(app, [&] { hand.OnFrame(); });
            seen_->ranOnWorker = app.ranOnWorker;
        }
        for (const auto& box : headless.dialogs.Shown()) seen_->boxes.push_back(box.text);
    }
    static void TearDownTestSuite() { delete seen_; }

    // The play ended by itself, with exit code 0 and no message box, in the thread mode asked for.
    static void ExpectEndedByItself(int leastPresses) {
        const PlaySeen& seen = *seen_;
        EXPECT_FALSE(seen.gaveUp) << "still playing after " << seen.presses << " presses";
        EXPECT_GE(seen.presses, leastPresses);
        EXPECT_EQ(exitCode_, 0);
        EXPECT_TRUE(seen.boxes.empty()) << seen.boxes.front();
        EXPECT_EQ(seen.ranOnWorker, kWorker);
    }

    static inline Seen* seen_ = nullptr;
    static inline int exitCode_ = -1;
};

// The suite's two plays: as `pellmark` plays the game and as `pellmark /W` does.
template <class Hand, class Seen, void (*Write)(const std::string&)>
using PlayedInBothModes =
    ::testing::Types<PlayedThrough<Hand, Seen, Write, false>, PlayedThrough<Hand, Seen, Write, true>>;

struct PlayModeName {
    template <class T>
    static std::string GetName(int) {
        return T::kName;
    }
};

}  // namespace pmk::e2e
