/*
 * Checks the version dialog in two layers: first the plain functions behind it, which build the
 * label, the report file and the answer to the web page question, then the whole panel.
 * MakeVersionPanel ties a panel to a host, which supplies the report and carries out copying,
 * saving and opening the page. RecordingVersionHost plays that part with preset answers and notes
 * what it was asked. The panel writes the user's choices back into the caller's detailed and
 * confirm variables, so the tests read them after a click. Each panel is opened before it is
 * driven or painted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adv/app/VersionDialog.h"
#include "adv/app/DialogPanelPainter.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

// The minor number is padded to two digits and the revision follows directly in lower-case hex: 1,
// 2 and 0x1F give "1.02" and then "1f". A revision of 0 is left out, and the label ends in a space
// either way.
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
    // The literal is split after \x83 because a hex escape takes in every hex digit that follows,
    // and the next byte is the letter e.
    EXPECT_EQ(SystemReportFileName("Game"), "\x81uGame\x81v\x83V\x83X\x83" "e\x83\x80\x8F\xEE\x95\xF1.txt");
}

// Only lines closed by a line feed reach the file. Text after the last one is dropped, so
// "a\r\nlast" keeps just its first line and "only" gives an empty file. A bare line feed is
// written as a carriage return and line feed.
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
    // The old file is longer than the new text, so any bytes left over from it would show in the
    // comparison.
    dir.WriteHostFile("report.txt", std::string(1000, 'o'));
    const std::string line(400, 'r');
    ASSERT_TRUE(SaveSystemReport(dir.EnginePath("report.txt").c_str(), line + "\r\nend"));
    const std::vector<uint8_t> bytes = dir.ReadHostFile("report.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), line + "\r\n");
    // A missing folder is not created for the report; the save fails, as it does for a null path.
    EXPECT_FALSE(SaveSystemReport(dir.EnginePath("missing\\report.txt").c_str(), "a\r\n"));
    EXPECT_FALSE(SaveSystemReport(nullptr, "a\r\n"));
}

// The confirm byte is both read and written. At 0 the page opens without a question. Otherwise the
// answer decides, and a yes with the box ticked sets the byte to 0, so the next call no longer
// asks.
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

// A host whose answers are set through its public fields. By default copying works, the question
// is answered yes without a tick, and the file choice is cancelled.
class RecordingVersionHost : public VersionDialogHost {
public:
    std::string BuildReport(bool detailed) override {
        // A report set by a test replaces both the short and the detailed text.
        if (!report.empty()) return report;
        return detailed ? "long\r\nreport\r\n" : "short\r\n";
    }
    bool CopyToClipboard(const std::string& text) override {
        copied = text;
        return copyWorks;
    }
    std::string AskReportFile(const std::string& initialName) override {
        asked = initialName;
        // An empty name stands for a cancelled file choice.
        return file;
    }
    void Notify(const char* text) override { notes.push_back(text); }
    bool AskYesNoWithCheck(const char*, uint8_t* dontAsk) override {
        ++questions;
        *dontAsk = tick;
        return yes;
    }
    void OpenWebPage() override { ++opened; }
    bool FullScreen() override { return fullScreen; }

    bool copyWorks = true, yes = true, fullScreen = false;
    uint8_t tick = 0;
    std::string copied, asked, file, report;
    std::vector<std::string> notes;
    int questions = 0, opened = 0;
};

TEST(VersionDialogTest, PanelShowsCopiesSavesAndOpensThePage) {
    testsupport::TempFolder dir;
    RecordingVersionHost host;
    // The panel writes to these two variables on later clicks, so they have to live as long as it
    // does.
    uint8_t detailed = 0, confirm = 1;
    DialogPanel panel = MakeVersionPanel({2, 5, 0, "Game"}, detailed, confirm, host);
    panel.Open();
    testsupport::DialogDriver driver(panel);
    EXPECT_EQ(driver.Control(kVersionLabel)->text, "Version 2.05 ");
    EXPECT_EQ(driver.Control(kVersionReport)->text, "short\r\n");
    // The click stores the new choice and rebuilds the report at once, without reopening the
    // dialog.
    ASSERT_TRUE(driver.Click(kVersionDetailed));
    EXPECT_EQ(detailed, 1);
    EXPECT_EQ(driver.Control(kVersionReport)->text, "long\r\nreport\r\n");

    ASSERT_TRUE(driver.Click(kVersionCopy));
    EXPECT_EQ(host.copied, "long\r\nreport\r\n");
    host.copyWorks = false;
    driver.Click(kVersionCopy);
    ASSERT_EQ(host.notes.size(), 2u);
    EXPECT_NE(host.notes[0], host.notes[1]);  // copied, then the memory failure

    driver.Click(kVersionSave);  // cancelled: nothing said, nothing written
    EXPECT_EQ(host.asked, SystemReportFileName("Game"));
    EXPECT_EQ(host.notes.size(), 2u);
    host.file = dir.EnginePath("r.txt");
    driver.Click(kVersionSave);
    const std::vector<uint8_t> bytes = dir.ReadHostFile("r.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "long\r\nreport\r\n");
    host.file = dir.EnginePath("missing\\r.txt");
    driver.Click(kVersionSave);
    ASSERT_EQ(host.notes.size(), 4u);
    EXPECT_NE(host.notes[2], host.notes[3]);  // saved, then the failure

    // Answering no keeps the page closed and leaves confirm at 1, so the next click asks again.
    host.yes = false;
    driver.Click(kVersionPicture);
    EXPECT_EQ(host.opened, 0);
    host.yes = true;
    host.tick = 1;
    driver.Click(kVersionPicture);
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(confirm, 0);
    driver.Click(kVersionPicture);  // no longer asked
    // The two questions are the refused one and the ticked one; the third click opened the page
    // without asking.
    EXPECT_EQ(host.questions, 2);
    EXPECT_EQ(host.opened, 2);
    // Outside full screen, opening the page leaves the dialog up.
    EXPECT_FALSE(driver.Ended());
    host.fullScreen = true;
    driver.Click(kVersionPicture);  // in full screen the page ends the dialog
    EXPECT_TRUE(driver.Ended());
}

TEST(VersionDialogTest, OkAndTheCloseBoxEndThePanel) {
    RecordingVersionHost host;
    uint8_t detailed = 1, confirm = 1;
    // The same two variables serve both rounds. The details box shows as ticked each time because
    // detailed starts at 1 and neither way of closing changes it.
    for (bool ok : {true, false}) {
        DialogPanel panel = MakeVersionPanel({1, 0, 0, "Game"}, detailed, confirm, host);
        panel.Open();
        testsupport::DialogDriver driver(panel);
        EXPECT_TRUE(driver.Control(kVersionDetailed)->checked);
        if (ok) {
            driver.Click(kVersionOk);
        } else {
            driver.CloseBox();
        }
        EXPECT_TRUE(driver.Ended());
        // The result tells the two ways out apart: 1 for OK and 0 for the close box.
        EXPECT_EQ(driver.Result(), ok ? 1 : 0);
    }
}

// OK is the default button: Return closes the dialog as it opened, and asks nothing about the page.
TEST(VersionDialogTest, ReturnAtOnceClosesTheDialogWithoutTheWebPage) {
    RecordingVersionHost host;
    uint8_t detailed = 0, confirm = 1;
    DialogPanel panel = MakeVersionPanel({1, 0, 0, "Game"}, detailed, confirm, host);
    panel.Open();
    testsupport::DialogDriver driver(panel);
    EXPECT_EQ(driver.Focused(), kVersionOk);
    EXPECT_TRUE(driver.Enter());
    EXPECT_TRUE(driver.Ended());
    EXPECT_EQ(driver.Result(), 1);
    // With confirm at 1, activating the picture would have asked a question, so a count of 0 shows
    // that Return went to OK.
    EXPECT_EQ(host.questions, 0);
    EXPECT_EQ(host.opened, 0);
}

TEST(VersionDialogTest, ThePictureShowsTheGamesIconAndStillOpensThePage) {
    RecordingVersionHost host;
    VersionInfo info{1, 0, 0, "Game", {}};
    // An 8x8 icon: its top half opaque red, its bottom half clear.
    info.icon.width = info.icon.height = 8;
    info.icon.pixels.assign(64, 0xFFFF0000u);
    // The first 32 pixels are the top four rows. The lower half keeps a green colour under an
    // alpha of 0, so green would show up if the alpha were ignored.
    std::fill(info.icon.pixels.begin() + 32, info.icon.pixels.end(), 0x0000FF00u);
    // With confirm at 0 the click at the end opens the page without a question.
    uint8_t detailed = 0, confirm = 0;
    DialogPanel panel = MakeVersionPanel(info, detailed, confirm, host);
    panel.Open();
    const PanelItem* picture = panel.Find(kVersionPicture);
    ASSERT_NE(picture, nullptr);
    const PanelPixels shown = PaintDialogPanel(panel);
    const int cx = (picture->rect.left + picture->rect.right) / 2, cy = (picture->rect.top + picture->rect.bottom) / 2;
    // Centred; the clear half shows the dialog's face, and no button is drawn round it.
    EXPECT_EQ(shown.At(cx - 4, cy - 4), 0xFF0000u);
    // The 8-pixel icon covers cx-4 to cx+3 and cy-4 to cy+3. This is its last opaque pixel; the
    // next check falls in the clear half, and cx-5 lies just outside the left edge.
    EXPECT_EQ(shown.At(cx + 3, cy - 1), 0xFF0000u);
    EXPECT_EQ(shown.At(cx, cy), kPanelFace);
    EXPECT_EQ(shown.At(cx - 5, cy - 4), kPanelFace);
    EXPECT_EQ(shown.At(picture->rect.left, picture->rect.top), kPanelFace);
    testsupport::DialogDriver driver(panel);
    EXPECT_TRUE(driver.Click(kVersionPicture));
    EXPECT_EQ(host.opened, 1);
}

TEST(VersionDialogTest, TheReportIsLightOnDarkTealAndScrolls) {
    RecordingVersionHost host;
    // Forty lines are more than the report box can show at once, which gives it something to
    // scroll.
    for (int i = 0; i < 40; ++i) host.report += "Report line\r\n";
    uint8_t detailed = 0, confirm = 1;
    DialogPanel panel = MakeVersionPanel({1, 0, 0, "Game"}, detailed, confirm, host);
    panel.Open();
    const PanelItem* report = panel.Find(kVersionReport);
    ASSERT_NE(report, nullptr);
    const PanelPixels before = PaintDialogPanel(panel);
    // The report's face beside its text, its ink in its first line.
    EXPECT_EQ(before.At(300, 150), 0x053535u);
    // The shapes of the letters depend on the font, so it is enough that some pixels in the corner
    // of the first line have exactly the ink colour.
    int ink = 0;
    for (int x = report->rect.left; x < report->rect.left + 80; ++x) {
        for (int y = report->rect.top; y < report->rect.top + 16; ++y) ink += before.At(x, y) == 0xDDDDDDu ? 1 : 0;
    }
    EXPECT_GT(ink, 0);
    // The report takes the focus first so that the End key scrolls it.
    ASSERT_TRUE(panel.SetFocus(kVersionReport));
    ASSERT_TRUE(panel.KeyDown(0x23));  // End
    EXPECT_EQ(report->firstLine, TextViewLastFirstLine(*report));
    EXPECT_GT(report->firstLine, 0);
    // A rebuilt report starts at its top.
    ASSERT_TRUE(panel.Click(kVersionDetailed));
    EXPECT_EQ(panel.Find(kVersionReport)->firstLine, 0);
}

}  // namespace
}  // namespace pmk
