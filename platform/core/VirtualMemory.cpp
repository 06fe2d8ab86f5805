/*
 * Wraps mmap and mprotect so that address space can be reserved first and made usable range by
 * range later. A mapping that fails comes back as null instead of MAP_FAILED.
 */
#include "platform/core/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

size_t PageSize() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void* VirtualReserve(size_t size) {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool VirtualCommit(void* p, size_t size) { return mprotect(p, size, PROT_READ | PROT_WRITE) == 0; }

bool VirtualDecommit(void* p, size_t size) {
    if (mprotect(p, size, PROT_NONE) != 0) return false;
    // For private anonymous memory this discards the pages, so a range committed again later reads
    // as zeros, not as its old contents.
    madvise(p, size, MADV_DONTNEED);
    return true;
}

void VirtualRelease(void* p, size_t size) {
    if (p) munmap(p, size);
}

void* VirtualMapWritable(size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool VirtualSealExecutable(void* p, size_t size) { return mprotect(p, size, PROT_READ | PROT_EXEC) == 0; }

}  // namespace platform
