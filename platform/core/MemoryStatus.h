#pragma once
// What GlobalMemoryStatus tells the engine about the machine's memory, in 64
// bits (a 32-bit field would cap or wrap above 4 GiB).
#include <cstdint>

namespace platform {

struct MEMORYSTATUS {
    uint64_t dwTotalPhys = 0;      // physical memory in bytes
    uint64_t dwAvailPhys = 0;      // of which free now
    uint64_t dwTotalPageFile = 0;  // swap in bytes
    uint64_t dwAvailPageFile = 0;
};

// Fills the record with the machine's memory and swap as the backend reports them.
void GlobalMemoryStatus(MEMORYSTATUS* status);

}  // namespace platform
