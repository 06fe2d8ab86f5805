// Clock, stopwatch and input natives over the injected clock and a message-fed
// input manager: what the last poll saw, the fast-forward key by setting, the
// virtual-button searches and the cursor shapes.
#include <gtest/gtest.h>

#include "framework/input/ActionMap.h"
#include "framework/input/InputManager.h"
#include "framework/input/KeyboardDevice.h"
#include "framework/input/MouseDevice.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/input/InputSource.h"
#include "platform/win/Cursor.h"
#include "platform/win/KeyState.h"
#include "graphics/DibSurface.h"
#include "script/natives/ClockNatives.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/FakeAppNativeServices.h"

namespace pmk {
namespace {

using namespace testsupport;

// DirectInput scan code of the A key. Tests press it as virtual key 'A' and ask for it by this
// code.
constexpr uint8_t kDikA = 0x1E;

class InputNatives : public NativeCall {
protected:
    // The devices come first because the mouse is used right after, and the app services are
    // filled in last, once the input manager and its map exist. Mouse positions come from a
    // fixture member and not from the real pointer.
    void SetUp() override {
        NativeCall::SetUp();
        platform::ResetInputSource();
        ASSERT_EQ(input.CreateDevices(window, kInputMessages, kInputMessages), 0);
        ASSERT_EQ(input.CreateActionMap(8, &map), 0);
        input.GetMouse()->SetPositionSource(&mouse);
        input.Activate();
        app.settings = DefaultAppConfigBlock();
        app.input = &input;
        app.actions = map;
    }
    // The input source is shared by all tests, so it is reset both before and after each one and
    // no held key leaks into the next.
    void TearDown() override {
        platform::ResetInputSource();
        NativeCall::TearDown();
    }
    // Only delivers the key message. The natives report what the last poll saw, so a test has to
    // call Poll before asking.
    void Press(uint32_t vk) { input.OnKeyDown(vk, platform::MakeKeyLParam(1, 0, false, false, false)); }
    void Release(uint32_t vk) { input.OnKeyUp(vk, 0); }

    // An invented handle; no window is created for these tests.
    const platform::HWND window = reinterpret_cast<platform::HWND>(uintptr_t{0x1000});
    MousePoint mouse{10, 10};
    InputManager input;
    ActionMap* map = nullptr;
    FakeAppNativeServices app;
};

TEST_F(InputNatives, ClockFollowsTheInjectedClock) {
    const int32_t t0 = Call(541, {});
    clock.AdvanceMs(250);
    EXPECT_EQ(Call(541, {}), t0 + 250);
}

// The count 2 makes watches 0 and 1, so index 2 is the first one refused. Restarting and reading
// it both answer 0.
TEST_F(InputNatives, StopwatchesByIndex) {
    EXPECT_EQ(Call(543, {0}), 1);
    EXPECT_EQ(Call(543, {0x10002}), 0);  // the count is 16-bit: 2
    EXPECT_EQ(Call(544, {2}), 0);
    EXPECT_EQ(Call(545, {2}), 0);
    clock.AdvanceMs(100);
    EXPECT_EQ(Call(545, {1}), 100);
    // 547 stops one watch, which stays at 100 while 50 ms pass, and 548 lets it go on.
    EXPECT_EQ(Call(547, {1}), 0);
    clock.AdvanceMs(50);
    EXPECT_EQ(Call(545, {1}), 100);
    EXPECT_EQ(Call(548, {1}), 0);
    // 546 sets a watch to a given time, and 549 and 550 stop and resume all of them. Set to 1000,
    // the watch ignores the first 30 ms because it is stopped and counts the second 30 ms, giving
    // 1030.
    EXPECT_EQ(Call(546, {0, 1000}), 0);
    EXPECT_EQ(Call(549, {}), 0);
    clock.AdvanceMs(30);
    EXPECT_EQ(Call(545, {0}), 1000);
    EXPECT_EQ(Call(550, {}), 0);
    clock.AdvanceMs(30);
    EXPECT_EQ(Call(545, {0}), 1030);
    EXPECT_EQ(Call(544, {0}), 1);
    EXPECT_EQ(Call(545, {0}), 0);
    host.reset();  // the stopwatches go with the host
    EXPECT_EQ(gScriptStopwatches.Count(), 0);
}

TEST_F(InputNatives, LocalTimeNeedsEveryReference) {
    std::vector<int32_t> slots;
    for (int i = 0; i < 5; ++i) slots.push_back(A(Int(-1)));
    EXPECT_EQ(Call(542, slots), 0);
    EXPECT_GE(Word(static_cast<uint32_t>(slots[0])), 2000);
    const int32_t month = Word(static_cast<uint32_t>(slots[1]));
    EXPECT_TRUE(month >= 1 && month <= 12);
    // Unlike natives that skip a 0 reference, 542 faults when any one is missing; here it is the
    // fourth.
    slots[3] = 0;
    Call(542, slots);
    EXPECT_TRUE(faulted);
}

TEST_F(InputNatives, VirtualButtonSearchesStopAtTheLastButton) {
    // The map was created with 8 buttons, so 0 to 7 are valid. Button 6 is the only one bound,
    // which makes it the only one a search can find.
    ASSERT_EQ(Call(555, {6, 0, kDikA}), 0);
    EXPECT_EQ(Call(555, {8, 0, kDikA}), 1);  // past the buttons
    EXPECT_EQ(Call(555, {0, 9, kDikA}), 2);  // no such device
    Press('A');
    input.Poll();
    struct Case {
        uint32_t number;
        // A count of 0 searches to the last button, and a larger count is cut there. From 2 with
        // count 3 only buttons 2, 3 and 4 are looked at, so button 6 is missed and the answer is
        // -1.
        int32_t first, count, found;
    } cases[] = {
        {553, 0, 0, 6}, {553, 5, 0, 6}, {553, 6, 100, 6}, {553, 7, 0, -1}, {553, 7, 5, -1},
        {553, 2, 3, -1}, {554, 0, 0, 6}, {554, 6, 1, 6},  {554, 9, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " " << c.first << "+" << c.count);
        EXPECT_EQ(Call(c.number, {c.first, c.count}), c.found);
    }
    EXPECT_EQ(Call(551, {6}), 1);
    EXPECT_EQ(Call(552, {6}), 1);
    input.Poll();
    EXPECT_EQ(Call(551, {6}), 0);  // pressed only in the poll that saw it go down
    EXPECT_EQ(Call(552, {6}), 1);
    // Replaces the A key with key 0x30 on button 6. The same call then answers 3 because A is no
    // longer bound there.
    EXPECT_EQ(Call(557, {6, 0, 0x30, kDikA}), 0);
    EXPECT_EQ(Call(557, {6, 0, 0x30, kDikA}), 3);
    // Device -1 removes the bindings whatever their device, so removing key 0x30 afterwards finds
    // nothing and answers 3.
    EXPECT_EQ(Call(556, {6, -1, 0}), 0);
    EXPECT_EQ(Call(556, {6, 0, 0x30}), 3);
}

TEST_F(InputNatives, FixedButtonNativesAskTheirButtons) {
    // Native 558 + j and its partner 564 + j ask for button order[j]: 558 and 564 ask for button
    // 4, 560 and 566 for button 0. The first six report a new press, the other six a held button.
    const uint32_t order[] = {4, 5, 0, 1, 2, 3};
    for (int i = 0; i < 6; ++i) ASSERT_EQ(map->Bind(order[i], 0, static_cast<uint8_t>(0x10 + i)), 0);
    const uint32_t vks[] = {'Q', 'W', 'E', 'R', 'T', 'Y'};  // keys 0x10-0x15
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        Press(vks[i]);
        input.Poll();
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(Call(558 + static_cast<uint32_t>(j), {}), i == j ? 1 : 0);
            EXPECT_EQ(Call(564 + static_cast<uint32_t>(j), {}), i == j ? 1 : 0);
        }
        // The key is released and polled before the next turn, so that only one button is down at
        // a time.
        Release(vks[i]);
        input.Poll();
    }
}

TEST_F(InputNatives, FastForwardKeyFollowsTheSetting) {
    struct Case {
        uint8_t setting;
        uint32_t vk;
        int32_t pressed;
    } cases[] = {
        {1, platform::VK_CONTROL, 1}, {1, platform::VK_SHIFT, 0}, {0, platform::VK_SHIFT, 1}, {0, platform::VK_CONTROL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.setting} << " " << c.vk);
        // The setting is changed between calls with nothing installed again, so the natives have
        // to read it each time. 1 selects Control and 0 selects Shift, and the other key must then
        // do nothing.
        app.settings[130] = c.setting;
        Press(c.vk);
        input.Poll();
        EXPECT_EQ(Call(570, {}), c.pressed);
        EXPECT_EQ(Call(571, {}), c.pressed);
        Release(c.vk);
        input.Poll();
        EXPECT_EQ(Call(571, {}), 0);
    }
    Press('A');
    input.Poll();
    EXPECT_EQ(Call(572, {0x100 + kDikA}), 1);  // the key is its low byte
    EXPECT_EQ(Call(573, {kDikA}), 1);
    EXPECT_EQ(Call(578, {kDikA}), 0);
}

TEST_F(InputNatives, MouseButtonsAndTheWheel) {
    input.OnRButtonDown();
    // The wheel message carries its distance in the high word, and 120 is one notch.
    input.OnMouseWheel(uintptr_t{120} << 16);
    input.Poll();
    EXPECT_EQ(Call(586, {}), 1);
    EXPECT_EQ(Call(589, {}), 1);
    EXPECT_EQ(Call(585, {}), 0);
    EXPECT_EQ(Call(588, {}), 0);
    const int32_t up = Call(591, {0});  // a 0 reference: the state alone
    EXPECT_FALSE(faulted);
    // Starts at a value the wheel did not produce, so the comparison shows that the native wrote
    // to it.
    const uint32_t delta = Int(-7);
    EXPECT_EQ(Call(591, {A(delta)}), up);
    EXPECT_EQ(Word(delta), input.GetMouse()->GetWheelDelta());
    EXPECT_EQ(Call(592, {0}), 0);
    app.cursorX = 12;
    app.cursorY = 34;
    const uint32_t x = Int(), y = Int();
    EXPECT_EQ(Call(582, {A(x), A(y)}), 0);
    EXPECT_EQ(Word(x), 12);
    EXPECT_EQ(Word(y), 34);
    // Both coordinates are required: a 0 reference is a fault here, although 591 accepts one.
    Call(582, {A(x), 0});
    EXPECT_TRUE(faulted);
    EXPECT_EQ(Call(583, {5, 6}), 0);
    EXPECT_EQ(app.cursorX, 5);
    app.edge = 9;
    EXPECT_EQ(Call(584, {}), 9);
}

TEST_F(InputNatives, CursorShapesFromThirteenOnAreTheProgramsOwn) {
    // Only the address of this variable is used, as a module handle that no other module shares.
    static const int module = 0;
    app.module = const_cast<int*>(&module);
    platform::RegisterCursorResource(app.module, 121);
    EXPECT_EQ(Call(579, {14}), 0);
    // Shape 14 loads cursor resource 121 from the program's module, which is why that number is
    // registered first.
    EXPECT_EQ(input.GetMouse()->GetCursor(), platform::LoadCursorA(app.module, 121));
    EXPECT_EQ(input.GetMouse()->GetShapeIndex(), 14);
    EXPECT_EQ(Call(579, {0x100 + 2}), 0);  // shape is the low byte: a standard cursor
    EXPECT_EQ(input.GetMouse()->GetShapeIndex(), 2);
}

// A live handle of the wrong type and a forged one are both refused with 3. Handle 0 is a valid
// request and succeeds.
TEST_F(InputNatives, AnimatedCursorNeedsARenderItem) {
    DibSurface image;
    const int32_t notAnItem = ScriptHandles().HandleOf(&image);
    EXPECT_EQ(Call(580, {notAnItem, 4, 100, 0, 0, 0}), 3);
    EXPECT_EQ(Call(580, {0x40012345, 4, 100, 0, 0, 0}), 3);  // forged
    EXPECT_EQ(Call(580, {0, 4, 100, 0, 0, 0}), 0);           // none: the animated cursor goes
}

TEST_F(InputNatives, WithoutDevicesEveryQueryIsZero) {
    // No joystick was added.
    for (uint32_t n : {593u, 594u, 595u}) EXPECT_EQ(Call(n, {4}), 0) << n;
    app.input = nullptr;
    app.actions = nullptr;
    for (uint32_t n = 551; n <= 595; ++n) {
        // The skipped natives do not all answer 0 here. 553 answers -1 for nothing found and 555
        // answers 1, as checked below, and 582 to 584 work on the app's cursor and not on the
        // input devices.
        if (n == 553 || n == 554 || n == 555 || n == 556 || n == 557 || n == 580 || (n >= 582 && n <= 584)) continue;
        EXPECT_EQ(Call(n, {0, 0, 0, 0}), 0) << n;
    }
    EXPECT_EQ(Call(553, {0, 0}), -1);
    EXPECT_EQ(Call(555, {0, 0, 1}), 1);
}

}  // namespace
}  // namespace pmk
