/*
 * Drives the DirectInput and joystick calls against the headless input backend and checks what a
 * caller reads back. Each test injects input or focus changes through functions such as
 * SetMouseButton and SetInputFocus, then reads through a device object or the joyGet calls. The
 * injected state and the support settings are process-wide, so tests reset them to stay
 * independent. Device tests follow one order: create, set the format and cooperative level,
 * acquire, then read. After a loss of focus a read fails until the device is acquired again.
 */
#include "platform/input/DirectInput.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/input/InputSource.h"
#include "platform/input/JoystickApi.h"

namespace platform {
namespace {

// Only the address is used, as a non-null instance handle for Initialize.
int gInstance = 0;
void* const kInstance = &gInstance;
const HWND kHwnd = reinterpret_cast<HWND>(uintptr_t{0x1000});  // stored only

// Gives each test a fresh, initialized DirectInput object over reset global state. The resets come
// before CoCreateDirectInput because creation depends on the support settings, which
// SupportSwitches changes.
class DirectInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInputSource();
        SetDirectInputSupport({});
        ASSERT_EQ(CoCreateDirectInput(&di_), DI_OK);
        ASSERT_EQ(di_->Initialize(kInstance, 0x0500), DI_OK);
    }
    // Undoes global changes such as lost focus, attached sticks or disabled support, so that tests
    // outside this fixture don't inherit them.
    void TearDown() override {
        ResetInputSource();
        SetDirectInputSupport({});
    }

    // Returns an acquired device, or null when creation fails. It uses EXPECT because the fatal
    // ASSERT macros need a function returning void. The format and cooperative level are set
    // before Acquire, and the foreground level is what ties the device to focus in the focus
    // tests.
    std::unique_ptr<IDirectInputDevice2A> Open(const DiGuid& guid, DiDataFormat format) {
        std::unique_ptr<IDirectInputDevice2A> dev;
        EXPECT_EQ(di_->CreateDevice(guid, &dev), DI_OK);
        if (!dev) return dev;
        EXPECT_EQ(dev->SetDataFormat(format), DI_OK);
        EXPECT_EQ(dev->SetCooperativeLevel(kHwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        EXPECT_EQ(dev->Acquire(), DI_OK);
        return dev;
    }

    std::unique_ptr<IDirectInputA> di_;
};

TEST_F(DirectInputTest, KeyboardStateIsByScanCode) {
    auto kb = Open(GUID_SysKeyboard, c_dfDIKeyboard);
    SetScanCodeDown(0x36, true);  // right Shift only
    uint8_t state[256];
    ASSERT_EQ(kb->GetDeviceState(256, state), DI_OK);
    EXPECT_EQ(state[0x36], 0x80);
    EXPECT_EQ(state[0x2A], 0);
    // The buffer size has to suit the keyboard format: 16 bytes is refused where 256 was accepted.
    EXPECT_EQ(kb->GetDeviceState(16, state), DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, FocusLossUnacquiresUntilAcquiredAgain) {
    auto kb = Open(GUID_SysKeyboard, c_dfDIKeyboard);
    uint8_t state[256];
    SetInputFocus(false);
    // The first read after the focus goes reports the loss. Once an Acquire has been refused for
    // lack of focus, reads report a device that is not acquired instead. Getting the focus back is
    // not enough by itself; the caller must acquire again.
    EXPECT_EQ(kb->GetDeviceState(256, state), DIERR_INPUTLOST);
    EXPECT_EQ(kb->Acquire(), DIERR_OTHERAPPHASPRIO);
    EXPECT_EQ(kb->GetDeviceState(256, state), DIERR_NOTACQUIRED);
    SetInputFocus(true);
    EXPECT_EQ(kb->Acquire(), DI_OK);
    EXPECT_EQ(kb->GetDeviceState(256, state), DI_OK);
}

TEST_F(DirectInputTest, MouseReportsMovementSinceLastReadAndWheel) {
    auto mouse = Open(GUID_SysMouse, c_dfDIMouse);
    // Motion adds up between reads: 5 + 1 gives 6 across and -3 + 1 gives -2 down.
    AddMouseMotion(5, -3);
    AddMouseMotion(1, 1);
    AddMouseWheel(120);
    SetMouseButton(1, true);
    DIMOUSESTATE m{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
    EXPECT_EQ(m.lX, 6);
    EXPECT_EQ(m.lY, -2);
    EXPECT_EQ(m.lZ, 120);
    EXPECT_EQ(m.rgbButtons[1], 0x80);
    // The first read used up the motion and the wheel, so with nothing new injected they read
    // zero.
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
    EXPECT_EQ(m.lX, 0);
    EXPECT_EQ(m.lZ, 0);
}

// A press and its release between two reads (a tap, xdotool's click) read as down once, then up;
// a press held across the reads stays down.
TEST_F(DirectInputTest, MouseButtonTappedBetweenReadsReadsDownOnce) {
    auto mouse = Open(GUID_SysMouse, c_dfDIMouse);
    DIMOUSESTATE m{};
    SetMouseButton(0, true);
    SetMouseButton(0, false);
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
    EXPECT_EQ(m.rgbButtons[0], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
    EXPECT_EQ(m.rgbButtons[0], 0);
    SetMouseButton(2, true);
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
    // The second read is the one that matters: a held button must not be cleared by reading, as a
    // finished tap is.
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
    EXPECT_EQ(m.rgbButtons[2], 0x80);
    SetMouseButton(2, false);
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
    EXPECT_EQ(m.rgbButtons[2], 0);
    // A tap from before the device was acquired is not its own.
    ASSERT_EQ(mouse->Unacquire(), DI_OK);
    SetMouseButton(1, true);
    SetMouseButton(1, false);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
    EXPECT_EQ(m.rgbButtons[1], 0);
}

// After a focus loss and gain (a switch of screen mode bounces the focus) the device learns of the
// loss at its next read and is acquired again: a tap made since the focus came back is still read
// once, one pending at the loss or made while the caller had the device unacquired is not.
TEST_F(DirectInputTest, MouseTapSinceFocusCameBackSurvivesTheReacquire) {
    // One order of tap, focus change and unacquire, with the button value expected from the first
    // read after the device is acquired again.
    struct Case {
        const char* name;
        bool unacquireAtLoss;  // as the window's deactivation does
        bool tapBeforeLoss;
        bool tapAfterGain;
        bool unacquireAfterGain;
        uint8_t expected;
    };
    const Case cases[] = {
        {"tap after the gain, device lost", false, false, true, false, 0x80},
        {"tap after the gain, unacquired at the loss", true, false, true, false, 0x80},
        {"tap pending at the loss", false, true, false, false, 0},
        {"tap while unacquired after the gain", false, false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not once per row, so each row clears the previous
        // row's input itself.
        ResetInputSource();
        auto mouse = Open(GUID_SysMouse, c_dfDIMouse);
        DIMOUSESTATE m{};
        ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
        if (c.tapBeforeLoss) {
            SetMouseButton(0, true);
            SetMouseButton(0, false);
        }
        SetInputFocus(false);
        if (c.unacquireAtLoss) mouse->Unacquire();
        // The focus returns before the device is read, so a device still acquired has had no read
        // in which to notice the loss.
        SetInputFocus(true);
        // This comes before the tap so that the tap falls while the device is unacquired, which is
        // why that row expects 0.
        if (c.unacquireAfterGain) mouse->Unacquire();
        if (c.tapAfterGain) {
            SetMouseButton(0, true);
            SetMouseButton(0, false);
        }
        // This read must fail in every row, but either code is accepted, since some rows have
        // already unacquired the device.
        const int32_t first = mouse->GetDeviceState(sizeof m, &m);
        EXPECT_TRUE(first == DIERR_INPUTLOST || first == DIERR_NOTACQUIRED) << first;
        ASSERT_EQ(mouse->Acquire(), DI_OK);
        ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
        EXPECT_EQ(m.rgbButtons[0], c.expected);
        // A surviving tap is used up by the read before, so every row ends with the button up.
        ASSERT_EQ(mouse->GetDeviceState(sizeof m, &m), DI_OK);
        EXPECT_EQ(m.rgbButtons[0], 0);
    }
}

TEST_F(DirectInputTest, JoystickEnumerationRangeAndUnplug) {
    JoystickSpec spec;
    spec.name = "Pad";
    spec.xMin = -1000;
    spec.xMax = 1000;
    int index = AttachJoystick(spec);
    ASSERT_EQ(index, 0);
    DiGuid found;
    int seen = 0;
    struct Ctx {
        DiGuid* guid;
        int* seen;
    } ctx{&found, &seen};
    // The callback captures nothing and reaches the results through the context pointer. Returning
    // true continues the enumeration, so the count covers every attached stick, not just the
    // first.
    ASSERT_EQ(di_->EnumDevices(
                  DIDEVTYPE_JOYSTICK,
                  [](const DIDEVICEINSTANCEA* i, void* c) {
                      auto* x = static_cast<Ctx*>(c);
                      *x->guid = i->guidInstance;
                      ++*x->seen;
                      return true;
                  },
                  &ctx, DIEDFL_ATTACHEDONLY),
              DI_OK);
    ASSERT_EQ(seen, 1);
    auto joy = Open(found, c_dfDIJoystick);
    DIPROPRANGE range;
    range.diph.dwObj = 0;
    ASSERT_EQ(joy->GetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    EXPECT_EQ(range.lMin, -1000);
    EXPECT_EQ(range.lMax, 1000);
    // The value lies inside the -1000 to 1000 range set in the spec, and is read back unscaled as
    // -900.
    SetJoystickAxes(index, -900, 10);
    SetJoystickButton(index, 3, true);
    DIJOYSTATE js{};
    ASSERT_EQ(joy->Poll(), DI_OK);
    ASSERT_EQ(joy->GetDeviceState(sizeof js, &js), DI_OK);
    EXPECT_EQ(js.lX, -900);
    EXPECT_EQ(js.rgbButtons[3], 0x80);
    DetachJoystick(index);
    EXPECT_EQ(joy->Poll(), DIERR_INPUTLOST);
    AttachJoystick(spec);  // a new device in the same place
    // The device stays bound to the stick it was opened on, so attaching an identical one does not
    // revive it.
    EXPECT_EQ(joy->Acquire(), DIERR_INPUTLOST);
}

TEST_F(DirectInputTest, HatSwitchReadsThroughBothApis) {
    JoystickSpec spec;
    spec.povs = 1;
    int hat = AttachJoystick(spec);
    spec.povs = 0;
    int plain = AttachJoystick(spec);
    ASSERT_EQ(hat, 0);
    ASSERT_EQ(plain, 1);
    DiGuid guids[2];
    int seen = 0;
    struct Ctx {
        DiGuid* guids;
        int* seen;
    } ctx{guids, &seen};
    ASSERT_EQ(di_->EnumDevices(
                  DIDEVTYPE_JOYSTICK,
                  [](const DIDEVICEINSTANCEA* i, void* c) {
                      auto* x = static_cast<Ctx*>(c);
                      // The bound keeps writes inside the two-element array. The first entry is
                      // then taken to be the stick with the hat, which the dwPOVs check confirms.
                      if (*x->seen < 2) x->guids[(*x->seen)++] = i->guidInstance;
                      return true;
                  },
                  &ctx, DIEDFL_ATTACHEDONLY),
              DI_OK);
    ASSERT_EQ(seen, 2);
    auto joy = Open(guids[0], c_dfDIJoystick);
    DIDEVCAPS caps{};
    caps.dwSize = 44;
    ASSERT_EQ(joy->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwPOVs, 1u);
    JOYCAPSA mmCaps;
    ASSERT_EQ(joyGetDevCapsA(0, &mmCaps, sizeof mmCaps), JOYERR_NOERROR);
    EXPECT_TRUE(mmCaps.wCaps & 0x10) << "has a hat";
    ASSERT_EQ(joyGetDevCapsA(1, &mmCaps, sizeof mmCaps), JOYERR_NOERROR);
    EXPECT_FALSE(mmCaps.wCaps & 0x10);

    // Angles are in hundredths of a degree, so 9000 is 90 degrees. The rows depend on their order:
    // 36000 is ignored, so the last row expects the centred position left by the row before it.
    struct Case {
        uint32_t set;
        uint32_t direct;  // as DirectInput reads it
        uint32_t mm;      // as the multimedia call reads it
    } cases[] = {
        {9000, 9000, 9000},  // right
        {0, 0, 0},           // up
        {kPovCentred, kPovCentred, 0xFFFF},
        {36000, kPovCentred, 0xFFFF},  // no such angle: the hat stays where it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        SetJoystickPov(hat, c.set);
        SetJoystickPov(plain, c.set);  // a stick without a hat always reads centred
        DIJOYSTATE js{};
        ASSERT_EQ(joy->Poll(), DI_OK);
        ASSERT_EQ(joy->GetDeviceState(sizeof js, &js), DI_OK);
        EXPECT_EQ(js.rgdwPOV[0], c.direct);
        // The stick has one hat, so the second slot reads centred whatever is set.
        EXPECT_EQ(js.rgdwPOV[1], kPovCentred);
        JOYINFOEX ex;
        ex.dwFlags = JOY_RETURNALL;
        ASSERT_EQ(joyGetPosEx(0, &ex), JOYERR_NOERROR);
        EXPECT_EQ(ex.dwPOV, c.mm);
        ASSERT_EQ(joyGetPosEx(1, &ex), JOYERR_NOERROR);
        EXPECT_EQ(ex.dwPOV, 0xFFFFu);
    }
}

TEST_F(DirectInputTest, SupportSwitches) {
    std::unique_ptr<IDirectInputA> other;
    // With the version limited to 0x0300 the object can still be created, but Initialize refuses
    // 0x0500 and then accepts 0x0300 on the same object.
    SetDirectInputSupport({true, true, 0x0300});
    ASSERT_EQ(CoCreateDirectInput(&other), DI_OK);
    EXPECT_NE(other->Initialize(kInstance, 0x0500), DI_OK);
    EXPECT_EQ(other->Initialize(kInstance, 0x0300), DI_OK);
    SetDirectInputSupport({false, false, 0x0500});
    EXPECT_NE(CoCreateDirectInput(&other), DI_OK);
    // The pointer still held the object from the first half, so this shows that a failed creation
    // empties it.
    EXPECT_FALSE(other);
    EXPECT_FALSE(LoadDirectInputModule());
}

// Runs without the fixture, so it resets the input source itself at both ends.
TEST(JoystickApi, CapsPositionsAndNames) {
    ResetInputSource();
    JoystickSpec spec;
    // 30 ASCII bytes then a two-byte character that would end at byte 32: cut before it.
    spec.name = std::string(30, 'a') + "\x83\x41";
    spec.buttons = 6;
    int index = AttachJoystick(spec);
    // This counts the slots, not the sticks attached, of which there is one. Hence index 1 below
    // is valid but unplugged, while 16 is out of range.
    EXPECT_EQ(joyGetNumDevs(), 16u);
    JOYCAPSA caps;
    ASSERT_EQ(joyGetDevCapsA(static_cast<uint32_t>(index), &caps, sizeof caps), JOYERR_NOERROR);
    // A length of 31 would mean the first byte of the two-byte character was kept without its
    // second.
    EXPECT_EQ(std::strlen(caps.szPname), 30u);
    EXPECT_EQ(caps.wXmax, 65535u);
    EXPECT_EQ(caps.wNumButtons, 6u);
    EXPECT_EQ(joyGetDevCapsA(1, &caps, sizeof caps), JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetDevCapsA(16, &caps, sizeof caps), JOYERR_PARMS);

    SetJoystickAxes(index, 100, 65000);
    SetJoystickButton(index, 0, true);
    SetJoystickButton(index, 5, true);
    JOYINFO info;
    ASSERT_EQ(joyGetPos(static_cast<uint32_t>(index), &info), JOYERR_NOERROR);
    EXPECT_EQ(info.wXpos, 100u);
    EXPECT_EQ(info.wButtons, 0x1u);  // only buttons 1-4 through this call
    JOYINFOEX ex;
    ex.dwFlags = JOY_RETURNALL;
    ASSERT_EQ(joyGetPosEx(static_cast<uint32_t>(index), &ex), JOYERR_NOERROR);
    // Buttons 0 and 5 give 0x01 + 0x20 = 0x21; the extended call keeps the bit that joyGetPos
    // drops.
    EXPECT_EQ(ex.dwButtons, 0x21u);
    EXPECT_EQ(ex.dwYpos, 65000u);
    ResetInputSource();
}

}  // namespace
}  // namespace platform
