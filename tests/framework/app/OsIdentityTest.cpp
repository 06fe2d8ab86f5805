/*
 * Feeds hand-written version records to IdentifyOs and compares the display name, version text and
 * flags it derives, so the results do not depend on the machine running the tests. A second test
 * checks that CutUtf8 shortens text to a byte limit without splitting a character. The two share
 * no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/app/OsIdentity.h"

namespace {

using namespace pmk;

// Filled by position both in the table and from the result. Every member is a bool, so a changed
// order would still compile and compare the wrong flags.
struct Flags {
    bool nt, nt5, w95, nt4sp3, xp, nt6;
};

TEST(OsIdentity, RecordsGiveNameVersionAndFlags) {
    struct Case {
        const char* label;
        // Rows are positional, and trailing fields may be omitted. The two NT 4 rows differ only
        // in their service pack text, so that text alone decides their different names and flags.
        OsVersionRecord record;
        // Suite bits have a precedence: 0x0082 holds both 0x0080 and 0x0002 and gives Datacenter.
        // Web Edition needs the whole value to be 0x0400, so 0x0410 gives Standard. An edition
        // number without a name is shown in hexadecimal.
        const char* name;
        // The minor number is padded to two digits and the build to four, so 4, 0, 950 becomes
        // 4.00.0950. For 98 Second Edition, build 0x040A08AE is cut to its low 16 bits, 0x08AE,
        // which is 2222. Service pack text is trimmed and joined with one space.
        const char* version;
        // Not all flags are plain version comparisons: xp is set for 5.1 and from 6 upwards but
        // not for 5.2, and nt4sp3 only for NT 4 with service pack 3.
        Flags flags;
    } cases[] = {
        {"2000 Advanced Server",
         {2, 5, 0, 2195, "", 0, 0, 0x0002},
         "Windows 2000 Advanced Server",
         "5.00.2195",
         {true, true, false, false, false, false}},
        {"2000 Datacenter wins over Advanced",
         {2, 5, 0, 2195, "", 0, 0, 0x0082},
         "Windows 2000 Datacenter Server",
         "5.00.2195",
         {true, true, false, false, false, false}},
        {"XP Home with a service pack",
         {2, 5, 1, 2600, "  Service Pack 2 ", 2, 0, 0x0200},
         "Windows XP Home Edition",
         "5.01.2600 Service Pack 2",
         {true, true, false, false, true, false}},
        {"XP Professional",
         {2, 5, 1, 2600, "", 0, 0, 0},
         "Windows XP Professional",
         "5.01.2600",
         {true, true, false, false, true, false}},
        {"Server 2003 Web is the exact suite",
         {2, 5, 2, 3790, "", 0, 0, 0x0400},
         "Windows Server 2003 Web Edition",
         "5.02.3790",
         {true, true, false, false, false, false}},
        {"Server 2003 with more suites",
         {2, 5, 2, 3790, "", 0, 0, 0x0410},
         "Windows Server 2003 Standard Edition",
         "5.02.3790",
         {true, true, false, false, false, false}},
        {"NT 5 beyond",
         {2, 5, 3, 1, "", 0, 0, 0},
         "Windows Server 2003以降",
         "5.03.0001",
         {true, true, false, false, false, false}},
        {"7 Ultimate",
         {2, 6, 1, 7601, "Service Pack 1", 1, 0, 0, true, 1},
         "Windows 7 Ultimate",
         "6.01.7601 Service Pack 1",
         {true, true, false, false, true, true}},
        {"Vista Business",
         {2, 6, 0, 6002, "", 0, 0, 0, true, 6},
         "Windows Vista Business",
         "6.00.6002",
         {true, true, false, false, true, true}},
        {"an edition without a name",
         {2, 6, 1, 7600, "", 0, 0, 0, true, 0x65},
         "Windows 7 [Edition:0x65]",
         "6.01.7600",
         {true, true, false, false, true, true}},
        {"NT 6 minor unknown, no product info",
         {2, 6, 3, 9600, ""},
         "Windows NT6.x(unknown)",
         "6.03.9600",
         {true, true, false, false, true, true}},
        {"after Vista",
         {2, 10, 0, 19045, "", 0, 0, 0, true, 48},
         "Windows Vista以降 Professional",
         "10.00.19045",
         {true, true, false, false, true, true}},
        {"NT 4 service pack 3",
         {2, 4, 0, 1381, "Service Pack 3"},
         "Windows NT 4.0",
         "4.00.1381 Service Pack 3",
         {true, false, false, true, false, false}},
        {"NT 4 service pack 2",
         {2, 4, 0, 1381, "Service Pack 2"},
         "Windows NT",
         "4.00.1381 Service Pack 2",
         {true, false, false, false, false, false}},
        {"95", {1, 4, 0, 950, ""}, "Windows 95", "4.00.0950", {false, false, true, false, false, false}},
        {"98 Second Edition",
         {1, 4, 10, 0x040A08AE, " A "},
         "Windows 98 Second Edition",
         "4.10.2222 A",
         {false, false, false, false, false, false}},
        {"98", {1, 4, 10, 1998, ""}, "Windows 98", "4.10.1998", {false, false, false, false, false, false}},
        {"Me", {1, 4, 90, 3000, ""}, "Windows Me", "4.90.3000", {false, false, false, false, false, false}},
        {"after Me", {1, 4, 91, 1, ""}, "Windows Me以降", "4.91.0001", {false, false, false, false, false, false}},
        {"Win32s", {0, 1, 30, 1, ""}, "Win32s", "1.30.0001", {false, false, false, false, false, false}},
        {"unknown platform",
         {3, 1, 0, 0, ""},
         "Unknown Windows",
         "1.00.0000",
         {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        OsIdentity id = IdentifyOs(c.record);
        EXPECT_EQ(id.name, c.name) << c.label;
        EXPECT_EQ(id.versionText, c.version) << c.label;
        Flags got{id.isNt, id.nt5OrLater, id.isWindows95, id.nt4Sp3OrLater, id.xpOrLater, id.nt6OrLater};
        EXPECT_EQ(got.nt, c.flags.nt) << c.label;
        EXPECT_EQ(got.nt5, c.flags.nt5) << c.label;
        EXPECT_EQ(got.w95, c.flags.w95) << c.label;
        EXPECT_EQ(got.nt4sp3, c.flags.nt4sp3) << c.label;
        EXPECT_EQ(got.xp, c.flags.xp) << c.label;
        EXPECT_EQ(got.nt6, c.flags.nt6) << c.label;
    }
}

TEST(OsIdentity, LongTextsAreCutAtCharacterBoundaries) {
    std::string kana;
    for (int i = 0; i < 30; ++i) kana += "日";  // 3 bytes each
    // 21 characters fill 63 bytes exactly. With a limit of 62 the 21st would end one byte too far,
    // so it is dropped whole and 60 bytes remain.
    EXPECT_EQ(CutUtf8(kana, 63).size(), 63u);
    EXPECT_EQ(CutUtf8(kana, 62).size(), 60u);
    EXPECT_EQ(CutUtf8("short", 63), "short");
}

}  // namespace
