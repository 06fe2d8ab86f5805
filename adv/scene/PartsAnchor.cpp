#include "adv/scene/PartsAnchor.h"

#include <algorithm>

#include "framework/core/ByteReader.h"

namespace pmk {

std::optional<PartsAnchor> FindPartsAnchor(const uint8_t* extra, uint32_t size, int32_t table) {
    if (extra == nullptr || size < 5) return std::nullopt;
    ByteReader head(extra, size);
    head.U8();
    const uint32_t stated = head.U32();
    if (stated < 4) return std::nullopt;
    // The records end where the block says or where the data ends, whichever is first.
    const uint64_t end = std::min<uint64_t>(uint64_t{1} + stated, size);
    ByteReader records(extra + 5, static_cast<size_t>(end - 5));
    while (records.Has(6)) {
        const int16_t number = records.I16();
        const int16_t x = records.I16();
        const int16_t y = records.I16();
        if (number == table) return PartsAnchor{x, y};
    }
    return std::nullopt;
}

}  // namespace pmk
