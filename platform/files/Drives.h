#pragma once
// Removable media: the host has no drive letters, so a CD-ROM is a mounted
// iso9660 or udf file system, named by its mount folder on drive Z:.
#include <string>
#include <vector>

namespace platform {

// Engine paths ("Z:\...\", with a trailing backslash) of the mounted CD-ROM
// file systems, in mount-table order.
std::vector<std::string> GetCdRomRoots();
// Test hook: read the mount table from this host file (null: /proc/self/mounts).
void SetMountTableForTesting(const char* hostPath);

}  // namespace platform
