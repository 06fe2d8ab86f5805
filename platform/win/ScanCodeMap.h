#pragma once
// Scan codes (the DirectInput DIK_ numbering) and virtual keys of the Japanese
// 106/109-key layout, one row per key the engine knows.
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

struct KeyTableRow {
    uint8_t scanCode;
    uint8_t virtualKey;
};

inline constexpr size_t kKeyTableRows = 104;
// Rows in the engine's order; several keys share a virtual key (both Shift,
// Ctrl and Alt keys, Enter and keypad Enter).
extern const std::array<KeyTableRow, kKeyTableRows> kKeyTable;

// The 47 rows a keyboard without the full table polls: arrows, keypad, Insert
// to Page Down, Escape, F1-F12, Z X C, Backspace to Space.
inline constexpr size_t kShortListRows = 47;
extern const std::array<uint8_t, kShortListRows> kShortList;

inline constexpr uint32_t MAPVK_VK_TO_VSC = 0;
inline constexpr uint32_t MAPVK_VSC_TO_VK = 1;

// VK -> scan code (a shared virtual key gives the later row's scan code, i.e.
// the left key) or scan code -> VK; 0 for a code outside the table.
uint32_t MapVirtualKeyA(uint32_t code, uint32_t mapType);

}  // namespace platform
