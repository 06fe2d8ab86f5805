// The desktop backend's message box on a real X server: it must take the
// keyboard by itself, with no window manager to hand it the focus and the
// pointer nowhere near it, and give the keyboard back when it goes.
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/MessageBoxPainter.h"
#include "platform/win/Dialog.h"
#include "platform/win/MessageBoxNavigator.h"
#include "tests/sdl/PumpUntil.h"
#include "tests/sdl/SdlWindowTest.h"
#include "tests/sdl/XScreen.h"
#include "tests/support/PngWriter.h"

namespace platform {
namespace {

LRESULT BoxOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class SdlMessageBoxTest : public SdlWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenWindow({"Sdl Box Owner", title_, &BoxOwnerProc, {100, 100, 600, 500}},
                                           [this] { return xtest::WaitForWindow(title_, 0) != 0; }));
        owner_ = xtest::WaitForWindow(title_, 3000);
        ASSERT_NE(owner_, 0ul);
        ASSERT_NO_FATAL_FAILURE(FocusWindow(5, 5));
        // The pointer goes to a corner no box covers: the box must not need it.
        ASSERT_TRUE(xtest::Xdotool("mousemove 1270 1010"));
    }

    // Shows a box from this (the window) thread while a user thread waits for it, checks that it
    // took the keyboard, then runs act on it and waits for it to go.
    struct Seen {
        bool shown = false;
        bool focused = false;
        bool acted = false;
        int answer = 0;
    };
    Seen Show(HWND owner, const std::string& caption, const std::string& text, UINT type,
              const std::function<bool(unsigned long box)>& act) {
        Seen seen;
        std::atomic<bool> shown{false}, focused{false}, acted{false};
        std::thread user([&] {
            const unsigned long box = xtest::WaitForWindow(caption, 20000);
            shown = box != 0;
            if (!box) return;
            focused = WaitFor([&] { return xtest::FocusedTopLevel() == box; }, 5000);
            acted = focused && act(box) && WaitFor([&] { return xtest::WaitForWindow(caption, 0) != box; }, 5000);
            // A box left up is answered through a focus given from outside, so the test goes on.
            for (const char* key : {"Escape", "Return"}) {
                if (acted || xtest::WaitForWindow(caption, 0) != box) break;
                xtest::Xdotool("windowfocus --sync " + std::to_string(box) + " key " + key, 20);
                WaitFor([&] { return xtest::WaitForWindow(caption, 0) != box; }, 2000);
            }
        });
        seen.answer = MessageBoxA(owner, text.c_str(), caption.c_str(), type);
        user.join();
        seen.shown = shown;
        seen.focused = focused;
        seen.acted = acted;
        return seen;
    }

    const char* title_ = "pellmark box owner";
    unsigned long owner_ = 0;
};

TEST_F(SdlMessageBoxTest, KeysAnswerTheBoxWithoutAPointerOrWindowManager) {
    struct Case {
        const char* name;
        UINT type;
        const char* keys;
        int answer;
    } cases[] = {
        {"Return takes the default", MB_YESNO | MB_ICONQUESTION, "Return", IDYES},
        {"the second button as default", MB_YESNO | MB_DEFBUTTON2, "Return", IDNO},
        {"Escape cancels", MB_OKCANCEL | MB_ICONHAND, "Escape", IDCANCEL},
        {"Escape on a lone button", MB_OK | MB_ICONEXCLAMATION, "Escape", IDOK},
        {"Escape answers no question", MB_YESNO, "Escape Return", IDYES},
        {"Right moves on", MB_YESNO, "Right Return", IDNO},
        {"Tab goes round", MB_YESNOCANCEL, "Tab Tab Tab Tab Return", IDNO},
        {"shift+Tab goes back", MB_ABORTRETRYIGNORE, "shift+Tab Return", IDIGNORE},
        {"Left from the first to the last", MB_RETRYCANCEL, "Left space", IDCANCEL},
    };
    for (const Case& c : cases) {
        for (HWND owner : {window_, static_cast<HWND>(nullptr)}) {
            SCOPED_TRACE(std::string(c.name) + (owner ? ", over the window" : ", on the desktop"));
            const std::string caption = std::string("pellmark box ") + c.name;
            const Seen seen = Show(owner, caption, "\x82\xA0 ?", c.type, [&](unsigned long) {
                return xtest::Xdotool(std::string("key --delay 60 ") + c.keys, 20);
            });
            EXPECT_TRUE(seen.shown) << "no box showed";
            EXPECT_TRUE(seen.focused) << "the box never got the keyboard";
            EXPECT_TRUE(seen.acted);
            EXPECT_EQ(seen.answer, c.answer);
            // The keyboard goes back to the game's window.
            EXPECT_TRUE(WaitFor([&] { return xtest::FocusedTopLevel() == owner_; }, 3000));
        }
    }
}

TEST_F(SdlMessageBoxTest, TheCloseBoxAndClicksAnswer) {
    MessageBoxPainter painter;
    struct Case {
        const char* name;
        UINT type;
        int click;  // the button clicked; -1 the window's close box pressed, -2 the drawn close box
        int answer;
    } cases[] = {
        {"a click on the second button", MB_YESNO, 1, IDNO},
        {"the window's close box cancels", MB_YESNOCANCEL, -1, IDCANCEL},
        {"the drawn close box cancels", MB_OKCANCEL, -2, IDCANCEL},
        {"a close box on a lone button", MB_OK, -1, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caption = std::string("pellmark box ") + c.name;
        const std::string text = "\x82\xA0 ?";
        const MessageBoxLayout layout = painter.Layout(caption, text, MessageBoxButtons(c.type));
        const Seen seen = Show(window_, caption, text, c.type, [&](unsigned long box) {
            if (c.click == -1) return xtest::PressCloseBox(box);
            xtest::Geometry g;
            if (!xtest::WindowPlace(box, &g)) return false;
            const RECT r = c.click == -2 ? layout.closeBox : layout.buttons[static_cast<size_t>(c.click)];
            const int x = g.x + (r.left + r.right) / 2, y = g.y + (r.top + r.bottom) / 2;
            return xtest::Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        });
        EXPECT_TRUE(seen.focused) << "the box never got the keyboard";
        EXPECT_TRUE(seen.acted);
        EXPECT_EQ(seen.answer, c.answer);
        ASSERT_TRUE(xtest::Xdotool("mousemove 1270 1010"));
    }
}

// A long Japanese text in the box as the player sees it: the caption, the text wrapped inside the
// box, the buttons. The picture is written for a look.
TEST_F(SdlMessageBoxTest, ALongJapaneseTextIsWrappedInsideTheBox) {
    // "セーブデータ作成フォルダを読み込めません。" three times, then a path with no break in it.
    std::string text;
    for (int i = 0; i < 3; ++i) {
        text += "\x83Z\x81[\x83u\x83" "f\x81[\x83^\x8D\xEC\x90\xAC\x83t\x83H\x83\x8B\x83_\x82\xF0\x93\xC7\x82\xDD"
                "\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42";
    }
    text += "\nZ:\\home\\player\\Documents\\Game SaveData";
    const std::string caption = "pellmark box picture";
    MessageBoxPainter painter;
    const MessageBoxLayout layout = painter.Layout(caption, text, MessageBoxButtons(MB_YESNO));
    EXPECT_LE(layout.width, MessageBoxPainter::kMaxTextWidth + 40);
    EXPECT_GE(layout.lines.size(), 3u);
    std::vector<uint32_t> picture;
    const Seen seen = Show(window_, caption, text, MB_YESNO | MB_ICONQUESTION, [&](unsigned long box) {
        xtest::Geometry g;
        const bool drawn = WaitFor([&] {
            if (!xtest::WindowPlace(box, &g)) return false;
            picture = xtest::Grab(g.x, g.y, g.width, g.height);
            // Drawn once the caption strip and the focused button's edge show.
            const RECT& yes = layout.buttons[0];
            return g.width == layout.width && g.height == layout.height && !picture.empty() &&
                   picture[size_t(4) * g.width + 4] == MessageBoxPainter::kCaption &&
                   picture[size_t(yes.top) * g.width + (yes.left + yes.right) / 2] == MessageBoxPainter::kFocusEdge;
        }, 5000);
        const std::string path = ::testing::TempDir() + "pellmark-message-box.png";
        if (!picture.empty() &&
            pmk::testsupport::WritePng(path, reinterpret_cast<const uint8_t*>(picture.data()), g.width, g.height,
                                       g.width * 4)) {
            std::printf("the box: %s\n", path.c_str());
        }
        return drawn && xtest::Xdotool("key Return");
    });
    EXPECT_TRUE(seen.focused);
    EXPECT_TRUE(seen.acted) << "the box was never drawn as laid out";
    EXPECT_EQ(seen.answer, IDYES);
}

}  // namespace
}  // namespace platform
