/*
 * Binds numbered buttons to device keys and answers button queries by asking the bound devices.
 * SetButtonCount has to come first, since binding calls refuse a button outside the table. Resolve
 * turns a device index into a pointer when a binding is made, and the state queries use that
 * stored pointer without going back to the owner. The devices must therefore outlive the bindings
 * that name them.
 */
#include "framework/input/ActionMap.h"

#include <new>

#include "framework/input/InputManager.h"

namespace pmk {

void ActionMap::Clear() { buttons_.clear(); }

int ActionMap::SetButtonCount(uint32_t n) {
    // Old bindings are dropped before the checks, so a call that fails leaves the map empty.
    Clear();
    if (n == 0) return 1;
    try {
        buttons_.resize(n);
    } catch (const std::bad_alloc&) {
        return 2;
    } catch (const std::length_error&) {
        // resize throws this for a count above the vector's maximum size, reported like exhausted
        // memory.
        return 2;
    }
    return 0;
}

InputDevice* ActionMap::Resolve(int32_t deviceIndex) const {
    if (!owner_ || deviceIndex < 0) return nullptr;
    if (deviceIndex == 0) return owner_->GetKeyboard();
    if (deviceIndex == 1) return owner_->GetMouse();
    // Index 2 is joystick 0, index 3 joystick 1.
    return owner_->GetJoystick(deviceIndex - 2);
}

int ActionMap::Bind(uint32_t button, int32_t deviceIndex, uint8_t key) {
    if (!Valid(button)) return 1;
    InputDevice* device = Resolve(deviceIndex);
    if (!device) return 2;
    // Duplicates are not filtered: the same pair bound twice counts twice and takes two Unbind
    // calls to remove.
    buttons_[button].push_back({device, key});
    return 0;
}

int ActionMap::Unbind(uint32_t button, int32_t deviceIndex, uint8_t key) {
    if (!Valid(button)) return 1;
    std::vector<Binding>& list = buttons_[button];
    // Handled before Resolve, which returns null for a negative index and would turn this into
    // error 2.
    if (deviceIndex < 0) {
        list.clear();
        return 0;
    }
    InputDevice* device = Resolve(deviceIndex);
    if (!device) return 2;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->device == device && it->key == key) {
            list.erase(it);
            return 0;
        }
    }
    return 3;
}

int ActionMap::Rebind(uint32_t button, int32_t deviceIndex, uint8_t newKey, int32_t oldKey) {
    if (!Valid(button)) return 1;
    InputDevice* device = Resolve(deviceIndex);
    if (!device) return 2;
    for (Binding& b : buttons_[button]) {
        if (b.device != device) continue;
        if (oldKey < 0 || b.key == static_cast<uint8_t>(oldKey)) {
            // Changed in place, so the binding keeps its position in the order GetBinding counts
            // by.
            b.key = newKey;
            return 0;
        }
    }
    return 3;
}

bool ActionMap::IsHeld(uint32_t button) const {
    if (button >= buttons_.size()) return false;
    for (const Binding& b : buttons_[button]) {
        if (b.device->IsDown(b.key)) return true;
    }
    return false;
}

bool ActionMap::IsTriggered(uint32_t button) const {
    if (button >= buttons_.size()) return false;
    for (const Binding& b : buttons_[button]) {
        if (b.device->IsPressed(b.key)) return true;
    }
    return false;
}

// Query is a pointer to IsHeld or IsTriggered, so both searches share the same range handling.
template <typename Query>
int ActionMap::FindButton(uint32_t first, uint32_t count, Query query) const {
    // The sum is taken in 64 bits so a large first plus count cannot wrap. With 4 buttons, first 2
    // and count 3 give end 5, cut to 4, and buttons 2 and 3 are tested.
    uint64_t end = count == 0 ? buttons_.size() : static_cast<uint64_t>(first) + count;
    if (end > buttons_.size()) end = buttons_.size();
    for (uint64_t b = first; b < end; ++b) {
        if ((this->*query)(static_cast<uint32_t>(b))) return static_cast<int>(b);
    }
    return -1;
}

int ActionMap::FindHeldButton(uint32_t first, uint32_t count) const {
    return FindButton(first, count, &ActionMap::IsHeld);
}

int ActionMap::FindTriggeredButton(uint32_t first, uint32_t count) const {
    return FindButton(first, count, &ActionMap::IsTriggered);
}

int ActionMap::CountBindings(uint32_t button, int32_t deviceIndex) const {
    if (!Valid(button)) return 0;
    const std::vector<Binding>& list = buttons_[button];
    if (deviceIndex < 0) return static_cast<int>(list.size());
    InputDevice* device = Resolve(deviceIndex);
    if (!device) return 0;
    int n = 0;
    for (const Binding& b : list) n += b.device == device;
    return n;
}

int ActionMap::GetBinding(uint32_t button, int32_t deviceIndex, uint32_t n, uint8_t* key, InputDevice** device) const {
    if (!Valid(button)) return 1;
    const std::vector<Binding>& list = buttons_[button];
    const Binding* found = nullptr;
    if (deviceIndex < 0) {
        if (n >= list.size()) return 2;
        found = &list[n];
    } else {
        InputDevice* dev = Resolve(deviceIndex);
        if (!dev) return 3;
        uint32_t seen = 0;
        for (const Binding& b : list) {
            if (b.device != dev) continue;
            // n counts only this device's bindings. For keyboard, mouse, keyboard, n = 1 on the
            // keyboard gives the third entry, while a negative device index gives the second.
            if (seen++ == n) {
                found = &b;
                break;
            }
        }
        if (!found) return 4;
    }
    if (key) *key = found->key;
    if (device) *device = found->device;
    return 0;
}

}  // namespace pmk
