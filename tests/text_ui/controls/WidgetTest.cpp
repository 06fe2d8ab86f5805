/*
 * Checks a scrolling list of text rows with an optional icon strip: its sizes, its drawing, and
 * how clicks, mouse moves and keys change hover, selection, row flags and scroll position. Create
 * has to succeed before rows are added or the widget joins a container. Input arrives either
 * through the owning container's Update or by calling the widget's handlers directly, with the
 * owner's action map refreshed by Poll. Glyphs of fixed size make the positions computable: 16
 * pixels plus a gap of 4 puts a row every 20 pixels.
 */
#include "text_ui/controls/Widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/scene/DrawList.h"
#include "graphics/BlendTables.h"
#include "platform/core/Clock.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptedUiContainer.h"

namespace pmk {
namespace {

using namespace testsupport;

constexpr uint32_t kVkSpace = 0x20;

// 16-pixel box glyphs: rows of 16 with the given gap, at (100, 100).
class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }

    std::string Bmp(const char* name, int32_t w, int32_t h, uint32_t rgb) {
        return folder.Write(name, BuildBmp(BmpSpec{24, w, h}, std::vector<uint32_t>(static_cast<size_t>(w * h), rgb)));
    }
    // Leaves only height, gap and icons open; the rest is fixed, so expected numbers in the tests
    // can rely on a width of 120 and an origin of (100, 100). A negative height is a number of
    // rows.
    int Create(int32_t height, int32_t gap = 4, const char* icons = nullptr) {
        const std::string thumb = Bmp("thumb.bmp", 12, 30, 0x808080);
        return widget.Create(&list, 3, &font, height, 120, 100, 100, thumb.c_str(), 4, 4, 80, 230, 100, 2, icons, gap,
                             6);
    }
    void AddRows(int n, bool update = true) {
        // Only the last row asks for an update, so the widget refreshes once for the whole batch.
        // With update false, no row asks for it.
        for (int i = 0; i < n; ++i) widget.AddItem("aa", nullptr, update && i == n - 1);
    }
    // The first hover takes the focus, which drops the hover: a second move finds the row.
    void Click(int32_t x, int32_t y) {
        owner.MoveTo(x - 1, y);
        owner.Update(999);
        owner.MoveTo(x, y);
        owner.Update(1000);
        // Press and release each get their own Update, because the container picks up input there
        // and has to see the button down before it goes up.
        owner.MouseButton(0, true);
        owner.Update(1001);
        owner.MouseButton(0, false);
        owner.Update(1002);
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{&clock};
    RecordingTvpgl tvpgl;
    ImageFolder folder;
    DrawList list;
    BoxGlyphFont font{16};
    ScriptedUiContainer owner;
    // Declared last, so it is destroyed first, while the draw list, font and owner it was given
    // still exist.
    Widget widget;
};

TEST_F(WidgetTest, NegativeHeightCountsRows) {
    ASSERT_EQ(Create(-5), 0);
    // Five rows of 16 and the four gaps between them: 80 + 16 = 96. No gap is counted after the
    // last row.
    EXPECT_EQ(widget.GetHeight(), 96);
    EXPECT_EQ(widget.GetWidth(), 120);
    EXPECT_EQ(widget.GetGroupId(), 6);
}

TEST_F(WidgetTest, CreateRefusesBadArguments) {
    const std::string thumb = Bmp("thumb.bmp", 12, 30, 0x808080);
    // The first three calls each spoil one argument, namely a zero width, no thumb image, and 8
    // where the others pass 80, and give 1. The icon file that doesn't exist gives 2. The draw
    // list must be empty after all four, so a failed Create leaves nothing behind in it.
    EXPECT_EQ(widget.Create(&list, 3, &font, 50, 0, 0, 0, thumb.c_str(), 4, 4, 80, 0, 0, 2, nullptr, 0, 0), 1);
    EXPECT_EQ(widget.Create(&list, 3, &font, 50, 50, 0, 0, nullptr, 4, 4, 80, 0, 0, 2, nullptr, 0, 0), 1);
    EXPECT_EQ(widget.Create(&list, 3, &font, 50, 50, 0, 0, thumb.c_str(), 4, 4, 8, 0, 0, 2, nullptr, 0, 0), 1);
    EXPECT_EQ(widget.Create(&list, 3, &font, 50, 50, 0, 0, thumb.c_str(), 4, 4, 80, 0, 0, 2, "none.bmp", 0, 0), 2);
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(WidgetTest, IconStripWidensTheWidgetAndMovesTheText) {
    const std::string icons = Bmp("icons.bmp", 64, 16, 0x00FF00);
    ASSERT_EQ(Create(-3, 4, icons.c_str()), 0);
    // The icon column is added to the requested width: 120 + 16 = 136. Text then starts at 18, two
    // pixels after the column, and the first column of the box glyph is blank, so x 18 still shows
    // background and x 19 is the first text pixel.
    EXPECT_EQ(widget.GetWidth(), 136);
    EXPECT_EQ(widget.IconCellWidth(), 16);
    AddRows(1);
    const ImageSurface& image = widget.GetImage();
    EXPECT_EQ(image.GetPixel(5, 5) & 0xFFFFFF, 0x00FF00u) << "the icon";
    EXPECT_EQ(image.GetPixel(18, 5), 0xC0C0DCC0u) << "the glyph box starts one pixel in";
    EXPECT_EQ(image.GetPixel(19, 5) & 0xFFFFFF, 0xFFFFFFu) << "text at x 18";
}

TEST_F(WidgetTest, ScrollTotalCountsRowsAndGaps) {
    BoxGlyphFont tall{20};
    const std::string thumb = Bmp("thumb.bmp", 12, 30, 0x808080);
    ASSERT_EQ(widget.Create(&list, 3, &tall, -3, 120, 100, 100, thumb.c_str(), 4, 4, 80, 230, 100, 2, nullptr, 4, 6),
              0);
    widget.UpdateScrollRange();
    EXPECT_EQ(widget.ScrollTotal(), widget.GetHeight()) << "no rows: the widget's height";
    AddRows(10);
    // Ten rows of 20 and nine gaps of 4: 200 + 36 = 236.
    EXPECT_EQ(widget.ScrollTotal(), 236);
}

TEST_F(WidgetTest, ClicksToggleIconsAndSelectText) {
    const std::string icons = Bmp("icons.bmp", 64, 16, 0x00FF00);
    ASSERT_EQ(Create(-5, 4, icons.c_str()), 0);
    ASSERT_EQ(widget.AddToContainer(&owner, -1), 0);
    AddRows(5);
    widget.SetUserWord(77);
    // Row 3 begins 3 * 20 pixels below the widget's top at 100; the extra 5 puts the cursor inside
    // the row. In x, 105 is local 5, within the 16-pixel icon column, and 150 is local 50, on the
    // text.
    const int32_t row3 = 100 + 3 * 20 + 5;
    EXPECT_EQ(widget.GetItemFlag(3), 1);
    Click(105, row3);
    // New rows start with flag 1, so one click on the icon clears it. The selection stays at -1,
    // but the owner is still told of a click.
    EXPECT_EQ(widget.GetItemFlag(3), 0);
    EXPECT_EQ(widget.Selected(), -1);
    EXPECT_EQ(owner.clicked, std::vector<int32_t>{77}) << "the user word, not the row";
    Click(150, row3);
    EXPECT_EQ(widget.Selected(), 3);
    EXPECT_EQ(owner.clicked.size(), 2u);
    Click(150, row3);
    EXPECT_EQ(owner.clicked.size(), 2u) << "the selected row again changes nothing";
}

TEST_F(WidgetTest, SpaceTogglesTheHoveredRow) {
    const std::string icons = Bmp("icons.bmp", 64, 16, 0x00FF00);
    ASSERT_EQ(Create(-5, 4, icons.c_str()), 0);
    ASSERT_EQ(widget.AddToContainer(&owner, -1), 0);
    AddRows(5);
    owner.Key(kVkSpace, true);
    owner.Poll();
    EXPECT_FALSE(widget.OnKey(owner.GetActionMap())) << "no hover";
    // The key is let go and polled so that the press after SetHover is a new one and not the same
    // key still held.
    owner.Key(kVkSpace, false);
    owner.Poll();
    widget.SetHover(2);
    owner.Key(kVkSpace, true);
    owner.Poll();
    EXPECT_TRUE(widget.OnKey(owner.GetActionMap()));
    EXPECT_EQ(widget.GetItemFlag(2), 0);
    EXPECT_EQ(widget.GetItemFlag(1), 1);
}

TEST_F(WidgetTest, GapBelowARowCountsAsThatRow) {
    ASSERT_EQ(Create(-5), 0);
    AddRows(5);
    // Row 0 covers y 0 to 15 and its gap 16 to 19, so 18 still means row 0 and 20 is the first
    // line of row 1. At 100 the index would be 5, past the last row, which gives no hover.
    const struct { int32_t y, hover; } points[] = {{0, 0}, {15, 0}, {18, 0}, {20, 1}, {100, -1}};
    for (const auto& p : points) {
        widget.OnMouseMove(50, p.y);
        EXPECT_EQ(widget.Hover(), p.hover) << p.y;
    }
}

TEST_F(WidgetTest, FaceListLeavesTheFontItsOwnFace) {
    ASSERT_EQ(Create(-5), 0);
    widget.AddItem("aa", "Alpha", false);
    widget.AddItem("aa", "Beta", true);
    // The rows name other faces, but the font object is shared with the caller and must still name
    // its own face after both have been added.
    EXPECT_STREQ(font.logFont.lfFaceName, "Box");
}

TEST_F(WidgetTest, KeysMoveTheHoverAndScroll) {
    ASSERT_EQ(Create(-3), 0);
    ASSERT_EQ(widget.AddToContainer(&owner, -1), 0);
    AddRows(10);
    owner.Press(kUiDown);
    owner.Poll();
    // From no hover the first press lands on row 0, so five presses end on row 4. Each round
    // releases, polls, presses and polls again to make a fresh press; the one made in the last
    // round is never handed to OnKey.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(widget.OnKey(owner.GetActionMap()));
        owner.Release(kUiDown);
        owner.Poll();
        owner.Press(kUiDown);
        owner.Poll();
    }
    EXPECT_EQ(widget.Hover(), 4);
    // Three rows are 56 pixels high, while row 4 covers 80 to 95, so it can't be seen without
    // scrolling.
    EXPECT_GT(widget.GetScrollBar().GetPosition(), 0) << "row 4 scrolled into view";
}

}  // namespace
}  // namespace pmk
