#pragma once
// The per-virtual-key state table: written by the window thread as key and
// button events arrive (backend/HostEvents.h), read from any thread (the game
// thread polls it).
#include <cstdint>

namespace platform {

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// A key the open input method took; its text follows as WM_CHAR.
inline constexpr int VK_PROCESSKEY = 0xE5;

inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;

// Bit 15 set: the key is down now. Bit 0 set: it went down since the previous
// call for this key (that bit is consumed by the call). Any thread.
int16_t GetAsyncKeyState(int vk);
// Bit 15 set: down. Bit 0: the toggle state (lock keys flip on each press).
int16_t GetKeyState(int vk);

// lParam of WM_KEYDOWN/WM_KEYUP: repeat count in bits 0-15, scan code in
// 16-23, extended key in 24, previous state (the repeat bit) in 30, key
// released in 31.
intptr_t MakeKeyLParam(uint16_t repeatCount, uint8_t scanCode, bool extended, bool previousDown, bool released);
// Bit 29 of a key message's lParam: Alt was down when the key went down or up.
inline constexpr intptr_t kKeyAltContext = intptr_t{1} << 29;

}  // namespace platform
