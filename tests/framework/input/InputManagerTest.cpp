/*
 * Checks how an InputManager creates devices for each input kind, passes window messages to them
 * and polls them. Input enters as messages through the On... calls or as state set on the headless
 * source, and becomes visible in the devices after Poll while the manager is active. Joysticks and
 * action maps hang off the same manager, and recreating the devices drops the maps. The last test
 * runs activation on a second thread against polling and unlocked queries. Source, DirectInput
 * support and joystick slots are global and are reset around the fixture's tests.
 */
#include "framework/input/InputManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "framework/input/ActionMap.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/input/InputSource.h"
#include "platform/win/KeyState.h"

namespace pmk {
namespace {

constexpr uint8_t kDikA = 0x1E;

class InputManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs before and after a test, since a taken joystick slot or a changed DirectInput support
    // would otherwise carry over into the next one.
    static void Reset() {
        platform::ResetInputSource();
        platform::SetDirectInputSupport({});
        gJoystickSlots = JoystickSlotTable{};
    }
    const platform::HWND window_ = reinterpret_cast<platform::HWND>(uintptr_t{0x1000});  // stored only
    // Only its address is used, as a non-null instance handle; InitDirectInput refuses a null one
    // with 1.
    int instance_ = 0;
};

// Application start-up: kind 0 asks for DirectInput and falls back to kind 1.
int StartUp(InputManager& input, uint8_t* kind, platform::HWND window, platform::HINSTANCE instance) {
    // The kind is both input and output: a failed initialisation rewrites it, so CreateDevices
    // below and the caller both see the fallback. Kinds other than 0 skip the initialisation
    // altogether.
    if (*kind == kInputDirectInput && input.InitDirectInput(true, instance) != 0) *kind = kInputPolled;
    return input.CreateDevices(window, *kind, *kind);
}

TEST_F(InputManagerTest, DevicesByKind) {
    struct Case {
        const char* name;
        platform::DirectInputSupport support;
        uint8_t kind;
        uint8_t finalKind;
        int result;
        int keyboardKind;  // -1 none
        int mouseKind;
    };
    // Either of the first two support flags is enough for DirectInput; with both off, kind 0 ends
    // as kind 1 and still succeeds. Keyboard-only returns 2 although its keyboard exists, so a
    // non-zero result does not mean there are no devices. An unknown kind returns 1 and creates
    // neither.
    const Case cases[] = {
        {"DirectInput", {}, 0, 0, 0, 0, 0},
        {"DirectInput through the module", {false, true, 0x0500}, 0, 0, 0, 0, 0},
        {"DirectInput missing", {false, false, 0x0500}, 0, 1, 0, 1, 1},
        {"polled", {}, 1, 1, 0, 1, 1},
        {"messages", {}, 2, 2, 0, 2, 2},
        {"keyboard only", {}, 3, 3, 2, 3, -1},
        {"unknown kind", {}, 7, 7, 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before StartUp, which tries DirectInput at once.
        platform::SetDirectInputSupport(c.support);
        InputManager input;
        uint8_t kind = c.kind;
        EXPECT_EQ(StartUp(input, &kind, window_, &instance_), c.result);
        EXPECT_EQ(kind, c.finalKind);
        KeyboardDevice* kb = input.GetKeyboard();
        MouseDevice* mouse = input.GetMouse();
        EXPECT_EQ(kb ? kb->GetKind() : -1, c.keyboardKind);
        EXPECT_EQ(mouse ? mouse->GetKind() : -1, c.mouseKind);
    }
}

TEST_F(InputManagerTest, DirectInputHolderVersions) {
    InputManager input;
    EXPECT_EQ(input.InitDirectInput(true, nullptr), 1);
    // Not asking for DirectInput counts as success and leaves no holder.
    EXPECT_EQ(input.InitDirectInput(false, &instance_), 0);
    EXPECT_EQ(input.GetDirectInput(), nullptr);
    platform::SetDirectInputSupport({true, true, 0x0300});
    ASSERT_EQ(input.InitDirectInput(true, &instance_), 0);
    EXPECT_EQ(input.GetDirectInput()->GetVersion(), 3);
    platform::SetDirectInputSupport({});
    ASSERT_EQ(input.InitDirectInput(true, &instance_), 0);
    EXPECT_EQ(input.GetDirectInput()->GetVersion(), 5);
    platform::SetDirectInputSupport({true, false, 0x0200});
    // The previous call left a version 5 holder. A failed initialisation does not keep it, so
    // callers must fetch the pointer again after each attempt.
    EXPECT_EQ(input.InitDirectInput(true, &instance_), 3);
    EXPECT_EQ(input.GetDirectInput(), nullptr);
}

// The returned flag tells whether a device took the message. Polled devices decline keys and
// buttons, but the wheel is accepted by the polled mouse too.
TEST_F(InputManagerTest, MessagesReachOnlyMessageDevices) {
    InputManager polled;
    ASSERT_EQ(polled.CreateDevices(window_, kInputPolled, kInputPolled), 0);
    EXPECT_FALSE(polled.OnKeyDown('A', 0));
    EXPECT_FALSE(polled.OnLButtonDown());
    EXPECT_TRUE(polled.OnMouseWheel(0));  // the polled mouse takes the wheel

    InputManager input;
    EXPECT_FALSE(input.OnKeyDown('A', 0));  // no devices at all
    EXPECT_FALSE(input.OnMouseWheel(0));
    ASSERT_EQ(input.CreateDevices(window_, kInputMessages, kInputMessages), 0);
    input.Activate();
    EXPECT_TRUE(input.OnKeyDown('A', platform::MakeKeyLParam(1, kDikA, false, false, false)));
    EXPECT_TRUE(input.OnRButtonDown());
    // Messages are gathered first and show as pressed keys only after this Poll. The release below
    // likewise needs its own Poll before IsDown turns false.
    input.Poll();
    EXPECT_TRUE(input.GetKeyboard()->IsPressed(kDikA));
    EXPECT_TRUE(input.GetMouse()->IsPressed(1));
    EXPECT_TRUE(input.OnRButtonUp());
    EXPECT_TRUE(input.OnKeyUp('A', 0));
    input.Poll();
    EXPECT_FALSE(input.GetKeyboard()->IsDown(kDikA));
}

TEST_F(InputManagerTest, KeyDownUpdatesLockKeysForEveryKeyboardKind) {
    InputManager input;
    ASSERT_EQ(input.CreateDevices(window_, kInputPolled, kInputPolled), 0);
    platform::SetKeyDown(platform::VK_CAPITAL, true);
    // The return value is false because a polled keyboard takes no key messages, yet Caps Lock is
    // up to date afterwards with no Poll or Activate in between. Skipping this call for polled
    // keyboards would lose that.
    EXPECT_FALSE(input.OnKeyDown(platform::VK_CAPITAL, 0));
    EXPECT_TRUE(input.GetKeyboard()->CapsLock());
}

TEST_F(InputManagerTest, PollWhileInactiveFreezesEdges) {
    InputManager input;
    ASSERT_EQ(input.CreateDevices(window_, kInputPolled, kInputPolled), 0);
    input.Activate();
    // A first Poll with the key up gives the next one a change from up to down to report.
    input.Poll();
    platform::SetScanCodeDown(kDikA, true);
    input.Poll();
    ASSERT_TRUE(input.GetKeyboard()->IsPressed(kDikA));
    // Deactivating has to clear the press just seen, or the inactive polls below could leave it
    // reported.
    input.Deactivate();  // the polled keyboard forgets its state
    platform::SetScanCodeDown(kDikA, false);
    input.Poll();
    input.Poll();
    EXPECT_FALSE(input.GetKeyboard()->IsPressed(kDikA));
    EXPECT_FALSE(input.IsActive());
}

TEST_F(InputManagerTest, JoysticksAddEnableAndLookUp) {
    InputManager input;
    ASSERT_EQ(input.CreateDevices(window_, kInputPolled, kInputPolled), 0);
    int stick = platform::AttachJoystick({});
    EXPECT_EQ(input.AddJoystick(-1, window_), 0);
    // -1 asks for any free joystick. The failed second add leaves the count at 1, so index 0 is
    // the only valid one.
    EXPECT_EQ(input.AddJoystick(-1, window_), 2);  // the only one is taken
    EXPECT_EQ(input.JoystickCount(), 1u);
    EXPECT_EQ(input.GetJoystick(-1), nullptr);
    EXPECT_EQ(input.GetJoystick(1), nullptr);
    ASSERT_NE(input.GetJoystick(0), nullptr);

    input.Activate();
    platform::SetJoystickButton(stick, 0, true);
    input.Poll();
    // Button 0 reads as key 4, because the directions come first in the key numbering.
    EXPECT_TRUE(input.GetJoystick(0)->IsDown(4));
    // The button stays physically down throughout. Disabling makes the next Poll report no keys,
    // and enabling again makes the same held button count as a fresh press.
    input.SetJoysticksEnabled(false);
    input.Poll();
    EXPECT_EQ(input.GetJoystick(0)->FirstDownKey(), -1);
    input.SetJoysticksEnabled(true);
    input.Poll();
    EXPECT_TRUE(input.GetJoystick(0)->IsPressed(4));
}

TEST_F(InputManagerTest, DirectInputJoystickFailsWithOne) {
    InputManager input;
    ASSERT_EQ(input.InitDirectInput(true, &instance_), 0);
    ASSERT_EQ(input.CreateDevices(window_, 0, 0), 0);
    platform::AttachJoystick({});
    EXPECT_EQ(input.AddJoystick(-1, window_), 0);
    // With DirectInput devices, running out of joysticks gives 1, where the polled kind gives 2.
    EXPECT_EQ(input.AddJoystick(-1, window_), 1);
}

TEST_F(InputManagerTest, RecreatingDevicesDropsActionMaps) {
    InputManager input;
    ASSERT_EQ(input.CreateDevices(window_, kInputMessages, kInputMessages), 0);
    ActionMap* map = nullptr;
    // A map with no buttons is refused, and the output pointer keeps its null.
    EXPECT_EQ(input.CreateActionMap(0, &map), 2);
    EXPECT_EQ(map, nullptr);
    ASSERT_EQ(input.CreateActionMap(4, &map), 0);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Bind(0, 0, kDikA), 0);
    // Maps go with the devices they point at (ASan checks nothing dangles).
    ASSERT_EQ(input.CreateDevices(window_, kInputMessages, kInputMessages), 0);
    // The map pointer is stale from here on and must not be used; activation and polling have to
    // work on the new devices alone.
    input.Activate();
    input.Poll();
}

// Worker-thread mode: the window thread activates and deactivates the devices
// under the state lock and the game thread polls under it, but the game's
// queries (action maps, UI, script natives) read the devices without it.
TEST_F(InputManagerTest, QueriesRunWhileTheWindowThreadDeactivates) {
    InputManager input;
    ASSERT_EQ(input.CreateDevices(window_, kInputMessages, kInputMessages), 0);
    int stick = platform::AttachJoystick({});
    ASSERT_EQ(input.AddJoystick(-1, window_), 0);
    // Keeps the mouse inside the picture, so its key queries are not suppressed by position.
    MousePoint inside{10, 10};
    MouseDevice* mouse = input.GetMouse();
    JoystickDevice* joystick = input.GetJoystick(0);
    mouse->SetPositionSource(&inside);
    platform::SetJoystickAxes(stick, 0, 0);
    std::mutex stateLock;
    input.Activate();
    // The main loop waits for this flag, so the second thread is already running when the 2000
    // rounds begin.
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::thread window([&] {
        started = true;
        for (int i = 0; !done.load(); ++i) {
            std::lock_guard<std::mutex> guard(stateLock);
            // The manager starts active, so round 0 deactivates and odd rounds activate again. The
            // guard lasts one round, which lets Poll in between.
            if (i % 2) {
                input.Activate();
            } else {
                input.Deactivate();
            }
        }
        // The loop may stop after either step, so one last activation fixes the final state the
        // checks rely on. The loop's guard has been released by then; std::mutex cannot be locked
        // twice by one thread.
        std::lock_guard<std::mutex> guard(stateLock);
        input.Activate();
    });
    while (!started.load()) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
        // The wheel delta travels in the high word, and 120 is one notch forward. This call is
        // made without the lock, like the queries below.
        input.OnMouseWheel(uintptr_t{120} << 16);
        {
            std::lock_guard<std::mutex> guard(stateLock);
            input.Poll();
        }
        // The answers depend on timing and are discarded; the calls are here to overlap with the
        // other thread's state changes.
        joystick->FirstDownKey();
        mouse->FirstPressedKey();
    }
    // Joining before the final checks leaves one thread, so the results below are fixed.
    done = true;
    window.join();
    // A deactivation may have discarded earlier wheel input, so one more notch is sent and polled;
    // it shows as mouse key 3.
    input.OnMouseWheel(uintptr_t{120} << 16);
    input.Poll();
    EXPECT_EQ(joystick->FirstDownKey(), 0);  // up comes first
    EXPECT_EQ(mouse->FirstDownKey(), 3);
}

}  // namespace
}  // namespace pmk
