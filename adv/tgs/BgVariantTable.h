#pragma once
// The background-variant table of DATA/BG.TXT: int32 entries ending in 0; -k
// opens the group of letter k ("[" lines), positive entries are background
// numbers, a "*" line repeats the group marker before it.
#include <cstdint>
#include <string_view>
#include <vector>

namespace pmk {

// 0; 2 no entries; 3 a group line without a letter number; 4 a "*" line
// first; 5 a "*" line after a background number; -1 any other line that is
// not a number. On failure *table is left empty.
int ParseBgVariantTable(std::string_view text, std::vector<int32_t>* table);
// As the parser; 1 when the file cannot be read.
int LoadBgVariantTable(const char* file, std::vector<int32_t>* table);

}  // namespace pmk
