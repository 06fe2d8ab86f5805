#pragma once
// QAD animation-data files written from the format: signature, 12-byte
// header (frame width at 0, frame height at 2, section count at 6, the other
// bytes as given), string pool with its size, records, entries. Overrides
// write counts that disagree with what follows. Field names: "signature",
// "header", "pool size", "pool", "record count", "records", "entry count",
// per entry i "entry i length", "entry i name", "entry i value 1" and
// "entry i value 2".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FieldWriter.h"

namespace pmk::testsupport {

struct QadRecordSpec {
    int32_t image = 0;  // negative: a control record
    int32_t duration = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint32_t label = 0;  // pool offset
};

struct QadEntrySpec {
    std::string name;  // bytes as stored, no terminator added
    uint16_t value1 = 0;
    uint16_t value2 = 0;
};

struct QadSpec {
    std::string signature = std::string("QAD", 4);
    uint16_t frameWidth = 0;
    uint16_t frameHeight = 0;
    uint16_t sectionCount = 1;
    uint16_t word4 = 0;  // header bytes 4-5
    uint32_t word8 = 0;  // header bytes 8-11
    std::string pool;
    std::vector<QadRecordSpec> records;
    std::vector<QadEntrySpec> entries;
    std::optional<uint32_t> poolSize;
    std::optional<uint32_t> recordCount;
    std::optional<uint32_t> entryCount;
};

// A section end: first negative, second 0 or less.
inline QadRecordSpec QadEnd() { return QadRecordSpec{-1, 0, 0, 0, 0}; }

FieldFile BuildQad(const QadSpec& spec);

}  // namespace pmk::testsupport
