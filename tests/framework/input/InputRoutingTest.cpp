// Input injected the way the backend delivers it (state tables, then window
// messages), routed by a window procedure to the input manager as the main
// window does, and polled by the game.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/input/InputManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "tests/support/MessagePump.h"

namespace pmk {
namespace {

using namespace platform;

constexpr uint8_t kDikA = 0x1E;
constexpr uint8_t kDikUp = 0xC8;

std::atomic<InputManager*> gInput{nullptr};

LRESULT RoutingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    InputManager* input = gInput.load();
    if (input) {
        switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: input->OnKeyDown(static_cast<uint32_t>(wParam), lParam); return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP: input->OnKeyUp(static_cast<uint32_t>(wParam), lParam); return 0;
        case WM_LBUTTONDOWN: input->OnLButtonDown(); return 0;
        case WM_LBUTTONUP: input->OnLButtonUp(); return 0;
        case WM_MOUSEWHEEL: input->OnMouseWheel(wParam); return 0;
        default: break;
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class InputRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessInput::Reset();
        DiscardThreadQueue();
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &RoutingProc;
        wc.lpszClassName = "Pmk Input Routing Test";
        RegisterClassExA(&wc);
    }
    void TearDown() override {
        gInput = nullptr;
        DiscardThreadQueue();
        UnregisterClassA("Pmk Input Routing Test", nullptr);
        HeadlessInput::Reset();
    }
    static HWND MakeWindow() {
        return CreateWindowExA(0, "Pmk Input Routing Test", "main", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                               nullptr);
    }
    static void Pump() { testsupport::PumpMessages(); }
};

TEST_F(InputRoutingTest, MessagesCarryScanCodesAndTheRepeatBit) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    InputManager input;
    ASSERT_EQ(input.CreateDevices(window, kInputMessages, kInputMessages), 0);
    gInput = &input;
    input.Activate();
    auto& keyboard = *input.GetKeyboard();
    HeadlessInput::KeyDown(window, kDikUp);
    Pump();
    input.Poll();
    EXPECT_TRUE(keyboard.IsPressed(kDikUp));
    EXPECT_FALSE(keyboard.IsRepeat(kDikUp));
    HeadlessInput::KeyDown(window, kDikUp);  // held: auto-repeat
    Pump();
    input.Poll();
    EXPECT_TRUE(keyboard.IsPressed(kDikUp));
    EXPECT_TRUE(keyboard.IsRepeat(kDikUp));
    keyboard.SetRepeatCountsAsPress(false);
    HeadlessInput::KeyDown(window, kDikUp);
    Pump();
    input.Poll();
    EXPECT_FALSE(keyboard.IsPressed(kDikUp));
    HeadlessInput::KeyUp(window, kDikUp);
    HeadlessInput::MouseWheel(window, -120);
    HeadlessInput::MouseWheel(window, 240);
    Pump();
    input.Poll();
    EXPECT_FALSE(keyboard.IsDown(kDikUp));
    EXPECT_EQ(input.GetMouse()->GetWheelDelta(), 240);
    DestroyWindow(window);
}

TEST_F(InputRoutingTest, KindsReadTheSameInjectedKey) {
    // The polled kinds read the state tables, the message kind the messages,
    // DirectInput its device: all answer in scan codes.
    for (uint8_t kind : {kInputDirectInput, kInputPolled, kInputMessages, kInputPolledKeyboardOnly}) {
        SCOPED_TRACE(static_cast<int>(kind));
        HWND window = MakeWindow();
        int instance = 0;
        InputManager input;
        if (kind == kInputDirectInput) {
            ASSERT_EQ(input.InitDirectInput(true, &instance), 0);
        }
        input.CreateDevices(window, kind, kind);
        gInput = &input;
        input.Activate();
        input.Poll();
        HeadlessInput::KeyDown(window, kDikUp);
        Pump();
        input.Poll();
        EXPECT_TRUE(input.GetKeyboard()->IsPressed(kDikUp));
        HeadlessInput::KeyUp(window, kDikUp);
        Pump();
        input.Poll();
        EXPECT_FALSE(input.GetKeyboard()->IsDown(kDikUp));
        gInput = nullptr;
        DestroyWindow(window);
    }
}

// The window thread runs the message loop; the game thread injects and
// polls, as in worker-thread mode. Every press is seen exactly once.
TEST_F(InputRoutingTest, WorkerThreadModeSeesEveryPressOnce) {
    InputManager input;
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> stop{false};
    std::thread windowThread([&] {
        HWND w = MakeWindow();
        window = w;
        while (!stop.load()) {
            Pump();
            std::this_thread::yield();
        }
        Pump();
        DestroyWindow(w);
        DiscardThreadQueue();
    });
    while (!window.load()) std::this_thread::yield();
    ASSERT_EQ(input.CreateDevices(window.load(), kInputMessages, kInputMessages), 0);
    gInput = &input;
    input.Activate();
    constexpr int kPresses = 200;
    int seenKeys = 0;
    int seenClicks = 0;
    for (int i = 0; i < kPresses; ++i) {
        HeadlessInput::KeyDown(window.load(), kDikA);
        HeadlessInput::KeyUp(window.load(), kDikA);
        HeadlessInput::MouseButton(window.load(), 0, true);
        HeadlessInput::MouseButton(window.load(), 0, false);
        // Poll until this round shows, with a bound so a lost press fails instead of hanging;
        // each poll gives the window thread its turn, as a frame loop does.
        for (int spins = 0; spins < 200000 && (seenKeys <= i || seenClicks <= i); ++spins) {
            input.Poll();
            seenKeys += input.GetKeyboard()->IsPressed(kDikA);
            seenClicks += input.GetMouse()->IsPressed(0);
            std::this_thread::yield();
        }
    }
    for (int i = 0; i < 3; ++i) {
        input.Poll();
        seenKeys += input.GetKeyboard()->IsPressed(kDikA);
        seenClicks += input.GetMouse()->IsPressed(0);
    }
    stop = true;
    windowThread.join();
    gInput = nullptr;
    EXPECT_EQ(seenKeys, kPresses);
    EXPECT_EQ(seenClicks, kPresses);
}

}  // namespace
}  // namespace pmk
