#pragma once
// QGM image maps written from the format: signature, base picture name,
// entry count and entries (7 bytes after the name for kind 0, else 12, or
// always 12 for part layouts). Field names: "signature", "base length",
// "base name", "count", and per entry i "entry i name length", "entry i
// name", "entry i kind", "entry i x", "entry i y", "entry i attribute",
// "entry i visible", "entry i width", "entry i height", "entry i selector".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FieldWriter.h"

namespace pmk::testsupport {

struct QgmEntry {
    std::string name;
    uint8_t kind = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint8_t attribute = 255;
    uint8_t visible = 1;
    int16_t width = 0;
    int16_t height = 0;
    uint8_t selector = 0;
};

struct QgmMap {
    std::string signature = std::string("QGM", 4);  // four bytes as stored
    std::string base;                               // empty: no base picture
    std::vector<QgmEntry> entries;
    bool allSized = false;          // every entry 12 bytes after its name
    std::optional<uint16_t> count;  // written instead of the entry count
};

FieldFile BuildQgm(const QgmMap& map);

}  // namespace pmk::testsupport
