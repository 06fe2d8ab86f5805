#pragma once
// Starting other programs from a Windows-form command line.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr uint32_t kWaitNone = 0;
inline constexpr uint32_t kWaitForExit = 1;
inline constexpr uint32_t kWaitForInputIdle = 2;  // no such state here: returns at once

// A command line as it will run: the host's words, and the same line for a
// person to read (Shift-JIS; a host path Shift-JIS cannot spell keeps its
// engine form there).
struct CommandLine {
    std::vector<std::string> argv;  // UTF-8, the program first
    std::string shown;
};

// A word (Shift-JIS) as a person reads it on a command line: quoted when it holds a blank or is
// empty, control characters shown as '?', so that no line break in it can pass for more text.
std::string ShownWord(std::string word);

// Splits a Shift-JIS command line into words (double quotes group, no
// escapes), converts each to UTF-8, turns "Z:\..." words into host paths and
// the program name "explorer" into xdg-open, the desktop's opener. False when
// the line is empty or cannot be converted.
bool ParseCommandLine(const char* commandLine, CommandLine* out);
// Starts a parsed line's program from the PATH; false when it cannot start.
bool StartProcess(const CommandLine& line, uint32_t wait);
// Both of the above.
bool CreateProcessA(const char* commandLine, uint32_t wait);

}  // namespace platform
