#pragma once
// Low-level keyboard hooks. There is no system-wide keyboard hook on Linux:
// SetWindowsHookExA installs nothing and says so with a null handle.
#include <cstdint>

#include "platform/win/Window.h"

namespace platform {

struct HookObject;
using HHOOK = HookObject*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

inline constexpr int WH_KEYBOARD_LL = 13;
inline constexpr int HC_ACTION = 0;
inline constexpr uint32_t LLKHF_ALTDOWN = 0x20;

// lParam of a low-level keyboard hook call.
struct KBDLLHOOKSTRUCT {
    uint32_t vkCode;
    uint32_t scanCode;
    uint32_t flags;
    uint32_t time;
    uintptr_t dwExtraInfo;
};

// Always null here: no hook can reach keys meant for other programs.
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE instance, uint32_t threadId);
bool UnhookWindowsHookEx(HHOOK hook);
// The next hook in the chain: there is none, so the key goes on (0).
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

}  // namespace platform
