/*
 * Drives the multimedia and DirectInput joysticks against simulated sticks. Each test attaches a
 * stick, opens a device on it, changes axes or buttons on the simulated side, and polls before it
 * queries, since the device answers from its last poll. Both kinds report axis directions and
 * buttons as one key numbering. They also share a global slot table that says which stick is
 * taken, so the fixture clears it around every test.
 */
#include "framework/input/JoystickDevice.h"

#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/input/InputSource.h"

namespace pmk {
namespace {

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // The slot table is a global that outlives the devices, so a claim or presence flag left by
    // one test would change which slot the next one is given.
    static void Reset() {
        platform::ResetInputSource();
        gJoystickSlots = JoystickSlotTable{};
        platform::SetDirectInputSupport({});
    }
    // The tests declare the returned interface before their joysticks, so the joysticks are
    // destroyed first and never outlive it.
    std::unique_ptr<platform::IDirectInputA> MakeDirectInput() {
        std::unique_ptr<platform::IDirectInputA> di;
        EXPECT_EQ(platform::CoCreateDirectInput(&di), platform::DI_OK);
        EXPECT_EQ(di->Initialize(&instance_, 0x0500), platform::DI_OK);
        return di;
    }
    int instance_ = 0;
    const platform::HWND window_ = reinterpret_cast<platform::HWND>(uintptr_t{0x1000});  // stored only
};

TEST_F(JoystickTest, ThresholdsAtThirdsOfTheFullRange) {
    platform::JoystickSpec spec;  // 0..65535
    int stick = platform::AttachJoystick(spec);
    WinmmJoystick joy;
    ASSERT_EQ(joy.Open(-1, false, true), 0);
    // 65535 / 3 = 21845 and twice that is 43690; the stick must go beyond these values, not just
    // reach them, to count as a direction.
    EXPECT_EQ(joy.LeftThreshold(), 21845);
    EXPECT_EQ(joy.RightThreshold(), 43690);
    EXPECT_EQ(joy.UpThreshold(), 21845);
    EXPECT_EQ(joy.DownThreshold(), 43690);
    struct Case {
        const char* name;
        int32_t x, y;
        // Keys 0 to 3 are up, down, left and right, and buttons start at 4; -1 means nothing is
        // down. The lowest number wins, so a stick in the upper left corner gives 0.
        int firstDown;
    };
    const Case cases[] = {
        {"centre", 32767, 32767, -1},
        {"just left of the left third", 21844, 32767, 2},
        {"on the left threshold", 21845, 32767, -1},
        {"on the right threshold", 43690, 32767, -1},
        {"right", 43691, 32767, 3},
        {"up", 32767, 0, 0},
        {"down", 32767, 65535, 1},
        {"up beats left", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetJoystickAxes(stick, c.x, c.y);
        ASSERT_EQ(joy.Poll(), 0);
        EXPECT_EQ(joy.FirstDownKey(), c.firstDown);
    }
}

TEST_F(JoystickTest, SlotsAreClaimedOnceAndGivenBack) {
    platform::AttachJoystick({});
    auto first = std::make_unique<WinmmJoystick>();
    ASSERT_EQ(first->Open(-1, false, true), 0);
    EXPECT_EQ(first->GetSlot(), 0);
    WinmmJoystick second;
    EXPECT_EQ(second.Open(-1, false, true), 2);  // the only joystick is taken
    EXPECT_EQ(second.Open(0, false, true), 2);
    // Slot 16 is out of range and gives 1, unlike a valid slot that is already taken, which gives
    // 2.
    EXPECT_EQ(second.Open(16, false, true), 1);
    WinmmJoystick reader;  // the settings page reads without claiming
    EXPECT_EQ(reader.Open(0, false, false), 0);
    // Destroying the owner frees its slot. The reader is still open on slot 0 but holds no claim,
    // so it does not block the second joystick.
    first.reset();
    EXPECT_EQ(second.Open(-1, false, true), 0);
    EXPECT_EQ(second.GetSlot(), 0);
}

TEST_F(JoystickTest, ProbedOpenSkipsMissingSlots) {
    platform::JoystickSpec spec;
    spec.name = "Pad";
    platform::AttachJoystick(spec);
    platform::AttachJoystick(spec);
    // Detaching does not renumber the remaining stick: it stays at index 1, and the search has to
    // step over the empty slot 0.
    platform::DetachJoystick(0);
    WinmmJoystick joy;
    ASSERT_EQ(joy.Open(-1, true, true), 0);
    EXPECT_EQ(joy.GetSlot(), 1);
    EXPECT_TRUE(gJoystickSlots.slots[1].present);
    EXPECT_FALSE(gJoystickSlots.slots[0].present);
    EXPECT_EQ(joy.Open(0, false, true), 3);  // nothing plugged in there
}

TEST_F(JoystickTest, EmptyNameIsUnknown) {
    platform::AttachJoystick({});
    WinmmJoystick joy;
    ASSERT_EQ(joy.Open(0, false, true), 0);
    EXPECT_EQ(*joy.GetName(), "Unknown");
}

TEST_F(JoystickTest, UnpluggedStickReadsNeutralAndRetries) {
    int stick = platform::AttachJoystick({});
    WinmmJoystick joy;
    ASSERT_EQ(joy.Open(0, false, true), 0);
    platform::SetJoystickAxes(stick, 0, 32767);
    platform::SetJoystickButton(stick, 1, true);
    // X at 0 is below 21845, so left (key 2) is pressed, while button 1 is key 4 + 1 = 5.
    ASSERT_EQ(joy.Poll(), 0);
    EXPECT_TRUE(joy.IsPressed(2));
    EXPECT_TRUE(joy.IsDown(5));
    platform::DetachJoystick(stick);
    // A failed poll also clears the state, so a direction or button held at the moment of
    // unplugging does not stay down.
    EXPECT_EQ(joy.Poll(), 2);
    EXPECT_EQ(joy.FirstDownKey(), -1);
    EXPECT_EQ(joy.FirstPressedKey(), -1);
    platform::AttachJoystick({});
    // The joystick recovers through polling alone, without another Open.
    EXPECT_EQ(joy.Poll(), 0);
}

TEST_F(JoystickTest, MultimediaButtonsAboveFifteenNeverReadDown) {
    platform::JoystickSpec spec;
    spec.buttons = 20;
    int stick = platform::AttachJoystick(spec);
    WinmmJoystick joy;
    ASSERT_EQ(joy.Open(0, false, true), 0);
    platform::SetJoystickButton(stick, 15, true);
    platform::SetJoystickButton(stick, 16, true);
    ASSERT_EQ(joy.Poll(), 0);
    // Button 15 is the last one this kind can show; button 16 is held too, yet its key 20 reads
    // released.
    EXPECT_TRUE(joy.IsDown(4 + 15));
    EXPECT_FALSE(joy.IsDown(4 + 16));
}

TEST_F(JoystickTest, DirectInputStickWithMoreThan32ButtonsStaysInsideTheRecord) {
    platform::JoystickSpec spec;
    spec.name = "Wide pad";
    spec.xMin = -100;
    spec.xMax = 100;
    spec.buttons = 40;
    int stick = platform::AttachJoystick(spec);
    auto di = MakeDirectInput();
    DirectInputJoystick joy;
    ASSERT_EQ(joy.Create(di.get(), window_, -1, false), 0);
    EXPECT_EQ(joy.ReportedButtonCount(), 40u);
    EXPECT_EQ(joy.ButtonCount(), 32u);
    // Rounding matters with a negative minimum: -100 + 200 / 3 in integers would give -34, not
    // -33.
    EXPECT_EQ(joy.LeftThreshold(), -33);  // signed thirds of -100..100
    EXPECT_EQ(joy.RightThreshold(), 33);
    EXPECT_EQ(*joy.GetName(), "Wide pad");
    platform::SetJoystickButton(stick, 31, true);
    platform::SetJoystickButton(stick, 35, true);
    ASSERT_EQ(joy.Poll(), 0);
    EXPECT_TRUE(joy.IsDown(4 + 31));
    // Button 35 is held on the stick but lies past the 32 kept, so its key 39 reads released, as
    // does key 255, far beyond the last key.
    EXPECT_FALSE(joy.IsDown(4 + 35));
    EXPECT_EQ(joy.FirstDownKey(), 4 + 31);
    EXPECT_FALSE(joy.IsDown(255));
}

TEST_F(JoystickTest, DirectInputSlotsAndErrors) {
    platform::AttachJoystick({});
    auto di = MakeDirectInput();
    DirectInputJoystick a;
    DirectInputJoystick b;
    EXPECT_EQ(a.Create(nullptr, window_, -1, false), 1);
    EXPECT_EQ(a.Create(di.get(), window_, 16, false), 1);
    // The two failed calls above leave the object usable, so the same joystick can still claim
    // slot 0.
    ASSERT_EQ(a.Create(di.get(), window_, -1, false), 0);
    EXPECT_EQ(b.Create(di.get(), window_, -1, false), 2);
    EXPECT_EQ(b.Create(di.get(), window_, 0, false), 2);
    // A stick plugged in after the enumeration is found only by a rescan.
    platform::AttachJoystick({});
    EXPECT_EQ(b.Create(di.get(), window_, -1, false), 2);
    EXPECT_EQ(b.Create(di.get(), window_, -1, true), 0);
    EXPECT_EQ(b.GetSlot(), 1);
    // Create gives the device's own slot back first; a foreground device needs a window.
    EXPECT_EQ(b.Create(di.get(), nullptr, 1, false), 4);
    // The failed Create does not restore the earlier device: b held slot 1 and now holds none, and
    // the slot is free for others.
    EXPECT_EQ(b.GetSlot(), -1);
    EXPECT_FALSE(gJoystickSlots.slots[1].inUse);
}

}  // namespace
}  // namespace pmk
