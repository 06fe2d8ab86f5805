#pragma once
// Code page 932 <-> UTF-8 at the boundary with the host. A sequence without a
// mapping is an error: callers never get a mangled name back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// CP932 bytes to UTF-8; false (out unchanged) on an unmappable or cut sequence.
bool Cp932ToUtf8(std::string_view in, std::string* out);
// UTF-8 to CP932 bytes; false (out unchanged) on invalid UTF-8 or a character CP932 lacks.
bool Utf8ToCp932(std::string_view in, std::string* out);
// CP932 text as a terminal may print it: UTF-8 with control characters other
// than newline and tab spelled out (\x1b, \u0085), and every byte of text that
// is not CP932 spelled out, so text from game data cannot drive the terminal.
std::string Cp932ToTerminal(std::string_view in);
// Host text (a path, meant to be UTF-8) as a terminal may print it: its UTF-8 characters as they
// are, control characters and bytes that are not UTF-8 spelled out.
std::string HostTextToTerminal(std::string_view in);
// UTF-8 text in CP932 for the player to read: each character CP932 lacks, and each byte that is
// not UTF-8, becomes '?'.
std::string Utf8ToCp932Shown(std::string_view in);

// The code point of the character at s (n bytes available) and its byte length
// (1 or 2); 0 when the bytes are not a CP932 character.
size_t Cp932DecodeChar(const char* s, size_t n, uint32_t* codePoint);
// Writes the CP932 bytes of a code point (1 or 2) to out; 0 when CP932 lacks it.
size_t Cp932EncodeChar(uint32_t codePoint, char out[2]);

}  // namespace platform
