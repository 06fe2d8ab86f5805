/*
 * Looks up key names by direct index in a table expanded at compile time from a sparse list of
 * code and name pairs. No set-up call is needed before the first lookup, and the returned pointers
 * refer to string literals, so callers never free them.
 */
#include "adv/app/KeyNames.h"

#include <array>
#include <cstddef>

namespace pmk {

namespace {

// The key is the table index, so it must stay within 0 to kKeyNameCount - 1; entries may come in
// any order.
struct Named {
    int key;
    const char* name;
};

// "ﾃﾝｷｰ" is the numeric pad in half-width katakana.
constexpr Named kNamed[] = {
    {1, "Esc"},
    {2, "1"},
    {3, "2"},
    {4, "3"},
    {5, "4"},
    {6, "5"},
    {7, "6"},
    {8, "7"},
    {9, "8"},
    {10, "9"},
    {11, "0"},
    {12, "-"},
    {14, "BackSpace"},
    {16, "Q"},
    {17, "W"},
    {18, "E"},
    {19, "R"},
    {20, "T"},
    {21, "Y"},
    {22, "U"},
    {23, "I"},
    {24, "O"},
    {25, "P"},
    {26, "["},
    {27, "]"},
    {30, "A"},
    {31, "S"},
    {32, "D"},
    {33, "F"},
    {34, "G"},
    {35, "H"},
    {36, "J"},
    {37, "K"},
    {38, "L"},
    {39, ";"},
    {40, ":"},
    {41, "]"},
    {43, "\\"},
    {44, "Z"},
    {45, "X"},
    {46, "C"},
    {47, "V"},
    {48, "B"},
    {49, "N"},
    {50, "M"},
    {51, ","},
    {52, "."},
    {53, "/"},
    {55, "\xC3\xDD\xB7\xB0[*]"},
    {57, "Space"},
    {64, "F6"},
    {65, "F7"},
    {66, "F8"},
    {67, "F9"},
    {68, "F10"},
    {71, "\xC3\xDD\xB7\xB0[7]"},
    {72, "\xC3\xDD\xB7\xB0[8]"},
    {73, "\xC3\xDD\xB7\xB0[9]"},
    {74, "\xC3\xDD\xB7\xB0[-]"},
    {75, "\xC3\xDD\xB7\xB0[4]"},
    {76, "\xC3\xDD\xB7\xB0[5]"},
    {77, "\xC3\xDD\xB7\xB0[6]"},
    {78, "\xC3\xDD\xB7\xB0[+]"},
    {79, "\xC3\xDD\xB7\xB0[1]"},
    {80, "\xC3\xDD\xB7\xB0[2]"},
    {81, "\xC3\xDD\xB7\xB0[3]"},
    {82, "\xC3\xDD\xB7\xB0[0]"},
    {83, "\xC3\xDD\xB7\xB0[.]"},
    {87, "F11"},
    {88, "F12"},
    {181, "\xC3\xDD\xB7\xB0[/]"},
    {199, "Home"},
    {201, "PageUp"},
    {207, "End"},
    {209, "PageDown"},
    {210, "Insert"},
    {211, "Delete"},
};

constexpr std::array<const char*, kKeyNameCount> BuildTable() {
    std::array<const char*, kKeyNameCount> table{};
    // Value-initialised slots are null; the empty string lets IsAssignableKey read the first
    // character without a null check.
    for (const char*& name : table) name = "";
    // If a key is listed twice, the later entry wins. Key 211 fills the last slot; 212 would stop
    // the build, as constant evaluation rejects the out-of-range index.
    for (const Named& n : kNamed) table[static_cast<size_t>(n.key)] = n.name;
    return table;
}

constexpr std::array<const char*, kKeyNameCount> kTable = BuildTable();

}  // namespace

// The range test comes before the cast, which would turn -1 into a huge index.
const char* KeyName(int key) { return key >= 0 && key < kKeyNameCount ? kTable[static_cast<size_t>(key)] : ""; }

}  // namespace pmk
