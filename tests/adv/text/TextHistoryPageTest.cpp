// History pages drawn with box glyphs (F 24, no spacing, line gap 4: L = 28) into a
// 708 x 468 window with the history window's margins (left 20, top 2).
#include "adv/text/TextHistoryPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/text/MessageTextWindow.h"
#include "display/scene/DrawList.h"
#include "graphics/BlendTables.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/FakeHistorySource.h"
#include "tests/support/FakeMessageWindowHost.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::FakeHistoryEntry;
using testsupport::HistoryChoices;
using testsupport::HistoryPage;
using testsupport::HistorySnapshot;

// The line step: glyph size 24 plus line gap 4.
constexpr int32_t L = 28;
constexpr uint32_t kLine = 0x00FF00, kMark = 0xFF0000;

// A comparable copy of a HistoryBarPlace. The snapshot field is the index of a history entry, or
// -1 when the bar has none.
struct Bar {
    int32_t y, height;
    std::string voice;
    int32_t snapshot;
    bool operator==(const Bar&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it to show the bars when a
// comparison fails.
void PrintTo(const Bar& b, std::ostream* os) {
    *os << "{" << b.y << ", " << b.height << ", " << b.voice << ", " << b.snapshot << "}";
}

class TextHistoryPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        window.SetOwner(&host);
        ASSERT_EQ(window.Create(&list, 4500, 708, 468, 144, 57, &font, nullptr, 0), 0);
        window.SetTextRect(20, 2, 2, 2, false);
        window.SetBackground(0, 0, 0, false);
        window.SetSpacing(0, 0, 0, 0, false);
        window.SetLineGap(4);
        ASSERT_EQ(separator.Create(708, 2, 32, 0), 0);
        separator.FillArgbRect(0xFF000000 | kLine, nullptr);
        ASSERT_EQ(mark.Create(8, 8, 32, 0), 0);
        mark.FillArgbRect(0xFF000000 | kMark, nullptr);
        page.SetImages(&separator, &mark);
    }
    std::vector<Bar> Bars() const {
        std::vector<Bar> out;
        for (const HistoryBarPlace& b : page.Bars()) out.push_back({b.y, b.height, b.voice, b.snapshot});
        return out;
    }
    uint32_t Pixel(int32_t x, int32_t y) { return window.Surface().GetPixel(x, y) & 0xFFFFFF; }
    // Gives each recorded draw as its text and row, such as "a@30", in drawing order.
    std::vector<std::string> Drawn() const {
        std::vector<std::string> out;
        for (const auto& d : font.draws) out.push_back(d.text + "@" + std::to_string(d.y));
        return out;
    }

    // The order matters: page refers to window and history, and window to list, font and host, so
    // each is declared after what it uses and destroyed before it.
    testsupport::RecordingTvpgl tvpgl;
    DrawList list;
    testsupport::BoxGlyphFont font{24};
    testsupport::FakeMessageWindowHost host;
    MessageTextWindow window;
    testsupport::FakeHistorySource history;
    TextHistoryPage page{window, history};
    ImageSurface separator, mark;
};

// Separators of 7 stand only between entries, so the total takes one off at the end and an empty
// history gives -7. In the last case that makes 28 + 50 + 7 + 84 + 7 + 30 = 206; the snapshot adds
// neither height nor separator.
TEST_F(TextHistoryPageTest, TotalHeightCountsNamesChoicesAndSeparators) {
    struct Case {
        const char* name;
        std::vector<FakeHistoryEntry> entries;
        int32_t height;
    } cases[] = {
        {"empty", {}, -7},
        {"a page with a speaker", {HistoryPage(50, "", 0, "Ann")}, L + 50},
        {"snapshots take no room",
         {HistoryPage(50, "V", 0, "Ann"), HistoryChoices({{1, "x"}, {1, "y"}, {0, "z"}}, 0), HistorySnapshot(),
          HistoryPage(30)},
         L + 50 + 7 + 3 * L + 7 + 30},
    };
    ASSERT_EQ(page.LineStep(), L);
    for (const Case& c : cases) {
        history.entries = c.entries;
        EXPECT_EQ(page.TotalHeight(), c.height) << c.name;
    }
}

TEST_F(TextHistoryPageTest, VoiceBarsFollowTheGroups) {
    std::vector<FakeHistoryEntry> many;
    // Twenty pages need only 20 * 17 - 7 = 333 of the 468 rows, so it is the limit of 16 and not
    // the room that cuts the bars.
    for (int i = 0; i < 20; ++i) many.push_back(HistoryPage(10, ("V" + std::to_string(i)).c_str()));
    std::vector<Bar> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back({57 + 17 * i, 10, "V" + std::to_string(i), -1});
    // Bar rows are offset by 57, the window's top. Pages of one group share a bar across the
    // separator, 40 + 7 + 60 = 107. At position 50 the first page keeps 50 rows, the second starts
    // at 50 + 7 = 57 on the page, and its 500 rows are cut to 468 - 57.
    struct Case {
        const char* name;
        std::vector<FakeHistoryEntry> entries;
        int32_t position;
        std::vector<Bar> bars;
    } cases[] = {
        {"a lone voiced page and its snapshot", {HistoryPage(100, "V1"), HistorySnapshot()}, 0, {{57, 100, "V1", 1}}},
        {"two pages of one group: one bar",
         {HistoryPage(40, "V1", 3), HistoryPage(60, "", 3), HistorySnapshot()},
         0,
         {{57, 107, "V1", 2}}},
        {"the group's first voice", {HistoryPage(40, "", 3), HistoryPage(60, "V2", 3)}, 0, {{57, 107, "V2", -1}}},
        {"other group bytes: two bars",
         {HistoryPage(40, "V1", 3), HistoryPage(40, "V2", 4)},
         0,
         {{57, 40, "V1", -1}, {57 + 47, 40, "V2", -1}}},
        {"a snapshot further on", {HistoryPage(40, "V1"), HistoryPage(40), HistorySnapshot()}, 0, {{57, 40, "V1", 2}}},
        {"unvoiced pages", {HistoryPage(40), HistoryPage(40)}, 0, {}},
        {"the first page cut at the top starts at the page top",
         {HistoryPage(100, "V1"), HistoryPage(500, "V2")},
         50,
         {{57, 50, "V1", -1}, {57 + 57, 468 - 57, "V2", -1}}},
        {"a page wholly above the page", {HistoryPage(100, "V1"), HistoryPage(100, "V2")}, 107, {{57, 100, "V2", -1}}},
        {"only 16 bars", many, 0, sixteen},
        {"a page below the page", {HistoryPage(470), HistoryPage(40, "V1")}, 0, {}},
    };
    for (const Case& c : cases) {
        history.entries = c.entries;
        page.Layout(c.position);
        EXPECT_EQ(Bars(), c.bars) << c.name;
    }
}

TEST_F(TextHistoryPageTest, SeparatorsAndVoiceMarks) {
    // The group ends at 40 + 7 + 60 = 107 and the last page covers 114 to 143, so separators are
    // drawn at 107 and, after the last entry too, at 144.
    history.entries = {HistoryPage(40, "V1", 3), HistoryPage(60, "", 3), HistoryPage(30)};
    page.Layout(0);
    EXPECT_NE(Pixel(700, 40), kLine) << "none inside a group";
    EXPECT_EQ(Pixel(700, 107), kLine);
    EXPECT_EQ(Pixel(700, 144), kLine);
    EXPECT_EQ(Pixel(3, 6), kMark) << "6 below the group's top";
    EXPECT_NE(Pixel(3, 4), kMark);

    // Cut at the top: the mark goes where the group started, off the page.
    page.Layout(20);
    // Scrolled by 20, the separator moves from 107 to 87, and the 8-row mark lands on rows -14 to
    // -7.
    EXPECT_EQ(Pixel(700, 87), kLine);
    EXPECT_NE(Pixel(3, 0), kMark);
    EXPECT_NE(Pixel(700, 107), kLine) << "the page was cleared";
}

TEST_F(TextHistoryPageTest, SpeakerNamesAndTextsGoDownThePage) {
    // The name takes one line, so the text starts at 28 + 2 = 30, and the second page at 28 + 30 +
    // 7 + 2 = 67. The expected name is split into two literals because the A of Ann would
    // otherwise be read as part of the hex escape.
    history.entries = {HistoryPage(30, "", 0, "Ann"), HistoryPage(30)};
    page.Layout(0);
    // Rows are the text area's: 2 below the window's top.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"\x81\x79" "Ann\x81\x7A@2", "a@30", "a@67"}));
}

TEST_F(TextHistoryPageTest, ChoicesShowTheirStateAndStopAtThePageEnd) {
    // The list starts at 300 + 7 = 307, and with the text area's top of 2 the first choice is
    // drawn at 309, the others 28 apart.
    history.entries = {HistoryPage(300), HistoryChoices({{1, "aa"}, {0, "bb"}, {0, "cc"}, {1, "dd"}, {1, "ee"}}, 2)};
    page.Layout(0);
    // Rows 307 to 419: all five fit.
    ASSERT_EQ(Drawn(),
              (std::vector<std::string>{"a@2", "aa@309", "bb@337", "cc@365", "dd@393", "ee@421"}));
    // Choices with flag 1 are white and those with 0 grey, but the selected one, index 2, takes
    // its own colour although its flag is 0.
    const uint32_t colours[] = {0xFFFFFF, 0xA0A0A0, 0xEEE000, 0xFFFFFF, 0xFFFFFF};
    // Draw 0 is the text of the page before the list, so the choices begin at 1.
    for (size_t i = 1; i < font.draws.size(); ++i)
        EXPECT_EQ(Pixel(font.draws[i].x + 3, font.draws[i].y + 3), colours[i - 1]) << font.draws[i].text;
    EXPECT_EQ(font.textColor.r, 255);
    EXPECT_EQ(font.textColor.b, 255) << "white again after the list";

    // The choices start at rows 407, 435, 463 and 491. The third begins above 468 and is still
    // drawn, though cut; the fourth begins below and is left out. A selection of -1 means none.
    history.entries = {HistoryPage(400), HistoryChoices({{1, "aa"}, {1, "bb"}, {1, "cc"}, {1, "dd"}}, -1)};
    // The font keeps adding to its record, so the draws of the first layout are removed before the
    // second.
    font.draws.clear();
    page.Layout(0);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"a@2", "aa@409", "bb@437", "cc@465"})) << "cut at 468";
}

}  // namespace
}  // namespace pmk
