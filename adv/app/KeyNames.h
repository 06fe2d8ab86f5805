#pragma once
// The names the settings sheet shows for keyboard keys (DirectInput scan
// codes 0..211). A key without a name cannot be assigned: Enter, F1-F5, the
// modifiers, Tab and the cursor keys are kept for the game's fixed uses.
#include <cstdint>

namespace pmk {

inline constexpr int kKeyNameCount = 212;

// The key's name in Shift-JIS; "" for a key without one (also beyond the table).
const char* KeyName(int key);
inline bool IsAssignableKey(int key) { return KeyName(key)[0] != '\0'; }

}  // namespace pmk
