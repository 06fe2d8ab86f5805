/*
 * Checks the three mouse devices, fed by window messages, by polling the button state and by
 * DirectInput, together with the cursor handling they share. Input is gathered between calls to
 * Poll, and each Poll turns it into a frame's state: down, newly pressed and wheel movement. Keys
 * 0 to 2 are buttons, while 3 and 4 are the wheel turned up and down. The headless platform keeps
 * input and cursor state for the whole process, so the fixture resets it around each test.
 * Animated cursor tests add a manual clock and a fake render item that records what the mouse does
 * to it.
 */
#include "framework/input/MouseDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/core/Clock.h"
#include "platform/input/InputSource.h"
#include "platform/win/Cursor.h"
#include "platform/win/Window.h"

namespace pmk {
namespace {

// The wheel movement sits in the high word of the parameter. Going through uint16_t stops a
// negative delta from filling the bits above: -240 becomes 0xFF10 and the result 0xFF100000.
uintptr_t WheelParam(int16_t delta) { return static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16; }

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetInputSource();
        platform::ResetCursorState();
    }
    void TearDown() override {
        platform::ResetInputSource();
        platform::ResetCursorState();
    }
    // The device outlives the mouse made on it: the fixture keeps it.
    void CreateOnDirectInput(DirectInputMouse& mouse) {
        // A fatal assertion leaves just this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(platform::CoCreateDirectInput(&di_), platform::DI_OK);
        ASSERT_EQ(di_->Initialize(&instance_, 0x0500), platform::DI_OK);
        const platform::HWND window = reinterpret_cast<platform::HWND>(uintptr_t{0x1000});  // stored only
        ASSERT_EQ(mouse.Create(di_.get(), window, false), 0);
    }
    std::unique_ptr<platform::IDirectInputA> di_;
    int instance_ = 0;
};

TEST_F(MouseTest, ButtonsCountOnlyOnThePictureOrItsMargins) {
    struct Case {
        const char* name;
        MousePoint at;
        bool counts;
    };
    // A single -1 is enough to refuse the button, while -2 marks a margin and counts.
    const Case cases[] = {
        {"on the picture", {10, 20}, true},
        {"outside", {-1, -1}, false},
        {"left margin of a stretched picture", {-2, 100}, true},
        {"top margin", {300, -2}, true},
        {"negative x only", {-1, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MousePoint position = c.at;
        MessageMouse mouse;
        mouse.SetPositionSource(&position);
        mouse.ButtonDown(0);
        mouse.Poll();
        EXPECT_EQ(mouse.IsDown(0), c.counts);
        EXPECT_EQ(mouse.IsPressed(0), c.counts);
        EXPECT_EQ(mouse.FirstPressedKey(), c.counts ? 0 : -1);
        EXPECT_EQ(mouse.FirstDownKey(), c.counts ? 0 : -1);
    }
}

TEST_F(MouseTest, MessageClickBetweenPollsIsSeenOnce) {
    // No position source is set here, and buttons count without one.
    MessageMouse mouse;
    mouse.ButtonDown(1);
    mouse.ButtonUp(1);
    // The button is already up again at the poll, so pressed and down differ: the click is
    // reported although nothing is held.
    mouse.Poll();
    EXPECT_TRUE(mouse.IsPressed(1));
    EXPECT_FALSE(mouse.IsDown(1));
    mouse.Poll();
    EXPECT_FALSE(mouse.IsPressed(1));
}

TEST_F(MouseTest, TwoWheelMessagesInOneFrameKeepTheLastAndPressOnce) {
    PolledMouse polled;
    MessageMouse messages;
    // Both devices take the wheel from OnWheel and must behave alike, so they run through the same
    // steps by way of the base class.
    for (MouseDevice* mouse : std::vector<MouseDevice*>{&polled, &messages}) {
        SCOPED_TRACE(mouse->GetKind());
        EXPECT_TRUE(mouse->OnWheel(WheelParam(120)));
        EXPECT_TRUE(mouse->OnWheel(WheelParam(-240)));
        mouse->Poll();
        // The second message replaces the first: the result is -240, not the sum of -120, and the
        // upward notch leaves no press on key 3.
        EXPECT_EQ(mouse->GetWheelDelta(), -240);
        EXPECT_TRUE(mouse->IsPressed(4));
        EXPECT_FALSE(mouse->IsPressed(3));
        EXPECT_EQ(mouse->FirstPressedKey(), 4);
        // A wheel key has no release message, so a poll without a new notch has to let it go and
        // clear the delta.
        mouse->Poll();
        EXPECT_FALSE(mouse->IsPressed(4));
        EXPECT_EQ(mouse->GetWheelDelta(), 0);
        // A notch right after another reads as held, not as a new press.
        mouse->OnWheel(WheelParam(120));
        mouse->Poll();
        mouse->OnWheel(WheelParam(120));
        mouse->Poll();
        EXPECT_TRUE(mouse->IsDown(3));
        EXPECT_FALSE(mouse->IsPressed(3));
        EXPECT_EQ(mouse->FirstPressedKey(), -1);
    }
}

TEST_F(MouseTest, PolledMouseReadsAsyncButtons) {
    PolledMouse mouse;
    platform::SetMouseButton(2, true);
    mouse.Poll();
    EXPECT_TRUE(mouse.IsPressed(2));
    // The button is still held, so this poll finds it down as before and reports no new press.
    mouse.Poll();
    EXPECT_TRUE(mouse.IsDown(2));
    EXPECT_FALSE(mouse.IsPressed(2));
}

// A click shorter than a slow frame is a click: pressed on the next poll, released on the one after;
// a click made before the mouse was made does not come back.
TEST_F(MouseTest, PolledClickBetweenTwoPollsIsPressedOnce) {
    platform::SetMouseButton(0, true);
    platform::SetMouseButton(0, false);
    PolledMouse mouse;
    mouse.Poll();
    EXPECT_FALSE(mouse.IsDown(0)) << "a click before the mouse was made";
    // The button is up at both polls, so reading its present state alone would miss the click; the
    // press has to be remembered until the poll.
    platform::SetMouseButton(0, true);
    platform::SetMouseButton(0, false);
    mouse.Poll();
    EXPECT_TRUE(mouse.IsPressed(0));
    mouse.Poll();
    EXPECT_FALSE(mouse.IsDown(0));
}

TEST_F(MouseTest, DirectInputMouseReadsDeviceState) {
    DirectInputMouse mouse;
    ASSERT_NO_FATAL_FAILURE(CreateOnDirectInput(mouse));
    EXPECT_EQ(mouse.ButtonCount(), 3);
    EXPECT_FALSE(mouse.OnWheel(WheelParam(120)));  // its wheel comes from the device
    platform::SetMouseButton(0, true);
    // An upward notch from the device shows up as key 3, just as OnWheel gives it on the other
    // mice.
    platform::AddMouseWheel(120);
    ASSERT_EQ(mouse.Poll(), 0);
    EXPECT_TRUE(mouse.IsPressed(0));
    EXPECT_TRUE(mouse.IsPressed(3));
    // Without focus the device cannot be read: Poll returns 2 and the held button is dropped, so
    // it does not stay stuck down.
    platform::SetInputFocus(false);
    EXPECT_EQ(mouse.Poll(), 2);
    EXPECT_FALSE(mouse.IsDown(0));
}

// A tap that falls between two frames' polls is one press on the DirectInput mouse as on the others:
// a choice row lit under the pointer takes it.
TEST_F(MouseTest, DirectInputClickBetweenTwoPollsIsPressedOnce) {
    DirectInputMouse mouse;
    ASSERT_NO_FATAL_FAILURE(CreateOnDirectInput(mouse));
    MousePoint position{100, 200};
    mouse.SetPositionSource(&position);
    // A first poll with nothing pressed sets the state that the tap is compared with.
    ASSERT_EQ(mouse.Poll(), 0);
    platform::SetMouseButton(0, true);
    platform::SetMouseButton(0, false);
    ASSERT_EQ(mouse.Poll(), 0);
    EXPECT_TRUE(mouse.IsPressed(0));
    EXPECT_EQ(mouse.FirstPressedKey(), 0);
    ASSERT_EQ(mouse.Poll(), 0);
    EXPECT_FALSE(mouse.IsDown(0));
    EXPECT_FALSE(mouse.IsPressed(0));
}

// The first tap after a focus bounce (a switch to full screen) finds the device lost: the poll that
// learns it acquires again, and the tap is the next poll's press rather than gone.
TEST_F(MouseTest, DirectInputTapAfterFocusBounceIsPressed) {
    DirectInputMouse mouse;
    ASSERT_NO_FATAL_FAILURE(CreateOnDirectInput(mouse));
    MousePoint position{100, 200};
    mouse.SetPositionSource(&position);
    ASSERT_EQ(mouse.Poll(), 0);
    // Focus is back before the next poll, yet the device stays lost until it is acquired again.
    platform::SetInputFocus(false);
    platform::SetInputFocus(true);
    platform::SetMouseButton(0, true);
    platform::SetMouseButton(0, false);
    // Counting over three polls does not fix which one reports the tap; 0 would mean it was lost
    // and 2 that it was repeated.
    int pressedPolls = 0;
    for (int poll = 0; poll < 3; ++poll) {
        mouse.Poll();
        if (mouse.IsPressed(0)) ++pressedPolls;
    }
    EXPECT_EQ(pressedPolls, 1);
}

TEST_F(MouseTest, CursorShapesByIndex) {
    // Held and deleted through the base class, so destruction has to go through a virtual
    // destructor.
    MouseDevice* mouse = new MessageMouse();
    EXPECT_EQ(mouse->SetCursorShape(3, nullptr, 0), 0);
    EXPECT_EQ(mouse->GetCursor(), platform::LoadCursorA(nullptr, platform::IDC_IBEAM));
    EXPECT_EQ(mouse->SetCursorShape(12, nullptr, 0), 0);
    EXPECT_EQ(mouse->GetCursor(), platform::LoadCursorA(nullptr, platform::IDC_WAIT));
    uint32_t warps = platform::GetCursorWarpCount();
    // An index without a shape returns 1 and leaves a null cursor rather than keeping the last
    // one.
    EXPECT_EQ(mouse->SetCursorShape(13, nullptr, 0), 1);
    EXPECT_EQ(mouse->GetCursor(), nullptr);
    EXPECT_EQ(platform::GetCursorWarpCount(), warps);  // nothing to show, no nudge
    int module = 0;
    platform::RegisterCursorResource(&module, 7);
    // Index 0 together with a module loads the cursor from its resources: 7 was registered, 8 was
    // not.
    EXPECT_EQ(mouse->SetCursorShape(0, &module, 7), 0);
    EXPECT_EQ(mouse->SetCursorShape(0, &module, 8), 1);
    delete mouse;
}

// A script native sets the shape on the game thread while the window thread
// hands the cursor to WM_SETCURSOR on every mouse move.
TEST_F(MouseTest, CursorShapeIsReadByTheWindowThread) {
    MessageMouse mouse;
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::thread window([&] {
        started = true;
        while (!done.load()) platform::SetCursor(mouse.GetCursor());
    });
    while (!started.load()) std::this_thread::yield();
    // The shape changes on each round, and index 13 clears the cursor, so the reading thread may
    // also get null.
    for (int i = 0; i < 2000; ++i) mouse.SetCursorShape(static_cast<uint8_t>(i % 14), nullptr, 0);
    done = true;
    window.join();
    EXPECT_EQ(mouse.GetCursor(), platform::LoadCursorA(nullptr, platform::IDC_APPSTARTING));  // 1999 % 14 = 11
}

TEST_F(MouseTest, ShowSystemCursorCrossesZeroWhateverTheCount) {
    MessageMouse mouse;
    // The system keeps a count and shows the cursor while it is 0 or more. Three hides from 0 give
    // -3, and a single show would only reach -2.
    for (int i = 0; i < 3; ++i) platform::ShowCursor(false);
    mouse.ShowSystemCursor(true);
    EXPECT_EQ(platform::ShowCursor(false), -1);  // the count was exactly 0
    platform::ShowCursor(true);
    for (int i = 0; i < 2; ++i) platform::ShowCursor(true);
    // The count stands at 2 here, so hiding has to go down to -1; the last line confirms it, as
    // one show returns 0.
    mouse.ShowSystemCursor(false);
    EXPECT_FALSE(platform::IsCursorShown());
    EXPECT_EQ(platform::ShowCursor(true), 0);
}

// Global because the window procedure is a plain function and has no object to store into.
std::vector<std::pair<platform::UINT, platform::WPARAM>> gCursorMessages;

platform::LRESULT CursorWindowProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wParam,
                                   platform::LPARAM lParam) {
    // Keeps the cursor messages apart from the ordinary ones a window receives while it is created
    // and destroyed.
    if (msg >= 0x9000) gCursorMessages.emplace_back(msg, wParam);
    return platform::DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(MouseTest, SystemCursorWithAMessageGoesToTheWindow) {
    platform::WNDCLASSEXA wc{};
    wc.lpfnWndProc = &CursorWindowProc;
    wc.lpszClassName = "Pmk Cursor Test";
    platform::RegisterClassExA(&wc);
    platform::HWND window =
        platform::CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    gCursorMessages.clear();
    MessageMouse mouse;
    mouse.SetSystemCursorVisible(false, window, 0x9000);
    // No message loop runs in between, so the message has to reach the window before the call
    // returns.
    ASSERT_EQ(gCursorMessages.size(), 1u);
    EXPECT_EQ(gCursorMessages[0].first, 0x9000u);
    EXPECT_EQ(gCursorMessages[0].second, 0u);
    EXPECT_TRUE(platform::IsCursorShown());  // only the window's handler changes the count
    // The wish is recorded at once, although the change itself is left to the window.
    EXPECT_FALSE(mouse.SystemCursorWish());
    mouse.SetCursorVisible(true, window, 0);  // no message: applied here
    EXPECT_TRUE(mouse.CursorWish());
    EXPECT_EQ(gCursorMessages.size(), 1u);
    // The window goes first, since a class cannot be unregistered while a window of it exists.
    platform::DestroyWindow(window);
    platform::UnregisterClassA(wc.lpszClassName, nullptr);
}

// Stands for the drawn cursor and records what the mouse sets. The source x it reports stays at
// 100 whatever offset is set, and the offsets asked for are collected in a list.
class FakeItem : public CursorRenderItem {
public:
    uint8_t kind = 0;
    bool usable = true;
    bool visible = false;
    int32_t x = 0, y = 0;
    int32_t srcX = 100, srcY = 50;
    int32_t width = 32;
    std::vector<int32_t> offsets;
    uint8_t GetKind() const override { return kind; }
    bool HasUsableSource() const override { return usable; }
    void SetVisible(bool v) override { visible = v; }
    void SetPosition(int32_t px, int32_t py) override {
        x = px;
        y = py;
    }
    int32_t GetSourceWidth() const override { return width; }
    void GetSourceOffset(int32_t* ox, int32_t* oy) const override {
        *ox = srcX;
        *oy = srcY;
    }
    bool SetSourceOffset(int32_t ox, int32_t oy) override {
        offsets.push_back(ox);
        srcY = oy;
        return true;
    }
};

class AnimatedCursorTest : public MouseTest {
protected:
    platform::ManualClock clock_{5000};
    // Refers to clock_, so it is declared after it and goes away first.
    platform::ScopedClock scoped_{&clock_};
    MousePoint position_{100, 80};
    MessageMouse mouse_;
    FakeItem item_;
    void SetUp() override {
        // The override hides the base version, and without this call the input and cursor state
        // would not be reset.
        MouseTest::SetUp();
        mouse_.SetPositionSource(&position_);
    }
};

TEST_F(AnimatedCursorTest, ItemKindsAndUsability) {
    struct Case {
        const char* name;
        uint8_t kind;
        bool usable;
        int result;
    };
    // A missing source gives 1 for an image and 2 for a quad. Kind 3 is refused with 3 although
    // its source is usable. An item that is refused stays invisible.
    const Case cases[] = {
        {"image item", 0, true, 0},        {"image item without image", 0, false, 1},
        {"quad with texture", 4, true, 0}, {"quad whose texture is lost", 4, false, 2},
        {"the movie item", 3, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeItem item;
        item.kind = c.kind;
        item.usable = c.usable;
        EXPECT_EQ(mouse_.SetAnimatedCursor(&item, 4, 100, false, 0, 0), c.result);
        EXPECT_EQ(item.visible, c.result == 0);
        // The item ends with this loop round while mouse_ lives on, so it is detached first.
        mouse_.SetAnimatedCursor(nullptr, 0, 0, false, 0, 0);
    }
}

TEST_F(AnimatedCursorTest, PingPongCycleShowsFrameZeroTwiceAtTheTurn) {
    // Three frames of 100 ms, there and back, with the hot spot at (4, 6).
    ASSERT_EQ(mouse_.SetAnimatedCursor(&item_, 3, 100, true, 4, 6), 0);
    std::vector<int32_t> frames;
    for (int step = 0; step < 7; ++step) {
        mouse_.DrawAnimatedCursor();
        frames.push_back(mouse_.CurrentFrame());
        clock_.AdvanceMs(100);
    }
    // Cycle of 5 frame times: 0 1 2 1 0, then again from 0.
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 1, 0, 0, 1}));
    EXPECT_EQ(item_.offsets.front(), 100);
    // Frames lie side by side in the source, each one item width of 32 apart, so frame 2 starts at
    // 164.
    EXPECT_EQ(item_.offsets[2], 100 + 2 * 32);
    // The hot spot is taken off the pointer position: 100 - 4 = 96 and 80 - 6 = 74.
    EXPECT_EQ(item_.x, 96);
    EXPECT_EQ(item_.y, 74);
}

TEST_F(AnimatedCursorTest, HiddenOutsideAndStillWithoutFrames) {
    ASSERT_EQ(mouse_.SetAnimatedCursor(&item_, 0, 100, false, 0, 0), 0);
    mouse_.DrawAnimatedCursor();
    EXPECT_TRUE(item_.visible);
    EXPECT_EQ(mouse_.CurrentFrame(), -1);  // no frame is ever selected
    // Losing the position hides the item at the next draw; the change alone does nothing to it.
    position_ = {-1, -1};
    mouse_.DrawAnimatedCursor();
    EXPECT_FALSE(item_.visible);
}

TEST_F(AnimatedCursorTest, FrameTimeZeroShowsFrameZeroStill) {
    // A frame time of 0 would make the cycle length 0, so the frame must be chosen without
    // dividing by it.
    ASSERT_EQ(mouse_.SetAnimatedCursor(&item_, 4, 0, true, 0, 0), 0);
    for (int i = 0; i < 3; ++i) {
        mouse_.DrawAnimatedCursor();
        EXPECT_EQ(mouse_.CurrentFrame(), 0);
        clock_.AdvanceMs(50);
    }
    // Three draws set the source offset once, because it is sent again only when the frame
    // changes.
    EXPECT_EQ(item_.offsets.size(), 1u);
}

}  // namespace
}  // namespace pmk
