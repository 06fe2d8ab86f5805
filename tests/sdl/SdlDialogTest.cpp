#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "adv/app/DialogPanelPainter.h"
#include "adv/app/MessageBoxDialog.h"
#include "adv/app/VersionDialog.h"
#include "adv/app/WindowDialog.h"
#include "framework/input/InputManager.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/gdi/Screen.h"
#include "platform/win/Cursor.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "tests/sdl/PumpUntil.h"
#include "tests/sdl/SdlWindowTest.h"
#include "tests/sdl/XScreen.h"
#include "tests/support/MessageBoxPanel.h"

namespace pmk {
namespace {

using namespace platform;

bool gPainted = false;
// The game's input, fed the window's button messages as the game's window feeds it.
InputManager* gInput = nullptr;

LRESULT DialogHostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) gPainted = true;
    if (gInput && msg == WM_LBUTTONDOWN) gInput->OnLButtonDown();
    if (gInput && msg == WM_LBUTTONUP) gInput->OnLButtonUp();
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A message box the game draws in its own window, answered through the X server.
class SdlDialogTest : public SdlWindowTest {
protected:
    static constexpr int kX = 80, kY = 60, kWidth = 400, kHeight = 300;
    static constexpr uint32_t kPicture = 0x204060;

    void SetUp() override {
        gPainted = false;
        ASSERT_NO_FATAL_FAILURE(OpenWindow({"Sdl Dialog Test", title_, &DialogHostProc, {kX, kY, kX + kWidth, kY + kHeight}},
                                           [] { return gPainted; }));
        DrawOnScreen(window_, [](uint32_t* p, int w, int h) { std::fill(p, p + size_t(w) * h, kPicture); });
        const RECT c = Client();
        picture_.assign(size_t(kWidth) * kHeight, kPicture);
        ASSERT_TRUE(PumpUntil([&] { return xtest::Grab(c.left, c.top, kWidth, kHeight) == picture_; }, 3000));
        ASSERT_NO_FATAL_FAILURE(FocusWindow(5, 5));
        PumpUntil([] { return false; }, 100);
    }

    // Where a panel's window lands on the screen: centred in the client area.
    POINT DialogAt(const DialogPanel& panel) const {
        const RECT& r = panel.Rect();
        const int w = r.right - r.left + 2 * kDialogBorder, h = r.bottom - r.top + kDialogCaption + 2 * kDialogBorder;
        const RECT client = Client();
        // One larger than the window keeps its top-left in view.
        return {client.left + std::max(0, (kWidth - w) / 2), client.top + std::max(0, (kHeight - h) / 2)};
    }
    // A panel point on the screen, and as xdotool takes it.
    static POINT ScreenPoint(POINT dialog, int x, int y) {
        return {dialog.x + kDialogBorder + x, dialog.y + kDialogBorder + kDialogCaption + y};
    }
    static std::string OnScreen(POINT dialog, int x, int y) {
        const POINT p = ScreenPoint(dialog, x, y);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
    // Waits (on the user's thread) until the server shows the dialog's caption strip.
    static bool WaitDrawn(const DialogPanel& panel, POINT dialog) {
        const int w = panel.Rect().right - panel.Rect().left + 2 * kDialogBorder;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            // The strip's right end, clear of its text.
            const std::vector<uint32_t> strip = xtest::Grab(dialog.x + w - 12, dialog.y + kDialogBorder + 2, 8, 4);
            if (!strip.empty() && std::all_of(strip.begin(), strip.end(),
                                              [](uint32_t p) { return (p & 0xFFFFFF) == kPanelCaption; })) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    const char* title_ = "pellmark dialog test";
    std::vector<uint32_t> picture_;
};

TEST_F(SdlDialogTest, AMessageBoxDrawnInTheWindowAnswersKeysAndClicks) {
    struct Case {
        const char* name;
        uint32_t kind;
        bool clicks;  // the check box, then "いいえ", by the mouse; else the key
        const char* key;
        int result;
        uint8_t flag;
    } cases[] = {
        {"Return says yes", 2, false, "Return", 1, 7},
        {"Escape says no", 2, false, "Escape", 0, 7},
        {"ticked, then no by clicks", 3, true, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t flag = 7;
        DialogRequest request{c.kind, "question", "Caption", &flag, 0};
        testsupport::MessageBoxPanel box(request);
        DialogPanel& panel = box.panel;
        const POINT at = DialogAt(panel);
        const RECT client = Client();
        auto centre = [&](int id) {
            const PanelItem* item = panel.Find(id);
            return OnScreen(at, (item->rect.left + item->rect.right) / 2, (item->rect.top + item->rect.bottom) / 2);
        };
        const std::string checkAt = c.clicks ? centre(kBoxCheck) : "", noAt = c.clicks ? centre(kBoxNo) : "";
        std::atomic<bool> drawn{false}, answered{false};
        std::thread user([&] {
            drawn = WaitDrawn(panel, at);
            if (!drawn) return;
            if (c.clicks) {
                answered = xtest::Xdotool("mousemove " + checkAt + " click 1 sleep 0.2 mousemove " + noAt + " click 1");
            } else {
                answered = xtest::Xdotool(std::string("key ") + c.key);
            }
        });
        WindowDialog dialog(window_, panel);
        const int result = dialog.Run();
        user.join();
        EXPECT_TRUE(drawn) << "the dialog never showed on the screen";
        EXPECT_TRUE(answered);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(request.answer, c.result);
        EXPECT_EQ(flag, c.flag);
        // The picture comes back.
        EXPECT_TRUE(PumpUntil([&] { return xtest::Grab(client.left, client.top, kWidth, kHeight) == picture_; }, 3000));
    }
}

// A click that lands on a dialog drawn over the game is the dialog's: while it is up (a game's
// worker thread polls on) and once it has ended, the game's mouse reads no press and no held
// button, whichever kind reads it: the press made on the dialog, a release that comes after it
// closed, or a button held from the game and let go on the dialog. The next click on the game is
// the game's.
TEST_F(SdlDialogTest, AClickOnADialogIsNotTheGamesOnceItEnds) {
    struct Case {
        const char* name;
        const char* before;  // on the game, before the dialog opens
        const char* during;  // on the dialog's blank part, ended by its key
        const char* after;   // once it has closed
    } gestures[] = {
        {"a click on a blank part, then Return", "", "click 1 sleep 0.2 key Return", ""},
        {"pressed on it, Return, released after it closed", "", "mousedown 1 sleep 0.2 key Return", "mouseup 1"},
        {"held from the game, released on it", "mousedown 1", "mouseup 1 sleep 0.2 key Return", ""},
    };
    const RECT client = Client();
    const std::string onGame = std::to_string(client.left + 5) + " " + std::to_string(client.top + 5);
    for (const uint8_t kind : {kInputDirectInput, kInputPolled, kInputMessages}) {
        for (const Case& c : gestures) {
            SCOPED_TRACE(std::string(c.name) + ", input kind " + std::to_string(kind));
            int instance = 0;
            InputManager input;
            if (kind == kInputDirectInput) ASSERT_EQ(input.InitDirectInput(true, &instance), 0);
            ASSERT_EQ(input.CreateDevices(window_, kind, kind), 0);
            input.Activate();
            gInput = &input;
            struct Unhook {
                ~Unhook() { gInput = nullptr; }
            } unhook;
            MouseDevice& mouse = *input.GetMouse();
            if (*c.before) {
                ASSERT_TRUE(xtest::Xdotool("mousemove " + onGame + " " + c.before));
                ASSERT_TRUE(PumpUntil([&] {
                    input.Poll();
                    return mouse.IsDown(0);
                })) << "the game's press never came";
            }
            input.Poll();
            input.BeginModal();  // as the modal opens
            uint8_t flag = 7;
            DialogRequest request{2, "question", "Caption", &flag, 0};
            testsupport::MessageBoxPanel box(request);
            const POINT at = DialogAt(box.panel);
            std::atomic<bool> drawn{false}, ended{false}, done{false};
            std::thread user([&] {
                drawn = WaitDrawn(box.panel, at);
                if (!drawn) return;
                xtest::Xdotool("mousemove " + OnScreen(at, 4, 4) + " " + c.during);
                while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (*c.after) xtest::Xdotool(c.after);
                done = true;
            });
            // A game on its worker thread polls on while the dialog is up.
            // It reads the state from before the dialog meanwhile, a button held from the game too.
            std::atomic<bool> pressed{false}, held{false}, running{true};
            auto read = [&] {
                input.Poll();
                if (mouse.IsPressed(0)) pressed = true;
                if (ended && mouse.IsDown(0)) held = true;
            };
            std::thread worker([&] {
                while (running) {
                    read();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            WindowDialog dialog(window_, box.panel);
            const int result = dialog.Run();
            running = false;
            worker.join();
            input.EndModal();
            ended = true;
            // The game polls on until the hand is done and the button is up, and a while longer.
            int pollsAfter = 0;
            PumpUntil([&] {
                read();
                if (done && !(GetKeyState(VK_LBUTTON) & 0x8000)) ++pollsAfter;
                return pollsAfter > 20;
            });
            user.join();
            ASSERT_TRUE(drawn) << "the dialog never showed on the screen";
            EXPECT_EQ(result, 1) << "Return did not answer the dialog";
            EXPECT_FALSE(pressed) << "the game read a press on the dialog";
            EXPECT_FALSE(held) << "the game read the button held after the dialog";
            // The game's own click.
            std::thread click([&] { xtest::Xdotool("mousemove " + onGame + " click 1"); });
            bool taken = false;
            PumpUntil([&] {
                input.Poll();
                return taken = taken || mouse.IsPressed(0);
            });
            click.join();
            EXPECT_TRUE(taken) << "the click on the game after the dialog was not the game's";
        }
    }
}

TEST_F(SdlDialogTest, ASliderDraggedAndAListEntryClickedWithThePointer) {
    PanelItem track{50, PanelItemKind::Trackbar, {20, 20, 220, 40}};
    track.maximum = 190;  // a position a pixel
    PanelItem list{60, PanelItemKind::DropList, {20, 60, 160, 80}};
    list.entries = {"one", "two", "three"};
    list.selected = 0;
    // The list first: it has the focus until the press on the thumb takes it, which shows.
    DialogPanel panel("Sliders", {0, 0, 260, 190},
                      {list, track, {1, PanelItemKind::PushButton, {20, 150, 100, 172}, "OK"}},
                      [](DialogPanel& p, DialogPanel::Event e, int id) {
                          if (e == DialogPanel::Event::Command && id == 1) p.End(1);
                      });
    const POINT at = DialogAt(panel);
    const int entry = 80 + 1 + 2 * kListEntryHeight + kListEntryHeight / 2;  // "three" in the open list
    // Each step waits until the screen shows the dialog took the one before: the dialog reads the
    // pointer as it takes a press or a move, wherever it is by then.
    auto shows = [&](int x, int y, uint32_t colour) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            const POINT p = ScreenPoint(at, x, y);
            const std::vector<uint32_t> pixel = xtest::Grab(p.x, p.y, 1, 1);
            if (pixel.size() == 1 && (pixel[0] & 0xFFFFFF) == colour) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    std::atomic<bool> drawn{false}, done{false};
    std::string failed;
    std::thread user([&] {
        drawn = WaitDrawn(panel, at);
        if (!drawn) return;
        auto step = [&](const std::string& actions, int x, int y, uint32_t colour, const char* what) {
            if (!failed.empty()) return;
            if (!xtest::Xdotool(actions, 10) || !shows(x, y, colour)) failed = what;
        };
        // Held on the thumb: it has the focus (its frame in the text colour).
        step("mousemove " + OnScreen(at, 25, 30) + " mousedown 1", 20, 25, kPanelText, "the thumb took no press");
        // Dragged: the thumb is under the pointer, at position 100.
        step("mousemove " + OnScreen(at, 125, 30), 120, 25, kPanelText, "the thumb did not follow the pointer");
        // Released, then the list opened: its last entry shows. Straight down from the thumb: a
        // move the dialog takes with the release, read after the pointer went on, keeps it at 100.
        step("mouseup 1 mousemove " + OnScreen(at, 125, 70) + " click 1", 150, entry, kPanelWindow,
             "the list did not open");
        // The entry chosen: the list closes.
        step("mousemove " + OnScreen(at, 125, entry) + " click 1", 150, entry, kPanelFace, "the list did not close");
        if (failed.empty()) {
            done = xtest::Xdotool("mousemove " + OnScreen(at, 60, 161) + " click 1");
        } else {
            PostMessageA(window_, WM_CLOSE, 0, 0);  // the dialog's close box: the test ends
        }
    });
    WindowDialog dialog(window_, panel);
    const int result = dialog.Run();
    user.join();
    ASSERT_TRUE(drawn) << "the dialog never showed on the screen";
    EXPECT_EQ(failed, "");
    EXPECT_TRUE(done);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(panel.TrackPosition(50), 100);
    EXPECT_EQ(panel.Find(60)->selected, 2);
}

// A report taller than its view, nothing else.
class TallReportHost : public VersionDialogHost {
public:
    std::string BuildReport(bool) override {
        std::string report;
        for (int i = 0; i < 40; ++i) report += "Report line\r\n";
        return report;
    }
    bool CopyToClipboard(const std::string&) override { return true; }
    std::string AskReportFile(const std::string&) override { return {}; }
    void Notify(const char*) override {}
    bool AskYesNoWithCheck(const char*, uint8_t*) override { return false; }
    void OpenWebPage() override {}
    bool FullScreen() override { return false; }
};

int gModule;

TEST_F(SdlDialogTest, TheVersionDialogShowsItsReportScrollsByTheWheelAndTheHandOverItsPicture) {
    IconImage hand;
    hand.width = hand.height = 16;
    for (uint32_t i = 0; i < 256; ++i) hand.pixels.push_back(0xFF000000u | (i * 0x010307u));
    ASSERT_TRUE(RegisterCursorResource(&gModule, 120, {hand, 3, 5}));
    TallReportHost host;
    uint8_t detailed = 0, confirm = 1;
    DialogPanel panel = MakeVersionPanel({1, 0, 0, "Game"}, detailed, confirm, host);
    const POINT at = DialogAt(panel);
    auto pointerIsHand = [&] {
        xtest::Picture pointer;
        return xtest::PointerPicture(&pointer) && pointer.pixels == hand.pixels;
    };
    std::atomic<bool> drawn{false}, teal{false}, handOver{false}, handAway{true}, done{false};
    std::thread user([&] {
        drawn = WaitDrawn(panel, at);
        if (!drawn) return;
        const POINT inReport = ScreenPoint(at, 300, 150);  // beside its text
        const std::vector<uint32_t> face = xtest::Grab(inReport.x, inReport.y, 1, 1);
        teal = face.size() == 1 && (face[0] & 0xFFFFFF) == 0x053535;
        xtest::Xdotool("mousemove " + OnScreen(at, 40, 40));
        for (int i = 0; i < 100 && !handOver; ++i) {
            handOver = pointerIsHand();
            if (!handOver) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        xtest::Xdotool("mousemove " + OnScreen(at, 300, 150) + " sleep 0.2 click 5 sleep 0.3");
        for (int i = 0; i < 100 && handAway; ++i) {
            handAway = pointerIsHand();
            if (handAway) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        handAway = !handAway;
        done = true;
    });
    WindowDialog dialog(window_, panel);
    dialog.SetHoverCursor(kVersionPicture, LoadCursorA(&gModule, 120));
    // The dialog is taller than the window: the test ends it once the pointer has done.
    dialog.SetTicker([&](DialogPanel& p) {
        if (done) p.End(1);
        return false;
    });
    dialog.Run();
    user.join();
    ASSERT_TRUE(drawn) << "the dialog never showed on the screen";
    EXPECT_TRUE(teal);
    EXPECT_TRUE(handOver);
    EXPECT_TRUE(handAway);
    EXPECT_EQ(panel.Find(kVersionReport)->firstLine, 3);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace
}  // namespace pmk
