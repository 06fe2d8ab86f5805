#pragma once
// Page-level memory for translated script code and the arena's window:
// code is mapped writable, filled, then sealed read-and-execute, so no page
// is ever writable and executable at once; arena pages past the window are
// taken back to no access, so a stale address faults.
#include <cstddef>

namespace pmk::ScriptPages {

size_t PageSize();
// size bytes of zeroed read-write memory on whole pages; null on failure.
void* MapWritable(size_t size);
// Makes a MapWritable block read-and-execute; false on failure.
bool SealExecutable(void* p, size_t size);
void Unmap(void* p, size_t size);
// Drops [p, p + size) (whole pages) back to no access, its contents discarded.
bool Decommit(void* p, size_t size);

}  // namespace pmk::ScriptPages
