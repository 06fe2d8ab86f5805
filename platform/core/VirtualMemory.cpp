#include "platform/core/VirtualMemory.h"

#include <sys/mman.h>

namespace platform {

void* VirtualReserve(size_t size) {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool VirtualCommit(void* p, size_t size) { return mprotect(p, size, PROT_READ | PROT_WRITE) == 0; }

void VirtualRelease(void* p, size_t size) {
    if (p) munmap(p, size);
}

}  // namespace platform
