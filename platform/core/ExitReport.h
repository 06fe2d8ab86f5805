#pragma once
// The one line a failing end leaves on stderr, whichever layer sees the failure.

namespace platform {

// Writes "pellmark: the game ended with code CODE: WHY"; nothing for code 0.
void ReportExit(int code, const char* why);

}  // namespace platform
