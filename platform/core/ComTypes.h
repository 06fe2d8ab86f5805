#pragma once
// Result codes and interface identifiers shared by the COM-style objects
// (sound, drawing surfaces, devices).
#include <cstdint>

namespace platform {

using HRESULT = int32_t;

inline bool FAILED(HRESULT hr) { return hr < 0; }
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};

}  // namespace platform
