#pragma once
// File-system conditions that tests cannot easily make for real.
#include <cstdint>

namespace platform {

// For its scope, host file writes succeed for bytesLeft more bytes and then
// fail as on a full disk (ENOSPC, ERROR_DISK_FULL).
class ScopedDiskSpace {
public:
    explicit ScopedDiskSpace(int64_t bytesLeft);
    ~ScopedDiskSpace();
    ScopedDiskSpace(const ScopedDiskSpace&) = delete;
    ScopedDiskSpace& operator=(const ScopedDiskSpace&) = delete;
};

}  // namespace platform
