#pragma once
// What GlobalMemoryStatus tells the engine about the machine's memory, in 64
// bits (a 32-bit field would cap or wrap above 4 GiB). Tests inject a size.
#include <cstdint>

namespace platform {

struct MEMORYSTATUS {
    uint64_t dwTotalPhys = 0;  // physical memory in bytes
    uint64_t dwAvailPhys = 0;  // of which free now
};

// Fills the record with the host's physical memory (or the injected figures).
void GlobalMemoryStatus(MEMORYSTATUS* status);

// While alive, GlobalMemoryStatus reports these figures instead of the host's.
class ScopedMemoryStatus {
public:
    explicit ScopedMemoryStatus(uint64_t totalPhys, uint64_t availPhys = 0);
    ~ScopedMemoryStatus();
    ScopedMemoryStatus(const ScopedMemoryStatus&) = delete;
    ScopedMemoryStatus& operator=(const ScopedMemoryStatus&) = delete;

private:
    bool hadPrevious_;
    MEMORYSTATUS previous_;
};

}  // namespace platform
