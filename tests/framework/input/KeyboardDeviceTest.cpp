#include "framework/input/KeyboardDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// The key that answered a dialog drawn over the game (Space on a button) is still down as the game
// goes on: it reads released until let go, while a key pressed afterwards is the game's.
TEST_F(KeyboardTest, KeysDownAsADialogClosesReadReleasedUntilLetGo) {
    constexpr uint8_t kDikSpace = 0x39, kDikB = 0x30;
    Win32Keyboard kb;
    kb.Poll();
    platform::SetScanCodeDown(kDikSpace, true);
    kb.HoldBackKeysDown();
    platform::SetScanCodeDown(kDikB, true);  // pressed after the dialog, before the game polls
    kb.Poll();
    EXPECT_FALSE(kb.IsPressed(kDikSpace));
    EXPECT_FALSE(kb.IsDown(kDikSpace));
    EXPECT_TRUE(kb.IsPressed(kDikB)) << "only the keys down as the dialog closed are held";
    EXPECT_FALSE(kb.IsDown(kDikSpace));
    platform::SetScanCodeDown(kDikB, false);
    platform::SetScanCodeDown(kDikSpace, false);
    kb.Poll();
    platform::SetScanCodeDown(kDikSpace, true);
    kb.Poll();
    EXPECT_TRUE(kb.IsPressed(kDikSpace)) << "the next press is the game's again";
    platform::SetScanCodeDown(kDikSpace, false);
    kb.Poll();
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

// The kinds of keyboard under one hand: the host's key state, which the polled and DirectInput
// keyboards read, and the window's key messages, which the message keyboard takes. One polled
// keyboard at a time: a poll takes the presses of the async state it reads.
class EveryKeyboard {
public:
    EveryKeyboard(bool shortList, bool directInput) {
        if (shortList) {
            all_.push_back({"short list", std::make_unique<PolledKeyboard>()});
        } else {
            all_.push_back({"all keys", std::make_unique<Win32Keyboard>()});
        }
        auto messages = std::make_unique<MessageKeyboard>();
        messages_ = messages.get();
        all_.push_back({"messages", std::move(messages)});
        if (!directInput) return;
        EXPECT_EQ(platform::CoCreateDirectInput(&di_), platform::DI_OK);
        EXPECT_EQ(di_->Initialize(&instance_, 0x0500), platform::DI_OK);
        auto kb = std::make_unique<DirectInputKeyboard>();
        EXPECT_EQ(kb->Create(di_.get(), reinterpret_cast<platform::HWND>(uintptr_t{0x1000})), 0);
        all_.push_back({"DirectInput", std::move(kb)});
    }
    ~EveryKeyboard() {
        all_.clear();  // the device goes before its interface
    }
    // A key goes down or up as the window system tells it: Alt's context rides on the message.
    void Key(uint8_t scan, uint32_t virtualKey, bool down) {
        platform::SetScanCodeDown(scan, down);
        if (!down) {
            messages_->OnKeyUp(virtualKey, 0);
            return;
        }
        intptr_t lParam = KeyDownLParam(scan, false);
        if (platform::GetKeyState(platform::VK_MENU) & 0x8000) lParam |= platform::kKeyAltContext;
        messages_->OnKeyDown(virtualKey, lParam);
    }
    void Poll() {
        for (auto& [name, kb] : all_) kb->Poll();
    }
    // The keyboards (by name) that read the key otherwise than expected: pressed on this poll, and
    // down unless the expectation is left out (a polled tap reads down for its poll, a message's not).
    std::string Misread(uint8_t key, bool pressed, std::optional<bool> down = std::nullopt) const {
        std::string wrong;
        for (const auto& [name, kb] : all_) {
            if (kb->IsPressed(key) != pressed || (down && kb->IsDown(key) != *down)) wrong += std::string(name) + " ";
        }
        return wrong;
    }
    // The keyboards that read the key's being down otherwise than expected.
    std::string MisreadDown(uint8_t key, bool down) const {
        std::string wrong;
        for (const auto& [name, kb] : all_) {
            if (kb->IsDown(key) != down) wrong += std::string(name) + " ";
        }
        return wrong;
    }

private:
    std::vector<std::pair<const char*, std::unique_ptr<KeyboardDevice>>> all_;
    MessageKeyboard* messages_ = nullptr;
    std::unique_ptr<platform::IDirectInputA> di_;
    int instance_ = 0;
};

// A key pressed since the last poll reads with the modifiers it was pressed with, though they came
// up before the poll (xdotool's shift+F1: Shift, F1, F1 up, Shift up): a quick save must not turn
// into a load. The modifier lent to that poll is let go at the next, and a modifier let go before
// the key went down is not lent.
TEST_F(KeyboardTest, APressReadsWithTheModifiersItWasPressedWith) {
    constexpr uint8_t kDikF1 = 0x3B, kDikF2 = 0x3C, kDikLCtrl = 0x1D;
    constexpr uint32_t kVkF1 = 0x70, kVkF2 = 0x71;
    struct Step {
        uint8_t scan;  // 0: a poll
        uint32_t virtualKey;
        bool down;
    };
    const Step poll{0, 0, false};
    const Step shiftDown{kDikLShift, platform::VK_SHIFT, true}, shiftUp{kDikLShift, platform::VK_SHIFT, false};
    const Step ctrlDown{kDikLCtrl, platform::VK_CONTROL, true}, ctrlUp{kDikLCtrl, platform::VK_CONTROL, false};
    const Step f1Down{kDikF1, kVkF1, true}, f1Up{kDikF1, kVkF1, false};
    const Step f2Down{kDikF2, kVkF2, true}, f2Up{kDikF2, kVkF2, false};
    struct Case {
        const char* name;
        std::vector<Step> steps;  // the last poll is the one read
        uint8_t key;
        uint8_t modifier;
        bool modifierDown;
    } cases[] = {
        {"Shift seen a poll before F1", {shiftDown, poll, f1Down, f1Up, shiftUp, poll}, kDikF1, kDikLShift, true},
        {"the whole chord between two polls", {shiftDown, f1Down, f1Up, shiftUp, poll}, kDikF1, kDikLShift, true},
        {"Ctrl+F2 the same", {ctrlDown, poll, f2Down, f2Up, ctrlUp, poll}, kDikF2, kDikLCtrl, true},
        {"Shift let go before F1", {shiftDown, poll, shiftUp, poll, f1Down, f1Up, poll}, kDikF1, kDikLShift, false},
    };
    for (const Case& c : cases)
        for (bool shortList : {false, true}) {
            SCOPED_TRACE(c.name);
            platform::ResetInputSource();
            EveryKeyboard kbs(shortList, false);
            kbs.Poll();
            for (const Step& s : c.steps) {
                if (s.scan == 0) {
                    kbs.Poll();
                } else {
                    kbs.Key(s.scan, s.virtualKey, s.down);
                }
            }
            EXPECT_EQ(kbs.Misread(c.key, true), "") << "the tap is a press";
            EXPECT_EQ(kbs.MisreadDown(c.modifier, c.modifierDown), "") << "its modifier";
            kbs.Poll();
            EXPECT_EQ(kbs.MisreadDown(c.modifier, false), "") << "the modifier on the next poll";
            EXPECT_EQ(kbs.Misread(c.key, false, false), "") << "the key on the next poll";
        }
}

// Alt+Enter switches the screen mode only, with or without a window shortcut to take it, and Alt with
// a letter opens a menu: the key reads released on every keyboard until let go, held over polls or
// tapped between two, even when Alt comes up first. The next press without Alt is the game's again.
TEST_F(KeyboardTest, KeysTheWindowTakesWithAltAreNeverTheGames) {
    constexpr uint8_t kDikLAlt = 0x38, kDikReturn = 0x1C, kDikC = 0x2E;
    struct Key {
        const char* name;
        uint8_t dik, vk;
    };
    for (const Key key : {Key{"Enter", kDikReturn, platform::VK_RETURN}, Key{"a menu's letter", kDikC, 'C'}})
        for (bool tapped : {false, true})
            for (bool shortList : {false, true}) {
                SCOPED_TRACE(std::string(key.name) + (tapped ? ", tapped between two polls" : ", held over polls") +
                             (shortList ? ", short list" : ""));
                platform::ResetInputSource();
                // DirectInput reads the keys as they are at the poll: a tap between two is not its to see.
                EveryKeyboard kbs(shortList, !tapped);
                kbs.Poll();
                kbs.Key(kDikLAlt, platform::VK_MENU, true);
                if (!tapped) kbs.Poll();
                kbs.Key(key.dik, key.vk, true);
                if (!tapped) {
                    kbs.Poll();
                    EXPECT_EQ(kbs.Misread(key.dik, false, false), "") << "pressed with Alt";
                    kbs.Key(kDikLAlt, platform::VK_MENU, false);
                    kbs.Poll();
                    EXPECT_EQ(kbs.Misread(key.dik, false, false), "") << "still held, Alt let go";
                }
                kbs.Key(key.dik, key.vk, false);
                if (tapped) kbs.Key(kDikLAlt, platform::VK_MENU, false);
                kbs.Poll();
                EXPECT_EQ(kbs.Misread(key.dik, false, false), "") << "let go";
                kbs.Key(key.dik, key.vk, true);
                kbs.Poll();
                EXPECT_EQ(kbs.Misread(key.dik, true, true), "") << "the next press, without Alt";
                kbs.Key(key.dik, key.vk, false);
            }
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
