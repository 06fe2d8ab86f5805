#pragma once
// The parts-anchor block an OZG image may carry as its first extra-data
// record: a tag byte, a uint32 size counting itself, then {table, x, y} as
// int16 each. Pass it as an OzgRecord's payload-with-header via
// PartsAnchorOzgRecord, or use the bytes directly as an image's extra data.
#include <cstdint>
#include <vector>

#include "tests/support/OzgWriter.h"

namespace pmk::testsupport {

struct PartsAnchorRecord {
    int16_t table;
    int16_t x;
    int16_t y;
};

inline std::vector<uint8_t> PartsAnchorPayload(const std::vector<PartsAnchorRecord>& records) {
    std::vector<uint8_t> out;
    auto u16 = [&](int16_t v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
    };
    for (const PartsAnchorRecord& r : records) {
        u16(r.table);
        u16(r.x);
        u16(r.y);
    }
    return out;
}

// statedSize 0: the true size (4 + 6 per record).
inline std::vector<uint8_t> PartsAnchorBlock(const std::vector<PartsAnchorRecord>& records, uint32_t statedSize = 0,
                                             uint8_t tag = 1) {
    const std::vector<uint8_t> payload = PartsAnchorPayload(records);
    const uint32_t size = statedSize != 0 ? statedSize : static_cast<uint32_t>(payload.size() + 4);
    std::vector<uint8_t> out = {tag};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The block as the OZG writer's form-2 record, so a loaded image carries it as its extra data.
inline OzgRecord PartsAnchorOzgRecord(const std::vector<PartsAnchorRecord>& records) {
    return OzgRecord{1, PartsAnchorPayload(records)};
}

}  // namespace pmk::testsupport
