#pragma once
// The read-log file shared by both script machines: "TLOG" for the main
// script, "TSLG" for the scenarios. Per name-table entry it keeps the two mark
// arrays (messages read, choices taken / second marks).
//   magic[4], u32 stored size S, u32 unpacked size U (0 = stored as is),
//   u32 entry count, then S bytes (LZSS-packed when U is not 0) of entries:
//   u8 n, n bytes of name with its NUL, then per array u32 bit count,
//   u32 byte count and the bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/BitArray.h"

namespace pmk {

struct ReadLogEntry {
    const std::string* name;
    BitArray* first;
    BitArray* second;
    bool* matched;  // may be null
};

// The whole file for these entries (packed when that is shorter); false when
// memory runs out or a name is too long for its length byte.
bool BuildReadLog(const char* magic, const std::vector<ReadLogEntry>& entries, std::vector<uint8_t>* file);

// Restores the marks of the entries that match the file by name (first
// unmatched entry of that name, exact bytes) and bit count; others keep
// theirs. 0; 2 bad magic, a broken packed area, or an area cut short or
// inconsistent anywhere (then nothing changes).
int ApplyReadLog(const char* magic, const uint8_t* file, size_t size, const std::vector<ReadLogEntry>& entries);

}  // namespace pmk
