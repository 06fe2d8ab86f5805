#pragma once
// What the Linux host tells about itself, the same under every backend:
// backends answer their system-fact operations with these.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/MemoryStatus.h"

namespace platform {

// The DRIVE_* kind of the file system holding an existing host path (statfs); DRIVE_NO_ROOT_DIR
// when it cannot be asked.
uint32_t HostDriveType(const std::string& hostPath);
// Mount folders of the iso9660 and udf file systems in a mount table file (/proc/self/mounts form).
std::vector<std::string> HostCdRomMounts(const std::string& mountTable);
inline constexpr const char* kHostMountTable = "/proc/self/mounts";
// Physical memory from the host, total and free now.
MEMORYSTATUS HostMemoryStatus();

}  // namespace platform
