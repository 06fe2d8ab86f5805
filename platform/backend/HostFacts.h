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
// Physical memory and swap from the host, total and free now.
MEMORYSTATUS HostMemoryStatus();

// The host system by its own name and its kernel's version.
struct HostOsRecord {
    std::string name;  // UTF-8
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
};
// PRETTY_NAME, else NAME, of an os-release text (quotes removed); empty when neither is set.
std::string OsReleaseName(const std::string& osReleaseText);
// The leading "major.minor.patch" numbers of a kernel release text; false when it does not start with one.
bool ParseKernelRelease(const std::string& release, uint32_t* major, uint32_t* minor, uint32_t* patch);
// From /etc/os-release (or /usr/lib/os-release; "Linux" without either) and uname.
HostOsRecord HostOs();
// The language of a locale name: "日本語" for Japanese, else its language code ("en_US.UTF-8" -> "en");
// empty for none.
std::string LanguageOfLocale(const std::string& locale);
// From LC_ALL, LC_MESSAGES or LANG, the first one set.
std::string HostLanguage();
// Processors online, at least 1.
uint32_t HostProcessorCount();

}  // namespace platform
