#pragma once
// What kind of storage a path lives on. A CD-ROM is a file system mounted as
// iso9660 or udf.
#include <cstdint>

namespace platform {

inline constexpr uint32_t DRIVE_UNKNOWN = 0;
inline constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
inline constexpr uint32_t DRIVE_REMOVABLE = 2;
inline constexpr uint32_t DRIVE_FIXED = 3;
inline constexpr uint32_t DRIVE_REMOTE = 4;
inline constexpr uint32_t DRIVE_CDROM = 5;
inline constexpr uint32_t DRIVE_RAMDISK = 6;

// The type of the storage holding an engine path (a folder or file); DRIVE_NO_ROOT_DIR when it
// cannot be resolved. Every host folder is drive Z:, so callers pass the folder, not the root.
uint32_t GetDriveTypeA(const char* path);

}  // namespace platform
