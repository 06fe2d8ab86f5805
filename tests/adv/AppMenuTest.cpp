/*
 * Drives the game's menu switches, window commands and dialogs on test windows, with scripted
 * answers in place of a player. The first fixture tests AppMenu alone on a plain window, with the
 * switch bytes held by the fixture. The second opens a whole single-thread game and sends it
 * window messages; a dialog runs inside the send, so its answers must be queued beforehand. The
 * last test has a setup of its own, because it needs a worker thread running beside the dialog.
 * Windows, menus and the message queue outlive a single test object, so the fixtures clear them
 * away.
 */
#include "adv/app/AppMenu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/app/GameMessages.h"
#include "adv/app/WindowDialog.h"
#include "framework/core/RefCountedCallback.h"
#include "adv/app/SettingsSheetPanel.h"
#include "adv/app/VersionDialog.h"
#include "platform/backend/Backend.h"
#include "platform/backend/HostEvents.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/backend/headless/HeadlessMenus.h"
#include "platform/core/Clock.h"
#include "platform/win/Accelerator.h"
#include "platform/win/Cursor.h"
#include "platform/win/KeyState.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/GameWindow.h"
#include "tests/support/HostDoorsGame.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PlainWindow.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDialogScript.h"

namespace pmk {
namespace {

using namespace platform;

bool Greyed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// The menu switches on a window with the game's menu bar.
class AppMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The menu has to be registered before LoadMenuA asks for it by its id.
        RegisterGameMenuResources(nullptr);
        window_ = testsupport::OpenPlainWindow("Pmk Game Menu", "g", WS_CAPTION | WS_MAXIMIZEBOX, 0, 0, 320, 240);
        bar_ = LoadMenuA(nullptr, kMainMenuId);
        ASSERT_NE(bar_, nullptr);
        SetMenu(window_, bar_);
    }
    void TearDown() override {
        testsupport::ClosePlainWindow(window_, "Pmk Game Menu");
        DestroyMenu(bar_);
    }
    bool MaximizeBox() const { return (GetWindowLongPtrA(window_, GWL_STYLE) & WS_MAXIMIZEBOX) != 0; }

    // One byte per kind, as the cases below use them: 0 settings, 1 save, 2 load, 3 return to
    // title, 4 screen mode. Declared before menu_, which is given the array when it is
    // constructed.
    std::atomic<uint8_t> bytes_[5] = {1, 0, 0, 0, 1};
    uint8_t screenModes_ = 2;
    // The first callback reads screenModes_ at the time of the call, so a test can change the
    // number offered between cases without building a new menu.
    AppMenu menu_{bytes_, [this] { return screenModes_; }, [] { return uint8_t{0}; }, [] { return HWND{}; }};
    HWND window_ = nullptr;
    HMENU bar_ = nullptr;
};

// Attaches the menu, switches one kind and compares the result, the stored byte, every item and
// the maximize box. The expected result is 1 for a switch turned on, 0 for one turned off or left
// as it is, and -1 for a kind outside 0 to 4.
TEST_F(AppMenuTest, KindsGreyTheirItemsAndStoreTheByte) {
    struct Case {
        const char* name;
        uint8_t screenModes;
        int kind;
        uint8_t value;
        int result;
        uint8_t stored;
        std::vector<UINT> greyed;
        bool maximizeBox;
    } cases[] = {
        {"settings off", 2, 0, 0, 0, 0, {40005, 40006}, true},
        {"save on", 2, 1, 1, 0, 1, {}, true},
        {"load off", 2, 2, 0, 0, 0, {40008}, true},
        {"title off", 2, 3, 0, 0, 0, {40002}, true},
        {"screen mode off", 2, 4, 0, 0, 0, {40001}, false},
        {"screen mode without modes", 0, 4, 0, 0, 1, {}, true},
        {"kind 5", 2, 5, 0, -1, 0, {}, true},
        {"kind -1", 2, -1, 0, -1, 0, {}, true},
    };
    const std::vector<UINT> all = {40001, 40002, 40003, 40004, 40005, 40006, 40007, 40008};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Save starts at 0 and the others at 1, so each valid case asks for a real change; an
        // equal value would be ignored.
        uint8_t initial[5] = {1, 0, 1, 1, 1};
        std::copy(initial, initial + 5, bytes_);
        // The bar and the window are shared by the cases, so items and style are put back before
        // each one.
        for (UINT id : all) EnableMenuItem(bar_, id, MF_BYCOMMAND | MF_ENABLED);
        SetWindowLongPtrA(window_, GWL_STYLE, WS_CAPTION | WS_MAXIMIZEBOX);
        screenModes_ = c.screenModes;
        menu_.Attach(window_, bar_);
        // Attaching greys the screen-mode command only without modes.
        const bool startGreyed = c.screenModes == 0;
        EXPECT_EQ(Greyed(bar_, 40001), startGreyed);
        EXPECT_TRUE(Greyed(bar_, 40007));  // the save byte is 0
        // Enabled again after attaching, so an item found grey below was greyed by
        // SetCommandEnabled and not by Attach.
        for (UINT id : all) EnableMenuItem(bar_, id, MF_BYCOMMAND | MF_ENABLED);

        EXPECT_EQ(menu_.SetCommandEnabled(c.kind, c.value), c.result);
        // Kinds 5 and -1 have no byte, and reading one would leave the array.
        if (c.kind >= 0 && c.kind < 5) {
            EXPECT_EQ(bytes_[c.kind], c.stored);
        }
        for (UINT id : all) {
            const bool want = std::find(c.greyed.begin(), c.greyed.end(), id) != c.greyed.end();
            EXPECT_EQ(Greyed(bar_, id), want) << id;
        }
        // Only the screen-mode switch takes the maximize box with it. Without modes that switch is
        // refused: the byte stays 1 and the box stays.
        EXPECT_EQ(MaximizeBox(), c.maximizeBox);
    }
}

TEST_F(AppMenuTest, AttachingDrawsEachItemAsItsByteStands) {
    // An item drawn enabled for a byte of 0 would stay so: switching it off again changes nothing.
    struct Case {
        const char* name;
        uint8_t bytes[5];
        std::vector<UINT> greyed;
    } cases[] = {
        {"as the game starts", {1, 0, 0, 0, 1}, {40002, 40007, 40008}},
        {"all on", {1, 1, 1, 1, 1}, {}},
        {"settings off", {0, 1, 1, 1, 1}, {40005, 40006}},
    };
    const std::vector<UINT> all = {40001, 40002, 40003, 40004, 40005, 40006, 40007, 40008};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes 1, 2 and 3 belong to items 40007, 40008 and 40002, so {1, 0, 0, 0, 1} must leave
        // exactly those three grey.
        std::copy(c.bytes, c.bytes + 5, bytes_);
        // Starts from a bar with nothing grey, so what is grey afterwards is Attach's doing.
        for (UINT id : all) EnableMenuItem(bar_, id, MF_BYCOMMAND | MF_ENABLED);
        menu_.Attach(window_, bar_);
        for (UINT id : all) {
            const bool want = std::find(c.greyed.begin(), c.greyed.end(), id) != c.greyed.end();
            EXPECT_EQ(Greyed(bar_, id), want) << id;
        }
        // The byte's own value again leaves the item as drawn.
        EXPECT_EQ(menu_.SetCommandEnabled(3, c.bytes[3]), 0);
        EXPECT_EQ(Greyed(bar_, 40002), c.bytes[3] == 0);
    }
}

TEST_F(AppMenuTest, AnEqualValueTouchesNothing) {
    menu_.Attach(window_, bar_);
    EnableMenuItem(bar_, 40005, MF_BYCOMMAND | MF_GRAYED);  // out of step with the byte on purpose
    // The maximize box is taken away while byte 4 is still 1, so style and byte disagree too.
    SetWindowLongPtrA(window_, GWL_STYLE, WS_CAPTION);
    // Both calls repeat the value already stored. Had either redrawn its item, 40005 would be
    // enabled again or the maximize box would be back.
    EXPECT_EQ(menu_.SetCommandEnabled(0, 1), 0);
    EXPECT_EQ(menu_.SetCommandEnabled(4, 1), 0);
    EXPECT_TRUE(Greyed(bar_, 40005));
    EXPECT_FALSE(MaximizeBox());
    // The menu's texts and shortcuts as the bar shows them.
    HostWindow host;
    ASSERT_TRUE(GetHostWindow(window_, &host));
    ASSERT_EQ(host.menuBar.size(), 5u);
    EXPECT_EQ(host.menuBar[0].text, gamemsg::kMenuSystem);
    EXPECT_EQ(host.menuBar[0].items.size(), 6u);
    EXPECT_TRUE(host.menuBar[0].items[4].Separator());
}

// The run mode is start-up's to set; single-thread lets "yes" destroy the window at once.
struct SingleThreadGame : GameApplication {
    SingleThreadGame() { SetRunMode(0); }
};

// The game's window commands on a main window built as start-up builds it.
class GameWindowCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Menus and the thread's queue are shared by the tests in this process, so leftovers are
        // dropped before the window opens and again in TearDown.
        ResetMenus();
        DiscardThreadQueue();
        app.appInfo.appName = "Game";
        // The sheet's OK writes the settings: into a folder of the test's own.
        app.saveFolder = saves.Engine();
        app.windowSettings.SetSaveFolderKind(4);
        app.windowSettings.SetMenuId(kMainMenuId);
        // Set before the window opens, since the menu is drawn for the modes offered at that time.
        // SetUp runs after construction, so a derived fixture's screenModes() is the one called.
        app.windowSettings.SetScreenModesOffered(screenModes());
        // As the framework installs it at start-up: through the object, so the game's override runs.
        app.mainHost.SetMessageHandler(WM_CLOSE, BindHandler(static_cast<Application*>(&app), &Application::OnClose));
        // A fatal assertion inside the helper only leaves the helper; this wrapper ends SetUp as
        // well, before a missing window is used.
        ASSERT_NO_FATAL_FAILURE(
            testsupport::OpenGameWindow(app, "Pmk Game Window", WS_CAPTION | WS_MAXIMIZEBOX, kMainMenuId));
        window = app.MainWindow();
    }
    void TearDown() override {
        // A test may have closed the window itself, as the exit test does by answering yes. The
        // class is unregistered so the next test can register the same name.
        if (IsWindow(window)) DestroyWindow(window);
        UnregisterClassA("Pmk Game Window", nullptr);
        DiscardThreadQueue();
        ResetMenus();
    }
    virtual uint8_t screenModes() const { return 0; }
    void Pump() { testsupport::PumpMessages(true); }

    // Member order matters: each scoped object follows what it installs, and app comes after them
    // all, so the game is destroyed while its clock and dialog services still exist.
    ManualClock clock{10000};
    ScopedClock scopedClock{&clock};
    // The system's boxes: none is shown once the window exists.
    ScriptedDialogs systemBoxes;
    ScopedDialogService scopedDialogs{&systemBoxes};
    testsupport::WindowDialogScript dialogs;
    testsupport::TempFolder saves;
    SingleThreadGame app;
    HWND window = nullptr;
};

TEST_F(GameWindowCommandTest, WithoutScreenModesTheScreenCommandIsGreyedAndDoesNothing) {
    HMENU bar = GetMenu(window);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Greyed(bar, 40001));
    // Kept to show that none of the three routes below changes the screen mode.
    const uint8_t mode = app.screenState.Mode();
    // Alt+Enter through the accelerators, Alt M D through the menu, and the command itself.
    HACCEL table = LoadAcceleratorsA(nullptr, kAcceleratorsId);
    ASSERT_NE(table, nullptr);
    SetKeyDown(VK_MENU, true);
    MSG altEnter{window, WM_SYSKEYDOWN, static_cast<WPARAM>(VK_RETURN), 0};
    // The key is still translated, giving 1, although the command it stands for is greyed.
    EXPECT_EQ(TranslateAcceleratorA(window, table, &altEnter), 1);
    SetKeyDown(VK_MENU, false);
    // Queued before the menu opens, because the menu takes its keys while the message below is
    // being sent.
    AnswerMenuKeys({'D'});
    SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 'm');
    SendMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Pump();
    // One menu was tracked, so the keys did reach the menu and the unchanged mode is not due to
    // input that got lost.
    EXPECT_EQ(TrackedMenus().size(), 1u);
    EXPECT_EQ(app.screenState.Mode(), mode);
    EXPECT_EQ(dialogs.ShownCount(), 0u);
    EXPECT_EQ(systemBoxes.ShownCount(), 0u);
    EXPECT_EQ(app.FatalErrorCode(), 0);
}

TEST_F(GameWindowCommandTest, ANewWindowGreysWhatTheGameHasNotSwitchedOn) {
    HMENU bar = GetMenu(window);
    ASSERT_NE(bar, nullptr);
    for (UINT id : {kCmdReturnToTitle, kCmdSave, kCmdLoad}) EXPECT_TRUE(Greyed(bar, id)) << id;
    EXPECT_FALSE(Greyed(bar, kCmdSettings));
    // Greyed, the return to the title asks nothing; switched on, it asks.
    SendMessageA(window, WM_COMMAND, kCmdReturnToTitle, 0);
    EXPECT_EQ(dialogs.ShownCount(), 0u);
    // Kind 3 is the return to the title; the item must be enabled at once, without attaching
    // again.
    app.appMenu.SetCommandEnabled(3, 1);
    EXPECT_FALSE(Greyed(bar, kCmdReturnToTitle));
    dialogs.Answer(kBoxNo);
    SendMessageA(window, WM_COMMAND, kCmdReturnToTitle, 0);
    EXPECT_EQ(dialogs.ShownCount(), 1u);
}

TEST_F(GameWindowCommandTest, ExitAsksAndNoKeepsTheGameRunning) {
    dialogs.Answer(kBoxNo);
    SendMessageA(window, WM_COMMAND, kCmdExit, 0);
    // Fatal on failure, because the lines below read the first dialog.
    ASSERT_EQ(dialogs.ShownCount(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].text, std::string("\x81w" "Game\x81x\n\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H"));
    EXPECT_EQ(dialogs.Dialogs()[0].caption, "Game");
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(app.modalState, 0);
    EXPECT_FALSE(app.IsModal());
    dialogs.Answer(kBoxYes);
    // The close message asks the same question as the exit command. The answer is yes this time,
    // and the window must be gone when the send returns.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(GameWindowCommandTest, APendingCloseIsAskedOnceTheFullScreenWindowIsActive) {
    // Minimised in a window: restored, then asked at once.
    ShowWindow(window, SW_MINIMIZE);
    dialogs.Answer(kBoxNo);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(dialogs.ShownCount(), 1u);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_FALSE(app.closePending);
    // A close left pending in exclusive full screen is posted again on activation, once.
    app.closePending = true;
    app.OnFullScreenActivated();
    app.OnFullScreenActivated();
    EXPECT_FALSE(app.closePending);
    dialogs.Answer(kBoxNo);
    // The close was posted, not sent, so the question appears only when the queue is run. The
    // total of 2 shows it was asked once more and not twice.
    Pump();
    EXPECT_EQ(dialogs.ShownCount(), 2u);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(GameWindowCommandTest, ReturnToTitleAsksOnlyWhileAvailable) {
    struct Case {
        const char* name;
        uint8_t available;
        int answer;
        size_t asked;
        uint8_t restart;
    } cases[] = {
        {"yes", 1, kBoxYes, 1, 1},
        {"no", 1, kBoxNo, 1, 0},
        {"unavailable", 0, kBoxYes, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // While it lives, this script takes the dialogs in place of the fixture's, so the count
        // starts at 0 for each case.
        testsupport::WindowDialogScript local;
        // An answer is queued only where a question is due, so none is left over in the
        // unavailable case.
        if (c.asked) local.Answer(c.answer);
        // The same game serves each case, so the request left by "yes" has to be cleared before
        // "no" is judged.
        app.restartRequest = 0;
        app.appMenu.SetCommandEnabled(3, c.available);
        EXPECT_EQ(Greyed(GetMenu(window), 40002), c.available == 0);
        SendMessageA(window, WM_COMMAND, kCmdReturnToTitle, 0);
        EXPECT_EQ(local.ShownCount(), c.asked);
        if (c.asked) {
            EXPECT_EQ(local.Dialogs()[0].text, gamemsg::kAskReturnToTitle);
        }
        EXPECT_EQ(app.restartRequest, c.restart);
        EXPECT_EQ(app.modalState, 0);
    }
}

// Calls RequestDialog directly for kinds 0 to 3. Yes and OK return 1 and no returns 0; the check
// box comes back through the flag, even when the answer is no.
TEST_F(GameWindowCommandTest, DialogRequestsAnswerFromTheWindowThread) {
    struct Case {
        const char* name;
        uint8_t kind;
        std::vector<int> clicks;
        int answer;
        uint8_t flag;
    } cases[] = {
        {"OK", 0, {kBoxYes}, 1, 7},
        {"OK with check box", 1, {kBoxYes}, 1, 0},
        {"OK with check box ticked", 1, {kBoxCheck, kBoxYes}, 1, 1},
        {"yes", 2, {kBoxYes}, 1, 7},
        {"no", 2, {kBoxNo}, 0, 7},
        {"ticked and no with check box", 3, {kBoxCheck, kBoxNo}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WindowDialogScript local;
        for (int id : c.clicks) local.Answer(id);
        // 7 is a value the check box cannot give, so kinds 0 and 2 prove they leave the flag
        // alone, while kinds 1 and 3 must overwrite it with 0 or 1.
        uint8_t flag = 7;
        app.screenState.SetU8(10, 1);  // the cursor follows the dialogs
        EXPECT_EQ(app.RequestDialog("question", c.kind, &flag, "Caption", 1), c.answer);
        EXPECT_EQ(flag, c.flag);
        ASSERT_EQ(local.ShownCount(), 1u);
        EXPECT_EQ(local.Dialogs()[0].caption, "Caption");
        EXPECT_EQ(local.Dialogs()[0].text, "question");
        const RECT first = local.Dialogs()[0].firstButton;
        int x = 0, y = 0;
        GetCursorPos(&x, &y);
        // The expected spot is measured from the first button's corner and depends on the kind:
        // with left at 100, kinds 2 and 3 put the cursor at 160, kinds 0 and 1 at 156.
        EXPECT_EQ(x, first.left + (c.kind >= 2 ? 60 : 56));
        EXPECT_EQ(y, first.top + 8);
        EXPECT_EQ(app.modalState, 0);
    }
    // Refused: no text; a word the scripts send is never taken for a request.
    EXPECT_EQ(app.RequestDialog(nullptr, 2), 0);
    SendMessageA(window, kMsgDialogRequest, 0x1234, 0);
    // The fixture's own script saw nothing, neither from the refused requests nor from the cases,
    // whose local scripts took their dialogs.
    EXPECT_EQ(dialogs.ShownCount(), 0u);
    EXPECT_EQ(systemBoxes.ShownCount(), 0u);
    DialogRequest empty;
    EXPECT_EQ(app.RunDialogRequest(&empty), 1);
}

TEST_F(GameWindowCommandTest, VersionCommandShowsCopiesAndEnds) {
    // Known text put there first, so the checks at the end can tell a real copy from a clipboard
    // left as it was.
    GetBackend().SetClipboardText("old");
    // Answers are used in order: copy opens the notice, yes closes the notice, and OK then ends
    // the version dialog. That makes two dialogs shown for three answers.
    dialogs.Answer(kVersionCopy);
    dialogs.Answer(kBoxYes);  // the notice over it
    dialogs.Answer(kVersionOk);
    SendMessageA(window, WM_COMMAND, kCmdVersion, 0);
    ASSERT_EQ(dialogs.ShownCount(), 2u);
    EXPECT_EQ(dialogs.Dialogs()[0].caption, "\x83o\x81[\x83W\x83\x87\x83\x93\x8F\xEE\x95\xF1");
    // A game naming no icon of its own shows the program's, as its window does.
    IconImage icon;
    ASSERT_TRUE(GetIconImage(LoadIconA(nullptr, IDI_APPLICATION), &icon));
    EXPECT_EQ(dialogs.Dialogs()[0].picture.width, icon.width);
    EXPECT_EQ(dialogs.Dialogs()[0].picture.pixels, icon.pixels);
    // "クリップボードにシステム情報をコピーしました。"
    EXPECT_EQ(dialogs.Dialogs()[1].text, "\x83N\x83\x8A\x83" "b\x83v\x83{\x81[\x83h\x82\xC9\x83V\x83X\x83" "e\x83\x80\x8F\xEE\x95\xF1\x82\xF0\x83R\x83s\x81[\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B");
    const std::string copied = GetBackend().GetClipboardText();
    EXPECT_NE(copied, "old");
    EXPECT_FALSE(copied.empty());
    EXPECT_EQ(app.modalState, 0);
    EXPECT_FALSE(app.IsModal());
    EXPECT_EQ(systemBoxes.ShownCount(), 0u);
}

// The version dialog's picture hands the game's web page to the desktop's opener once the player
// says yes; the page comes from the game's files, so only a web address goes: the game's own launcher
// or a program named there is not opened.
TEST_F(GameWindowCommandTest, TheVersionPictureOpensOnlyAWebAddress) {
    testsupport::TempFolder root;
    testsupport::HostDoorsSandbox sandbox(root);
    sandbox.WriteGame({}, 0, "Pmk Web Page");
    // Copied into a string, because the pointer from getenv may no longer hold once setenv
    // replaces the value.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", sandbox.PathWithOpener().c_str(), 1);
    // The address to be opened comes last, so a page wrongly opened by an earlier case would show
    // up in the list beside it.
    const struct {
        const char* name;
        std::string page;
    } cases[] = {
        {"the game's launcher", root.EnginePath("game\\GAME.DESKTOP")},
        {"a program to run", root.EnginePath("game\\RUN.SH")},
        {"a host program", "/bin/sh"},
        {"a web address", "https://example.com/game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.appInfo.webPage = c.page;
        dialogs.Answer(kVersionPicture);
        dialogs.Answer(kBoxYes);  // the question before the page opens
        dialogs.Answer(kVersionOk);
        SendMessageA(window, WM_COMMAND, kCmdVersion, 0);
    }
    // The opener runs on its own: the web address's line comes, and none before it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Uses the real clock, since the opener is a separate process that the fixture's manual clock
    // cannot move. It gives up after 20 seconds, and the comparison below then fails on an empty
    // list.
    while (sandbox.Opened().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::setenv("PATH", path.c_str(), 1);
    // Compared as a whole list: one entry, so the three pages before it must have left no line.
    EXPECT_EQ(sandbox.Opened(), std::vector<std::string>{"https://example.com/game"});
}

TEST_F(GameWindowCommandTest, SettingsCommandsOpenTheSheetWhileAvailable) {
    struct Case {
        const char* name;
        UINT command;
        uint8_t available;
        size_t shown;
    } cases[] = {
        {"menu bar", kCmdSettings, 1, 1},
        {"system menu", kCmdSettingsInPopup, 1, 1},
        {"unavailable", kCmdSettings, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WindowDialogScript local;
        // Cancel ends the sheet without applying anything, which is why settingsChanged must still
        // be 0 below.
        if (c.shown) local.Answer(kSheetCancel);
        app.appMenu.SetCommandEnabled(0, c.available);
        SendMessageA(window, WM_COMMAND, c.command, 0);
        ASSERT_EQ(local.ShownCount(), c.shown);
        // "入力・その他設定"
        if (c.shown) {
            // The literal is split because a hex escape takes in each hex digit that follows, so
            // the E would otherwise become part of the escape before it.
            EXPECT_EQ(local.Dialogs()[0].caption, "\x93\xFC\x97\xCD\x81" "E\x82\xBB\x82\xCC\x91\xBC\x90\xDD\x92\xE8");
        }
        EXPECT_EQ(app.modalState, 0);
        EXPECT_FALSE(app.IsModal());
        EXPECT_EQ(app.settingsChanged, 0);
    }
}

// Opens the settings sheet, gives a row a joystick button by pressing it, and checks the row's
// text and the stored bytes after OK.
TEST_F(GameWindowCommandTest, TheSheetTakesTheGamesJoystickButtonsWhileOpen) {
    JoystickSpec spec;
    spec.name = "Pad";
    spec.buttons = 8;
    const int stick = AttachJoystick(spec);
    ASSERT_GE(stick, 0);
    ASSERT_GE(app.inputManager.AddJoystick(stick, window), 0);
    std::string row;
    int pass = 0;
    // The step runs once per pass of the open dialog, and each pass does one stage. The sheet thus
    // gets a turn between clicking the row, pressing the button and reading the result.
    WindowDialog::SetStepForTesting([&](WindowDialog& d) {
        testsupport::DialogDriver driver(d.Panel());
        switch (pass++) {
        case 0:
            // The mouse page's first row, with the joystick in use.
            ASSERT_TRUE(driver.Click(kSheetFirstTab + 1));
            // Clicked only when not ticked yet, as a click on a ticked box would switch the
            // joystick off.
            if (!driver.Control(1068)->checked) {
                ASSERT_TRUE(driver.Click(1068));
            }
            ASSERT_TRUE(driver.Click(kSheetFirstRow));
            break;
        case 1: SetJoystickButton(stick, 1, true); break;  // button 2 goes down
        default:
            // Read while the sheet is still open, since OK closes it and the driver's control goes
            // with it.
            row = driver.Control(kSheetFirstRow)->text;
            SetJoystickButton(stick, 1, false);
            driver.Click(kSheetOk);
            break;
        }
    });
    SendMessageA(window, WM_COMMAND, kCmdSettings, 0);
    // The step refers to this test's local variables, so it is removed before they go out of
    // scope.
    WindowDialog::SetStepForTesting(nullptr);
    DetachJoystick(stick);
    EXPECT_EQ(row, "\x83{\x83^\x83\x93" "2");  // "ボタン2"
    EXPECT_EQ(app.appConfig.Byte(AppConfig::kJoystickButtons), 5);
    EXPECT_EQ(app.appConfig.Byte(AppConfig::kUseJoystickButtons), 1);
}

TEST_F(GameWindowCommandTest, ClosingTheWindowUnderADialogClosesTheDialogOnly) {
    int passes = 0;
    // Sends the close from inside the dialog's own pass, as if the player closed the game window
    // under it. No answer is queued, so only that close can end the dialog.
    WindowDialog::SetStepForTesting([&](WindowDialog&) {
        ++passes;
        SendMessageA(window, WM_CLOSE, 0, 0);
    });
    SendMessageA(window, WM_COMMAND, kCmdVersion, 0);
    WindowDialog::SetStepForTesting(nullptr);
    // A single pass also shows that the dialog ended at once and did not wait for another turn.
    EXPECT_EQ(passes, 1);  // no exit question over the dialog
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(app.modalState, 0);
}

// Run mode 1 in place of the fixture's 0, for the one test here that needs frames stepped on a
// worker thread.
struct WorkerGame : GameApplication {
    WorkerGame() { SetRunMode(1); }
};

// Waits on the wall clock for the worker thread, a few seconds at most.
bool Eventually(const std::function<bool()>& done) {
    // Up to 5000 sleeps of at least 1 ms, so about five seconds or more. The condition is asked
    // once more after the loop, so one met during the last sleep still counts.
    for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

TEST(GameWorkerDialogTest, TheWorkerStopsWhileADialogIsDrawnAndGoesOnAfter) {
    ManualClock clock{10000};
    ScopedClock scopedClock{&clock};
    ScriptedDialogs boxes;
    ScopedDialogService scopedBoxes{&boxes};
    DiscardThreadQueue();
    WorkerGame app;
    app.appInfo.appName = "Game";
    ASSERT_NO_FATAL_FAILURE(testsupport::OpenGameWindow(app, "Pmk Worker Window"));
    // With the error byte set each frame step ends at once, unless the worker stops for a dialog.
    app.SetFatalError(9);
    // Atomic, because the worker adds to them while the window's thread reads them.
    std::atomic<int> steps{0}, stops{0};
    // The worker calls StepFrame over and over, counting a result of 0 as a stop and anything else
    // as a step. Setting the callback must return 0.
    ASSERT_EQ(app.workerThread.SetCallback(RefCountedCallback([&] {
                  while (app.workerThread.ShouldContinue()) {
                      (app.StepFrame() == 0 ? stops : steps)++;
                      std::this_thread::yield();
                  }
              })),
              0);
    // The worker has to be stepping before the dialog opens, or a count that stands still would
    // prove nothing.
    ASSERT_TRUE(Eventually([&] { return steps.load() > 0; }));

    bool stopped = false;
    // Starts at -1, which fails the check for 0 if the dialog's step does not run.
    int stepsMeanwhile = -1;
    WindowDialog::SetStepForTesting([&](WindowDialog& dialog) {
        // Waits for the first stop before taking the count, since the worker may still be inside a
        // frame when the dialog opens. After that no step may be added for 30 ms.
        stopped = Eventually([&] { return stops.load() > 0; });
        const int before = steps.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stepsMeanwhile = steps.load() - before;
        // Yes closes the dialog, and ShowDialogBox then returns 1 on this thread.
        dialog.Panel().Click(kBoxYes);
    });
    EXPECT_EQ(app.ShowDialogBox("question", 2), 1);
    WindowDialog::SetStepForTesting(nullptr);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(stepsMeanwhile, 0);
    // Taken after the dialog is gone, so only steps made since then can satisfy the wait.
    const int after = steps.load();
    EXPECT_TRUE(Eventually([&] { return steps.load() > after; })) << "the worker did not go on";

    // The worker is asked to stop and joined before the window is destroyed and the counters it
    // refers to go out of scope.
    app.workerThread.RequestStop();
    app.workerThread.Join();
    DestroyWindow(app.MainWindow());
    UnregisterClassA("Pmk Worker Window", nullptr);
    DiscardThreadQueue();
}

}  // namespace
}  // namespace pmk
