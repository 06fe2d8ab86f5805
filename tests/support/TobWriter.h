#pragma once
// Scenario-script files written from their layouts, for tests: TOB images
// (labels, entry section, command stream), TGS_INIT.DAT name tables and the
// machine's state block; each as a FieldFile so a test can cut it inside any
// field, plus builders for deliberately inconsistent sizes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FieldWriter.h"

namespace pmk::testsupport {

struct TobSpec {
    bool tob1 = true;
    std::vector<std::pair<std::string, uint32_t>> labels;  // name, code offset
    std::vector<uint32_t> entries;
    uint32_t entryPadding = 0;  // extra bytes in the entry section, before the table for "TOB1"
    std::vector<uint8_t> code;  // the command stream
    // Overrides for broken files (0: computed).
    uint32_t labelSectionSize = 0;
    uint32_t entrySectionSize = 0;
    int64_t labelCount = -1;
    int64_t entryCount = -1;
};

// "TOB0": the entry table follows E directly; "TOB1": it ends where the stream begins.
FieldFile WriteTob(const TobSpec& spec);
// A command stream of n bytes 0, 1, 2, ... so positions are recognisable.
std::vector<uint8_t> CountingCode(uint32_t n);

struct TgsInitEntry {
    std::string name;
    uint32_t messages = 0;
    uint32_t second = 0;
};
FieldFile WriteTgsInit(const std::vector<TgsInitEntry>& entries, int64_t countOverride = -1);

struct TgsStateSpec {
    std::vector<std::string> stack;
    std::vector<std::string> residents;
    std::vector<std::pair<int32_t, int32_t>> calls;  // caller id, return offset
    int32_t residentIndex = -1;
    int32_t offset = 0;
    int64_t callCountOverride = -1;
};
FieldFile WriteTgsState(const TgsStateSpec& spec);

}  // namespace pmk::testsupport
