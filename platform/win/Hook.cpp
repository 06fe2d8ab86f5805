/*
 * Keyboard hook stubs: installing yields null, unhooking null reports false, chaining returns 0.
 */
#include "platform/win/Hook.h"

namespace platform {

HHOOK SetWindowsHookExA(int, HOOKPROC, HINSTANCE, uint32_t) { return nullptr; }

bool UnhookWindowsHookEx(HHOOK hook) { return hook != nullptr; }

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

}  // namespace platform
