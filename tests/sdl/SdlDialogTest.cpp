#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "adv/app/DialogPanelPainter.h"
#include "adv/app/MessageBoxDialog.h"
#include "adv/app/WindowDialog.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/gdi/Screen.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "tests/sdl/PumpUntil.h"
#include "tests/sdl/SdlWindowTest.h"
#include "tests/sdl/XScreen.h"

namespace pmk {
namespace {

using namespace platform;

bool gPainted = false;

LRESULT DialogHostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) gPainted = true;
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
        MessageBoxDialog box(request);
        box.Init({});
        DialogPanel panel = box.MakePanel("Game");
        // Where the dialog lands: centred in the client area.
        const RECT& r = panel.Rect();
        const int w = r.right - r.left + 2 * kDialogBorder, h = r.bottom - r.top + kDialogCaption + 2 * kDialogBorder;
        const RECT client = Client();
        const int left = client.left + (kWidth - w) / 2, top = client.top + (kHeight - h) / 2;
        auto centre = [&](int id) {
            const PanelItem* item = panel.Find(id);
            return std::to_string(left + kDialogBorder + (item->rect.left + item->rect.right) / 2) + " " +
                   std::to_string(top + kDialogBorder + kDialogCaption + (item->rect.top + item->rect.bottom) / 2);
        };
        const std::string checkAt = c.clicks ? centre(kBoxCheck) : "", noAt = c.clicks ? centre(kBoxNo) : "";
        std::atomic<bool> drawn{false}, answered{false};
        std::thread user([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!drawn && std::chrono::steady_clock::now() < until) {
                // The caption strip's right end, clear of its text.
                const std::vector<uint32_t> strip = xtest::Grab(left + w - 12, top + kDialogBorder + 2, 8, 4);
                drawn = !strip.empty() && std::all_of(strip.begin(), strip.end(),
                                                      [](uint32_t p) { return (p & 0xFFFFFF) == kPanelCaption; });
                if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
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

}  // namespace
}  // namespace pmk
