// The effects game of another hand (tests/support/effects_game) played to its
// end headless on the play clock, Enter pressed every 1.5 s (once S instead,
// to skip): every scene, sprite and screen effect, transition, sound and voice
// command it uses runs in the assembled game, in single-thread and in
// worker-thread mode. The game ends its program after its last page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "tests/e2e/other_hand/PressingHand.h"
#include "tests/support/effects_game/EffectsGame.h"
#include "tests/support/effects_game/EffectsGameLayout.h"

namespace pmk::e2e::effects_play {
namespace {

namespace eg = testsupport::effectsgame;

constexpr uint8_t kS = 0x1F;
// The page S is pressed on: unread, and the game's settings stop skipping at unread text.
constexpr int32_t kSkipFromMessage = 2;

struct Seen : PlaySeen {
    // The grain: a stretch of a background row, where the scenes are flat colours, jumping from
    // pixel to pixel (a grain too weak to see moves a flat colour by a step or two; a blur or a
    // zoom's edge changes it in small steps).
    bool grain = false;
    int32_t skippedTo = -1;  // the furthest message within a press's time of S
    std::set<int> heard;     // the game's tones (Hz) the mixer played, each on its own or in a mix
};

class Hand final : public PressingHand {
public:
    Hand(GameApplication& app, testsupport::HeadlessPlay& play, Seen& seen)
        : PressingHand(app, play, seen), seen_(seen) {}

private:
    void Hear(const std::vector<int16_t>& stereo) override { ear_.Hear(stereo, &seen_.heard); }
    uint8_t KeyFor(uint32_t now) override {
        if (skippedAt_ || Message() != kSkipFromMessage) return kEnterScan;
        skippedAt_ = now;
        return kS;
    }
    void Look(const platform::HeadlessFrame& shown) override {
        const uint32_t now = play_.clock.NowMs();
        if (skippedAt_ && now - skippedAt_ < kPressEveryMs) seen_.skippedTo = std::max(seen_.skippedTo, Message());
        if (seen_.grain || shown.width < eg::kScreenWidth || shown.height < eg::kScreenHeight) return;
        int jumps = 0;
        for (int x = 600; x < 664; ++x) {
            const int g0 = static_cast<int>(Rgb(shown, x, 150) >> 8 & 0xFF);
            const int g1 = static_cast<int>(Rgb(shown, x + 1, 150) >> 8 & 0xFF);
            jumps += std::abs(g1 - g0) >= 24;
        }
        seen_.grain = jumps >= 16;
    }

    Seen& seen_;
    uint32_t skippedAt_ = 0;
    ToneEar ear_{eg::kHumHz, eg::kMusicHz[1], eg::kMusicHz[2], eg::kVoiceHz[0], eg::kBellHz, eg::kVoiceHz[1]};
};

using BothModes = PlayedInBothModes<Hand, Seen, testsupport::WriteEffectsGame>;
template <class T>
class EffectsGamePlay : public T {};
TYPED_TEST_SUITE(EffectsGamePlay, BothModes, PlayModeName);

TYPED_TEST(EffectsGamePlay, EndsByItselfAfterItsLastPage) {
    TestFixture::ExpectEndedByItself(60);  // a page a press at most
}

TYPED_TEST(EffectsGamePlay, TheNoiseCommandShowsItsGrainAtTheGivenOpacity) { EXPECT_TRUE(TestFixture::seen_->grain); }

TYPED_TEST(EffectsGamePlay, SkipDoesNotRunOverUnreadText) {
    EXPECT_EQ(TestFixture::seen_->skippedTo, kSkipFromMessage) << "the skip button is off on an unread page";
}

// The music, both sound effects and both voices reach the mixer.
TYPED_TEST(EffectsGamePlay, EverySoundItPlaysIsHeard) {
    const std::set<int> all{static_cast<int>(eg::kHumHz),      static_cast<int>(eg::kMusicHz[1]),
                            static_cast<int>(eg::kMusicHz[2]), static_cast<int>(eg::kVoiceHz[0]),
                            static_cast<int>(eg::kBellHz),     static_cast<int>(eg::kVoiceHz[1])};
    EXPECT_EQ(TestFixture::seen_->heard, all);
}

}  // namespace
}  // namespace pmk::e2e::effects_play
