#pragma once
// The machine's keyboard, mouse and joysticks as the backend sees them. The
// backend feeds this state on its window thread (backend/HostEvents.h); the
// DirectInput-like and multimedia-like interfaces read it from any thread.
#include <bitset>
#include <cstdint>
#include <string>

namespace platform {

inline constexpr int kMaxJoysticks = 16;
inline constexpr int kMaxJoystickButtons = 128;

struct JoystickSpec {
    std::string name;  // CP932 bytes
    int32_t xMin = 0;
    int32_t xMax = 65535;
    int32_t yMin = 0;
    int32_t yMax = 65535;
    uint32_t buttons = 4;  // may exceed 32
    uint32_t axes = 2;
    uint32_t povs = 0;  // hat switches; the first is reported
};

// A hat switch at rest.
inline constexpr uint32_t kPovCentred = 0xFFFFFFFFu;

struct JoystickSnapshot {
    JoystickSpec spec;
    uint32_t serial = 0;  // changes with every attach, so a replugged stick is a new device
    int32_t x = 0;
    int32_t y = 0;
    std::bitset<kMaxJoystickButtons> buttons;
    uint32_t pov = kPovCentred;  // hundredths of a degree clockwise from up
};

struct MouseSample {
    int32_t dx = 0;  // movement since the previous take
    int32_t dy = 0;
    int32_t wheel = 0;  // 120 per notch, since the previous take
    int32_t x = 0;      // sum of all movement (absolute axis mode)
    int32_t y = 0;
    bool buttons[4] = {};
};

// 0x80 for each DIK scan code that is down.
void GetScanCodeState(uint8_t state[256]);

// Which of Shift, Ctrl and Alt were down when the virtual key last went down from up (0 before any
// press). A poll that finds a press made since the previous one reads it with these: Shift+F1
// tapped between two polls is no plain F1, and Alt+Enter's Enter belongs to the window.
inline constexpr uint8_t kPressShift = 0x01;
inline constexpr uint8_t kPressControl = 0x02;
inline constexpr uint8_t kPressAlt = 0x04;
uint8_t PressModifiers(int vk);

// Movement and wheel since the previous take are handed over and reset; a button pressed since
// then reads down even when already released.
MouseSample TakeMouseSample();
// Where the pointer was at the first button press since the previous take: a press and release
// between two polls are a click there, not where the pointer went after.
bool TakePressPoint(int* x, int* y);
// Movement and wheel start again from here; of the presses not yet taken, those with a serial above
// keepPressesAfter stay.
void RestartMouseSample(uint64_t keepPressesAfter);
// The serial of the latest press or focus gain, and of the latest focus gain.
uint64_t InputSerial();
uint64_t FocusGainSerial();

// False when nothing is plugged in at the index.
bool GetJoystick(int index, JoystickSnapshot* out);

// Whether the main window holds the input focus; foreground devices need it.
bool HasInputFocus();
// Bumped on every focus loss.
uint32_t GetFocusLossCount();

}  // namespace platform
