#pragma once
// Keeps the system keys (Alt+Tab, Alt+Esc, Ctrl+Esc, the Windows keys) away
// from the game in full screen, through a low-level keyboard hook. The hook
// procedure has no context of its own: it reads the one installed host.
#include <cstdint>

#include "platform/win/Hook.h"

namespace pmk {

// What the hook reads of the application.
class KeyboardHookHost {
public:
    virtual ~KeyboardHookHost() = default;
    virtual bool IsNtPlatform() const = 0;
    virtual bool IsFullScreen() const = 0;
    // The two low bits of the screen-mode flags.
    virtual uint8_t GetSystemKeyMode() const = 0;
    // The full-screen menu kind is 1 and the OS is XP or later.
    virtual bool HasFullScreenMenuCondition() const = 0;
    virtual bool IsFullScreenMenuShown() const = 0;
    virtual bool IsModalUiUp() const = 0;
    virtual platform::HINSTANCE GetInstance() const = 0;
};

class KeyboardHook {
public:
    explicit KeyboardHook(KeyboardHookHost* host) : host_(host) {}
    ~KeyboardHook() { Remove(); }
    KeyboardHook(const KeyboardHook&) = delete;
    KeyboardHook& operator=(const KeyboardHook&) = delete;

    // -1 not an NT platform; 0 installed, already installed, not full screen
    // or not wanted in this system-key mode; 1 the system refused (always
    // here: there is no system-wide hook).
    int Install();
    void Remove();
    bool IsInstalled() const { return hook_ != nullptr; }

    // The hook procedure, reading the host of the installed hook.
    static platform::LRESULT LowLevelKeyboardProc(int code, platform::WPARAM wParam, platform::LPARAM lParam);
    // The rule: true swallows the key.
    static bool ShouldSwallow(const KeyboardHookHost& host, int code, const platform::KBDLLHOOKSTRUCT& key,
                              bool ctrlDown);

private:
    KeyboardHookHost* host_;
    platform::HHOOK hook_ = nullptr;
};

}  // namespace pmk
