/*
 * Checks how SystemInfo turns raw machine facts into names, version texts, flags and clamped
 * numbers. Some tests script a FakeSystemFacts, build a SystemInfo over it and read the results; a
 * few then change the facts and call an update method, which works because the info keeps
 * referring to them. The others use HostSystemFacts, which answers for the machine running the
 * tests, so they check forms and fixed answers instead of host-specific values.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "framework/app/SystemInfo.h"
#include "platform/core/DriveType.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/FakeSystemFacts.h"

namespace {

using namespace pmk;
using pmk::testsupport::FakeSystemFacts;

// A host name replaces only the OS name and version text; the flags still follow the numeric
// record 2, 6, 1. IsNt4Sp3OrLater is false for it, so that flag must not be read as a lower bound
// that NT 6 also meets.
TEST(SystemInfo, HostNameReplacesTextsButFlagsFollowTheRecord) {
    FakeSystemFacts facts;
    facts.os = {2, 6, 1, 0, ""};
    facts.hostNamed = true;
    facts.hostName = "Debian GNU/Linux 12 (bookworm)";
    facts.hostVersion = "6.01.0000";
    SystemInfo info(facts);
    EXPECT_EQ(info.OsName(), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(info.VersionText(), "6.01.0000");
    EXPECT_TRUE(info.IsNt());
    EXPECT_TRUE(info.IsNt5OrLater());
    EXPECT_TRUE(info.IsXpOrLater());
    EXPECT_TRUE(info.IsNt6OrLater());
    EXPECT_FALSE(info.IsWindows95());
    EXPECT_FALSE(info.IsNt4Sp3OrLater());
    EXPECT_EQ(info.PlatformId(), 2u);
}

TEST(SystemInfo, RecordTextsMemoryAndCountsAreKept) {
    FakeSystemFacts facts;
    // This is 64 GiB, and the page file value below is 20 GiB. Both have only zeros in their low
    // 32 bits, so a 32-bit field anywhere on the way would turn them into 0.
    facts.memory.dwTotalPhys = 64ull << 30;  // past 32 bits
    facts.memory.dwAvailPageFile = 5ull << 32;
    facts.processors = 300;
    SystemInfo info(facts);
    EXPECT_EQ(info.OsName(), "Windows 7 Ultimate");
    EXPECT_EQ(info.VersionText(), "6.01.7601 Service Pack 1");
    EXPECT_EQ(info.Build(), 7601u);
    EXPECT_EQ(info.Memory().dwTotalPhys, 64ull << 30);
    EXPECT_EQ(info.Memory().dwAvailPageFile, 5ull << 32);
    EXPECT_EQ(info.ProcessorCount(), 255) << "clamped to a byte";
    EXPECT_EQ(info.Language(), "日本語");
    EXPECT_EQ(info.ScreenWidth(), 1920);
    EXPECT_EQ(info.ScreenHeight(), 1080);
    EXPECT_EQ(info.BitsPerPixel(), 32);

    // The facts change after construction; UpdateScreen has to ask them again.
    facts.width = 800;
    info.UpdateScreen();
    EXPECT_EQ(info.ScreenWidth(), 800);
}

TEST(SystemInfo, DirectXVersionTextSplitsIntoTwoWords) {
    struct Case {
        const char* text;
        uint32_t version, revision;
    } cases[] = {
        {"4.09.00.0904", 0x00040009, 0x00000388},
        {"4.8.1.881", 0x00040008, 0x00010371},
        {"", 0, 0},
        {"4.9", 0, 0},
        {"4.9.0.904x", 0, 0},
        {"4.70000.0.1", 0, 0},
    };
    for (const auto& c : cases) {
        FakeSystemFacts facts;
        facts.directX = c.text;
        SystemInfo info(facts);
        EXPECT_EQ(info.DirectXVersion(), c.version) << c.text;
        EXPECT_EQ(info.DirectXRevision(), c.revision) << c.text;
    }
}

// Windows uses the raw rates 0 and 1 for the device's default, not for a frequency, so both become
// 0. Platform 1 gives 0 even for a raw 75, and still does after the update to 85.
TEST(SystemInfo, RefreshRateOnlyOnNtAndNeverTheDeviceDefault) {
    struct Case {
        uint32_t platformId;
        uint32_t raw;
        uint16_t rate;
    } cases[] = {{2, 60, 60}, {2, 1, 0}, {2, 0, 0}, {1, 75, 0}, {2, 144, 144}};
    for (const auto& c : cases) {
        FakeSystemFacts facts;
        facts.os = {c.platformId, 6, 1, 0, ""};
        facts.refresh = c.raw;
        SystemInfo info(facts);
        EXPECT_EQ(info.RefreshRate(), c.rate) << c.platformId << "/" << c.raw;
        facts.refresh = 85;
        EXPECT_EQ(info.UpdateRefreshRate(), c.platformId == 2 ? 85 : 0);
    }
}

TEST(SystemInfo, TheHostIsAnNtSixRecordWithItsOwnNames) {
    HostSystemFacts facts;
    SystemInfo info(facts);
    EXPECT_TRUE(info.IsNt());
    EXPECT_TRUE(info.IsNt6OrLater());
    EXPECT_FALSE(info.IsNt4Sp3OrLater());
    EXPECT_FALSE(info.OsName().empty());
    // The host's version varies, so only its form is fixed: a number, two digits, then four
    // digits, as in 6.01.0000.
    EXPECT_TRUE(std::regex_match(info.VersionText(), std::regex(R"(\d+\.\d\d\.\d{4})"))) << info.VersionText();
    EXPECT_EQ(info.DirectXVersion(), 0u);
    EXPECT_GE(info.ProcessorCount(), 1);
}

// Only the first window meets every condition; each of the others breaks one: not visible, no
// title, owned, or a child.
TEST(SystemInfo, HostWindowsAreTheVisibleTitledUnownedOnes) {
    using namespace platform;
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "PmkTitles";
    RegisterClassExA(&wc);
    HWND shown = CreateWindowExA(0, "PmkTitles", "Shown", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND hidden = CreateWindowExA(0, "PmkTitles", "Hidden", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND untitled = CreateWindowExA(0, "PmkTitles", "", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND owned = CreateWindowExA(0, "PmkTitles", "Owned", WS_VISIBLE, 0, 0, 10, 10, shown, nullptr, nullptr, nullptr);
    HWND child =
        CreateWindowExA(0, "PmkTitles", "Child", WS_VISIBLE | WS_CHILD, 0, 0, 10, 10, shown, nullptr, nullptr, nullptr);
    HostSystemFacts facts;
    EXPECT_EQ(facts.WindowTitles(), std::vector<std::string>{"Shown"});
    // The child and the owned window go before shown. Destroying shown first would take them with
    // it and leave dead handles for the later calls. The class can be unregistered only once its
    // windows are gone.
    for (HWND w : {child, owned, untitled, hidden, shown}) DestroyWindow(w);
    UnregisterClassA("PmkTitles", nullptr);
    EXPECT_TRUE(facts.WindowTitles().empty());
}

TEST(SystemInfo, HostHasOneFixedDriveZ) {
    HostSystemFacts facts;
    EXPECT_EQ(facts.LogicalDrives(), std::vector<std::string>{"Z:\\"});
    EXPECT_EQ(facts.DriveType("Z:\\"), platform::DRIVE_FIXED);
    EXPECT_TRUE(facts.WindowsFolder().empty());
    // Starting from 0 lets the size check prove that the call wrote a total.
    uint64_t freeBytes = 0, totalBytes = 0;
    EXPECT_TRUE(facts.DiskFreeSpace("Z:\\", &freeBytes, &totalBytes));
    EXPECT_GT(totalBytes, 0u);
}

}  // namespace
