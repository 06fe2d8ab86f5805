#include "platform/core/MemoryStatus.h"

#include <unistd.h>

#include <mutex>

namespace platform {
namespace {

std::mutex gInjectedLock;
bool gInjected = false;
MEMORYSTATUS gInjectedStatus;

uint64_t Pages(int name) {
    const long pages = ::sysconf(name);
    return pages > 0 ? static_cast<uint64_t>(pages) : 0;
}

}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (!status) return;
    {
        std::lock_guard<std::mutex> lock(gInjectedLock);
        if (gInjected) {
            *status = gInjectedStatus;
            return;
        }
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const uint64_t page = pageSize > 0 ? static_cast<uint64_t>(pageSize) : 4096;
    status->dwTotalPhys = Pages(_SC_PHYS_PAGES) * page;
    status->dwAvailPhys = Pages(_SC_AVPHYS_PAGES) * page;
}

ScopedMemoryStatus::ScopedMemoryStatus(uint64_t totalPhys, uint64_t availPhys) {
    std::lock_guard<std::mutex> lock(gInjectedLock);
    hadPrevious_ = gInjected;
    previous_ = gInjectedStatus;
    gInjected = true;
    gInjectedStatus.dwTotalPhys = totalPhys;
    gInjectedStatus.dwAvailPhys = availPhys;
}

ScopedMemoryStatus::~ScopedMemoryStatus() {
    std::lock_guard<std::mutex> lock(gInjectedLock);
    gInjected = hadPrevious_;
    gInjectedStatus = previous_;
}

}  // namespace platform
