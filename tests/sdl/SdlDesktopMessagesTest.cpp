// Each message the game's window handles reaches it from what the X server reports: the player's
// keys, pointer and wheel, the keyboard focus coming and going, the menu bar, the close box, a
// window over ours going away, the window manager's maximise. Nothing here posts a message or sets
// a state itself: each row is an X action, done by xdotool or another client, as a player or the
// desktop does it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/MenuPainter.h"
#include "platform/win/Cursor.h"
#include "platform/win/DropFiles.h"
#include "platform/win/KeyState.h"
#include "platform/win/Menu.h"
#include "platform/win/Message.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"
#include "tests/sdl/MessageDump.h"
#include "tests/sdl/PumpUntil.h"
#include "tests/sdl/SdlWindowTest.h"
#include "tests/sdl/XScreen.h"

namespace platform {
// Named apart: the folder's files are compiled as one.
namespace desktop_messages {
namespace {

constexpr UINT kVersion = 40004;
constexpr WPARAM kAnyWParam = ~WPARAM(0);
constexpr LPARAM kAnyLParam = -1;

std::vector<MSG> gArrived;
std::atomic<bool> gInMenuLoop{false};
std::atomic<bool> gActive{false};  // as the last WM_ACTIVATEAPP said
std::string gDropped;  // the first file of the last drop

LRESULT Arrive(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    gArrived.push_back(m);
    if (msg == WM_ENTERMENULOOP) gInMenuLoop = true;
    if (msg == WM_EXITMENULOOP) gInMenuLoop = false;
    if (msg == WM_ACTIVATEAPP) gActive = wParam != 0;
    if (msg == WM_DROPFILES) {
        auto drop = reinterpret_cast<HDROP>(wParam);
        char name[260] = {};
        DragQueryFileA(drop, 0, name, sizeof name);
        gDropped = name;
        DragFinish(drop);
        return 0;
    }
    // The close and the maximise box are the game's to act on; here the window stays for the next row.
    if (msg == WM_CLOSE) return 0;
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MAXIMIZE) return 0;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

enum class Desktop { Any, WithWindowManager, WithoutWindowManager };

struct Expect {
    UINT message;
    WPARAM wParam = kAnyWParam;
    LPARAM lParam = kAnyLParam;
};

// True when the expected messages arrived to the window in this order (others may come between).
bool ArrivedInOrder(HWND window, const std::vector<Expect>& expected) {
    size_t next = 0;
    for (const MSG& m : gArrived) {
        if (next == expected.size()) break;
        const Expect& e = expected[next];
        if (m.hwnd == window && m.message == e.message && (e.wParam == kAnyWParam || m.wParam == e.wParam) &&
            (e.lParam == kAnyLParam || m.lParam == e.lParam)) {
            ++next;
        }
    }
    return next == expected.size();
}

bool LastActivationWasOn() {
    for (auto it = gArrived.rbegin(); it != gArrived.rend(); ++it) {
        if (it->message == WM_ACTIVATEAPP) return it->wParam != 0;
    }
    return false;
}

std::string Dump() { return xtest::DumpMessages(gArrived); }

// Polls on the calling thread until the condition holds or ms pass.
bool WaitFor(const std::function<bool()>& done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string At(int x, int y) { return "mousemove " + std::to_string(x) + " " + std::to_string(y); }

// A framed window with the maximise box and a menu bar, as the game's main window is, and another
// program's window to hand the keyboard to.
class SdlDesktopMessagesTest : public SdlWindowTest {
protected:
    static constexpr int kX = 200, kY = 160, kWidth = 240, kHeight = 160;
    static constexpr uint32_t kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

    void SetUp() override {
        gArrived.clear();
        gInMenuLoop = false;
        gDropped.clear();
        HMENU system = CreateMenu();
        AppendMenuA(system, MF_STRING, kVersion, "Version(&V)");
        bar_ = CreateMenu();
        AppendMenuA(bar_, MF_POPUP, reinterpret_cast<uintptr_t>(system), "System(&M)");
        std::string why;
        backend_ = xtest::StartSdl(&why);
        ASSERT_NE(backend_, nullptr) << why;
        SetBackend(backend_.get());
        spec_ = {"Sdl Desktop Messages Test", title_, &Arrive, {}, bar_};
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &Arrive;
        wc.lpszClassName = spec_.className;
        RegisterClassExA(&wc);
        RECT frame{0, 0, kWidth, kHeight};
        AdjustWindowRectEx(&frame, kStyle, true, 0);
        window_ = CreateWindowExA(0, spec_.className, title_, kStyle | WS_VISIBLE, kX, kY, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, bar_, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        DragAcceptFiles(window_, true);
        id_ = xtest::WaitForWindow(title_, 5000);
        ASSERT_NE(id_, 0ul);
        ASSERT_TRUE(xtest::Xdotool("mousemove 5 5"));
    }

    void TearDown() override {
        if (IsWindow(window_)) DestroyWindow(window_);
        DestroyMenu(bar_);
        SdlWindowTest::TearDown();
    }

    const char* title_ = "pellmark desktop messages";
    HMENU bar_ = nullptr;
    unsigned long id_ = 0;
};

TEST_F(SdlDesktopMessagesTest, EachHandledMessageComesFromTheXEventThatCausesIt) {
    xtest::OtherClient other("pellmark other program", 900, 800);
    const bool windowManager = xtest::WindowManagerRuns();
    const HWND w = window_;
    const int bar = GetSystemMetrics(SM_CYMENU);
    const std::string focusUs = "windowfocus --sync " + std::to_string(id_);
    constexpr LPARAM kOverClient = LPARAM((uint32_t(WM_MOUSEMOVE) << 16) | 1);  // hit test: the client area
    const auto clientPoint = [](int x, int y) { return LPARAM((uint32_t(y) << 16) | uint32_t(x)); };
    // Runs xdotool once the menu loop holds the window's thread.
    const auto inTheMenu = [](const std::string& args) {
        WaitFor([] { return gInMenuLoop.load(); }, 5000);
        xtest::Xdotool(args);
    };

    // The keyboard goes where away() sends it while the program is active; Alt goes down there, the
    // keyboard comes back, and Alt comes up.
    const auto heldAltThenFocus = [&](const std::function<void()>& away) {
        away();
        WaitFor([] { return !gActive.load(); }, 5000);
        xtest::Xdotool("keydown alt");
        xtest::Xdotool(focusUs);
        WaitFor([] { return gActive.load(); }, 5000);
        xtest::Xdotool("keyup alt");
        xtest::Xdotool("key Escape");
        xtest::Xdotool("key a");
    };
    const auto noMenuLoop = [] {
        return std::none_of(gArrived.begin(), gArrived.end(), [](const MSG& m) { return m.message == WM_ENTERMENULOOP; });
    };

    // The program starts inactive: the keyboard is with the other program.
    ASSERT_TRUE(other.Focus());
    ASSERT_TRUE(PumpUntil([&] { return xtest::FocusedTopLevel() != id_ && !LastActivationWasOn(); }, 10000))
        << Dump();

    struct Row {
        const char* name;
        std::function<void(const RECT& client)> act;  // on a thread of its own: a menu loop holds the window's
        std::vector<Expect> expected;
        Desktop needs = Desktop::Any;
        std::function<bool()> then = {};  // what holds once they have arrived
    } rows[] = {
        {"the keyboard comes to the window from another program",
         [&](const RECT&) { xtest::Xdotool(focusUs); },
         {{WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, 1}}},
        {"the keyboard goes to the other program",
         [&](const RECT&) { other.Focus(); },
         {{WM_ACTIVATE, 0}, {WM_ACTIVATEAPP, 0}}},
        {"the keyboard comes back", [&](const RECT&) { xtest::Xdotool(focusUs); },
         {{WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, 1}}},
        {"the pointer comes over the client area",
         [](const RECT& c) { xtest::Xdotool(At(c.left + 30, c.top + 30)); },
         {{WM_SETCURSOR, WPARAM(w), kOverClient}}},
        {"the program puts the pointer where it is (a new shape shows at once)",
         [](const RECT& c) { SetCursorPos(c.left + 30, c.top + 30); },
         {{WM_SETCURSOR, WPARAM(w), kOverClient}}},
        {"a key goes down and up", [](const RECT&) { xtest::Xdotool("key a"); },
         {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}},
        {"Alt alone opens the menu bar; Escape closes it",
         [&](const RECT&) {
             xtest::Xdotool("key alt");
             inTheMenu("key Escape");
         },
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}, {WM_ENTERMENULOOP}, {WM_EXITMENULOOP}}},
        // The window manager takes the Tab, and for it the keyboard for a moment: the Alt's release,
        // which the window gets or SDL makes up as the keyboard goes, is no Alt alone, away or back.
        {"Alt+Tab to the other program and back opens no menu",
         [&](const RECT&) {
             xtest::Xdotool("key alt+Tab");
             WaitFor([] { return !gActive.load(); }, 5000);
             xtest::Xdotool("key alt+Tab");
             WaitFor([] { return gActive.load(); }, 5000);
             xtest::Xdotool("key Escape");
             xtest::Xdotool("key a");
         },
         {{WM_ACTIVATEAPP, 0}, {WM_ACTIVATEAPP, 1}, {WM_KEYDOWN, 'A'}}, Desktop::WithWindowManager, noMenuLoop},
        // An Alt pressed before the keyboard came, released after: it opened no menu on the desktop
        // the game comes from. Escape would close a menu opened wrongly, so the A after it arrives
        // either way. First the Alt goes to another program, as with a window manager's Alt+click.
        {"an Alt held as the keyboard comes from another program, released, opens no menu",
         [&](const RECT&) { heldAltThenFocus([&] { other.Focus(); }); },
         {{WM_ACTIVATEAPP, 1}, {WM_SYSKEYUP, VK_MENU}, {WM_KEYDOWN, 'A'}}, Desktop::Any, noMenuLoop},
        // Then to no program: X hands the key to the window under the pointer, ours, while it has
        // no keyboard. A window manager gives the keyboard straight back to a window.
        {"an Alt pressed over the window while the keyboard is with none, released, opens no menu",
         [&](const RECT& c) {
             heldAltThenFocus([&] {
                 xtest::Xdotool(At(c.left + 40, c.top + 40));
                 xtest::FocusTheRoot();
             });
         },
         {{WM_ACTIVATEAPP, 1}, {WM_SYSKEYUP, VK_MENU}, {WM_KEYDOWN, 'A'}}, Desktop::WithoutWindowManager,
         noMenuLoop},
        {"a click on the menu bar, then on an item of its popup",
         [&](const RECT& c) {
             xtest::Xdotool(At(c.left + 10, c.top - bar / 2) + " click 1");
             // The popup drops down over the client: its first row, 3 pixels of border down.
             const int row = c.top + 3 + 9;
             WaitFor([&] {
                 const std::vector<uint32_t> line = xtest::Grab(c.left + 4, row, 40, 1);
                 return gInMenuLoop && std::count(line.begin(), line.end(), MenuPainter::kFace) > 0;
             },
                     5000);
             xtest::Xdotool(At(c.left + 30, row) + " click 1");
         },
         {{WM_ENTERMENULOOP}, {WM_EXITMENULOOP}, {WM_COMMAND, kVersion}}},
        {"the wheel turns up", [](const RECT&) { xtest::Xdotool("click 4"); }, {{WM_MOUSEWHEEL, WPARAM(120) << 16}}},
        {"the wheel turns down", [](const RECT&) { xtest::Xdotool("click 5"); },
         {{WM_MOUSEWHEEL, WPARAM(uint16_t(-120)) << 16}}},
        {"the left button", [](const RECT& c) { xtest::Xdotool(At(c.left + 11, c.top + 21) + " click 1"); },
         {{WM_LBUTTONDOWN, kAnyWParam, clientPoint(11, 21)}, {WM_LBUTTONUP, kAnyWParam, clientPoint(11, 21)}}},
        {"the right button", [](const RECT& c) { xtest::Xdotool(At(c.left + 12, c.top + 22) + " click 3"); },
         {{WM_RBUTTONDOWN, kAnyWParam, clientPoint(12, 22)}, {WM_RBUTTONUP, kAnyWParam, clientPoint(12, 22)}}},
        {"the middle button", [](const RECT& c) { xtest::Xdotool(At(c.left + 13, c.top + 23) + " click 2"); },
         {{WM_MBUTTONDOWN, kAnyWParam, clientPoint(13, 23)}, {WM_MBUTTONUP, kAnyWParam, clientPoint(13, 23)}}},
        {"another program's window over ours goes away",
         [](const RECT& c) {
             xtest::OtherClient over("pellmark window over", c.left + 20, c.top + 20, 120, 80, true);
             WaitFor([&] { return over.Viewable(); }, 5000);
         },
         {{WM_PAINT}}},
        {"a file manager drops a file on the window",
         [&](const RECT& c) {
             xtest::DropFiles(id_, c.left + 50, c.top + 40, "file:///tmp/pellmark%20drop.sav\r\n");
         },
         {{WM_DROPFILES}}, Desktop::Any, [] { return gDropped == "Z:\\tmp\\pellmark drop.sav"; }},
        {"the close box", [&](const RECT&) { xtest::PressCloseBox(id_); }, {{WM_CLOSE}}},
        {"the window manager's maximise", [&](const RECT&) { xtest::RequestMaximise(title_); },
         {{WM_SYSCOMMAND, SC_MAXIMIZE}}, Desktop::WithWindowManager},
        // The restore must find the window iconic: one not iconic would take it as the restore box
        // of a full screen and switch the screen mode.
        {"the window manager minimises the window and the player brings it back",
         [&](const RECT&) {
             xtest::Xdotool("windowminimize --sync " + std::to_string(id_));
             WaitFor([&] { return IsIconic(w); }, 5000);
             xtest::Xdotool("windowactivate --sync " + std::to_string(id_));
         },
         {{WM_SYSCOMMAND, SC_MINIMIZE}, {WM_SYSCOMMAND, SC_RESTORE}}, Desktop::WithWindowManager,
         [&] { return !IsIconic(w); }},
    };
    std::vector<std::string> skipped;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if ((r.needs == Desktop::WithWindowManager && !windowManager) ||
            (r.needs == Desktop::WithoutWindowManager && windowManager)) {
            skipped.push_back(r.name);
            continue;
        }
        PumpUntil([] { return true; });  // what came before the row is handled before it
        const RECT client = Client();
        gArrived.clear();
        std::atomic<bool> done{false};
        std::thread player([&] {
            r.act(client);
            done = true;
        });
        const bool arrived = PumpUntil([&] { return done && ArrivedInOrder(w, r.expected); }, 15000);
        player.join();
        EXPECT_TRUE(arrived) << Dump();
        if (r.then) EXPECT_TRUE(PumpUntil(r.then));
    }
    for (const std::string& name : skipped) std::printf("not for this desktop, not run: %s\n", name.c_str());
}

// A box of the program's own taking the keyboard from its window does not leave the program, nor
// does the keyboard coming back as the box goes: no WM_ACTIVATEAPP comes of either.
TEST_F(SdlDesktopMessagesTest, ABoxOfOursTakingTheKeyboardLeavesTheProgramActive) {
    ASSERT_TRUE(xtest::Xdotool("windowfocus --sync " + std::to_string(id_)));
    ASSERT_TRUE(PumpUntil([] { return LastActivationWasOn(); }, 10000)) << Dump();
    PumpUntil([] { return true; });
    gArrived.clear();
    const char* caption = "pellmark desktop messages box";
    std::atomic<bool> focused{false};
    std::thread player([&] {
        const unsigned long box = xtest::WaitForWindow(caption, 20000);
        focused = box != 0 && WaitFor([&] { return xtest::FocusedTopLevel() == box; }, 5000);
        // Past the time the program waits before it takes a lost keyboard as leaving.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        for (int i = 0; i < 5 && xtest::WaitForWindow(caption, 0) == box; ++i) {
            xtest::Xdotool("windowfocus --sync " + std::to_string(box) + " key Return", 20);
            WaitFor([&] { return xtest::WaitForWindow(caption, 0) != box; }, 2000);
        }
    });
    EXPECT_EQ(MessageBoxA(window_, "\x82\xA0 ?", caption, MB_OK), IDOK);
    player.join();
    EXPECT_TRUE(focused) << "the box never took the keyboard";
    EXPECT_TRUE(PumpUntil([&] { return xtest::FocusedTopLevel() == id_; }, 5000));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    PumpUntil([&] { return std::chrono::steady_clock::now() > until; }, 3000);
    EXPECT_TRUE(std::none_of(gArrived.begin(), gArrived.end(), [](const MSG& m) { return m.message == WM_ACTIVATEAPP; }))
        << Dump();
}

}  // namespace
}  // namespace desktop_messages
}  // namespace platform
