#pragma once
// SET_UP.IFG, the record the installer leaves: "IFG1", a byte length and the
// uninstall key's name (NUL inside the length), a per-user byte.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pmk {

struct InstallRecord {
    std::string keyName;
    uint8_t perUser = 0;
};

// False at the first thing missing or wrong: another magic, a key length of
// 0, a key or flag past the end of the data.
bool ParseInstallRecord(const uint8_t* data, size_t size, InstallRecord* out);

}  // namespace pmk
