/*
 * Maps the arena's page operations onto mmap, mprotect and munmap, turning mmap's MAP_FAILED into
 * null because callers test for null.
 */
#include "script/vm/ArenaPages.h"

#include <sys/mman.h>

namespace pmk {

void* ReserveArenaPages(size_t size) {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool CommitArenaPages(void* p, size_t size) { return mprotect(p, size, PROT_READ | PROT_WRITE) == 0; }

void ReleaseArenaPages(void* p, size_t size) {
    if (p) munmap(p, size);
}

}  // namespace pmk
