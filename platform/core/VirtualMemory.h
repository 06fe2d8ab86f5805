#pragma once
// Address-space reservation with commit on demand, as the script arena uses
// it: reserve without backing, commit read-write pages, release all at once.
#include <cstddef>

namespace platform {

// Reserves size bytes of address space with no access; null on failure.
void* VirtualReserve(size_t size);
// Makes [p, p + size) readable and writable, zero-filled on first touch; false on failure.
bool VirtualCommit(void* p, size_t size);
// Returns a whole reservation made by VirtualReserve.
void VirtualRelease(void* p, size_t size);

}  // namespace platform
