#pragma once
// Owns every input device of the process (one keyboard, one mouse, any number
// of joysticks) and the action maps over them. The input kind decides the
// device classes. The game polls once per frame; the main window's handlers
// feed key, button and wheel messages and the activation changes.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/input/DirectInputHolder.h"
#include "framework/input/JoystickDevice.h"
#include "framework/input/KeyboardDevice.h"
#include "framework/input/MouseDevice.h"

namespace pmk {

class ActionMap;

class InputManager {
public:
    InputManager();
    virtual ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Releases everything made before. use false: 0. use true: 0, 1 no
    // instance, 2 no holder, 3 DirectInput unavailable.
    int InitDirectInput(bool use, platform::HINSTANCE instance);
    // Deletes the action maps, the keyboard, the mouse and the joysticks.
    void ReleaseDevices();
    // 0; 1 unknown keyboard kind; 2 no mouse for the kind (the keyboard
    // stays); 3 out of memory; 4 / 5 DirectInput keyboard / mouse failed.
    int CreateDevices(platform::HWND window, uint8_t keyboardKind, uint8_t mouseKind);
    // The joystick's slot number (0..15), or 1 (DirectInput) / 2 (multimedia)
    // on failure. Index -1 takes the first free joystick.
    int AddJoystick(int32_t deviceIndex, platform::HWND window);
    JoystickDevice* GetJoystick(int32_t n) const;
    size_t JoystickCount() const { return joysticks_.size(); }
    // 0 with the map stored in *out, 1 out of memory, 2 bad button count.
    int CreateActionMap(uint32_t buttonCount, ActionMap** out);

    void Activate();
    void Deactivate();
    bool IsActive() const { return active_.load(std::memory_order_acquire); }
    // Once per frame; while inactive or a modal interface is up only the animated cursor moves.
    void Poll();

    // Window-thread entry points; true when a message-fed device took it.
    bool OnKeyDown(uint32_t virtualKey, intptr_t lParam);
    bool OnKeyUp(uint32_t virtualKey, intptr_t lParam);
    bool OnMouseWheel(uintptr_t wParam);
    bool OnLButtonDown() { return OnButton(0, true); }
    bool OnLButtonUp() { return OnButton(0, false); }
    bool OnRButtonDown() { return OnButton(1, true); }
    bool OnRButtonUp() { return OnButton(1, false); }
    bool OnMButtonDown() { return OnButton(2, true); }
    bool OnMButtonUp() { return OnButton(2, false); }

    // From any thread, as a modal interface (a dialog, a box) opens and ends. While it is up its
    // input is its own: polls leave the game's state as it was (the worker thread of a game may
    // run on meanwhile). As it ends, the keys and buttons down and the presses no poll has read
    // were its input too, and the game reads them released until it sees them up.
    void BeginModal() { modal_.store(true, std::memory_order_release); }
    void EndModal();

    // false also makes every joystick read released.
    void SetJoysticksEnabled(bool enabled);
    bool JoysticksEnabled() const { return joysticksEnabled_; }

    KeyboardDevice* GetKeyboard() const { return keyboard_.get(); }
    MouseDevice* GetMouse() const { return mouse_.get(); }
    DirectInputHolder* GetDirectInput() const { return directInput_.get(); }

private:
    bool OnButton(int button, bool down);

    // Atomic, one flag on its own: the window thread's activation, read by every poll.
    std::atomic<bool> active_{false};
    // Atomic, one flag on its own: set by the thread that runs the modal interface, read by every poll.
    std::atomic<bool> modal_{false};
    bool joysticksEnabled_ = true;
    std::unique_ptr<DirectInputHolder> directInput_;
    std::unique_ptr<KeyboardDevice> keyboard_;
    std::unique_ptr<MouseDevice> mouse_;
    std::vector<std::unique_ptr<JoystickDevice>> joysticks_;
    std::vector<std::unique_ptr<ActionMap>> actionMaps_;
};

}  // namespace pmk
