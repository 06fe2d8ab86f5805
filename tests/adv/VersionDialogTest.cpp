#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/app/VersionDialog.h"
#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

TEST(VersionDialogTest, VersionLabelShowsTheRevisionInHex) {
    struct Case {
        uint8_t major, minor, revision;
        const char* label;
    } cases[] = {
        {1, 0, 0, "Version 1.00 "},
        {2, 5, 0xB, "Version 2.05b "},
        {1, 2, 0x1F, "Version 1.021f "},
    };
    for (const Case& c : cases) EXPECT_EQ(VersionLabel(c.major, c.minor, c.revision), c.label);
}

TEST(VersionDialogTest, ReportFileNameCarriesTheGamesName) {
    EXPECT_EQ(SystemReportFileName("Game"), "\x81uGame\x81v\x83V\x83X\x83" "e\x83\x80\x8F\xEE\x95\xF1.txt");
}

TEST(VersionDialogTest, ReportFileHoldsEveryLineWholeButTheLast) {
    const std::string longLine(300, 'x');  // longer than the edit box's 257-byte line read
    struct Case {
        std::string report;
        std::string file;
    } cases[] = {
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\r\nlast", "a\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {longLine + "\r\n" + longLine + "\r\n", longLine + "\r\n" + longLine + "\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"only", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemReportFileText(c.report), c.file) << c.report.size();
}

TEST(VersionDialogTest, SavedReportReplacesAnOldFile) {
    testsupport::TempFolder dir;
    dir.WriteHostFile("report.txt", std::string(1000, 'o'));
    const std::string line(400, 'r');
    ASSERT_TRUE(SaveSystemReport(dir.EnginePath("report.txt").c_str(), line + "\r\nend"));
    const std::vector<uint8_t> bytes = dir.ReadHostFile("report.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), line + "\r\n");
    EXPECT_FALSE(SaveSystemReport(dir.EnginePath("missing\\report.txt").c_str(), "a\r\n"));
    EXPECT_FALSE(SaveSystemReport(nullptr, "a\r\n"));
}

TEST(VersionDialogTest, WebPageQuestionFollowsTheCheckBox) {
    struct Case {
        uint8_t confirm;
        bool yes;
        uint8_t dontAsk;
        bool open;
        uint8_t confirmAfter;
        int asked;
    } cases[] = {
        {0, false, 0, true, 0, 0},  // not asked at all
        {1, true, 0, true, 1, 1},
        {1, true, 1, true, 0, 1},
        {1, false, 0, false, 1, 1},
    };
    for (const Case& c : cases) {
        uint8_t confirm = c.confirm;
        int asked = 0;
        const bool open = ConfirmWebPage(confirm, [&](uint8_t* dontAsk) {
            ++asked;
            *dontAsk = c.dontAsk;
            return c.yes;
        });
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(confirm, c.confirmAfter);
        EXPECT_EQ(asked, c.asked);
    }
}

}  // namespace
}  // namespace pmk
