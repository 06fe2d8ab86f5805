#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/backend/MenuPainter.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/win/Menu.h"
#include "platform/win/Message.h"
#include "platform/win/SessionEnd.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"
#include "tests/sdl/PumpUntil.h"
#include "tests/sdl/SdlWindowTest.h"
#include "tests/sdl/XScreen.h"

namespace platform {
namespace {


std::vector<UINT> gCommands;
bool gPainted = false;
std::atomic<bool> gInMenuLoop{false};
std::atomic<bool> gQueriedInMenuLoop{false};

LRESULT MenuWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) gCommands.push_back(static_cast<UINT>(wParam & 0xFFFF));
    if (msg == WM_PAINT) gPainted = true;
    if (msg == WM_ENTERMENULOOP) gInMenuLoop = true;
    if (msg == WM_EXITMENULOOP) gInMenuLoop = false;
    if (msg == WM_QUERYENDSESSION && gInMenuLoop) gQueriedInMenuLoop = true;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

size_t CountColour(const std::vector<uint32_t>& pixels, uint32_t colour) {
    return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), colour));
}

// The menu bar in its strip over the picture, opened by keys and by the mouse.
class SdlMenuTest : public SdlWindowTest {
protected:
    static constexpr int kX = 60, kY = 80, kWidth = 240, kHeight = 160;

    void SetUp() override {
        gCommands.clear();
        gPainted = false;
        HMENU system = CreateMenu();
        AppendMenuA(system, MF_STRING, 40001, "Mode(&D)\tShift+D");
        AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(system, MF_STRING, 40004, "Version(&V)\tShift+V");
        bar_ = CreateMenu();
        AppendMenuA(bar_, MF_POPUP, reinterpret_cast<uintptr_t>(system), "System(&M)");
        AppendMenuA(bar_, MF_STRING, 40005, "Settings(&C)");
        ASSERT_NO_FATAL_FAILURE(OpenWindow({"Sdl Menu Test", title_, &MenuWindowProc, {kX, kY, kX + kWidth, kY + kHeight}, bar_},
                                           [] { return gPainted; }));
        // The window's rect holds the bar; the picture is the client's size.
        const RECT c = Client();
        height_ = c.bottom - c.top;
        ASSERT_EQ(height_, kHeight - GetSystemMetrics(SM_CYMENU));
        picture_.assign(static_cast<size_t>(kWidth) * height_, 0x204060);
        GetBackend().PresentFrame(window_, {picture_.data(), kWidth, height_, kWidth * 4});
    }

    void TearDown() override {
        if (IsWindow(window_)) DestroyWindow(window_);
        DestroyMenu(bar_);
        SdlWindowTest::TearDown();
    }

    void Focus() {
        FocusWindow(5, 40);
        PumpUntil([] { return false; }, 100);
    }

    // Runs xdotool on another thread once the menu loop holds this one.
    std::thread Later(const std::string& args) {
        return std::thread([args] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!gInMenuLoop && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            xtest::Xdotool(args);
        });
    }

    const char* title_ = "pellmark menu test";
    HMENU bar_ = nullptr;
    std::vector<uint32_t> picture_;
    int height_ = 0;
};

TEST_F(SdlMenuTest, StripAboveTheClientAndGreyedItemsRefused) {
    const RECT c = Client();
    const int strip = GetSystemMetrics(SM_CYMENU);
    ASSERT_TRUE(PumpUntil([&] { return xtest::Grab(c.left, c.top, kWidth, height_) == picture_; }, 3000))
        << "the client keeps its size and picture below the strip";
    std::vector<uint32_t> bar = xtest::Grab(c.left, c.top - strip, kWidth, strip);
    EXPECT_GT(CountColour(bar, MenuPainter::kFace), bar.size() / 2);
    EXPECT_GT(CountColour(bar, MenuPainter::kText), 0u);  // the labels

    Focus();
    struct Case {
        const char* name;
        bool grey;
        std::string keys;
        std::vector<UINT> commands;
    } cases[] = {
        {"Alt, M, D", false, "key d", {40001}},
        {"greyed: D does nothing, Esc twice closes", true, "key d Escape Escape", {}},
        {"arrows skip the separator", false, "key Down Return", {40004}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EnableMenuItem(bar_, 40001, MF_BYCOMMAND | (k.grey ? MF_GRAYED : MF_ENABLED));
        DrawMenuBar(window_);
        gCommands.clear();
        ASSERT_TRUE(xtest::Xdotool("key alt+m"));
        std::atomic<bool> typed{false};
        std::thread typist([&] {
            Later(k.keys).join();
            typed = true;
        });
        // Until the keys are typed and the loop has ended with its command, if any.
        PumpUntil([&] { return typed && !gInMenuLoop && (k.commands.empty() || !gCommands.empty()); }, 8000);
        typist.join();
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(gCommands, k.commands);
    }

    // A click on the bar opens the popup, drawn over the picture with the greyed item grey;
    // a click on an item picks it.
    EnableMenuItem(bar_, 40001, MF_BYCOMMAND | MF_GRAYED);
    DrawMenuBar(window_);
    gCommands.clear();
    ASSERT_TRUE(xtest::Xdotool("mousemove " + std::to_string(c.left + 10) + " " + std::to_string(c.top - strip / 2) +
                               " click 1"));
    std::vector<uint32_t> popup;
    std::thread picker([&] {
        // Until the popup shows, its greyed item grey.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            popup = xtest::Grab(c.left, c.top, kWidth, 60);
            if (CountColour(popup, MenuPainter::kGrey) > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < until);
        // Third row of the popup: the version item (19 pixels a row, 8 for the separator, 3 of border).
        xtest::Xdotool("mousemove " + std::to_string(c.left + 30) + " " + std::to_string(c.top + 3 + 19 + 8 + 9) +
                       " click 1");
    });
    PumpUntil([] { return !gCommands.empty(); }, 3000);
    picker.join();
    EXPECT_EQ(gCommands, std::vector<UINT>{40004});
    EXPECT_GT(CountColour(popup, MenuPainter::kGrey), 0u);
    EXPECT_GT(CountColour(popup, MenuPainter::kFace), 0u);
}

// Alt alone gives the bar the keyboard; a logout (SIGTERM's question from its watching thread)
// must still reach the window and be answered while the bar holds it, not after the player's Esc.
TEST_F(SdlMenuTest, ALogoutIsAnsweredWhileTheBarHasTheKeyboard) {
    Focus();
    gInMenuLoop = false;
    gQueriedInMenuLoop = false;
    std::atomic<bool> asked{false}, answered{false}, escaped{false};
    std::thread logout([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!gInMenuLoop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        asked = gInMenuLoop.load();
        if (!asked) return;
        // Escape closes the bar after a while, so an unanswered question cannot hang the test.
        std::thread closer([&] {
            for (int i = 0; i < 150 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!answered) {
                escaped = true;
                xtest::Xdotool("key Escape");
            }
        });
        EndSession();
        answered = true;
        closer.join();
        // The bar, still open, holds this test's thread: the player closes it.
        if (!escaped) xtest::Xdotool("key Escape");
    });
    ASSERT_TRUE(xtest::Xdotool("key alt"));
    PumpUntil([&] { return answered.load(); }, 8000);
    logout.join();
    PumpUntil([] { return !gInMenuLoop; }, 2000);
    EXPECT_TRUE(asked) << "Alt alone did not open the bar";
    EXPECT_TRUE(answered);
    EXPECT_FALSE(escaped) << "the question waited until Escape closed the bar";
    EXPECT_TRUE(gQueriedInMenuLoop);
}

// The full-screen menu strip: a topmost window with the bar, owned by a window over the whole
// screen (the Xvfb screen of the suite, 1280x1024), shown over its picture and hidden again.
class SdlFullScreenStripTest : public SdlWindowTest {
protected:
    static constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
    static constexpr uint32_t kPicture = 0x204060;

    void SetUp() override {
        gCommands.clear();
        gPainted = false;
        system_ = CreateMenu();
        AppendMenuA(system_, MF_STRING, 40001, "Mode(&D)");
        AppendMenuA(system_, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(system_, MF_STRING, 40004, "Version(&V)");
        AppendMenuA(system_, MF_STRING, 40006, "Close(&X)");
        bar_ = CreateMenu();
        AppendMenuA(bar_, MF_POPUP, reinterpret_cast<uintptr_t>(system_), "System(&M)");
        ASSERT_NO_FATAL_FAILURE(OpenWindow({"Sdl Strip Test", title_, &MenuWindowProc, {0, 0, kScreenWidth, kScreenHeight}},
                                           [] { return gPainted; }));
        picture_.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, kPicture);
        GetBackend().PresentFrame(window_, {picture_.data(), kScreenWidth, kScreenHeight, kScreenWidth * 4});
        ASSERT_TRUE(PumpUntil([] { return xtest::Grab(600, 500, 1, 1) == std::vector<uint32_t>{kPicture}; }, 5000))
            << "the full-screen picture never showed";
    }

    void TearDown() override {
        if (IsWindow(strip_)) DestroyWindow(strip_);
        if (IsWindow(window_)) DestroyWindow(window_);
        DestroyMenu(bar_);  // the popup goes with it
        SdlWindowTest::TearDown();
    }

    // The bar's strip across the top of the screen shows its face and a label.
    static bool StripShown() {
        const std::vector<uint32_t> bar = xtest::Grab(0, 0, 200, GetSystemMetrics(SM_CYMENU));
        return CountColour(bar, MenuPainter::kFace) > bar.size() / 2 && CountColour(bar, MenuPainter::kText) > 0;
    }

    const char* title_ = "pellmark strip owner";
    const char* stripTitle_ = "pellmark strip";
    HMENU system_ = nullptr;
    HMENU bar_ = nullptr;
    HWND strip_ = nullptr;
    std::vector<uint32_t> picture_;
};

// The strip takes no window manager's frame and never the keyboard; its popup drops down whole
// below it (its last items lie past the strip window's own height) and is picked by a click.
TEST_F(SdlFullScreenStripTest, ThePopupDropsDownWholeAndTheKeyboardStaysWithTheGame) {
    const unsigned long game = xtest::WaitForWindow(title_, 5000);
    ASSERT_NE(game, 0ul);
    const int bar = GetSystemMetrics(SM_CYMENU);
    struct Case {
        const char* name;
        uint32_t style;
    } cases[] = {
        {"with a caption", WS_CAPTION | WS_SYSMENU},
        {"a popup", WS_POPUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gCommands.clear();
        ASSERT_NO_FATAL_FAILURE(FocusWindow(600, 500));
        // The bar at the top of the screen, the strip's own client (a bar high) below it.
        RECT frame{0, bar, kScreenWidth, 2 * bar};
        AdjustWindowRectEx(&frame, c.style, true, WS_EX_TOPMOST);
        strip_ = CreateWindowExA(WS_EX_TOPMOST, "Sdl Strip Test", stripTitle_, c.style, frame.left, frame.top,
                                 frame.right - frame.left, frame.bottom - frame.top, window_, bar_, nullptr, nullptr);
        ASSERT_NE(strip_, nullptr);
        ShowWindow(strip_, SW_SHOW);
        ASSERT_TRUE(PumpUntil(&StripShown, 5000)) << "the strip never showed";
        EXPECT_TRUE(xtest::Unmanaged(stripTitle_));
        EXPECT_TRUE(PumpUntil([&] { return xtest::FocusedTopLevel() == game; }, 3000))
            << "the strip took the keyboard";

        // The popup's "Close" row, the fourth: 3 of border, 19 a row, 8 for the separator.
        const int closeRow = bar + 3 + 19 + 8 + 19 + 9;
        std::atomic<bool> dropped{false};
        std::thread player([&] {
            xtest::Xdotool("mousemove 10 " + std::to_string(bar / 2) + " click 1");
            // The popup's rows show at the close row, below the strip window's own height.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!dropped && std::chrono::steady_clock::now() < until) {
                const std::vector<uint32_t> row = xtest::Grab(4, closeRow, 60, 1);
                dropped = CountColour(row, MenuPainter::kFace) > 0 && CountColour(row, kPicture) < row.size() / 2;
                if (!dropped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            xtest::Xdotool(dropped ? "mousemove 30 " + std::to_string(closeRow) + " click 1" : std::string("key Escape"));
        });
        PumpUntil([] { return !gCommands.empty(); }, 8000);
        player.join();
        EXPECT_TRUE(dropped) << "the popup was cut to the strip";
        EXPECT_EQ(gCommands, std::vector<UINT>{40006});

        ShowWindow(strip_, SW_HIDE);
        EXPECT_TRUE(PumpUntil([] { return !StripShown(); }, 3000));
        EXPECT_TRUE(PumpUntil([&] { return xtest::FocusedTopLevel() == game; }, 3000))
            << "the keyboard went nowhere when the strip went";
        DestroyWindow(strip_);
        strip_ = nullptr;
    }
}

}  // namespace
}  // namespace platform
