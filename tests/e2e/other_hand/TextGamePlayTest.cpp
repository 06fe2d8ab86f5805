// The text game of another hand (tests/support/text_game) played to its end
// headless on the play clock, Enter pressed every 1.5 s and its choices
// clicked: the letter-by-letter reveal, inline text commands and ruby, both
// windows and their frames, voices, fades and waits, auto and skip, a loop
// that comes round read, the choices, and after the story the text the main
// script prints itself, in single-thread and in worker-thread mode. The game
// ends its program after the printed text.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tests/e2e/other_hand/PressingHand.h"
#include "tests/support/text_game/TextGame.h"
#include "tests/support/text_game/TextGameLayout.h"

namespace pmk::e2e::text_play {
namespace {

namespace tg = testsupport::text_game;

// The choice rows' left edge, and the colours of their frames (plain and under the pointer).
constexpr int kRowEdgeX = 158, kRowClickX = 500;
constexpr uint32_t kRowFrame = 0xA0A0A0, kRowFrameLit = 0xFFF000;
// The row each choice is answered with, in the order they come: round the loop once more, then
// go on; the second road; the first of three.
constexpr int kPicks[] = {0, 1, 1, 0};

struct Seen : PlaySeen {
    int choices = 0;      // choices put up
    std::set<int> heard;  // the voices' tones (Hz) the mixer played
    std::map<int, int> blocks;  // the blocks of the mixer's output each tone sounds in
};

class Hand final : public PressingHand {
public:
    Hand(GameApplication& app, testsupport::HeadlessPlay& play, Seen& seen)
        : PressingHand(app, play, seen), seen_(seen) {}

private:
    void Hear(const std::vector<int16_t>& stereo) override { ear_.Hear(stereo, &seen_.heard, &seen_.blocks); }
    // The rows of the choice list on screen, top to bottom, by their frames' left edge.
    void Look(const platform::HeadlessFrame& shown) override {
        rows_.clear();
        // A choice comes up, or (skip going on after a choice) another follows at once.
        const bool up = ChoiceUp();
        if (up && (!wasUp_ || Message() != choiceAt_)) ++seen_.choices;
        wasUp_ = up;
        choiceAt_ = Message();
        if (!up || shown.width < tg::kScreenWidth || shown.height < tg::kScreenHeight) return;
        int top = -1;
        for (int y = 0; y < tg::kScreenHeight; ++y) {
            const uint32_t c = Rgb(shown, kRowEdgeX, y);
            const bool edge = c == kRowFrame || c == kRowFrameLit;
            if (edge && top < 0) top = y;
            if (!edge && top >= 0) {
                rows_.emplace_back(top, y);
                top = -1;
            }
        }
    }
    bool ClickFor(int* x, int* y) override {
        if (!ChoiceUp() || rows_.empty()) return false;
        const size_t n = sizeof kPicks / sizeof kPicks[0];
        const size_t at = std::min(static_cast<size_t>(seen_.choices - 1), n - 1);
        const size_t pick = std::min(rows_.size() - 1, static_cast<size_t>(kPicks[at]));
        *x = kRowClickX;
        *y = (rows_[pick].first + rows_[pick].second) / 2;
        return true;
    }

    Seen& seen_;
    std::vector<std::pair<int, int>> rows_;
    bool wasUp_ = false;
    int32_t choiceAt_ = -1;
    ToneEar ear_{tg::kVoiceHz[0], tg::kVoiceHz[1], tg::kVoiceHz[2]};
};

using BothModes = PlayedInBothModes<Hand, Seen, testsupport::WriteTextGame>;
template <class T>
class TextGamePlay : public T {};
TYPED_TEST_SUITE(TextGamePlay, BothModes, PlayModeName);

TYPED_TEST(TextGamePlay, EndsByItselfAfterThePrintedText) {
    TestFixture::ExpectEndedByItself(35);  // a page a press at most
    EXPECT_EQ(TestFixture::seen_->choices, 4) << "the loop's choice twice, the roads, the three";
}

TYPED_TEST(TextGamePlay, EveryVoiceIsHeard) {
    std::set<int> all;
    for (double hz : tg::kVoiceHz) all.insert(static_cast<int>(hz));
    EXPECT_EQ(TestFixture::seen_->heard, all);
}

// Mio's picture is on screen while she speaks her first two lines, so their voices keep their
// level for her mouth; each line still plays once, not on under the pages after it.
TYPED_TEST(TextGamePlay, EveryVoicePlaysOnce) {
    const int most = static_cast<int>(tg::kVoiceMs / ToneEar::BlockMs()) + 2;  // a block cut at each end
    for (double hz : tg::kVoiceHz) {
        const auto heard = TestFixture::seen_->blocks.find(static_cast<int>(hz));
        ASSERT_NE(heard, TestFixture::seen_->blocks.end()) << hz;
        EXPECT_LE(heard->second, most) << hz << " Hz sounded for " << heard->second * ToneEar::BlockMs() << " ms";
    }
}

}  // namespace
}  // namespace pmk::e2e::text_play
