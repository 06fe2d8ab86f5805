#pragma once
// The Japanese no-break tables of the text windows, as code page 932 bytes:
// what may not start a line (closing brackets, punctuation, small kana) and
// what may not end one (opening brackets, currency signs). A two-byte table
// holds (lead, trail) pairs and ends at a 0 lead byte.
#include <cstdint>

namespace pmk {

struct LineBreakTables {
    const char* table[6];  // 0-based: table[0] is the first
};

extern const LineBreakTables gLineBreakTables;

// The tests of the character about to start a line, against the one printed before it
// (prevTrail 0 for a one-byte previous character).
bool IsNoBreakSingleByte(uint8_t c, uint8_t prevLead, uint8_t prevTrail);
bool IsNoBreakDoubleByte(uint8_t lead, uint8_t trail, uint8_t prevLead, uint8_t prevTrail);

}  // namespace pmk
