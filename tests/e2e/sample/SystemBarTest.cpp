// The system bar over the sample's scene, headless on the play clock: the scene changes its
// picture three times (a cross, a rule, a cross), each time exchanging the screen's layer with the
// back scene's, and a quick save is loaded again. At every page the bar's buttons show, and the
// bar's picture shows under them; the loaded page's bar looks as the saved page's did. In both
// thread modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/tgs/GameTgsFrame.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/win/Message.h"
#include "tests/e2e/sample/SampleHand.h"
#include "tests/e2e/sample/SamplePlay.h"
#include "tests/support/PlayedGame.h"
#include "tests/support/PngWriter.h"
#include "tests/support/sample_game/SampleGame.h"

namespace pmk::e2e {
// Named apart: the files of this folder build as one.
namespace system_bar {
namespace {

constexpr uint8_t kDikLeftShift = 0x2A, kDikF1 = 0x3B;
// A page waiting for its click has revealed its text within this (a click before only completes it).
constexpr uint32_t kPageRestMs = 3500;
// The quick save's and the load's notices have gone by then.
constexpr uint32_t kNoticeGoneMs = 3000;
constexpr uint32_t kGiveUpMs = 600000;
// The in-game question is up this long after its key; its yes button is at this client point.
constexpr uint32_t kQuestionUpMs = 500;
constexpr int kYesButtonX = 470, kYesButtonY = 328;
// Quick save kind 11, slot 0 (Shift+F1), as the save folder names it.
constexpr char kQuickSaveFile[] = "DATA1100.SAV";
// The sample's bar: SYS/MS_BAR.OZG at (0, 550), 1024 x 26, its two top rows an opaque border;
// its first button (64 x 24, also framed opaque) at (380, 551). Left of the buttons the bar alone.
constexpr int kBarTop = 550, kBarBottom = 576, kButtonsLeft = 380;
constexpr uint32_t kBarBorder = 0x28283C, kButtonBorder = 0xB4B4C8;
constexpr int kBarProbeX = 100, kButtonProbeX = 381, kButtonProbeY = 552;
// The sample's bar shows while the pointer is at its height.
constexpr int kBarPointerY = 565;

// Scene changes before each page of the scene (0-7): the cross into the scene, the rule before
// page 3, the cross before the choice of page 4.
int ChangesBefore(int32_t message) { return message < 3 ? 1 : message < 4 ? 2 : 3; }

// The hand's stages: the title and its list, then each page of the scene, looked at with the
// pointer on the bar; the quick save, the quick load's question and the loaded page.
enum BarStage { kTitle, kTitleList, kScene, kOnBar, kSaving, kAsked, kOverYes, kLoading, kClosing };

class BarHand : public SampleHand<BarStage> {
public:
    BarHand(GameApplication& app, testsupport::HeadlessPlay& play, PlayOutcome& out)
        : SampleHand(app, play, out, "system bar", kGiveUpMs, kTitle) {}

    void AfterExit() {
        if (step_ != kClosing) Fail("the play stopped at step " + std::to_string(step_));
        // Pages after one, two and three changes, and after the load.
        for (const char* seen : {"page 0", "page 3", "page 4", "page 1 after the load", "page 3 after the load",
                                 "page 4 after the load"})
            if (std::find(looked_.begin(), looked_.end(), seen) == looked_.end())
                Fail(std::string("never looked at ") + seen);
    }

private:
    void Step() override {
        const int32_t opcode = Frame() ? Frame()->CurrentOpcode() : -1;
        const int32_t message = Frame() ? Frame()->messageNumber : -1;
        const bool scene = Scenario() == "SCENE01";
        const bool page = scene && (opcode == 16 || (opcode == 17 && Frame()->MessageWindows().choicePending));
        switch (step_) {
        case kTitle:
            if (Scenario() == "TITLE" && opcode == 20) {
                Click(200, 100);  // over the picture: ends the title's wait
                Next(kTitleList);
            }
            break;
        case kTitleList:
            if (!Stayed(ListUp())) break;
            PointAt(0);
            PressAt(0);
            Next(kScene);
            break;
        case kScene:
            // A page once, its text revealed: the bar shows while the pointer is on it.
            if (!Stayed(page && message != handled_, kPageRestMs)) break;
            handled_ = message;
            MoveTo(kBarProbeX, kBarPointerY);
            Next(kOnBar);
            break;
        case kOnBar: {
            if (!Stayed(true)) break;
            const std::string name = "page " + std::to_string(message) + (loaded_ ? " after the load" : "");
            Look(name, message);
            if (message == 1 && !loaded_) {
                saved_ = BarStrip();
                Keys({kDikLeftShift, kDikF1});
                Next(kSaving);
            } else if (message == 5 && !loaded_) {
                Keys({kDikF1});
                Next(kAsked);
            } else if (message == 4) {
                PressAt(0);
                Next(kScene);
            } else if (message == 7) {
                platform::PostMessageA(window_, platform::WM_CLOSE, 0, 0);
                Next(kClosing);
            } else {
                if (message == 1 && BarStrip() != saved_) Fail(name + ": the bar differs from the saved page's");
                Click(200, 100);
                Next(kScene);
            }
            break;
        }
        case kSaving:
            if (!std::filesystem::exists(play_.game + "/SAVEDATA/" + kQuickSaveFile)) break;
            if (!Stayed(page && message == 1, kNoticeGoneMs)) break;
            Click(200, 100);
            Next(kScene);
            break;
        // The in-game question before the load: the pointer goes over its yes button a moment
        // before the press, as a hand moves it.
        case kAsked:
            if (!Stayed(true, kQuestionUpMs)) break;
            MoveTo(kYesButtonX, kYesButtonY);
            Next(kOverYes);
            break;
        case kOverYes:
            if (!Stayed(true, kHoldMs)) break;
            Click(kYesButtonX, kYesButtonY);
            Next(kLoading);
            break;
        case kLoading:
            if (!Stayed(page && message == 1, kNoticeGoneMs)) break;
            loaded_ = true;
            handled_ = -1;
            Next(kScene);
            break;
        case kClosing: break;
        }
    }

    // The bar's picture is there wherever its buttons are.
    void Look(const std::string& name, int32_t message) {
        platform::HeadlessFrame shown;
        if (!platform::GetPresentedFrame(window_, &shown) || shown.height < kBarBottom) return Fail(name + ": no picture");
        // For a look at what the play saw: each page's picture as a PNG in that folder.
        if (const char* where = std::getenv("PMK_SYSTEM_BAR_PNG"))
            testsupport::WritePng(std::string(where) + "/" + name + ".png",
                                  reinterpret_cast<const uint8_t*>(shown.pixels.data()), shown.width, shown.height,
                                  shown.width * 4);
        const auto at = [&](int x, int y) { return shown.pixels[size_t(y) * size_t(shown.width) + size_t(x)] & 0xFFFFFFu; };
        const bool buttons = at(kButtonProbeX, kButtonProbeY) == kButtonBorder;
        const bool bar = at(kBarProbeX, kBarTop) == kBarBorder && at(kBarProbeX, kBarTop + 1) == kBarBorder;
        // The load begins a run of its own, on the picture of page 1.
        const int changes = ChangesBefore(message) - (loaded_ ? 1 : 0);
        const std::string after = " (" + std::to_string(changes) + " scene changes in the run)";
        if (!buttons) Fail(name + ": the bar's buttons are not shown" + after);
        if (buttons && !bar) Fail(name + ": the buttons show without the bar's picture" + after);
        looked_.push_back(name);
    }
    // The bar left of its buttons, as shown.
    std::vector<uint32_t> BarStrip() const {
        platform::HeadlessFrame shown;
        std::vector<uint32_t> out;
        if (!platform::GetPresentedFrame(window_, &shown)) return out;
        for (int y = kBarTop; y < kBarBottom && y < shown.height; ++y)
            for (int x = 0; x < kButtonsLeft && x < shown.width; ++x)
                out.push_back(shown.pixels[size_t(y) * size_t(shown.width) + size_t(x)] & 0xFFFFFFu);
        return out;
    }

    bool loaded_ = false;
    int32_t handled_ = -1;  // the page last looked at
    std::vector<uint32_t> saved_;
    std::vector<std::string> looked_;
};

PlayOutcome PlayBar(bool worker) {
    PlayOutcome out;
    SampleStage stage;
    if (!testsupport::WriteSampleGame(stage.game)) {
        out.failures.push_back("writing the game");
        return out;
    }
    {
        testsupport::PlayedGame app(stage.clock, worker);
        BarHand hand(app, stage, out);
        out.exitCode = stage.Run(app, [&] { hand.Act(); });
        hand.AfterExit();
    }
    return out;
}

// Once per thread mode: single (false) and worker (true).
class SampleSystemBar : public ::testing::TestWithParam<bool> {};

TEST_P(SampleSystemBar, ShowsItsPictureWithItsButtonsThroughSceneChangesAndALoad) {
    const bool worker = GetParam();
    const PlayOutcome o = PlayInChild([worker] { return PlayBar(worker); });
    for (const std::string& f : o.failures) ADD_FAILURE() << f;
    EXPECT_EQ(o.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(ThreadModes, SampleSystemBar, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Worker" : "Single"; });

}  // namespace
}  // namespace system_bar
}  // namespace pmk::e2e
