// SET_UP.IFG as a game folder holds it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "adv/app/InstallRecord.h"

// Parses an exact-size copy of the input. An accepted record must leave at least six bytes beside
// its key name, so ten bytes allow a name of four at most.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> exact(data, data + size);
    pmk::InstallRecord record;
    if (!pmk::ParseInstallRecord(exact.data(), exact.size(), &record)) return 0;
    if (record.keyName.size() > 255 || record.keyName.size() + 6 > size) __builtin_trap();
    return 0;
}
