// The motion game of another hand (tests/support/motion_game) played to its
// end headless on the play clock, Enter pressed every 1.5 s: sprite and
// background paths, picture changes, face parts, cel animation, the patterns
// and ripples, then the main script's wipes on a panel and the staff roll, in
// single-thread and in worker-thread mode. The game ends its program after
// the roll.
#include <gtest/gtest.h>

#include <set>

#include "tests/e2e/other_hand/PressingHand.h"
#include "tests/support/motion_game/MotionGame.h"
#include "tests/support/motion_game/MotionGameLayout.h"

namespace pmk::e2e::motion_play {
namespace {

namespace mg = testsupport::motion_game;

// The closing show's backdrop, and the dark red it turns to when a wipe or the roll is refused.
constexpr uint32_t kBackdrop = 0x181818, kRefused = 0x800000;
// A point of the panel inside every whole-panel wipe and away from the show's other sprites.
constexpr int kPanelX = 312 + 8, kPanelY = 60 + 10;

struct Seen : PlaySeen {
    bool refused = false;
    std::set<uint32_t> panel;  // the colours the panel's point showed until the panel was hidden
};

class Hand final : public PressingHand {
public:
    Hand(GameApplication& app, testsupport::HeadlessPlay& play, Seen& seen)
        : PressingHand(app, play, seen), seen_(seen) {}

private:
    void Look(const platform::HeadlessFrame& shown) override {
        if (shown.width < mg::kScreenWidth || shown.height < mg::kScreenHeight) return;
        const uint32_t backdrop = Rgb(shown, 5, 5);
        seen_.refused |= backdrop == kRefused;
        if (backdrop != kBackdrop || panelGone_) return;
        // The panel is hidden before the roll starts.
        const uint32_t panel = Rgb(shown, kPanelX, kPanelY);
        panelGone_ = panel == kBackdrop && !seen_.panel.empty();
        if (panel != kBackdrop) seen_.panel.insert(panel);
    }
    Seen& seen_;
    bool panelGone_ = false;
};

using BothModes = PlayedInBothModes<Hand, Seen, testsupport::WriteMotionGame>;
template <class T>
class MotionGamePlay : public T {};
TYPED_TEST_SUITE(MotionGamePlay, BothModes, PlayModeName);

TYPED_TEST(MotionGamePlay, EndsByItselfAfterTheStaffRoll) {
    TestFixture::ExpectEndedByItself(50);  // a page a press at most
    EXPECT_FALSE(TestFixture::seen_->refused) << "a wipe or the staff roll was refused";
}

// Each wipe draws into the panel's picture; the sprite that shows it redraws it.
TYPED_TEST(MotionGamePlay, TheWipesShowOnThePanel) {
    EXPECT_GE(TestFixture::seen_->panel.size(), 3u)
        << "the panel kept " << TestFixture::seen_->panel.size() << " colour(s) through five wipes";
}

}  // namespace
}  // namespace pmk::e2e::motion_play
