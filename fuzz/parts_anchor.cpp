// An image's extra data read as parts-anchor records: the first byte picks
// the table number looked up, the rest is the extra data.
#include <cstdint>
#include <vector>

#include "adv/scene/PartsAnchor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // An exact-size copy so that any read past the data is caught.
    std::vector<uint8_t> extra(data + 1, data + size);
    const int32_t table = static_cast<int8_t>(data[0]);
    (void)pmk::FindPartsAnchor(extra.data(), static_cast<uint32_t>(extra.size()), table);
    return 0;
}
