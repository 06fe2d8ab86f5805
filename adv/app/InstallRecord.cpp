/*
 * Checks the magic and bounds before it writes anything to the output, so a rejected record leaves
 * the caller's struct unchanged.
 */
#include "adv/app/InstallRecord.h"

#include <cstring>

namespace pmk {

bool ParseInstallRecord(const uint8_t* data, size_t size, InstallRecord* out) {
    if (!data || !out || size < 5 || std::memcmp(data, "IFG1", 4) != 0) return false;
    const size_t n = data[4];
    // With n = 3 the flag is byte 8, so size must be at least 9.
    if (n == 0 || 5 + n >= size) return false;  // the key and the flag after it
    const char* key = reinterpret_cast<const char*>(data + 5);
    out->keyName.assign(key, strnlen(key, n));
    out->perUser = data[5 + n];
    return true;
}

}  // namespace pmk
