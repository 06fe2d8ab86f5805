#include "framework/input/KeyboardDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/backend/headless/HeadlessInput.h"
#include "platform/input/InputSource.h"
#include "platform/win/KeyState.h"

namespace pmk {
namespace {

constexpr uint8_t kDikA = 0x1E;
constexpr uint8_t kDikLShift = 0x2A;
constexpr uint8_t kDikRShift = 0x36;
constexpr uint8_t kDikZ = 0x2C;
constexpr uint8_t kDikQ = 0x10;

intptr_t KeyDownLParam(uint8_t scan, bool repeat) { return platform::MakeKeyLParam(1, scan, false, repeat, false); }

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { platform::ResetInputSource(); }
    void TearDown() override { platform::ResetInputSource(); }
};

TEST_F(KeyboardTest, PolledHoldIsPressedOnExactlyOnePoll) {
    Win32Keyboard kb;
    kb.Poll();
    platform::SetScanCodeDown(kDikA, true);
    kb.Poll();
    EXPECT_TRUE(kb.IsPressed(kDikA));
    EXPECT_TRUE(kb.IsDown(kDikA));
    EXPECT_EQ(kb.FirstPressedKey(), kDikA);
    for (int i = 0; i < 3; ++i) {
        kb.Poll();
        EXPECT_FALSE(kb.IsPressed(kDikA));
        EXPECT_TRUE(kb.IsDown(kDikA));
    }
    platform::SetScanCodeDown(kDikA, false);
    kb.Poll();
    EXPECT_FALSE(kb.IsDown(kDikA));
    EXPECT_EQ(kb.FirstDownKey(), -1);
}

TEST_F(KeyboardTest, RightShiftReadsAsBothShiftScanCodes) {
    // Both rows share VK_SHIFT, so the async state cannot tell them apart.
    Win32Keyboard kb;
    platform::SetScanCodeDown(kDikRShift, true);
    kb.Poll();
    EXPECT_TRUE(kb.IsDown(kDikRShift));
    EXPECT_TRUE(kb.IsDown(kDikLShift));
    EXPECT_EQ(kb.FirstDownKey(), kDikLShift);
}

TEST_F(KeyboardTest, ShortListKeyboardSeesOnlyItsRows) {
    PolledKeyboard kb;
    platform::SetScanCodeDown(kDikZ, true);  // in the short list
    platform::SetScanCodeDown(kDikQ, true);  // not in it
    kb.Poll();
    EXPECT_TRUE(kb.IsDown(kDikZ));
    EXPECT_FALSE(kb.IsDown(kDikQ));
    EXPECT_EQ(kb.GetKind(), kInputPolledKeyboardOnly);
}

// On a busy machine a frame can last longer than a tap: a key pressed and let go between two polls
// reads as pressed on the next poll and released on the one after, on every polled keyboard and
// whichever of the rows sharing its virtual key it is; a tap made before the keyboard was made
// does not come back as a press.
TEST_F(KeyboardTest, PolledTapBetweenTwoPollsIsPressedOnce) {
    constexpr uint8_t kDikReturn = 0x1C, kDikPadEnter = 0x9C;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<KeyboardDevice>()> make;
        uint8_t key;
    } cases[] = {
        {"all keys, Z", [] { return std::make_unique<Win32Keyboard>(); }, kDikZ},
        {"all keys, Return", [] { return std::make_unique<Win32Keyboard>(); }, kDikReturn},
        {"all keys, keypad Enter", [] { return std::make_unique<Win32Keyboard>(); }, kDikPadEnter},
        {"short list, Z", [] { return std::make_unique<PolledKeyboard>(); }, kDikZ},
        {"short list, Return", [] { return std::make_unique<PolledKeyboard>(); }, kDikReturn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ResetInputSource();
        platform::SetScanCodeDown(c.key, true);
        platform::SetScanCodeDown(c.key, false);
        std::unique_ptr<KeyboardDevice> kb = c.make();
        kb->Poll();
        EXPECT_FALSE(kb->IsDown(c.key)) << "a tap before the keyboard was made";
        platform::SetScanCodeDown(c.key, true);
        platform::SetScanCodeDown(c.key, false);
        kb->Poll();
        EXPECT_TRUE(kb->IsPressed(c.key));
        kb->Poll();
        EXPECT_FALSE(kb->IsDown(c.key));
        EXPECT_FALSE(kb->IsPressed(c.key));
    }
}

TEST_F(KeyboardTest, LockKeysAreReadAtConstructionAndOnKeyDown) {
    platform::SetKeyToggle(platform::VK_CAPITAL, true);
    MessageKeyboard kb;
    EXPECT_TRUE(kb.CapsLock());
    EXPECT_FALSE(kb.NumLock());
    platform::SetKeyDown(platform::VK_NUMLOCK, true);
    kb.UpdateLockKey(platform::VK_NUMLOCK);
    EXPECT_TRUE(kb.NumLock());
    kb.UpdateLockKey('A');  // other keys change nothing
    EXPECT_TRUE(kb.CapsLock());
}

TEST_F(KeyboardTest, MessagePressAndReleaseBetweenPollsIsSeenOnce) {
    MessageKeyboard kb;
    kb.OnKeyDown('A', KeyDownLParam(kDikA, false));
    kb.OnKeyUp('A', 0);
    kb.Poll();
    EXPECT_TRUE(kb.IsPressed(kDikA));
    EXPECT_FALSE(kb.IsDown(kDikA));
    EXPECT_EQ(kb.FirstPressedKey(), kDikA);
    kb.Poll();
    EXPECT_FALSE(kb.IsPressed(kDikA));
    EXPECT_EQ(kb.FirstPressedKey(), -1);
}

TEST_F(KeyboardTest, MessageKeyMapsSharedVirtualKeysToTheLeftKeyAndUnknownToZero) {
    MessageKeyboard kb;
    EXPECT_EQ(kb.ScanCodeOf(platform::VK_SHIFT), kDikLShift);
    EXPECT_EQ(kb.ScanCodeOf(platform::VK_CONTROL), 0x1D);
    EXPECT_EQ(kb.ScanCodeOf(platform::VK_MENU), 0x38);
    EXPECT_EQ(kb.ScanCodeOf(platform::VK_RETURN), 0x1C);
    kb.OnKeyDown(0xAD, KeyDownLParam(0, false));  // a media key
    kb.Poll();
    EXPECT_TRUE(kb.IsPressed(0));
}

TEST_F(KeyboardTest, AutoRepeatBurstGivesOnePressPerPoll) {
    struct Case {
        const char* name;
        bool repeatCounts;
        bool pressedAfterRepeats;
        bool repeatBit;
    };
    const Case cases[] = {
        {"repeat counts as press", true, true, true},
        {"repeat ignored", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageKeyboard kb;
        kb.SetRepeatCountsAsPress(c.repeatCounts);
        kb.OnKeyDown('A', KeyDownLParam(kDikA, false));
        kb.Poll();
        EXPECT_TRUE(kb.IsPressed(kDikA));
        EXPECT_FALSE(kb.IsRepeat(kDikA));
        for (int frame = 0; frame < 2; ++frame) {
            for (int i = 0; i < 3; ++i) kb.OnKeyDown('A', KeyDownLParam(kDikA, true));
            kb.Poll();
            EXPECT_EQ(kb.IsPressed(kDikA), c.pressedAfterRepeats);
            EXPECT_EQ(kb.IsRepeat(kDikA), c.repeatBit);
            EXPECT_TRUE(kb.IsDown(kDikA));
        }
    }
}

// Only the first key-down since the last poll counts: an auto-repeat that
// follows a press in the same frame must not turn the press into a repeat.
TEST_F(KeyboardTest, PressThenAutoRepeatInOneFrameReadsAsPressNotRepeat) {
    MessageKeyboard kb;
    kb.OnKeyDown('A', KeyDownLParam(kDikA, false));
    kb.OnKeyDown('A', KeyDownLParam(kDikA, true));
    kb.OnKeyDown('A', KeyDownLParam(kDikA, true));
    kb.Poll();
    EXPECT_TRUE(kb.IsPressed(kDikA));
    EXPECT_FALSE(kb.IsRepeat(kDikA));
    kb.OnKeyDown('A', KeyDownLParam(kDikA, true));
    kb.Poll();
    EXPECT_TRUE(kb.IsRepeat(kDikA));
}

// Queries answer from the last poll, so within one frame down and pressed agree
// whatever messages arrive meanwhile.
TEST_F(KeyboardTest, MessagesAfterThePollWaitForTheNextPoll) {
    MessageKeyboard kb;
    kb.OnKeyDown('A', KeyDownLParam(kDikA, false));
    EXPECT_FALSE(kb.IsDown(kDikA));
    EXPECT_FALSE(kb.IsPressed(kDikA));
    kb.Poll();
    kb.OnKeyUp('A', 0);
    EXPECT_TRUE(kb.IsDown(kDikA));
    EXPECT_TRUE(kb.IsPressed(kDikA));
    kb.Poll();
    EXPECT_FALSE(kb.IsDown(kDikA));
}

TEST_F(KeyboardTest, ClearReadsReleasedAtOnceAndTheNextPollPressesHeldKeysAgain) {
    Win32Keyboard kb;
    platform::SetScanCodeDown(kDikA, true);
    kb.Poll();
    kb.Poll();
    ASSERT_TRUE(kb.IsDown(kDikA));
    ASSERT_FALSE(kb.IsPressed(kDikA));
    kb.ClearState();
    EXPECT_FALSE(kb.IsDown(kDikA));
    EXPECT_EQ(kb.FirstDownKey(), -1);
    kb.Poll();
    EXPECT_TRUE(kb.IsPressed(kDikA));
}

// A window shortcut's key (Alt+Enter's Enter) is held back from the game until it is let go, even
// across a clear (the focus change a screen-mode switch brings), on every kind of keyboard.
TEST_F(KeyboardTest, AHeldBackKeyReadsReleasedUntilLetGo) {
    Win32Keyboard polled;
    MessageKeyboard messages;
    for (KeyboardDevice* kb : {static_cast<KeyboardDevice*>(&polled), static_cast<KeyboardDevice*>(&messages)}) {
        SCOPED_TRACE(kb == &polled ? "polled" : "messages");
        platform::SetScanCodeDown(kDikA, true);
        messages.OnKeyDown('A', KeyDownLParam(kDikA, false));
        kb->HoldBackUntilReleased(kDikA);
        kb->Poll();
        EXPECT_FALSE(kb->IsPressed(kDikA));
        EXPECT_FALSE(kb->IsDown(kDikA));
        kb->ClearState();
        messages.OnKeyDown('A', KeyDownLParam(kDikA, false));
        kb->Poll();
        EXPECT_FALSE(kb->IsPressed(kDikA));
        platform::SetScanCodeDown(kDikA, false);
        messages.OnKeyUp('A', 0);
        kb->Poll();
        platform::SetScanCodeDown(kDikA, true);
        messages.OnKeyDown('A', KeyDownLParam(kDikA, false));
        kb->Poll();
        EXPECT_TRUE(kb->IsPressed(kDikA)) << "the next press is the game's again";
        platform::SetScanCodeDown(kDikA, false);
        messages.OnKeyUp('A', 0);
        kb->Poll();
    }
}

TEST_F(KeyboardTest, DirectInputKeyboardLosesStateOnFocusLossUntilReacquired) {
    std::unique_ptr<platform::IDirectInputA> di;
    ASSERT_EQ(platform::CoCreateDirectInput(&di), platform::DI_OK);
    int instance = 0;
    const platform::HWND window = reinterpret_cast<platform::HWND>(uintptr_t{0x1000});  // stored only
    ASSERT_EQ(di->Initialize(&instance, 0x0500), platform::DI_OK);
    DirectInputKeyboard kb;
    EXPECT_EQ(kb.Create(nullptr, window), 1);
    ASSERT_EQ(kb.Create(di.get(), window), 0);
    EXPECT_EQ(kb.KeyCount(), 104u);
    platform::SetScanCodeDown(kDikRShift, true);
    ASSERT_EQ(kb.Poll(), 0);
    EXPECT_TRUE(kb.IsPressed(kDikRShift));
    EXPECT_FALSE(kb.IsDown(kDikLShift));  // DirectInput tells the two Shift keys apart
    platform::SetInputFocus(false);
    EXPECT_EQ(kb.Poll(), 2);
    EXPECT_FALSE(kb.IsDown(kDikRShift));
    EXPECT_EQ(kb.Poll(), 2);
    platform::SetInputFocus(true);
    kb.Acquire();
    EXPECT_EQ(kb.Poll(), 0);
    EXPECT_TRUE(kb.IsDown(kDikRShift));
}

// The window thread feeds key messages while the game thread polls: every
// press must show on exactly one poll.
TEST_F(KeyboardTest, ThreadedMessagesLoseNoPress) {
    MessageKeyboard kb;
    constexpr int kPresses = 300;
    std::atomic<int> seenShared{0};
    std::atomic<bool> stop{false};
    std::thread window([&] {
        for (int i = 0; i < kPresses && !stop.load(); ++i) {
            // The next press waits until the poller has seen this one.
            while (seenShared.load() < i && !stop.load()) std::this_thread::yield();
            kb.OnKeyDown('A', KeyDownLParam(kDikA, false));
            kb.OnKeyUp('A', 0);
        }
    });
    int seen = 0;
    // Each poll gives the window thread its turn, as a frame loop does; the
    // bound only keeps a lost press from hanging the test.
    for (long spins = 0; seen < kPresses && spins < 5000000; ++spins) {
        kb.Poll();
        if (kb.IsPressed(kDikA)) seenShared.store(++seen);
        std::this_thread::yield();
    }
    stop = true;
    window.join();
    kb.Poll();
    EXPECT_FALSE(kb.IsPressed(kDikA));
    EXPECT_EQ(seen, kPresses);
}

}  // namespace
}  // namespace pmk
