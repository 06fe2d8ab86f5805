// The effects game of another hand (tests/support/effects_game) played to its
// end headless on the play clock, Enter pressed every 1.5 s (once S instead,
// to skip): every scene, sprite and screen effect, transition, sound and voice
// command it uses runs in the assembled game, in single-thread and in
// worker-thread mode. The game ends its program after its last page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "adv/tgs/GameTgsFrame.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/dsound/SoftwareMixer.h"
#include "platform/win/Message.h"
#include "script/host/GameScriptHost.h"
#include "tests/support/HeadlessPlay.h"
#include "tests/support/PlayClock.h"
#include "tests/support/PlayedGame.h"
#include "tests/support/effects_game/EffectsGame.h"
#include "tests/support/effects_game/EffectsGameLayout.h"

namespace pmk::e2e::effects_play {
namespace {

using namespace testsupport;
namespace eg = testsupport::effectsgame;

constexpr uint8_t kEnter = 0x1C, kS = 0x1F;
// The page S is pressed on: unread, and the game's settings stop skipping at unread text.
constexpr int32_t kSkipFromMessage = 2;
constexpr uint32_t kPressEveryMs = 1500, kHoldMs = 150, kLookEveryMs = 100, kGiveUpMs = 600000;

struct Seen {
    int presses = 0;
    bool gaveUp = false;
    bool ranOnWorker = false;
    // The grain: a stretch of a background row, where the scenes are flat colours, jumping from
    // pixel to pixel (a grain too weak to see moves a flat colour by a step or two; a blur or a
    // zoom's edge changes it in small steps).
    bool grain = false;
    std::vector<std::string> boxes;
    int32_t skippedTo = -1;  // the furthest message within a press's time of S
    std::set<int> heard;     // the game's tones (Hz) the mixer played, each on its own or in a mix
};

// Which of the game's tones sound in the mixer's output, block by block (Goertzel).
class Ear {
public:
    void Hear(const std::vector<int16_t>& stereo, std::set<int>* heard) {
        for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
            block_.push_back((stereo[i] + stereo[i + 1]) / 2.0);
            if (block_.size() < kBlock) continue;
            const double rate = platform::SoftwareMixer::Instance().OutputRate();
            for (double hz : {eg::kHumHz, eg::kMusicHz[1], eg::kMusicHz[2], eg::kVoiceHz[0], eg::kBellHz,
                              eg::kVoiceHz[1]}) {
                const double k = 2 * std::cos(2 * 3.141592653589793 * hz / rate);
                double s1 = 0, s2 = 0;
                for (double x : block_) {
                    const double s0 = x + k * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                const double amplitude = 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / kBlock;
                if (amplitude > 600) heard->insert(static_cast<int>(hz));
            }
            block_.clear();
        }
    }

private:
    static constexpr size_t kBlock = 2048;
    std::vector<double> block_;
};

class Player {
public:
    Player(GameApplication& app, PlayClock& clock, platform::HeadlessAudio& audio, Seen& seen)
        : app_(app), clock_(clock), audio_(audio), seen_(seen) {}

    void OnFrame() {
        audio_.Pump();
        ear_.Hear(audio_.TakeCaptured(), &seen_.heard);
        window_ = app_.MainWindow();
        if (!window_) return;
        if (!activated_) {
            activated_ = true;
            platform::PostMessageA(window_, platform::WM_ACTIVATE, 1, 0);
        }
        const uint32_t now = clock_.NowMs();
        if (now - start_ > kGiveUpMs) {
            if (!seen_.gaveUp) platform::PostMessageA(window_, platform::WM_CLOSE, 0, 0);
            seen_.gaveUp = true;
            return;
        }
        if (upAt_ && now >= upAt_) {
            FeedOnWindowThread(window_, [this] { platform::HeadlessInput::KeyUp(window_, key_); });
            upAt_ = 0;
        }
        if (now - lookedAt_ >= kLookEveryMs) {
            lookedAt_ = now;
            Look();
        }
        if (skippedAt_ && now - skippedAt_ < kPressEveryMs) seen_.skippedTo = std::max(seen_.skippedTo, Message());
        if (now - pressedAt_ >= kPressEveryMs) {
            pressedAt_ = now;
            ++seen_.presses;
            key_ = kEnter;
            if (!skippedAt_ && Message() == kSkipFromMessage) {
                key_ = kS;
                skippedAt_ = now;
            }
            FeedOnWindowThread(window_, [this] { platform::HeadlessInput::KeyDown(window_, key_); });
            upAt_ = now + kHoldMs;
        }
    }

private:
    int32_t Message() const {
        GameScriptHost* host = app_.ScriptHost();
        const auto* frame = host ? dynamic_cast<GameTgsFrame*>(host->Frame()) : nullptr;
        return frame ? frame->messageNumber : -2;
    }
    void Look() {
        if (seen_.grain || !platform::GetPresentedFrame(window_, &shown_)) return;
        if (shown_.width < eg::kScreenWidth || shown_.height < eg::kScreenHeight) return;
        const size_t row = static_cast<size_t>(150) * static_cast<size_t>(shown_.width);
        int jumps = 0;
        for (size_t x = 600; x < 664; ++x) {
            const int g0 = static_cast<int>(shown_.pixels[row + x] >> 8 & 0xFF);
            const int g1 = static_cast<int>(shown_.pixels[row + x + 1] >> 8 & 0xFF);
            jumps += std::abs(g1 - g0) >= 24;
        }
        seen_.grain = jumps >= 16;
    }

    GameApplication& app_;
    PlayClock& clock_;
    platform::HeadlessAudio& audio_;
    Seen& seen_;
    platform::HWND window_ = nullptr;
    bool activated_ = false;
    uint32_t start_ = clock_.NowMs();
    uint32_t pressedAt_ = clock_.NowMs(), lookedAt_ = 0, upAt_ = 0, skippedAt_ = 0;
    uint8_t key_ = kEnter;
    platform::HeadlessFrame shown_;
    Ear ear_;
};

template <bool kPlayedOnWorker>
class PlayedThrough : public ::testing::Test {
public:
    static constexpr bool kWorker = kPlayedOnWorker;
    static constexpr const char* kName = kWorker ? "WorkerThread" : "SingleThread";

protected:
    static void SetUpTestSuite() {
        seen_ = new Seen;
        HeadlessPlay headless;
        WriteEffectsGame(headless.game);
        headless.windowDialogs.Answer(1);  // a play that gives up closes the window and says yes to leaving
        {
            PlayedGame app(headless.clock, kPlayedOnWorker);
            Player player(app, headless.clock, headless.audio, *seen_);
            exitCode_ = headless.Run(app, [&] { player.OnFrame(); });
            seen_->ranOnWorker = app.ranOnWorker;
        }
        for (const auto& box : headless.dialogs.Shown()) seen_->boxes.push_back(box.text);
    }
    static void TearDownTestSuite() { delete seen_; }

    static inline Seen* seen_ = nullptr;
    static inline int exitCode_ = -1;
};

struct ModeName {
    template <class T>
    static std::string GetName(int) {
        return T::kName;
    }
};
using BothModes = ::testing::Types<PlayedThrough<false>, PlayedThrough<true>>;
template <class T>
class EffectsGamePlay : public T {};
TYPED_TEST_SUITE(EffectsGamePlay, BothModes, ModeName);

TYPED_TEST(EffectsGamePlay, EndsByItselfAfterItsLastPage) {
    const Seen& seen = *TestFixture::seen_;
    EXPECT_FALSE(seen.gaveUp) << "still playing after " << seen.presses << " presses";
    EXPECT_GE(seen.presses, 60);  // a page a press at most
    EXPECT_EQ(TestFixture::exitCode_, 0);
    EXPECT_TRUE(seen.boxes.empty()) << seen.boxes.front();
    EXPECT_EQ(seen.ranOnWorker, TestFixture::kWorker);
}

TYPED_TEST(EffectsGamePlay, TheNoiseCommandShowsItsGrainAtTheGivenOpacity) {
    EXPECT_TRUE(TestFixture::seen_->grain);
}

TYPED_TEST(EffectsGamePlay, SkipDoesNotRunOverUnreadText) {
    EXPECT_EQ(TestFixture::seen_->skippedTo, kSkipFromMessage) << "the skip button is off on an unread page";
}

// The music, both sound effects and both voices reach the mixer.
TYPED_TEST(EffectsGamePlay, EverySoundItPlaysIsHeard) {
    const std::set<int> all{static_cast<int>(eg::kHumHz),       static_cast<int>(eg::kMusicHz[1]),
                            static_cast<int>(eg::kMusicHz[2]),  static_cast<int>(eg::kVoiceHz[0]),
                            static_cast<int>(eg::kBellHz),      static_cast<int>(eg::kVoiceHz[1])};
    EXPECT_EQ(TestFixture::seen_->heard, all);
}

}  // namespace
}  // namespace pmk::e2e::effects_play
