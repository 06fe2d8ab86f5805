// Any bytes as DATA/BG.TXT: the table either holds its 0 last and nothing
// else 0, or is empty with a failure code.
#include <cstdint>
#include <string_view>
#include <vector>

#include "adv/tgs/BgVariantTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int32_t> table;
    const int r = pmk::ParseBgVariantTable(std::string_view(reinterpret_cast<const char*>(data), size), &table);
    if (r == 0) {
        if (table.size() < 2 || table.back() != 0) __builtin_trap();
        for (size_t i = 0; i + 1 < table.size(); ++i) {
            if (table[i] == 0) __builtin_trap();
        }
    } else if (!table.empty()) {
        __builtin_trap();
    }
    return 0;
}
