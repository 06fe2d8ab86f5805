// The sample's title, then "はじめから": the title's scene crosses over into the story's first,
// headless on the injected clock. From the press to the crossing's end the game's thread takes
// no fresh memory of a picture's size (a page fault each, just as the fade starts), and every
// picture the crossing lent to the screen was taken back before the game drew over it.
#include <gtest/gtest.h>

#include <string>

#include "adv/app/GameApplication.h"
#include "adv/tgs/GameTgsFrame.h"
#include "display/device/Canvas.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "script/host/GameScriptHost.h"
#include "tests/e2e/sample/SamplePlay.h"
#include "tests/support/PageFaults.h"
#include "tests/support/sample_game/SampleGame.h"
#include "text_ui/controls/TextViewWidget.h"

namespace pmk::e2e {
namespace {

constexpr uint32_t kPressMs = 50;
constexpr uint32_t kListSettleMs = 300;  // the list's pointer glide is over by then
constexpr uint32_t kStoryGiveUpMs = 60000;
// The game's picture, 1024 x 576 at 32 bits, in pages: a fresh one faults this many times.
constexpr long kGamePicturePages = 1024L * 576 * 4 / 4096;

class StoryPlayer {
public:
    StoryPlayer(GameApplication& app, SampleStage& stage, PlayOutcome& out) : app_(app), stage_(stage), out_(out) {}

    void Act() {
        const uint32_t now = stage_.clock.NowMs();
        const platform::HWND window = app_.MainWindow();
        if (!window || phase_ == Phase::kLeaving) return;
        if (!activated_) {
            // The desktop gives a shown window the focus, and with it the input devices.
            activated_ = true;
            platform::PostMessageA(window, platform::WM_ACTIVATE, 1, 0);
        }
        if (releaseAt_ != 0 && now >= releaseAt_) {
            platform::HeadlessInput::MouseButton(window, 0, false);
            releaseAt_ = 0;
        }
        if (releaseAt_ != 0) return;
        GameTgsFrame* frame =
            app_.ScriptHost() ? dynamic_cast<GameTgsFrame*>(app_.ScriptHost()->Frame()) : nullptr;
        const TgsScript* script = frame ? frame->CurrentScript() : nullptr;
        const std::string scenario = script ? script->name : std::string();
        TextViewWidget* list = frame ? frame->ChoiceList() : nullptr;
        const Canvas* screen = app_.display.GetScreenCanvas();
        switch (phase_) {
        case Phase::kTitle:
            if (scenario == "TITLE" && frame->CurrentOpcode() == 20) {
                Press(window, 200, 100, now);  // over the picture: ends the title's wait
                phase_ = Phase::kList;
            }
            break;
        case Phase::kList:
            if (!(list && list->RowCount() == 3 && frame->MessageWindows().choicePending)) {
                upSince_ = 0;
            } else if (upSince_ == 0) {
                upSince_ = now + 1;
            } else if (now >= upSince_ + kListSettleMs) {
                Rect row{};
                list->GetItem(0)->GetBounds(&row);
                faultsAtPress_ = testsupport::MinorFaultsOfThisThread();
                Press(window, (row.left + row.right) / 2, (row.top + row.bottom) / 2, now);
                phase_ = Phase::kCrossing;
            }
            break;
        case Phase::kCrossing:
            if (scenario == "SCENE01" && screen && screen->IsTransitioning()) crossed_ = true;
            if (crossed_ && screen && !screen->IsTransitioning()) {
                faults_ = testsupport::MinorFaultsOfThisThread() - faultsAtPress_;
                Leave(window);
            }
            break;
        case Phase::kLeaving: break;
        }
        if (now > kStoryGiveUpMs + startMs_ && phase_ != Phase::kLeaving) {
            out_.failures.push_back("timed out before the story's scene had crossed over");
            Leave(window);
        }
    }

    void Report() {
        if (!crossed_) return out_.failures.push_back("the story's first scene never crossed over");
        if (faults_ >= kGamePicturePages / 4)
            out_.failures.push_back(std::to_string(faults_) + " fresh pages from the press to the crossing's end (" +
                                    std::to_string(kGamePicturePages) + " a picture)");
    }

private:
    enum class Phase { kTitle, kList, kCrossing, kLeaving };

    void Press(platform::HWND window, int x, int y, uint32_t now) {
        platform::POINT p{x, y};
        platform::ClientToScreen(window, &p);
        platform::HeadlessInput::MoveMouse(p.x, p.y);
        platform::PostMessageA(window, platform::WM_MOUSEMOVE, 0, static_cast<platform::LPARAM>(y) << 16 | x);
        platform::HeadlessInput::MouseButton(window, 0, true);
        releaseAt_ = now + kPressMs;  // the game polls its devices once a frame
    }
    void Leave(platform::HWND window) {
        phase_ = Phase::kLeaving;
        platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
    }

    GameApplication& app_;
    SampleStage& stage_;
    PlayOutcome& out_;
    const uint32_t startMs_ = stage_.clock.NowMs();
    Phase phase_ = Phase::kTitle;
    bool activated_ = false, crossed_ = false;
    uint32_t releaseAt_ = 0, upSince_ = 0;
    long faultsAtPress_ = 0, faults_ = 0;
};

PlayOutcome PlayIntoTheStory() {
    PlayOutcome out;
    SampleStage stage;
    if (!testsupport::WriteSampleGame(stage.game)) {
        out.failures.push_back("writing the game");
        return out;
    }
    const int lentChanged = platform::LentPicturesChanged();
    GameApplication app;
    StoryPlayer player(app, stage, out);
    out.exitCode = stage.Run(app, [&] { player.Act(); });
    player.Report();
    if (const int changed = platform::LentPicturesChanged() - lentChanged; changed != 0)
        out.failures.push_back(std::to_string(changed) + " lent pictures changed before taken back");
    return out;
}

TEST(SampleSceneFade, TheStorysSceneCrossesOverWithNoFreshPictureMemory) {
    if (!testsupport::kHeapFaultsCounted) GTEST_SKIP() << "page faults are the sanitizer's too";
    const PlayOutcome o = PlayInChild(PlayIntoTheStory);
    for (const std::string& f : o.failures) ADD_FAILURE() << f;
    EXPECT_EQ(o.exitCode, 0);
}

}  // namespace
}  // namespace pmk::e2e
