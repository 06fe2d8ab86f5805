#include "text_ui/text/LineBreakTables.h"

#include <cstring>

namespace pmk {

const LineBreakTables gLineBreakTables = {{
    // One-byte characters that must not start a line: %),:;]} and half-width ｡ ｣ ﾞ ﾟ.
    "%),:;]}\xa1\xa3\xde\xdf",
    // Two-byte: 。，、．：；゛゜ヽヾゝゞ々’”）〕］｝〉》」』】°′″℃￠％‰
    "\x81\x42\x81\x43\x81\x41\x81\x44\x81\x46\x81\x47\x81\x4a\x81\x4b\x81\x52\x81\x53\x81\x54\x81\x55\x81\x58"
    "\x81\x66\x81\x68\x81\x6a\x81\x6c\x81\x6e\x81\x70\x81\x72\x81\x74\x81\x76\x81\x78\x81\x7a\x81\x8b\x81\x8c"
    "\x81\x8d\x81\x8e\x81\x91\x81\x93\x81\xf1",
    // Further one-byte: !.? and half-width ､ ･ ｧ-ｯ ｰ.
    "!.?\xa4\xa5\xa7\xa8\xa9\xaa\xab\xac\xad\xae\xaf\xb0",
    // Further two-byte: ・？！ー and the small kana.
    "\x81\x45\x81\x48\x81\x49\x81\x5b\x82\x9f\x82\xa1\x82\xa3\x82\xa5\x82\xa7\x82\xc1\x82\xe1\x82\xe3\x82\xe5"
    "\x82\xec\x83\x40\x83\x42\x83\x44\x83\x46\x83\x48\x83\x62\x83\x83\x83\x85\x83\x87\x83\x8e\x83\x95\x83\x96",
    // One-byte characters that must not end a line: \ $ ( [ { ｢.
    "\x5c\x24\x28\x5b\x7b\xa2",
    // Two-byte: ‘“（〔［｛〈《「『【￥＄￡
    "\x81\x65\x81\x67\x81\x69\x81\x6b\x81\x6d\x81\x6f\x81\x71\x81\x73\x81\x75\x81\x77\x81\x79\x81\x8f\x81\x90"
    "\x81\x92",
}};

namespace {

bool InSingle(const char* table, uint8_t c) { return c != 0 && std::strchr(table, static_cast<char>(c)) != nullptr; }

bool InDouble(const char* table, uint8_t lead, uint8_t trail) {
    for (const char* p = table; p[0] != 0; p += 2) {
        if (static_cast<uint8_t>(p[0]) == lead && static_cast<uint8_t>(p[1]) == trail) return true;
    }
    return false;
}

}  // namespace

bool IsNoBreakSingleByte(uint8_t c, uint8_t prevLead, uint8_t prevTrail) {
    const auto& t = gLineBreakTables.table;
    return InSingle(t[4], prevLead) || InSingle(t[0], c) || InSingle(t[2], c);
}

bool IsNoBreakDoubleByte(uint8_t lead, uint8_t trail, uint8_t prevLead, uint8_t prevTrail) {
    const auto& t = gLineBreakTables.table;
    // A one-byte previous character never matches a two-byte table.
    return (prevTrail != 0 && InDouble(t[5], prevLead, prevTrail)) || InDouble(t[1], lead, trail) ||
           InDouble(t[3], lead, trail);
}

}  // namespace pmk
