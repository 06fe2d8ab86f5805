#include "platform/core/DriveType.h"

#include <atomic>
#include <string>

#include <sys/vfs.h>

#include "platform/files/PathModel.h"

namespace platform {
namespace {

std::atomic<uint32_t> gOverride{DRIVE_UNKNOWN};

constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;
constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kRamfsMagic = 0x858458F6;

}  // namespace

uint32_t GetDriveTypeA(const char* path) {
    uint32_t forced = gOverride.load();
    if (forced != DRIVE_UNKNOWN) return forced;
    if (!path) return DRIVE_NO_ROOT_DIR;
    std::string host;
    if (ResolveHostPath(path, PathLookup::Existing, &host) != 0) return DRIVE_NO_ROOT_DIR;
    struct statfs fs {};
    if (statfs(host.c_str(), &fs) != 0) return DRIVE_NO_ROOT_DIR;
    switch (static_cast<long>(fs.f_type)) {
    case kIso9660Magic:
    case kUdfMagic:
        return DRIVE_CDROM;
    case kNfsMagic:
    case kSmbMagic:
    case kCifsMagic:
        return DRIVE_REMOTE;
    case kTmpfsMagic:
    case kRamfsMagic:
        return DRIVE_RAMDISK;
    default:
        return DRIVE_FIXED;
    }
}

void SetDriveTypeOverride(uint32_t type) { gOverride.store(type); }

}  // namespace platform
