#pragma once
// Removable media: the host has no drive letters, so a CD-ROM is a mounted
// iso9660 or udf file system, named by its mount folder on drive Z:.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Engine paths ("Z:\...\", with a trailing backslash) of the mounted CD-ROM
// file systems, in mount-table order.
std::vector<std::string> GetCdRomRoots();
// Space on the file system holding an engine path: bytes free to the caller,
// total and free; any out may be null. False when the path cannot be resolved.
bool GetDiskFreeSpaceExA(const char* path, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree);

}  // namespace platform
