// The window's menu bar over the sample, headless on the play clock: the
// bar greys the story's commands at the title and offers them on a page; its save and load open
// the screens F7 and F8 open; its return to the title takes the game back there once, and the
// game then closes as ever. Until a save exists the title shows "つづきから" as taken, and a pick of
// it says there is no save and puts the list up again as it was, the page gone. In both
// thread modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "adv/app/AppMenu.h"
#include "adv/app/GameApplication.h"
#include "adv/app/MessageBoxLayout.h"
#include "adv/tgs/GameTgsFrame.h"
#include "display/scene/Sprite.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Menu.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "script/host/GameScriptHost.h"
#include "tests/e2e/sample/SampleHand.h"
#include "tests/e2e/sample/SamplePlay.h"
#include "tests/support/PlayedGame.h"
#include "tests/support/sample_game/SampleGame.h"
#include "text_ui/controls/TextViewWidget.h"

namespace pmk::e2e {
// Named apart: the files of this folder build as one.
namespace menu_bar {
namespace {

constexpr uint8_t kDikLeftShift = 0x2A, kDikF1 = 0x3B, kDikEscape = 0x01;
constexpr uint32_t kScreenWaitMs = 3000;
// Back at the title the game stays there: a title run that ended at once would leave it.
constexpr uint32_t kTitleStaysMs = 2000;
// For each step. In worker-thread mode the clock runs with the worker's waits while the window's
// thread asks a question, as long as that takes on a busy machine: the bound is far off.
constexpr uint32_t kGiveUpMs = 600000;
// The sample's name table: MAIN, SAVELOAD, CONFIG1.
constexpr int32_t kSaveLoadModule = 1;
// Quick save kind 11, slot 0 (Shift+F1), as the save folder names it.
constexpr char kQuickSaveFile[] = "DATA1100.SAV";
// The text colour of a row in the list's taken look.
constexpr uint32_t kTakenColour = 0x8FDFDF;
// The system bar's top row.
constexpr int kSystemBarTop = 550;

// The hand's stages, in the order it goes through them.
enum MenuStage {
    kTitle,
    kTitleList,
    kNoSavePage,
    kListAgain,
    kPage,
    kSaveScreen,
    kSaveLeft,
    kLoadScreen,
    kLoadLeft,
    kQuickSave,
    kSaved,
    kBackAtTitle,
    kSecondList,
    kSecondListLooked,
    kClosing
};

class MenuHand : public SampleHand<MenuStage> {
public:
    MenuHand(GameApplication& app, testsupport::HeadlessPlay& play, PlayOutcome& out)
        : SampleHand(app, play, out, "menu bar", kGiveUpMs, kTitle) {}

    void AfterExit(const std::string& game) {
        if (step_ != kClosing) Fail("the play stopped at step " + std::to_string(step_));
        if (!std::filesystem::exists(game + "/SAVEDATA/APP_CFG.DAT")) Fail("the settings were not written at the exit");
    }

private:
    void Step() override {
        const std::string scenario = Scenario();
        const int32_t opcode = Frame() ? Frame()->CurrentOpcode() : -1;
        const int32_t message = Frame() ? Frame()->messageNumber : -1;
        const bool titleWait = scenario == "TITLE" && (opcode == 20 || opcode == 17);
        const bool page = scenario == "SCENE01" && message == 0 && opcode == 16 && !InSaveLoad();
        switch (step_) {
        case kTitle:
            if (scenario == "TITLE" && opcode == 20) {
                ExpectBar("the first title", false);
                Click(200, 100);  // over the picture: ends the title's wait
                Next(kTitleList);
            }
            break;
        case kTitleList:
            if (!Stayed(ListUp())) break;
            if (!Taken(1)) Fail("the first title: つづきから is not shown taken with nothing saved");
            if (!LooksTaken(1)) Fail("the first title: つづきから is not drawn taken with nothing saved");
            firstList_ = UnderTheList();
            PressAt(1);
            Next(kNoSavePage);
            break;
        case kNoSavePage:
            // Picked anyway: the title's page says there is no save (a silent restart of the
            // title never shows it), and the story's commands stay greyed.
            if (!Stayed(scenario == "TITLE" && message == 1 && opcode == 16)) break;
            ExpectBar("the title's page of no save", false);
            Click(200, 100);
            Next(kListAgain);
            break;
        case kListAgain:
            if (!Stayed(ListUp())) break;
            if (!Taken(1)) Fail("the list after the page of no save: つづきから is not shown taken");
            // The page was read and clicked away: the list stands as it first did, no text under it.
            if (const std::vector<uint32_t> again = UnderTheList(); again.empty() || again != firstList_)
                Fail("the list after the page of no save: the page's window is still shown");
            PointAt(0);
            PressAt(0);
            Next(kPage);
            break;
        case kPage:
            if (!Stayed(page)) break;
            ExpectBar("a page", true);
            Keys({kDikLeftShift, kDikF1});
            Next(kQuickSave);
            break;
        case kSaveScreen:
        case kLoadScreen: {
            const bool save = step_ == kSaveScreen;
            if (InSaveLoad() && ModeWord() == (save ? 1 : 0)) {
                Keys({kDikEscape});
                Next(save ? kSaveLeft : kLoadLeft);
            } else if (now_ > stepAt_ + kScreenWaitMs) {
                Fail(save ? "the menu's セーブ opened no save screen" : "the menu's ロード opened no load screen");
                Next(save ? kSaveLeft : kLoadLeft);
            }
            break;
        }
        case kSaveLeft:
            if (!Stayed(page)) break;
            Menu(kCmdLoad);
            Next(kLoadScreen);
            break;
        case kQuickSave:
            if (std::filesystem::exists(play_.game + "/SAVEDATA/" + kQuickSaveFile)) {
                Next(kSaved);
            } else if (now_ > stepAt_ + kScreenWaitMs) {
                Fail("Shift+F1 wrote no quick save");
                Next(kSaved);
            }
            break;
        case kSaved:
            if (!Stayed(page, kScreenWaitMs)) break;
            Menu(kCmdSave);
            Next(kSaveScreen);
            break;
        case kLoadLeft:
            if (!Stayed(page)) break;
            Menu(kCmdReturnToTitle);
            Next(kBackAtTitle);
            break;
        case kBackAtTitle:
            if (!Stayed(titleWait, kTitleStaysMs)) break;
            ExpectBar("the title after the menu's return", false);
            if (opcode == 20) Click(200, 100);
            Next(kSecondList);
            break;
        case kSecondList:
            if (!Stayed(ListUp())) break;
            if (Taken(1)) Fail("the title after a save: つづきから is shown taken");
            // Off the first row, which the pointer came to with the list: its own look shows.
            PointAt(2);
            Next(kSecondListLooked);
            break;
        case kSecondListLooked:
            if (!Stayed(ListUp() && List()->HoverIndex() == 2)) break;
            // The title is a menu, not a story's choice: はじめから taken before is no less to take.
            if (LooksTaken(0)) Fail("the title after a game: はじめから is drawn taken");
            if (LooksTaken(1)) Fail("the title after a save: つづきから is drawn taken");
            platform::PostMessageA(window_, platform::WM_CLOSE, 0, 0);
            Next(kClosing);
            break;
        case kClosing: break;
        }
    }

    // The row in the list's taken look.
    bool Taken(size_t row) const {
        const std::optional<FramePendingChoice> p = Frame()->Choices().Pending();
        return p && row < p->items.size() && p->items[row].flag != 0;
    }
    // What the window shows between the list's last row and the system bar, where the page's
    // window stands.
    std::vector<uint32_t> UnderTheList() const {
        platform::HeadlessFrame shown;
        std::vector<uint32_t> out;
        if (!platform::GetPresentedFrame(window_, &shown)) return out;
        const Rect last = RowRect(2);
        for (int y = last.bottom; y < kSystemBarTop && y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) out.push_back(shown.pixels[size_t(y) * size_t(shown.width) + size_t(x)]);
        return out;
    }
    // The row drawn in the list's taken look: its text in the taken colour.
    bool LooksTaken(int row) const {
        platform::HeadlessFrame shown;
        if (!platform::GetPresentedFrame(window_, &shown)) return false;
        const Rect r = RowRect(row);
        for (int y = std::max(r.top, 0); y < r.bottom && y < shown.height; ++y)
            for (int x = std::max(r.left, 0); x < r.right && x < shown.width; ++x)
                if ((shown.pixels[size_t(y) * size_t(shown.width) + size_t(x)] & 0xFFFFFFu) == kTakenColour) return true;
        return false;
    }
    bool InSaveLoad() const {
        GameScriptHost* host = app_.ScriptHost();
        return host && !host->Modules().empty() && host->Modules().back()->nameIndex == kSaveLoadModule;
    }
    int32_t ModeWord() const {
        int32_t value = -1;
        if (GameTgsFrame* f = Frame()) f->Host().Arena().Read32(static_cast<uint32_t>(f->parameters[1]), value);
        return value;
    }
    // The story's commands (save, load, back to the title) as the bar draws them.
    void ExpectBar(const std::string& where, bool offered) {
        const platform::HMENU bar = platform::GetMenu(window_);
        if (!bar) return Fail(where + ": no menu bar");
        for (uint32_t id : {kCmdSave, kCmdLoad, kCmdReturnToTitle}) {
            const bool greyed = (platform::GetMenuState(bar, id, platform::MF_BYCOMMAND) & platform::MF_GRAYED) != 0;
            if (greyed == offered) Fail(where + ": command " + std::to_string(id) + (offered ? " greyed" : " offered"));
        }
    }

    // The bar's command as the window reports a click on it (the real window's bar is driven by a
    // hand of its own); sent, so that in worker-thread mode the play clock does not run on before
    // the window's thread has taken it.
    void Menu(uint32_t command) { platform::SendMessageA(window_, platform::WM_COMMAND, command, 0); }

    std::vector<uint32_t> firstList_;
};

PlayOutcome PlayMenus(bool worker) {
    PlayOutcome out;
    SampleStage stage;
    if (!testsupport::WriteSampleGame(stage.game)) {
        out.failures.push_back("writing the game");
        return out;
    }
    // The return to the title is answered yes, as the exit is after it.
    stage.windowDialogs.Answer(kBoxYes);
    {
        testsupport::PlayedGame app(stage.clock, worker);
        MenuHand hand(app, stage, out);
        out.exitCode = stage.Run(app, [&] { hand.Act(); });
        hand.AfterExit(stage.game);
    }
    return out;
}

// Once per thread mode: single (false) and worker (true).
class SampleMenuBar : public ::testing::TestWithParam<bool> {};

TEST_P(SampleMenuBar, FollowsTheGameAndItsCommandsDoWhatTheKeysDo) {
    const bool worker = GetParam();
    const PlayOutcome o = PlayInChild([worker] { return PlayMenus(worker); });
    for (const std::string& f : o.failures) ADD_FAILURE() << f;
    EXPECT_EQ(o.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(ThreadModes, SampleMenuBar, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Worker" : "Single"; });

}  // namespace
}  // namespace menu_bar
}  // namespace pmk::e2e
