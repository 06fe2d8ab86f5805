/*
 * Answers each SystemFacts query from public fields, so a test describes the machine by assigning
 * them before the code under test asks. Most queries return a field as it stands, while the disk
 * and drive queries search by root. The lists start empty, which means no disks, drives, windows
 * or processes until a test adds them.
 */
#pragma once
// A machine described by plain fields, for SystemInfo and what prints it.
#include <map>
#include <string>
#include <vector>

#include "framework/app/SystemInfo.h"

namespace pmk::testsupport {

class FakeSystemFacts : public SystemFacts {
public:
    OsVersionRecord os{2, 6, 1, 7601, "Service Pack 1", 1, 0, 0, true, 1};
    bool hostNamed = false;
    std::string hostName;
    std::string hostVersion;
    platform::MEMORYSTATUS memory;
    uint32_t processors = 4;
    std::string language = "日本語";
    std::string directX;
    uint16_t width = 1920, height = 1080;
    uint8_t bitsPerPixel = 32;
    uint32_t refresh = 60;
    struct Disk {
        uint64_t free;
        uint64_t total;
    };
    // The key must equal the root exactly as it is asked for, including case and trailing
    // backslash.
    std::map<std::string, Disk> disks;
    // The third value is the day of the week and the fourth the day of the month, so the clock
    // reads 14:05:07.
    platform::SYSTEMTIME time{2024, 3, 0, 9, 14, 5, 7, 0};
    std::string modulePath = "Z:\\game\\GAME.EXE";
    std::string windowsFolder;
    std::vector<std::pair<std::string, uint32_t>> drives;  // root and DRIVE_* kind
    std::vector<std::string> windowTitles;
    bool processesReadable = true;
    std::vector<platform::ProcessEntry> processes;

    OsVersionRecord OsRecord() override { return os; }
    // Both texts are written even when hostNamed is false.
    bool HostOsName(std::string* name, std::string* versionText) override {
        *name = hostName;
        *versionText = hostVersion;
        return hostNamed;
    }
    platform::MEMORYSTATUS MemoryStatus() override { return memory; }
    uint32_t ProcessorCount() override { return processors; }
    std::string Language() override { return language; }
    std::string DirectXVersion() override { return directX; }
    void Screen(uint16_t* w, uint16_t* h, uint8_t* bpp) override {
        *w = width;
        *h = height;
        *bpp = bitsPerPixel;
    }
    uint32_t RefreshRate() override { return refresh; }
    // For an unknown root both outputs stay untouched, so the caller must check the result before
    // reading them.
    bool DiskFreeSpace(const char* root, uint64_t* freeBytes, uint64_t* totalBytes) override {
        auto it = disks.find(root);
        if (it == disks.end()) return false;
        *freeBytes = it->second.free;
        *totalBytes = it->second.total;
        return true;
    }
    platform::SYSTEMTIME LocalTime() override { return time; }
    std::string ModulePath() override { return modulePath; }
    std::string WindowsFolder() override { return windowsFolder; }
    std::vector<std::string> LogicalDrives() override {
        std::vector<std::string> roots;
        for (const auto& d : drives) roots.push_back(d.first);
        return roots;
    }
    // If a root is listed twice, the first entry decides.
    uint32_t DriveType(const std::string& root) override {
        for (const auto& d : drives) {
            if (d.first == root) return d.second;
        }
        // This is DRIVE_NO_ROOT_DIR, the Windows answer for a root that does not exist.
        return 1;
    }
    std::vector<std::string> WindowTitles() override { return windowTitles; }
    // The list is copied out even when the result is false.
    bool Processes(std::vector<platform::ProcessEntry>* out) override {
        *out = processes;
        return processesReadable;
    }
};

}  // namespace pmk::testsupport
