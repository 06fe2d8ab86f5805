/*
 * Reads the facts of the machine and keeps them in a form the rest of the engine can query
 * cheaply. HostSystemFacts answers each question from the platform layer; SystemInfo asks them
 * through the SystemFacts interface in its constructor, turns the version record into OS flags and
 * narrows the numbers to its field sizes. Afterwards the screen and refresh rate change only
 * through their update calls, while disk space is asked for anew each time.
 */
#include "framework/app/SystemInfo.h"

#include <algorithm>
#include <ctime>

#include "platform/backend/HostFacts.h"
#include "platform/core/DriveType.h"
#include "platform/files/Drives.h"
#include "platform/files/PathModel.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"

namespace pmk {

// A fixed NT 6.1 record, so the flags do not depend on the host. Build and service pack keep their
// defaults.
OsVersionRecord HostSystemFacts::OsRecord() {
    OsVersionRecord record;
    record.platformId = 2;
    record.major = 6;
    record.minor = 1;
    return record;
}

// Returning true makes the SystemInfo constructor replace the record's name and version text. The
// patch number fills the build's place: 5.15.3 becomes "5.15.0003".
bool HostSystemFacts::HostOsName(std::string* name, std::string* versionText) {
    platform::HostOsRecord os = platform::HostOs();
    *name = os.name;
    *versionText = FormatOsVersion(os.major, os.minor, os.patch, "");
    return true;
}

platform::MEMORYSTATUS HostSystemFacts::MemoryStatus() {
    platform::MEMORYSTATUS status;
    platform::GlobalMemoryStatus(&status);
    return status;
}

uint32_t HostSystemFacts::ProcessorCount() { return platform::HostProcessorCount(); }

std::string HostSystemFacts::Language() { return platform::HostLanguage(); }

void HostSystemFacts::Screen(uint16_t* width, uint16_t* height, uint8_t* bitsPerPixel) {
    *width = static_cast<uint16_t>(platform::GetSystemMetrics(platform::SM_CXSCREEN));
    *height = static_cast<uint16_t>(platform::GetSystemMetrics(platform::SM_CYSCREEN));
    *bitsPerPixel = static_cast<uint8_t>(platform::GetDesktopBitsPerPixel());
}

bool HostSystemFacts::DiskFreeSpace(const char* root, uint64_t* freeBytes, uint64_t* totalBytes) {
    // The drive's overall free space is received here and dropped; callers get only what is free
    // to them.
    uint64_t totalFree = 0;
    return platform::GetDiskFreeSpaceExA(root, freeBytes, totalBytes, &totalFree);
}

platform::SYSTEMTIME HostSystemFacts::LocalTime() {
    platform::SYSTEMTIME t{};
    const time_t now = time(nullptr);
    struct tm local {};
    // If the conversion fails, the zeroed time is returned.
    if (!localtime_r(&now, &local)) return t;
    // struct tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and
    // months from 1.
    t.wYear = static_cast<uint16_t>(local.tm_year + 1900);
    t.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
    t.wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
    t.wDay = static_cast<uint16_t>(local.tm_mday);
    t.wHour = static_cast<uint16_t>(local.tm_hour);
    t.wMinute = static_cast<uint16_t>(local.tm_min);
    // tm_sec can be 60 in a leap second, but SYSTEMTIME ends at 59.
    t.wSecond = static_cast<uint16_t>(std::min(local.tm_sec, 59));
    return t;
}

std::string HostSystemFacts::ModulePath() {
    char path[256];
    return platform::GetModuleFileNameA(nullptr, path, sizeof path) ? path : "";
}

uint32_t HostSystemFacts::DriveType(const std::string& root) {
    // The host's one drive: whatever the root folder sits on counts as a fixed disk.
    return root == "Z:\\" ? platform::DRIVE_FIXED : platform::DRIVE_NO_ROOT_DIR;
}

std::vector<std::string> HostSystemFacts::WindowTitles() {
    std::vector<std::string> titles;
    platform::EnumWindows(
        [](platform::HWND w, platform::LPARAM p) {
            // Visible and without a parent is the test for a top-level window. The result vector
            // reaches the callback through the LPARAM.
            if (platform::IsWindowVisible(w) && !platform::GetParent(w)) {
                std::string title = platform::GetWindowTextA(w);
                if (title.size() > 255) title.resize(255);
                if (!title.empty()) reinterpret_cast<std::vector<std::string>*>(p)->push_back(title);
            }
            // True keeps the enumeration going, also past windows that were skipped.
            return true;
        },
        reinterpret_cast<platform::LPARAM>(&titles));
    return titles;
}

bool ParseDirectXVersion(const std::string& text, uint32_t* version, uint32_t* revision) {
    *version = *revision = 0;
    // The parts are collected here and reach the outputs only once the whole text has passed, so
    // each failure leaves both at 0.
    uint32_t parts[4] = {0, 0, 0, 0};
    size_t i = 0;
    for (int p = 0; p < 4; ++p) {
        size_t start = i;
        // Five digits at most keep the sum far from overflow and still reach 65535. "70000" fails
        // the range check; "123456" stops after 12345 and fails because no dot follows.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 5)
            parts[p] = parts[p] * 10 + static_cast<uint32_t>(text[i++] - '0');
        if (i == start || parts[p] > 0xFFFF) return false;
        if (p < 3) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    if (i != text.size()) return false;
    *version = parts[0] << 16 | parts[1];
    *revision = parts[2] << 16 | parts[3];
    return true;
}

SystemInfo::SystemInfo(SystemFacts& facts) : facts_(facts) {
    OsVersionRecord record = facts_.OsRecord();
    platformId_ = record.platformId;
    build_ = record.build;
    os_ = IdentifyOs(record);
    std::string name, version;
    // Only the two texts are replaced; the family flags set by IdentifyOs stay. The name is cut to
    // the limit OsIdentity promises.
    if (facts_.HostOsName(&name, &version)) {
        os_.name = CutUtf8(name, OsIdentity::kMaxNameBytes);
        os_.versionText = version;
    }
    // The result can be ignored, since a failed parse sets both values to 0, which means unknown.
    ParseDirectXVersion(facts_.DirectXVersion(), &directXVersion_, &directXRevision_);
    // Limited before the cast, as 256 would otherwise wrap to 0.
    processorCount_ = static_cast<uint8_t>(std::min<uint32_t>(facts_.ProcessorCount(), 255));
    language_ = facts_.Language();
    memory_ = facts_.MemoryStatus();
    UpdateScreen();
    // Must follow the setting of os_, because it reads the NT flag.
    UpdateRefreshRate();
}

void SystemInfo::UpdateScreen() { facts_.Screen(&screenWidth_, &screenHeight_, &bitsPerPixel_); }

void SystemInfo::SetScreen(uint16_t width, uint16_t height, uint8_t bitsPerPixel) {
    screenWidth_ = width;
    screenHeight_ = height;
    bitsPerPixel_ = bitsPerPixel;
}

uint16_t SystemInfo::UpdateRefreshRate() {
    // The device is asked only on NT. Rates 0 and 1 both mean the device default and are stored as
    // 0.
    uint32_t rate = os_.isNt ? facts_.RefreshRate() : 0;
    refreshRate_ = rate <= 1 ? 0 : static_cast<uint16_t>(std::min<uint32_t>(rate, 0xFFFF));
    return refreshRate_;
}

bool SystemInfo::GetDiskFreeSpace(const char* root, uint64_t* freeBytes, uint64_t* totalBytes) {
    return facts_.DiskFreeSpace(root, freeBytes, totalBytes);
}

}  // namespace pmk
