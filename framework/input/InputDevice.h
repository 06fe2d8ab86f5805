#pragma once
// The common face of every input device: edge and level queries on one-byte
// key codes, so an action map binds keys of different devices alike.
// Keyboards use DIK scan codes; the mouse 0 left, 1 right, 2 middle, 3 wheel
// up, 4 wheel down; joysticks 0 up, 1 down, 2 left, 3 right, 4 + n button n.
#include <cstdint>

namespace pmk {

// The input kind setting; also what keyboards and mice report from GetKind.
enum EInputKind : uint8_t {
    kInputDirectInput = 0,
    kInputPolled = 1,
    kInputMessages = 2,
    kInputPolledKeyboardOnly = 3,
};

class InputDevice {
public:
    virtual ~InputDevice() = default;
    // Down in the latest polled state.
    virtual bool IsDown(uint8_t key) const = 0;
    // Went down between the previous and the latest poll.
    virtual bool IsPressed(uint8_t key) const = 0;
    // The lowest key code down, -1 when none.
    virtual int FirstDownKey() const = 0;
    // The lowest key code newly pressed, -1 when none.
    virtual int FirstPressedKey() const = 0;
    // Every key reads released.
    virtual void ClearState() = 0;
};

}  // namespace pmk
