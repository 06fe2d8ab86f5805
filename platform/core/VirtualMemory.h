#pragma once
// Page-level memory: the script arena's reservation with commit on demand,
// and code pages that are filled while writable and then sealed, so no page
// is ever writable and executable at once.
#include <cstddef>

namespace platform {

size_t PageSize();
// Reserves size bytes of address space with no access; null on failure.
void* VirtualReserve(size_t size);
// Makes [p, p + size) readable and writable, zero-filled on first touch; false on failure.
bool VirtualCommit(void* p, size_t size);
// Drops [p, p + size) (whole pages) back to no access, its contents discarded.
bool VirtualDecommit(void* p, size_t size);
// Returns a whole reservation or mapping made here.
void VirtualRelease(void* p, size_t size);
// size bytes of zeroed read-write memory on whole pages; null on failure.
void* VirtualMapWritable(size_t size);
// Makes a VirtualMapWritable block read-and-execute; false on failure.
bool VirtualSealExecutable(void* p, size_t size);

}  // namespace platform
