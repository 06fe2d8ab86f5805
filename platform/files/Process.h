#pragma once
// Starting other programs from a Windows-form command line.
#include <cstdint>

namespace platform {

inline constexpr uint32_t kWaitNone = 0;
inline constexpr uint32_t kWaitForExit = 1;
inline constexpr uint32_t kWaitForInputIdle = 2;  // no such state here: returns at once

// Splits a Shift-JIS command line into words (double quotes group, no
// escapes), converts each to UTF-8, turns "Z:\..." words into host paths and
// the program name "explorer" into xdg-open, and starts it from the PATH.
// False when the line cannot be converted or the program cannot start.
bool CreateProcessA(const char* commandLine, uint32_t wait);

}  // namespace platform
