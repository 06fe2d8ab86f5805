#pragma once
// What the machine is, read once when the application object is made: the
// OS and its family flags, memory, processors, language, DirectX version and
// the screen. Machine facts come through SystemFacts, so a test can describe
// any machine.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/OsIdentity.h"
#include "platform/core/MemoryStatus.h"
#include "platform/files/FindFile.h"
#include "platform/files/ProcessSnapshot.h"

namespace pmk {

class SystemFacts {
public:
    virtual ~SystemFacts() = default;
    // The version record the OS flags follow.
    virtual OsVersionRecord OsRecord() = 0;
    // A host that is not Windows names itself (UTF-8) and gives its own version
    // text; false to take both from the record.
    virtual bool HostOsName(std::string* name, std::string* versionText) = 0;
    virtual platform::MEMORYSTATUS MemoryStatus() = 0;
    virtual uint32_t ProcessorCount() = 0;
    // UTF-8; empty when unknown.
    virtual std::string Language() = 0;
    // "a.b.c.d"; empty when unknown.
    virtual std::string DirectXVersion() = 0;
    virtual void Screen(uint16_t* width, uint16_t* height, uint8_t* bitsPerPixel) = 0;
    // The device's refresh rate in Hz; 0 or 1 mean the device default.
    virtual uint32_t RefreshRate() = 0;
    // Free to the caller and total bytes of the drive holding root.
    virtual bool DiskFreeSpace(const char* root, uint64_t* freeBytes, uint64_t* totalBytes) = 0;

    // What the start-up log and the system report list besides. Texts are CP932.
    virtual platform::SYSTEMTIME LocalTime() = 0;
    virtual std::string ModulePath() = 0;
    // Empty when there is none.
    virtual std::string WindowsFolder() = 0;
    // Roots such as "Z:\" and their DRIVE_* kinds.
    virtual std::vector<std::string> LogicalDrives() = 0;
    virtual uint32_t DriveType(const std::string& root) = 0;
    // Titles of the visible top-level windows without an owner and with a title.
    virtual std::vector<std::string> WindowTitles() = 0;
    // False when no snapshot can be taken.
    virtual bool Processes(std::vector<platform::ProcessEntry>* out) = 0;
};

// The running Linux machine: an NT 6.1 record for the flags, the host's
// os-release name and kernel version for the texts; no DirectX.
class HostSystemFacts : public SystemFacts {
public:
    OsVersionRecord OsRecord() override;
    bool HostOsName(std::string* name, std::string* versionText) override;
    platform::MEMORYSTATUS MemoryStatus() override;
    uint32_t ProcessorCount() override;
    std::string Language() override;
    std::string DirectXVersion() override { return ""; }
    void Screen(uint16_t* width, uint16_t* height, uint8_t* bitsPerPixel) override;
    uint32_t RefreshRate() override { return 0; }
    bool DiskFreeSpace(const char* root, uint64_t* freeBytes, uint64_t* totalBytes) override;
    platform::SYSTEMTIME LocalTime() override;
    std::string ModulePath() override;
    std::string WindowsFolder() override { return ""; }
    std::vector<std::string> LogicalDrives() override { return {"Z:\\"}; }
    uint32_t DriveType(const std::string& root) override;
    std::vector<std::string> WindowTitles() override;
    bool Processes(std::vector<platform::ProcessEntry>* out) override { return platform::SnapshotProcesses(out); }
};

class SystemInfo {
public:
    // facts must outlive the object (the screen and refresh rate are read again later).
    explicit SystemInfo(SystemFacts& facts);
    virtual ~SystemInfo() = default;

    void UpdateScreen();
    // What a display change reports.
    void SetScreen(uint16_t width, uint16_t height, uint8_t bitsPerPixel);
    // 0 when unknown, the device default or not NT; stored and returned.
    uint16_t UpdateRefreshRate();
    bool GetDiskFreeSpace(const char* root, uint64_t* freeBytes, uint64_t* totalBytes);
    SystemFacts& Facts() { return facts_; }

    uint32_t PlatformId() const { return platformId_; }
    uint32_t Build() const { return build_; }
    const std::string& OsName() const { return os_.name; }
    const std::string& VersionText() const { return os_.versionText; }
    const platform::MEMORYSTATUS& Memory() const { return memory_; }
    bool IsNt() const { return os_.isNt; }
    bool IsNt5OrLater() const { return os_.nt5OrLater; }
    bool IsWindows95() const { return os_.isWindows95; }
    bool IsNt4Sp3OrLater() const { return os_.nt4Sp3OrLater; }
    bool IsXpOrLater() const { return os_.xpOrLater; }
    bool IsNt6OrLater() const { return os_.nt6OrLater; }
    // (a << 16 | b) and (c << 16 | d) of "a.b.c.d"; 0 when unknown.
    uint32_t DirectXVersion() const { return directXVersion_; }
    uint32_t DirectXRevision() const { return directXRevision_; }
    uint16_t ScreenWidth() const { return screenWidth_; }
    uint16_t ScreenHeight() const { return screenHeight_; }
    uint8_t BitsPerPixel() const { return bitsPerPixel_; }
    // At most 255.
    uint8_t ProcessorCount() const { return processorCount_; }
    uint16_t RefreshRate() const { return refreshRate_; }
    // UTF-8; empty when none.
    const std::string& Language() const { return language_; }

private:
    SystemFacts& facts_;
    uint32_t platformId_ = 0;
    uint32_t build_ = 0;
    OsIdentity os_;
    platform::MEMORYSTATUS memory_;
    uint32_t directXVersion_ = 0;
    uint32_t directXRevision_ = 0;
    uint16_t screenWidth_ = 0;
    uint16_t screenHeight_ = 0;
    uint8_t bitsPerPixel_ = 0;
    uint8_t processorCount_ = 0;
    uint16_t refreshRate_ = 0;
    std::string language_;
};

// The four dot-separated decimal parts of a DirectX version text as
// (a << 16 | b) and (c << 16 | d); false (both 0) when it is not such a text.
bool ParseDirectXVersion(const std::string& text, uint32_t* version, uint32_t* revision);

}  // namespace pmk
