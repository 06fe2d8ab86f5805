/*
 * Wraps the POSIX page calls for script memory and turns their failures into null or false.
 */
#include "script/vm/ScriptPages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace pmk::ScriptPages {

size_t PageSize() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void* MapWritable(size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool SealExecutable(void* p, size_t size) { return mprotect(p, size, PROT_READ | PROT_EXEC) == 0; }

void Unmap(void* p, size_t size) {
    if (p) munmap(p, size);
}

bool Decommit(void* p, size_t size) {
    // Access goes first: once this succeeds, a stale address faults whatever madvise does, so its
    // result is not needed.
    if (mprotect(p, size, PROT_NONE) != 0) return false;
    madvise(p, size, MADV_DONTNEED);
    return true;
}

}  // namespace pmk::ScriptPages
