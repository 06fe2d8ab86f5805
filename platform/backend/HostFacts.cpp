/*
 * Answers questions about the host by asking the kernel and C library (statfs, sysconf, sysinfo,
 * uname) and by reading small text files and locale variables. The functions share no state and
 * ask afresh on each call. Parsing is split from fetching: HostOs feeds what it reads to
 * OsReleaseName and ParseKernelRelease, and HostLanguage hands its variable to LanguageOfLocale,
 * so the parsers work on plain strings. Where the host gives no answer, a fallback takes its
 * place.
 */
#include "platform/backend/HostFacts.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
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
    // Turns \040 into 0*64 + 4*8 + 0 = 32, a space. A first digit of at most 3 keeps the value
    // within one byte, and the length test keeps the three digits inside the string.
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
    // sysconf reports failure as -1, which would become a huge count once cast to unsigned; it
    // counts as 0 pages instead.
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
        // Splitting at blanks works because blanks inside a folder name are still escaped here;
        // Unescape must therefore come after the split. Lines with fewer than three fields are
        // skipped.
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
    struct sysinfo info;
    if (::sysinfo(&info) == 0) {
        // Swap is counted in units of mem_unit bytes; widening before the multiplication keeps
        // large sizes from overflowing where long has 32 bits.
        status.dwTotalPageFile = static_cast<uint64_t>(info.totalswap) * info.mem_unit;
        status.dwAvailPageFile = static_cast<uint64_t>(info.freeswap) * info.mem_unit;
    }
    return status;
}

std::string OsReleaseName(const std::string& osReleaseText) {
    std::string pretty, name;
    std::istringstream lines(osReleaseText);
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // The size test keeps a value that is one lone quote from being taken for a quoted pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (key == "PRETTY_NAME") pretty = value;
        if (key == "NAME") name = value;
    }
    return pretty.empty() ? name : pretty;
}

bool ParseKernelRelease(const std::string& release, uint32_t* major, uint32_t* minor, uint32_t* patch) {
    uint32_t parts[3] = {0, 0, 0};
    size_t i = 0;
    for (int p = 0; p < 3; ++p) {
        size_t start = i;
        // Nine digits at most, so a part stays below 1000000000 and fits in 32 bits. "6.1.0-13"
        // gives 6, 1, 0; "5.15-rc1" stops at the dash and gives 5, 15, 0.
        while (i < release.size() && release[i] >= '0' && release[i] <= '9' && i - start < 9)
            parts[p] = parts[p] * 10 + static_cast<uint32_t>(release[i++] - '0');
        if (i == start) {
            // The outputs are left untouched on failure.
            if (p == 0) return false;
            break;
        }
        if (i >= release.size() || release[i] != '.') break;
        ++i;
    }
    *major = parts[0];
    *minor = parts[1];
    *patch = parts[2];
    return true;
}

HostOsRecord HostOs() {
    HostOsRecord record;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        if (!in) continue;
        std::stringstream text;
        text << in.rdbuf();
        record.name = OsReleaseName(text.str());
        // The first file that opens decides, even when it holds no name.
        break;
    }
    if (record.name.empty()) record.name = "Linux";
    struct utsname names;
    if (::uname(&names) == 0) ParseKernelRelease(names.release, &record.major, &record.minor, &record.patch);
    return record;
}

std::string LanguageOfLocale(const std::string& locale) {
    // Without a separator the whole name is the code: "C" stays "C", while "ja_JP.UTF-8" is cut to
    // "ja".
    std::string code = locale.substr(0, locale.find_first_of("_.@"));
    if (code == "ja") return "日本語";
    return code;
}

std::string HostLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty is passed over like an unset one.
        if (value && *value) return LanguageOfLocale(value);
    }
    return "";
}

uint32_t HostProcessorCount() {
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<uint32_t>(count) : 1;
}

}  // namespace platform
