/*
 * Turns a raw Windows version record into a readable name, a version string and a few generation
 * flags. IdentifyOs picks the naming path by platform id, and the two family helpers return the
 * name's tail while setting flags in the OsIdentity they are handed. The name is then cut to a
 * byte limit without splitting a UTF-8 character, and the version text is formatted separately
 * from the same record. Nothing here queries the system, so the result depends on the record
 * alone.
 */
#include "framework/app/OsIdentity.h"

#include <cstdio>

namespace pmk {

namespace {

constexpr uint16_t kSuiteEnterprise = 0x0002;
constexpr uint16_t kSuiteDatacenter = 0x0080;
constexpr uint16_t kSuitePersonal = 0x0200;
constexpr uint16_t kSuiteBlade = 0x0400;

std::string WindowsNineX(const OsVersionRecord& r, OsIdentity* id) {
    if (r.minor == 0) {
        id->isWindows95 = true;
        return "95";
    }
    // The letter is looked for at index 1, after a leading character, so " A " gives Second
    // Edition. The size test guards the access.
    if (r.minor <= 10) return r.servicePack.size() > 1 && r.servicePack[1] == 'A' ? "98 Second Edition" : "98";
    if (r.minor <= 90) return "Me";
    return "Me以降";
}

std::string EditionOfProductType(uint32_t type) {
    static constexpr struct {
        uint32_t type;
        const char* name;
    } kEditions[] = {
        {1, " Ultimate"}, {2, " Home Basic"}, {3, " Home Premium"},  {4, " Enterprise"},
        {6, " Business"}, {11, " Starter"},   {48, " Professional"},
    };
    for (const auto& e : kEditions)
        if (e.type == type) return e.name;
    // A product type outside the table is shown as its number: 16 becomes " [Edition:0x10]".
    char text[32];
    std::snprintf(text, sizeof text, " [Edition:0x%02x]", type);
    return text;
}

// Both NT flags start out set, and the branch for major 4 and below takes nt5OrLater back. The
// later flags add up, so version 6 also counts as XP or later.
std::string WindowsNt(const OsVersionRecord& r, OsIdentity* id) {
    id->isNt = true;
    id->nt5OrLater = true;
    const uint16_t suite = r.suiteMask;
    if (r.major <= 4) {
        id->nt5OrLater = false;
        std::string name = "NT";
        // In "Service Pack 3" the digit sits at index 13. With a lower digit or a shorter text the
        // name stays "NT" and the flag stays unset.
        if (r.servicePack.size() > 13 && r.servicePack[13] >= '3') {
            name += " 4.0";
            id->nt4Sp3OrLater = true;
        }
        return name;
    }
    if (r.major == 5) {
        switch (r.minor) {
        case 0:
            // Datacenter is tested first because a mask may carry the Enterprise bit as well.
            if (suite & kSuiteDatacenter) return "2000 Datacenter Server";
            if (suite & kSuiteEnterprise) return "2000 Advanced Server";
            return "2000";
        case 1: id->xpOrLater = true; return suite & kSuitePersonal ? "XP Home Edition" : "XP Professional";
        case 2:
            if (suite & kSuiteDatacenter) return "Server 2003 Datacenter Edition";
            if (suite & kSuiteEnterprise) return "Server 2003 Enterprise Edition";
            if (suite == kSuiteBlade) return "Server 2003 Web Edition";
            return "Server 2003 Standard Edition";
        default: return "Server 2003以降";
        }
    }
    id->xpOrLater = true;
    id->nt6OrLater = true;
    std::string name = r.major > 6 ? "Vista以降" : r.minor == 0 ? "Vista" : r.minor == 1 ? "7" : "NT6.x(unknown)";
    if (r.hasProductInfo) name += EditionOfProductType(r.productType);
    return name;
}

}  // namespace

std::string FormatOsVersion(uint32_t major, uint32_t minor, uint32_t build, const std::string& servicePack) {
    char text[48];
    // Only the low 16 bits of the build are kept, as Windows 9x stores the version in the high
    // word: 0x040A08AE prints as 2222. Version 5.1 build 2600 becomes "5.01.2600".
    std::snprintf(text, sizeof text, "%d.%02d.%04d", static_cast<int>(major), static_cast<int>(minor),
                  static_cast<int>(build & 0xFFFF));
    std::string out = text;
    // Spaces around the service pack text are trimmed, and a text that is empty or all spaces adds
    // nothing, not even the separator.
    size_t first = servicePack.find_first_not_of(' ');
    if (first != std::string::npos) {
        size_t last = servicePack.find_last_not_of(' ');
        out += ' ';
        out += servicePack.substr(first, last - first + 1);
    }
    return out;
}

// If the first byte to be dropped is a continuation byte, the cut moves back to that character's
// lead byte and drops it whole. "Me以降" cut to 4 bytes gives "Me", since bytes 2 to 4 form one
// character.
std::string CutUtf8(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

OsIdentity IdentifyOs(const OsVersionRecord& record) {
    OsIdentity id;
    switch (record.platformId) {
    case 0: id.name = "Win32s"; break;
    case 1: id.name = "Windows " + WindowsNineX(record, &id); break;
    case 2: id.name = "Windows " + WindowsNt(record, &id); break;
    default: id.name = "Unknown Windows"; break;
    }
    id.name = CutUtf8(id.name, OsIdentity::kMaxNameBytes);
    id.versionText = FormatOsVersion(record.major, record.minor, record.build, record.servicePack);
    return id;
}

}  // namespace pmk
