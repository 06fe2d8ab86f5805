#pragma once
// Page reservation for the script arena: the VirtualAlloc/VirtualFree
// semantics it relies on (reserve without backing, commit read-write on
// demand, release all at once). Lives here until the platform core offers
// the same operations.
#include <cstddef>

namespace pmk {

// Reserves size bytes of address space with no access; null on failure.
void* ReserveArenaPages(size_t size);
// Makes [p, p + size) readable and writable, zero-filled on first touch; false on failure.
bool CommitArenaPages(void* p, size_t size);
// Returns the whole reservation.
void ReleaseArenaPages(void* p, size_t size);

}  // namespace pmk
