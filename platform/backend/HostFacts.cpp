#include "platform/backend/HostFacts.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/core/DriveType.h"

namespace platform {
namespace {

constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;
constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kRamfsMagic = 0x858458F6;

// The mount table writes space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

uint64_t Pages(int name) {
    const long pages = ::sysconf(name);
    return pages > 0 ? static_cast<uint64_t>(pages) : 0;
}

}  // namespace

uint32_t HostDriveType(const std::string& hostPath) {
    struct statfs fs {};
    if (statfs(hostPath.c_str(), &fs) != 0) return DRIVE_NO_ROOT_DIR;
    switch (static_cast<long>(fs.f_type)) {
    case kIso9660Magic:
    case kUdfMagic: return DRIVE_CDROM;
    case kNfsMagic:
    case kSmbMagic:
    case kCifsMagic: return DRIVE_REMOTE;
    case kTmpfsMagic:
    case kRamfsMagic: return DRIVE_RAMDISK;
    default: return DRIVE_FIXED;
    }
}

std::vector<std::string> HostCdRomMounts(const std::string& mountTable) {
    std::vector<std::string> folders;
    std::ifstream in(mountTable);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, folder, type;
        if (!(fields >> device >> folder >> type)) continue;
        if (type == "iso9660" || type == "udf") folders.push_back(Unescape(folder));
    }
    return folders;
}

MEMORYSTATUS HostMemoryStatus() {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const uint64_t page = pageSize > 0 ? static_cast<uint64_t>(pageSize) : 4096;
    MEMORYSTATUS status;
    status.dwTotalPhys = Pages(_SC_PHYS_PAGES) * page;
    status.dwAvailPhys = Pages(_SC_AVPHYS_PAGES) * page;
    return status;
}

}  // namespace platform
