#pragma once
// The machine's keyboard, mouse and joysticks as the backend sees them. The
// backend (window thread) feeds this state; the DirectInput-like and
// multimedia-like interfaces read it from any thread.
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
};

struct JoystickSnapshot {
    JoystickSpec spec;
    uint32_t serial = 0;  // changes with every attach, so a replugged stick is a new device
    int32_t x = 0;
    int32_t y = 0;
    std::bitset<kMaxJoystickButtons> buttons;
};

struct MouseSample {
    int32_t dx = 0;  // movement since the previous take
    int32_t dy = 0;
    int32_t wheel = 0;  // 120 per notch, since the previous take
    int32_t x = 0;      // sum of all movement (absolute axis mode)
    int32_t y = 0;
    bool buttons[4] = {};
};

// A key (DIK scan code) went down or up. Also keeps the virtual-key state
// table in step: a virtual key shared by several scan codes is down while any
// of them is.
void SetScanCodeDown(uint8_t scanCode, bool down);
void GetScanCodeState(uint8_t state[256]);

void AddMouseMotion(int32_t dx, int32_t dy);
// Buttons 0 left, 1 right, 2 middle; also feed VK_LBUTTON, VK_RBUTTON, VK_MBUTTON.
void SetMouseButton(int button, bool down);
void AddMouseWheel(int32_t delta);
// Movement and wheel since the previous take are handed over and reset.
MouseSample TakeMouseSample();

// Plugs a joystick into the first free index (returns it) or -1 when all 16 are taken.
int AttachJoystick(const JoystickSpec& spec);
void DetachJoystick(int index);
void SetJoystickAxes(int index, int32_t x, int32_t y);
void SetJoystickButton(int index, int button, bool down);
// False when nothing is plugged in at the index.
bool GetJoystick(int index, JoystickSnapshot* out);

// The main window holds (or lost) the input focus; foreground devices lose
// their acquisition when it goes.
void SetInputFocus(bool focused);
bool HasInputFocus();
// Bumped on every focus loss.
uint32_t GetFocusLossCount();

// Nothing held, no joysticks, focus held (tests).
void ResetInputSource();

}  // namespace platform
