#pragma once
// What GlobalMemoryStatus tells the engine about the machine's memory, in 64
// bits (a 32-bit field would cap or wrap above 4 GiB).
#include <cstdint>

namespace platform {

struct MEMORYSTATUS {
    uint64_t dwTotalPhys = 0;  // physical memory in bytes
    uint64_t dwAvailPhys = 0;  // of which free now
};

// Fills the record with the machine's physical memory as the backend reports it.
void GlobalMemoryStatus(MEMORYSTATUS* status);

}  // namespace platform
