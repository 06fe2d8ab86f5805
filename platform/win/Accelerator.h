#pragma once
// Keyboard accelerator tables given as data: a module's tables are registered
// by id (in place of resources) and loaded by LoadAcceleratorsA.
#include <cstdint>
#include <vector>

#include "platform/win/Message.h"

namespace platform {

struct AccelTable;
using HACCEL = AccelTable*;

inline constexpr uint8_t FVIRTKEY = 0x01;
inline constexpr uint8_t FSHIFT = 0x04;
inline constexpr uint8_t FCONTROL = 0x08;
inline constexpr uint8_t FALT = 0x10;

struct ACCEL {
    uint8_t fVirt;
    uint16_t key;
    uint16_t cmd;
};

// A table the caller owns until DestroyAcceleratorTable; null for an empty list.
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
bool DestroyAcceleratorTable(HACCEL table);
// Makes a table loadable by (module, id); a second registration replaces the first.
void RegisterAcceleratorResource(HINSTANCE module, uint16_t id, const std::vector<ACCEL>& entries);
// The module's table with that id (kept for the process), or null.
HACCEL LoadAcceleratorsA(HINSTANCE module, uintptr_t id);
// A key message matching an entry (virtual key with exactly its Shift/Ctrl/Alt state, or a
// character) sends WM_COMMAND (command | 1 << 16) to hwnd; returns 1 then, else 0.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, const MSG* msg);
// A key-down or character message that types into a text box: a printable key or character
// with neither Ctrl nor Alt held (Shift or not).
bool TypesCharacter(const MSG* msg);

}  // namespace platform
