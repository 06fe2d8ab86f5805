#pragma once
// Numbered virtual buttons (decide, cancel, the directions...) over device
// keys: each button holds (device, key) bindings in insertion order, so one
// action can come from a keyboard key, a mouse button and a joystick button.
// Device index: 0 the keyboard, 1 the mouse, n >= 2 joystick n - 2; negative
// means every device where an operation allows it.
#include <cstdint>
#include <vector>

#include "framework/input/InputDevice.h"

namespace pmk {

class InputManager;

class ActionMap {
public:
    struct Binding {
        InputDevice* device;  // not owned
        uint8_t key;
    };

    explicit ActionMap(InputManager* owner) : owner_(owner) {}
    ~ActionMap() { Clear(); }
    ActionMap(const ActionMap&) = delete;
    ActionMap& operator=(const ActionMap&) = delete;

    void Clear();
    // 0, 1 for n = 0, 2 out of memory.
    int SetButtonCount(uint32_t n);
    uint32_t GetButtonCount() const { return static_cast<uint32_t>(buttons_.size()); }
    // 0, 1 no owner or bad button, 2 no such device.
    int Bind(uint32_t button, int32_t deviceIndex, uint8_t key);
    // 0, 1 no owner or bad button, 2 no such device, 3 no such binding. A
    // negative device index removes every binding of the button.
    int Unbind(uint32_t button, int32_t deviceIndex, uint8_t key);
    // The device's first binding with the old key (any key when oldKey < 0)
    // gets the new key: 0, 1, 2 as Bind, 3 none.
    int Rebind(uint32_t button, int32_t deviceIndex, uint8_t newKey, int32_t oldKey);
    bool IsHeld(uint32_t button) const;
    bool IsTriggered(uint32_t button) const;
    // Buttons first .. first + count - 1 (to the end for count 0); -1 none.
    int FindHeldButton(uint32_t first, uint32_t count) const;
    int FindTriggeredButton(uint32_t first, uint32_t count) const;
    int CountBindings(uint32_t button, int32_t deviceIndex) const;
    // 0; 1 no owner or bad button; 2 n out of range (all devices); 3 no such
    // device; 4 no n-th binding on the device. Null outs are skipped.
    int GetBinding(uint32_t button, int32_t deviceIndex, uint32_t n, uint8_t* key, InputDevice** device) const;

private:
    InputDevice* Resolve(int32_t deviceIndex) const;
    bool Valid(uint32_t button) const { return owner_ && button < buttons_.size(); }
    template <typename Query>
    int FindButton(uint32_t first, uint32_t count, Query query) const;

    InputManager* owner_;
    std::vector<std::vector<Binding>> buttons_;
};

}  // namespace pmk
