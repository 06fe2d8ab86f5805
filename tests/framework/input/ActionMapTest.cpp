/*
 * Checks how an ActionMap ties numbered buttons to keys on the devices of an InputManager, and
 * which result codes it gives back. Key messages, mouse calls and headless joystick state go into
 * the manager, Poll turns them into device state, and the map's queries read that state. Devices
 * are numbered 0 for the keyboard, 1 for the mouse and 2 for the first joystick; lookups and
 * removals also take -1 for any device. The input source and the joystick slots are global, so
 * they are reset around the fixture's tests.
 */
#include "framework/input/ActionMap.h"

#include <gtest/gtest.h>

#include "framework/input/InputManager.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/input/InputSource.h"
#include "platform/win/KeyState.h"

namespace pmk {
namespace {

// Bindings name keyboard keys by these scan codes, while the messages sent by Press carry
// virtual-key codes.
constexpr uint8_t kDikA = 0x1E;
constexpr uint8_t kDikReturn = 0x1C;
constexpr uint8_t kDikSpace = 0x39;

class ActionMapTest : public ::testing::Test {
protected:
    // The global state is cleared first, and the stick is attached before AddJoystick(-1) looks
    // for a free one. The mouse starts at (10, 10), inside the picture, because a mouse binding
    // does not hold outside it.
    void SetUp() override {
        platform::ResetInputSource();
        gJoystickSlots = JoystickSlotTable{};
        stick_ = platform::AttachJoystick({});
        ASSERT_EQ(input_.CreateDevices(window_, kInputMessages, kInputMessages), 0);
        ASSERT_EQ(input_.AddJoystick(-1, window_), 0);
        ASSERT_EQ(input_.CreateActionMap(8, &map_), 0);
        mouse_.x = 10;
        mouse_.y = 10;
        input_.GetMouse()->SetPositionSource(&mouse_);
        input_.Activate();
    }
    void TearDown() override {
        platform::ResetInputSource();
        gJoystickSlots = JoystickSlotTable{};
    }
    // The scan code in the message is 0, so the key has to be found from the virtual-key code:
    // Press('A') must reach a binding on kDikA. Queries see it after the next Poll.
    void Press(uint8_t vk) { input_.OnKeyDown(vk, platform::MakeKeyLParam(1, 0, false, false, false)); }

    const platform::HWND window_ = reinterpret_cast<platform::HWND>(uintptr_t{0x1000});  // stored only
    int stick_ = -1;
    MousePoint mouse_;
    InputManager input_;
    // Created by the manager with 8 buttons, 0 to 7, and not deleted here.
    ActionMap* map_ = nullptr;
};

TEST_F(ActionMapTest, ResultCodes) {
    struct Case {
        const char* name;
        int (*op)(ActionMap&);
        int result;
    };
    // The rows share one map and depend on their order. The first three leave button 0 with one
    // keyboard, one mouse and one joystick binding, so asking joystick 0 for index 1 gives 4,
    // while button 1 stays empty for the later rows.
    const Case cases[] = {
        {"bind keyboard", [](ActionMap& m) { return m.Bind(0, 0, kDikA); }, 0},
        {"bind mouse", [](ActionMap& m) { return m.Bind(0, 1, 0); }, 0},
        {"bind joystick 0", [](ActionMap& m) { return m.Bind(0, 2, 4); }, 0},
        {"bind a missing joystick", [](ActionMap& m) { return m.Bind(0, 3, 4); }, 2},
        {"bind a negative device", [](ActionMap& m) { return m.Bind(0, -1, 4); }, 2},
        {"bind past the buttons", [](ActionMap& m) { return m.Bind(8, 0, kDikA); }, 1},
        {"unbind past the buttons", [](ActionMap& m) { return m.Unbind(8, 0, kDikA); }, 1},
        {"unbind a missing device", [](ActionMap& m) { return m.Unbind(0, 5, kDikA); }, 2},
        {"unbind an absent binding", [](ActionMap& m) { return m.Unbind(0, 0, kDikSpace); }, 3},
        {"unbind everything", [](ActionMap& m) { return m.Unbind(1, -1, 0); }, 0},
        {"rebind past the buttons", [](ActionMap& m) { return m.Rebind(9, 0, 1, -1); }, 1},
        {"rebind a missing device", [](ActionMap& m) { return m.Rebind(0, 4, 1, -1); }, 2},
        {"rebind an absent key", [](ActionMap& m) { return m.Rebind(0, 0, 1, kDikSpace); }, 3},
        {"rebind on a device without bindings", [](ActionMap& m) { return m.Rebind(1, 0, 1, -1); }, 3},
        {"get past the buttons", [](ActionMap& m) { return m.GetBinding(8, -1, 0, nullptr, nullptr); }, 1},
        {"get past the bindings", [](ActionMap& m) { return m.GetBinding(1, -1, 0, nullptr, nullptr); }, 2},
        {"get from a missing device", [](ActionMap& m) { return m.GetBinding(0, 6, 0, nullptr, nullptr); }, 3},
        {"get past the device's bindings", [](ActionMap& m) { return m.GetBinding(0, 2, 1, nullptr, nullptr); }, 4},
        {"count past the buttons", [](ActionMap& m) { return m.CountBindings(8, -1); }, 0},
        {"count on a missing device", [](ActionMap& m) { return m.CountBindings(0, 6); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.op(*map_), c.result);
    }
    // Without a manager there are no devices to resolve, so Bind gives 1 even for button 0 of the
    // 2 requested.
    ActionMap orphan(nullptr);
    orphan.SetButtonCount(2);
    EXPECT_EQ(orphan.Bind(0, 0, kDikA), 1);
    EXPECT_EQ(orphan.CountBindings(0, -1), 0);
    EXPECT_EQ(orphan.SetButtonCount(0), 1);
}

TEST_F(ActionMapTest, DuplicatesUnbindOneAtATime) {
    map_->Bind(0, 0, kDikA);
    map_->Bind(0, 1, 0);
    map_->Bind(0, 0, kDikA);
    EXPECT_EQ(map_->CountBindings(0, 0), 2);
    EXPECT_EQ(map_->CountBindings(0, -1), 3);
    EXPECT_EQ(map_->Unbind(0, 0, kDikA), 0);
    EXPECT_EQ(map_->CountBindings(0, 0), 1);
    // The removed one was the first; the mouse binding now leads.
    InputDevice* device = nullptr;
    ASSERT_EQ(map_->GetBinding(0, -1, 0, nullptr, &device), 0);
    EXPECT_EQ(device, input_.GetMouse());
    uint8_t key = 0;
    // The index counts within the asked device: the remaining A is second in the whole list, after
    // the mouse, but is the keyboard's number 0.
    ASSERT_EQ(map_->GetBinding(0, 0, 0, &key, &device), 0);
    EXPECT_EQ(key, kDikA);
    EXPECT_EQ(device, input_.GetKeyboard());
}

// Rebinding replaces the key in place. The keyboard's list goes from A, Space to Return, Space,
// and the mouse binding ahead of it is passed over.
TEST_F(ActionMapTest, RebindAnyKeyTakesTheFirstOfThatDevice) {
    map_->Bind(2, 1, 0);
    map_->Bind(2, 0, kDikA);
    map_->Bind(2, 0, kDikSpace);
    EXPECT_EQ(map_->Rebind(2, 0, kDikReturn, -1), 0);
    uint8_t key = 0;
    map_->GetBinding(2, 0, 0, &key, nullptr);
    EXPECT_EQ(key, kDikReturn);
    map_->GetBinding(2, 0, 1, &key, nullptr);
    EXPECT_EQ(key, kDikSpace);
    // The old key counts by its low byte.
    EXPECT_EQ(map_->Rebind(2, 0, kDikA, 0x100 | kDikSpace), 0);
}

// Button 4 has three sources, and any one of them is enough to hold it. A trigger lasts for one
// Poll, while a hold lasts as long as the key is down.
TEST_F(ActionMapTest, QueriesFollowTheDevices) {
    map_->Bind(4, 0, kDikReturn);
    map_->Bind(4, 1, 0);
    map_->Bind(4, 2, 4);
    map_->Bind(6, 2, 1);  // joystick down
    input_.Poll();
    EXPECT_EQ(map_->FindHeldButton(0, 0), -1);
    Press(platform::VK_RETURN);
    input_.Poll();
    EXPECT_TRUE(map_->IsTriggered(4));
    EXPECT_TRUE(map_->IsHeld(4));
    input_.Poll();
    EXPECT_FALSE(map_->IsTriggered(4));
    EXPECT_TRUE(map_->IsHeld(4));
    input_.OnKeyUp(platform::VK_RETURN, 0);
    platform::SetJoystickButton(stick_, 0, true);
    platform::SetJoystickAxes(stick_, 32767, 65535);
    input_.Poll();
    // Button 4 was held by Return at the previous Poll, yet the newly pressed joystick button
    // triggers it again. The vertical axis at 65535 is the down direction, which triggers button
    // 6.
    EXPECT_EQ(map_->FindTriggeredButton(0, 0), 4);
    EXPECT_EQ(map_->FindTriggeredButton(5, 0), 6);
    EXPECT_FALSE(map_->IsHeld(99));
}

TEST_F(ActionMapTest, FindScansOnlyTheAskedRange) {
    map_->Bind(1, 0, kDikA);
    map_->Bind(7, 0, kDikA);
    Press('A');
    input_.Poll();
    struct Case {
        uint32_t first, count;
        int found;
    };
    // A count of 0 scans to the last button, and 6 with count 5 stops at button 7. Start 2 with
    // count 5 covers 2 to 6 and misses both bindings. In the last row first + count wraps to 1 in
    // 32 bits, and the answer must still be -1.
    const Case cases[] = {
        {0, 0, 1}, {2, 0, 7}, {6, 5, 7}, {2, 5, -1}, {8, 0, -1}, {0xFFFFFFFFu, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "," << c.count);
        EXPECT_EQ(map_->FindTriggeredButton(c.first, c.count), c.found);
        EXPECT_EQ(map_->FindHeldButton(c.first, c.count), c.found);
    }
}

TEST_F(ActionMapTest, MouseBindingOutsideThePictureNeverHolds) {
    map_->Bind(0, 1, 0);
    input_.OnLButtonDown();
    mouse_ = {-1, -1};
    input_.Poll();
    EXPECT_FALSE(map_->IsHeld(0));
    EXPECT_FALSE(map_->IsTriggered(0));
    mouse_ = {5, 5};
    // No Poll follows the move, so the position is looked up at query time, not stored with the
    // button state.
    EXPECT_TRUE(map_->IsHeld(0));
}

TEST(ActionMapKinds, KeyboardOnlyKindHasNoMouseToBind) {
    platform::ResetInputSource();
    InputManager input;
    // Result 2 reports the missing mouse, but the keyboard has been created and can still be
    // bound.
    EXPECT_EQ(input.CreateDevices(nullptr, kInputPolledKeyboardOnly, kInputPolledKeyboardOnly), 2);
    ActionMap* map = nullptr;
    ASSERT_EQ(input.CreateActionMap(2, &map), 0);
    EXPECT_EQ(map->Bind(0, 1, 0), 2);
    EXPECT_EQ(map->Bind(0, 0, 0x2C), 0);
}

}  // namespace
}  // namespace pmk
