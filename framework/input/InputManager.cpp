/*
 * Builds the keyboard, mouse, joysticks and action maps, and passes activation, window messages
 * and frame polls on to them. InitDirectInput comes first when DirectInput is wanted, because a
 * live holder makes CreateDevices ignore both kinds and AddJoystick choose the DirectInput class.
 * CreateDevices starts by releasing everything, so joysticks and maps have to be added after it.
 * Message handlers feed the devices between polls, and Poll turns what arrived into the state the
 * queries read, unless active_ or modal_ holds it back.
 */
#include "framework/input/InputManager.h"

#include <new>

#include "framework/input/ActionMap.h"
#include "platform/win/Message.h"

namespace pmk {

InputManager::InputManager() = default;

InputManager::~InputManager() {
    ReleaseDevices();
    directInput_.reset();
}

int InputManager::InitDirectInput(bool use, platform::HINSTANCE instance) {
    // The devices were created from the holder's interface, so they go before the holder does.
    ReleaseDevices();
    directInput_.reset();
    if (!use) return 0;
    if (!instance) return 1;
    directInput_.reset(new (std::nothrow) DirectInputHolder());
    if (!directInput_) return 2;
    if (directInput_->Create(instance) != 0) {
        directInput_.reset();
        return 3;
    }
    return 0;
}

void InputManager::ReleaseDevices() {
    // Maps first: they point at the devices.
    actionMaps_.clear();
    keyboard_.reset();
    mouse_.reset();
    joysticks_.clear();
}

int InputManager::CreateDevices(platform::HWND window, uint8_t keyboardKind, uint8_t mouseKind) {
    ReleaseDevices();
    if (directInput_) {
        auto keyboard = std::unique_ptr<DirectInputKeyboard>(new (std::nothrow) DirectInputKeyboard());
        if (!keyboard || keyboard->Create(directInput_->Get(), window) != 0) {
            ReleaseDevices();
            return 4;
        }
        keyboard_ = std::move(keyboard);
        auto mouse = std::unique_ptr<DirectInputMouse>(new (std::nothrow) DirectInputMouse());
        if (!mouse || mouse->Create(directInput_->Get(), window, false) != 0) {
            ReleaseDevices();
            return 5;
        }
        mouse_ = std::move(mouse);
        return 0;
    }
    switch (keyboardKind) {
    case kInputPolled: keyboard_.reset(new (std::nothrow) Win32Keyboard()); break;
    case kInputMessages: keyboard_.reset(new (std::nothrow) MessageKeyboard()); break;
    case kInputPolledKeyboardOnly: keyboard_.reset(new (std::nothrow) PolledKeyboard()); break;
    // kInputDirectInput lands here too when there is no holder, since that case is served above.
    default: return 1;
    }
    if (!keyboard_) return 3;
    switch (mouseKind) {
    case kInputPolled: mouse_.reset(new (std::nothrow) PolledMouse()); break;
    case kInputMessages: mouse_.reset(new (std::nothrow) MessageMouse()); break;
    // kInputPolledKeyboardOnly has no mouse class, so it ends here with 2 and the keyboard just
    // made stays in use.
    default: return 2;
    }
    if (!mouse_) {
        ReleaseDevices();
        return 3;
    }
    return 0;
}

int InputManager::AddJoystick(int32_t deviceIndex, platform::HWND window) {
    std::unique_ptr<JoystickDevice> joystick;
    if (directInput_) {
        auto dev = std::unique_ptr<DirectInputJoystick>(new (std::nothrow) DirectInputJoystick());
        if (!dev) return 1;
        if (dev->Create(directInput_->Get(), window, deviceIndex, false) != 0) return 1;
        joystick = std::move(dev);
    } else {
        auto dev = std::unique_ptr<WinmmJoystick>(new (std::nothrow) WinmmJoystick());
        if (!dev) return 2;
        if (dev->Open(deviceIndex, false, true) != 0) return 2;
        joystick = std::move(dev);
    }
    // The slot is the number in the process-wide table, not the position GetJoystick takes: a
    // first joystick in slot 3 returns 3 here but is reached with GetJoystick(0). It is read
    // before the move empties the pointer.
    int slot = joystick->GetSlot();
    joysticks_.push_back(std::move(joystick));
    return slot;
}

JoystickDevice* InputManager::GetJoystick(int32_t n) const {
    if (n < 0 || static_cast<size_t>(n) >= joysticks_.size()) return nullptr;
    return joysticks_[static_cast<size_t>(n)].get();
}

int InputManager::CreateActionMap(uint32_t buttonCount, ActionMap** out) {
    auto map = std::unique_ptr<ActionMap>(new (std::nothrow) ActionMap(this));
    if (!map) return 1;
    if (map->SetButtonCount(buttonCount) != 0) return 2;
    // The manager keeps ownership; the pointer handed out dies with the next ReleaseDevices, which
    // InitDirectInput and CreateDevices also call.
    if (out) *out = map.get();
    actionMaps_.push_back(std::move(map));
    return 0;
}

void InputManager::Activate() {
    active_.store(true, std::memory_order_release);
    if (keyboard_) {
        keyboard_->Acquire();
        // Lock keys may have been toggled while another window had the focus, and no message told
        // this one.
        keyboard_->ReadLockKeys();
    }
    if (mouse_) mouse_->Acquire();
    for (auto& j : joysticks_) j->Acquire();
}

void InputManager::Deactivate() {
    // The flag drops first, so a poll that starts after it leaves the devices alone while they are
    // let go.
    active_.store(false, std::memory_order_release);
    if (keyboard_) keyboard_->Unacquire();
    if (mouse_) mouse_->Unacquire();
    for (auto& j : joysticks_) j->Unacquire();
}

void InputManager::Poll() {
    if (!IsActive() || modal_.load(std::memory_order_acquire)) {
        if (mouse_) mouse_->DrawAnimatedCursor();
        return;
    }
    if (keyboard_) keyboard_->Poll();
    if (mouse_) {
        mouse_->Poll();
        mouse_->DrawAnimatedCursor();
    }
    if (joysticksEnabled_) {
        for (auto& j : joysticks_) j->Poll();
    }
}

bool InputManager::OnKeyDown(uint32_t virtualKey, intptr_t lParam) {
    if (!keyboard_) return false;
    // Lock keys are tracked for every keyboard kind, so this comes before the test that turns away
    // keyboards not fed by messages.
    keyboard_->UpdateLockKey(virtualKey);
    if (keyboard_->GetKind() != kInputMessages) return false;
    static_cast<MessageKeyboard*>(keyboard_.get())->OnKeyDown(virtualKey, lParam);
    // The game's thread may rest in worker-thread mode: what the window's thread hands in wakes it.
    platform::NoteHostInput();
    return true;
}

bool InputManager::OnKeyUp(uint32_t virtualKey, intptr_t lParam) {
    if (!keyboard_ || keyboard_->GetKind() != kInputMessages) return false;
    static_cast<MessageKeyboard*>(keyboard_.get())->OnKeyUp(virtualKey, lParam);
    platform::NoteHostInput();
    return true;
}

bool InputManager::OnMouseWheel(uintptr_t wParam) {
    if (!mouse_ || !mouse_->OnWheel(wParam)) return false;
    platform::NoteHostInput();
    return true;
}

bool InputManager::OnButton(int button, bool down) {
    if (!mouse_ || mouse_->GetKind() != kInputMessages) return false;
    if (down) {
        mouse_->ButtonDown(button);
    } else {
        mouse_->ButtonUp(button);
    }
    platform::NoteHostInput();
    return true;
}

void InputManager::EndModal() {
    // Keys and buttons are held back before the flag drops. The other way round, a poll in between
    // could hand the game the key that closed the dialog.
    if (keyboard_) keyboard_->HoldBackKeysDown();
    if (mouse_) mouse_->HoldBackButtonsDown();
    modal_.store(false, std::memory_order_release);
}

void InputManager::SetJoysticksEnabled(bool enabled) {
    joysticksEnabled_ = enabled;
    if (!enabled) {
        // Poll skips disabled joysticks, so without the clear a button held at this moment would
        // read down until they are enabled again.
        for (auto& j : joysticks_) j->ClearState();
    }
}

}  // namespace pmk
