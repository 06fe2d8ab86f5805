#pragma once
// Shift-JIS (code page 932) helpers. Case mapping is ASCII-only and never
// changes the trail byte of a two-byte character (0x5C and letters occur there).
#include <cstddef>
#include <cstdint>

namespace platform {

// A byte 0x81-0x9F or 0xE0-0xFC leads a two-byte character.
inline bool IsDBCSLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsDBCSLeadByte(char c) { return IsDBCSLeadByte(static_cast<uint8_t>(c)); }

// In place, up to the NUL; returns s.
char* CharUpperA(char* s);
char* CharLowerA(char* s);
// In place over n bytes (stops early at a NUL); returns the count processed.
size_t CharUpperBuffA(char* s, size_t n);
size_t CharLowerBuffA(char* s, size_t n);

// Case-insensitive (ASCII letters outside trail bytes) and bytewise comparisons: <0, 0, >0.
int lstrcmpiA(const char* a, const char* b);
int lstrcmpA(const char* a, const char* b);

}  // namespace platform
