#pragma once
// Which operating system the engine runs on, as the game and its support
// staff see it: an edition name, a version text and the family flags other
// code branches on. Worked out from a version record alone, so any record can
// be named without the machine that reports it.
#include <cstdint>
#include <string>

namespace pmk {

// What GetVersionExA (extended form) and GetProductInfo report.
struct OsVersionRecord {
    uint32_t platformId = 0;  // 0 Win32s, 1 Windows 9x, 2 NT
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    std::string servicePack;  // free text, e.g. "Service Pack 2"
    uint16_t servicePackMajor = 0;
    uint16_t servicePackMinor = 0;
    uint16_t suiteMask = 0;
    bool hasProductInfo = false;  // the product type below is known
    uint32_t productType = 0;
};

struct OsIdentity {
    std::string name;  // UTF-8, at most kMaxNameBytes
    std::string versionText;
    bool isNt = false;
    bool nt5OrLater = false;
    bool isWindows95 = false;
    bool nt4Sp3OrLater = false;  // the low-level keyboard hook exists
    bool xpOrLater = false;
    bool nt6OrLater = false;

    static constexpr size_t kMaxNameBytes = 63;
};

OsIdentity IdentifyOs(const OsVersionRecord& record);

// "%d.%02d.%04d" of major, minor and the build's low 16 bits, then one space
// and the service-pack text trimmed of spaces when that is not empty.
std::string FormatOsVersion(uint32_t major, uint32_t minor, uint32_t build, const std::string& servicePack);

// Cuts a UTF-8 text to at most maxBytes without splitting a character.
std::string CutUtf8(const std::string& text, size_t maxBytes);

}  // namespace pmk
