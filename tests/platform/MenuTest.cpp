/*
 * Tests menus at three depths: item state and text parsing, key and mouse handling in
 * MenuNavigator on a snapshot, and the menu loop run by a real window. MakeGameBar supplies the
 * same bar to nearly all of them. In the window tests MenuProc notes menu and command messages in
 * gSeen, and the tests compare that list with the exact sequence they expect. Answers have to be
 * queued before the call that opens a menu, because the loop runs inside that call. A chosen
 * command is posted, so it shows up only after Pump.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/HostEvents.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessMenus.h"
#include "platform/win/Accelerator.h"
#include "platform/win/KeyState.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuNavigator.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/MessagePump.h"

namespace platform {
namespace {

constexpr int kF10 = 0x79;
// Scan codes, which KeyEvent takes; they number keys differently from virtual keys, so F10 is 0x44
// here and 0x79 above.
constexpr uint8_t kDikAlt = 0x38, kDikEnter = 0x1C, kDikF4 = 0x3E, kDikF10 = 0x44;

// The game's bar: a popup of six commands and a separator, then four top-level commands.
HMENU MakeGameBar() {
    HMENU system = CreateMenu();
    AppendMenuA(system, MF_STRING, 40001, "Screen mode(&D)\tShift+D");
    AppendMenuA(system, MF_STRING, 40002, "Title(&T)\tShift+T");
    AppendMenuA(system, MF_STRING, 40006, "Settings(&C)\tShift+C");
    AppendMenuA(system, MF_STRING, 40003, "Exit(&Q)\tAlt+F4");
    // The separator takes position 4 and Version position 5, so the popup counts six entries. The
    // tests below rely on these positions.
    AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(system, MF_STRING, 40004, "Version(&V)\tShift+V");
    HMENU bar = CreateMenu();
    // The literal is split before the e because a hex escape swallows every hex digit after it:
    // \x83e would be read as one number too large for a char.
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<uintptr_t>(system), "\x83V\x83X\x83""e\x83\x80(&M)");
    AppendMenuA(bar, MF_STRING, 40005, "Settings(&C)");
    AppendMenuA(bar, MF_STRING | MF_GRAYED, 40007, "Save(&S)");
    AppendMenuA(bar, MF_STRING, 40008, "Load(&L)");
    // Shares its id with the popup's Exit, so choosing either one yields 40003.
    AppendMenuA(bar, MF_STRING, 40003, "Exit(&E)");
    return bar;
}

TEST(MenuModel, EnableAndStateFindItemsInPopupsAndByPosition) {
    HMENU bar = MakeGameBar();
    EXPECT_EQ(GetMenuState(bar, 40001, MF_BYCOMMAND), 0u);
    // The return value is the state before the call: 0 for enabled here, MF_GRAYED when it is
    // enabled again two lines down.
    EXPECT_EQ(EnableMenuItem(bar, 40001, MF_BYCOMMAND | MF_GRAYED), 0);  // found inside the popup
    EXPECT_EQ(GetMenuState(bar, 40001, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(bar, 40001, MF_BYCOMMAND | MF_ENABLED), static_cast<int>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(bar, 40007, MF_BYCOMMAND), MF_GRAYED);  // appended greyed
    // A popup's state carries its entry count in the second byte: 6 << 8 is 0x600, joined with
    // MF_POPUP.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), MF_POPUP | (6u << 8));
    EXPECT_EQ(EnableMenuItem(bar, 2, MF_BYPOSITION | MF_ENABLED), static_cast<int>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(bar, 40007, MF_BYCOMMAND), 0u);
    // -1 means no such item, which differs from 0, the answer for an item that was enabled.
    EXPECT_EQ(EnableMenuItem(bar, 49999, MF_BYCOMMAND), -1);
    EXPECT_EQ(GetMenuState(bar, 9, MF_BYPOSITION), kNoMenuItem);
    // LoadMenuA copies keep their state.
    RegisterMenuResource(nullptr, 301, {{40001, "a", nullptr, MF_GRAYED}, {0, "", nullptr}});
    // The first row brings its greyed flag along; the second, with id 0 and no flags, loads as a
    // separator.
    HMENU loaded = LoadMenuA(nullptr, 301);
    EXPECT_EQ(GetMenuState(loaded, 40001, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(GetMenuState(loaded, 1, MF_BYPOSITION), MF_SEPARATOR);
    DestroyMenu(loaded);
    DestroyMenu(bar);
    EXPECT_EQ(EnableMenuItem(bar, 40001, MF_BYCOMMAND), -1);  // a dead menu
}

TEST(MenuModel, ParsesMnemonicsAndShortcuts) {
    struct Case {
        const char* text;
        const char* label;
        const char* shortcut;
        char mnemonic;
        // Byte offset of the mnemonic in the label once the & is removed. In "Screen mode(D)" the
        // bracket is byte 11, so D is 12; two double-byte characters and a bracket put m at 5. The
        // mnemonic itself is reported in upper case, while the label keeps its own case. "&&"
        // leaves one plain &, and a trailing & stays in the text.
        size_t at;
    } cases[] = {
        {"Screen mode(&D)\tShift+D", "Screen mode(D)", "Shift+D", 'D', 12},
        {"\x83V\x83X(&m)", "\x83V\x83X(m)", "", 'M', 5},
        {"A&&B &x", "A&B x", "", 'X', 4},
        {"plain", "plain", "", 0, 0},
        {"tail&", "tail&", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MenuLabel l = ParseMenuText(c.text);
        EXPECT_EQ(l.label, c.label);
        EXPECT_EQ(l.shortcut, c.shortcut);
        EXPECT_EQ(l.mnemonic, c.mnemonic);
        // Without a mnemonic the position means nothing, so it is not compared.
        if (c.mnemonic) {
            EXPECT_EQ(l.mnemonicAt, c.at);
        }
    }
}

TEST(MenuNavigatorTest, KeysAndClicksPickOnlyEnabledCommands) {
    HMENU bar = MakeGameBar();
    const std::vector<MenuView> items = SnapshotMenu(bar);
    using O = MenuNavigator::Outcome;
    struct Case {
        const char* name;
        // The letter the bar is opened with. 'M' starts inside the popup with its first item
        // selected; 0 starts on the bar's first item with the popup still shut.
        char mnemonic;
        bool greyScreenMode;
        // Virtual keys and letters mixed. Four Downs from Screen mode visit positions 1, 2, 3 and
        // then 5, passing over the separator, so Return picks 40004. A greyed item can be
        // selected, but Return on it leaves the menu open.
        std::vector<int> keys;
        O outcome;
        // 0 unless the outcome is Chosen.
        UINT chosen;
    } cases[] = {
        {"Alt M then D", 'm', false, {'d'}, O::Chosen, 40001},
        {"greyed item stays open", 'M', true, {'D', VK_RETURN}, O::Open, 0},
        {"Enter opens, Down, Enter", 0, false, {VK_RETURN, VK_DOWN, VK_RETURN}, O::Chosen, 40002},
        {"Up wraps past the separator", 'M', false, {VK_UP, VK_RETURN}, O::Chosen, 40004},
        {"Down skips the separator", 'M', false, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, O::Chosen, 40004},
        {"Right along the bar", 0, false, {VK_RIGHT, VK_RETURN}, O::Chosen, 40005},
        {"greyed bar command", 0, false, {VK_RIGHT, VK_RIGHT, VK_RETURN}, O::Open, 0},
        {"Left wraps to the last", 0, false, {VK_LEFT, VK_RETURN}, O::Chosen, 40003},
        {"Right from an open popup moves it on", 'M', false, {VK_RIGHT, VK_RETURN}, O::Chosen, 40005},
        {"Esc back to the bar, Esc closes", 'M', false, {VK_ESCAPE, VK_ESCAPE}, O::Closed, 0},
        {"Esc back to the bar keeps it", 'M', false, {VK_ESCAPE, VK_DOWN, VK_RETURN}, O::Chosen, 40001},
        {"Alt again closes", 0, false, {VK_MENU, VK_RETURN}, O::Closed, 0},
        {"F10 closes", 'M', false, {kF10}, O::Closed, 0},
        {"unknown letter does nothing", 'M', false, {'z', 'v'}, O::Chosen, 40004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy, so greying Screen mode does not leak into the next one.
        std::vector<MenuView> copy = items;
        if (c.greyScreenMode) copy[0].items[0].state = MF_GRAYED;
        MenuNavigator nav(copy, true, c.mnemonic);
        for (int k : c.keys) {
            // Numbers in this set go to Key, the rest to Char. A letter in the table must not
            // share a value with one of these keys: 'y' is 0x79, the same as kF10.
            const bool nav_key = (k >= VK_LEFT && k <= VK_DOWN) || k == VK_RETURN || k == VK_ESCAPE || k == VK_MENU ||
                                 k == kF10;
            if (nav_key) {
                nav.Key(k);
            } else {
                nav.Char(static_cast<char>(k));
            }
        }
        EXPECT_EQ(nav.Result(), c.outcome);
        EXPECT_EQ(nav.Chosen(), c.chosen);
    }

    MenuNavigator mouse(items, true);
    mouse.Click(0, 0);
    // Level 0 is the bar and level 1 the popup, so two levels mean the popup is open. Click and
    // Hover take the level first, then the position in it.
    ASSERT_EQ(mouse.Levels().size(), 2u);
    mouse.Hover(0, 1);  // moving along the bar closes the popup of a command
    EXPECT_EQ(mouse.Levels().size(), 1u);
    // Once the menu is active, hovering alone opens the popup again; no click is needed.
    mouse.Hover(0, 0);
    ASSERT_EQ(mouse.Levels().size(), 2u);
    EXPECT_EQ(mouse.Click(1, 4), MenuNavigator::Outcome::Open);  // the separator
    EXPECT_EQ(mouse.Click(1, 1), MenuNavigator::Outcome::Chosen);
    EXPECT_EQ(mouse.Chosen(), 40002u);

    MenuNavigator toggle(items, true);
    toggle.Click(0, 0);
    // A second click on the bar item whose popup is open ends the whole menu, not just the popup.
    EXPECT_EQ(toggle.Click(0, 0), MenuNavigator::Outcome::Closed);
    MenuNavigator outside(items, true);
    // Position -1 stands for a click that hit no item.
    EXPECT_EQ(outside.Click(0, -1), MenuNavigator::Outcome::Closed);
    // With no items there is nothing to navigate, so the result is Closed from the start.
    EXPECT_EQ(MenuNavigator({}, false).Result(), MenuNavigator::Outcome::Closed);
    DestroyMenu(bar);
}

struct Seen {
    UINT msg;
    WPARAM wParam;
};
// Guards gSeen; MenuProc, Clear and the fixture's Seen each take it.
std::mutex gMutex;
std::vector<Seen> gSeen;

// Notes the messages under test and then passes every message on. The default procedure has to
// run, because it is what opens menus, minimises and closes in these tests.
LRESULT MenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ENTERMENULOOP || msg == WM_EXITMENULOOP || msg == WM_INITMENU || msg == WM_INITMENUPOPUP ||
        msg == WM_COMMAND || msg == WM_SYSCOMMAND) {
        std::lock_guard<std::mutex> lock(gMutex);
        // The wParam of these two is a menu handle, which differs from run to run. Storing 0 lets
        // the expected lists be written as constants.
        gSeen.push_back({msg, msg == WM_INITMENU || msg == WM_INITMENUPOPUP ? 0 : wParam});
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Gives each test a visible window carrying the game's bar. The queue and the menu record are
// emptied before and after, so neither answers nor messages pass from one test to another.
class MenuLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &MenuProc;
        wc.lpszClassName = "Pmk Menu Test";
        RegisterClassExA(&wc);
        DiscardThreadQueue();
        ResetMenus();
        bar_ = MakeGameBar();
        hwnd_ = CreateWindowExA(0, "Pmk Menu Test", "m", WS_CAPTION | WS_VISIBLE, 0, 0, 200, 150, nullptr, bar_, nullptr,
                                nullptr);
        ASSERT_NE(hwnd_, nullptr);
        // Creating the window may already have sent messages; the tests count from here.
        Clear();
    }
    void TearDown() override {
        // The Alt+F4 test arrives here with its window already destroyed. The class is
        // unregistered only after the window is gone, since a class in use cannot be removed.
        DestroyWindow(hwnd_);
        DestroyMenu(bar_);
        DiscardThreadQueue();
        UnregisterClassA("Pmk Menu Test", nullptr);
        ResetMenus();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(gMutex);
        gSeen.clear();
    }
    // Dispatches what is queued, with the translation a message loop does.
    void Pump() { pmk::testsupport::PumpMessages(true); }
    // Returns a copy made under the lock, as pairs that compare with ==. Inside the fixture the
    // name Seen means this method, not the struct.
    std::vector<std::pair<UINT, WPARAM>> Seen() {
        std::lock_guard<std::mutex> lock(gMutex);
        std::vector<std::pair<UINT, WPARAM>> out;
        for (auto& s : gSeen) out.push_back({s.msg, s.wParam});
        return out;
    }
    HMENU bar_ = nullptr;
    HWND hwnd_ = nullptr;
};

using Messages = std::vector<std::pair<UINT, WPARAM>>;

TEST_F(MenuLoopTest, AltLetterOpensTheBarAndPostsTheChosenCommand) {
    AnswerMenuKeys({'D'});
    SendMessageA(hwnd_, WM_SYSCOMMAND, SC_KEYMENU, 'm');
    Pump();
    // The whole list is compared, so an extra message fails as well. WM_COMMAND comes after
    // WM_EXITMENULOOP because it waits in the queue until Pump.
    EXPECT_EQ(Seen(), (Messages{{WM_SYSCOMMAND, SC_KEYMENU},
                                {WM_ENTERMENULOOP, 0},
                                {WM_INITMENU, 0},
                                {WM_EXITMENULOOP, 0},
                                {WM_COMMAND, 40001}}));
    ASSERT_EQ(TrackedMenus().size(), 1u);
    EXPECT_TRUE(TrackedMenus()[0].bar);
    EXPECT_EQ(TrackedMenus()[0].mnemonic, 'm');

    // Greyed: the same keys choose nothing; a command answered for a greyed item does not count.
    EnableMenuItem(bar_, 40001, MF_BYCOMMAND | MF_GRAYED);
    Clear();
    AnswerMenuKeys({'D'});
    // Two answers are queued for the two openings that follow; neither may lead to a WM_COMMAND.
    AnswerMenu(40001);
    SendMessageA(hwnd_, WM_SYSCOMMAND, SC_KEYMENU, 'm');
    SendMessageA(hwnd_, WM_SYSCOMMAND, SC_MOUSEMENU, 0);
    Pump();
    for (auto& s : Seen()) EXPECT_NE(s.first, static_cast<UINT>(WM_COMMAND));
    // One opening from the first half and two from here, as the record was not reset in between.
    EXPECT_EQ(TrackedMenus().size(), 3u);
    EXPECT_TRUE(TrackedMenus()[2].byMouse);

    // A letter no bar item answers to opens nothing.
    Clear();
    SendMessageA(hwnd_, WM_SYSCOMMAND, SC_KEYMENU, 'z');
    // No Pump is needed: the system command is sent, and the missing WM_ENTERMENULOOP shows that
    // no loop began.
    EXPECT_EQ(Seen(), (Messages{{WM_SYSCOMMAND, SC_KEYMENU}}));
}

TEST_F(MenuLoopTest, AltAloneAndF10OpenTheBarButAltWithAnotherKeyDoesNot) {
    struct Case {
        const char* name;
        // Scan codes in order, with true for down and false for up.
        std::vector<std::pair<uint8_t, bool>> keys;
        size_t menus;
    } cases[] = {
        {"Alt alone", {{kDikAlt, true}, {kDikAlt, false}}, 1},
        {"F10", {{kDikF10, true}, {kDikF10, false}}, 1},
        {"Alt+Enter", {{kDikAlt, true}, {kDikEnter, true}, {kDikEnter, false}, {kDikAlt, false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record adds up over openings, so each case starts it afresh.
        ResetMenus();
        for (auto [key, down] : c.keys) {
            KeyEvent(hwnd_, key, down);
            Pump();
        }
        EXPECT_EQ(TrackedMenus().size(), c.menus);
        if (c.menus) {
            // Opened without a letter, so no mnemonic is passed on.
            EXPECT_EQ(TrackedMenus()[0].mnemonic, 0);
        }
    }
}

// A busy loop reads a shortcut's key messages after the keys went up: the
// accelerator goes by the Alt state the key message carries, not the state now.
TEST_F(MenuLoopTest, AltEnterIsTheAcceleratorsWhenReadAfterItsKeysWentUp) {
    const ACCEL altEnter{FVIRTKEY | FALT, VK_RETURN, 40001};
    HACCEL table = CreateAcceleratorTableA(&altEnter, 1);
    ASSERT_NE(table, nullptr);
    // Works like a game's message loop: a message the accelerator table takes is neither
    // translated nor dispatched. Pump does not consult the table, hence this local loop.
    auto deliver = [&] {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (TranslateAcceleratorA(hwnd_, table, &m) != 0) continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    };
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, bool>> keys;
        // When false, Alt is already up by the time Enter's message is read, so only the state
        // stored with the message can still match FALT.
        bool readEachKey;  // else all are read once every key is up
        size_t commands;
    } cases[] = {
        {"read after the keys went up", {{kDikAlt, true}, {kDikEnter, true}, {kDikEnter, false}, {kDikAlt, false}}, false, 1},
        {"read as they come", {{kDikAlt, true}, {kDikEnter, true}, {kDikEnter, false}, {kDikAlt, false}}, true, 1},
        {"Enter before Alt", {{kDikEnter, true}, {kDikAlt, true}, {kDikAlt, false}, {kDikEnter, false}}, false, 0},
        {"Enter alone", {{kDikEnter, true}, {kDikEnter, false}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        for (auto [key, down] : c.keys) {
            KeyEvent(hwnd_, key, down);
            if (c.readEachKey) deliver();
        }
        deliver();
        size_t commands = 0;
        // The high word 1 marks a command from an accelerator: 40001 + 65536 = 105537. A menu
        // choice has 0 there and is not counted.
        for (auto [msg, wParam] : Seen()) commands += msg == WM_COMMAND && wParam == (40001u | 1u << 16) ? 1 : 0;
        EXPECT_EQ(commands, c.commands);
    }
    DestroyAcceleratorTable(table);
}

TEST_F(MenuLoopTest, PopupReturnsOrPostsTheCommand) {
    HMENU popup = CreateMenu();
    AppendMenuA(popup, MF_STRING, 7, "Seven(&S)");
    AppendMenuA(popup, MF_STRING | MF_GRAYED, 8, "Eight(&E)");
    AnswerMenu(7);
    // With TPM_RETURNCMD the id is the return value, and the list below holds no WM_COMMAND.
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 30, 40, 0, hwnd_, nullptr), 7);
    // The 1 in the enter and exit messages marks a popup opened by TrackPopupMenu; the bar's carry
    // 0.
    EXPECT_EQ(Seen(), (Messages{{WM_ENTERMENULOOP, 1}, {WM_INITMENUPOPUP, 0}, {WM_EXITMENULOOP, 1}}));
    ASSERT_EQ(TrackedMenus().size(), 1u);
    EXPECT_FALSE(TrackedMenus()[0].bar);
    EXPECT_EQ(TrackedMenus()[0].x, 30);
    Clear();
    AnswerMenu(8);  // greyed
    // A greyed answer counts as no choice, which is reported as 0.
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, hwnd_, nullptr), 0);
    AnswerMenu(7);
    // Without TPM_RETURNCMD the result is only success, 1, and the id travels in a posted
    // WM_COMMAND.
    EXPECT_EQ(TrackPopupMenu(popup, TPM_NONOTIFY, 0, 0, 0, hwnd_, nullptr), 1);
    Pump();
    // The three loop messages belong to the greyed call, which had no TPM_NONOTIFY. The second
    // call suppresses its own and adds only the command.
    EXPECT_EQ(Seen(), (Messages{{WM_ENTERMENULOOP, 1}, {WM_INITMENUPOPUP, 0}, {WM_EXITMENULOOP, 1}, {WM_COMMAND, 7}}));
    DestroyMenu(popup);
}

TEST_F(MenuLoopTest, DefaultSystemCommandsMinimiseAndRestore) {
    SendMessageA(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(hwnd_));
    SendMessageA(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(hwnd_));
    // These system commands go through the same default handling as SC_KEYMENU but must not open a
    // menu.
    EXPECT_TRUE(TrackedMenus().empty());
}

TEST_F(MenuLoopTest, AltF4SendsTheCloseCommandWhichClosesTheWindow) {
    KeyEvent(hwnd_, kDikF4, true);  // F4 alone is an ordinary key
    KeyEvent(hwnd_, kDikF4, false);
    Pump();
    EXPECT_TRUE(Seen().empty());
    EXPECT_TRUE(IsWindow(hwnd_));
    KeyEvent(hwnd_, kDikAlt, true);
    KeyEvent(hwnd_, kDikF4, true);
    Pump();
    EXPECT_EQ(Seen(), (Messages{{WM_SYSCOMMAND, SC_CLOSE}}));
    EXPECT_FALSE(IsWindow(hwnd_));  // the default close destroys it
    // The keys go up as the window is gone.
    KeyEvent(hwnd_, kDikF4, false);
    KeyEvent(hwnd_, kDikAlt, false);
    Pump();
}

TEST_F(MenuLoopTest, HostSeesTheBarAfterDrawMenuBar) {
    HostWindow host;
    ASSERT_TRUE(GetHostWindow(hwnd_, &host));
    ASSERT_EQ(host.menuBar.size(), 5u);
    EXPECT_EQ(host.menuBar[0].items[0].state, 0u);
    EnableMenuItem(bar_, 40001, MF_BYCOMMAND | MF_GRAYED);
    DrawMenuBar(hwnd_);
    // The struct is filled by the call, so it has to be fetched again to see the greyed item.
    ASSERT_TRUE(GetHostWindow(hwnd_, &host));
    EXPECT_EQ(host.menuBar[0].items[0].state, MF_GRAYED);
    EXPECT_TRUE(host.menuBar[0].items[4].Separator());
}

}  // namespace
}  // namespace platform
