/*
 * Tests a button group whose hot areas come from a bitmap in which each pixel holds a region
 * number. SetUp writes a small map to a temporary folder, creates the group from it and adds it to
 * a scripted container. The tests then move the mouse, press keys or select regions, and let the
 * container's Update pass the input on. Results are read from the container's recorded clicks,
 * commands and sounds, and from integer cells that the group writes on hover, leave and click.
 */
#include "text_ui/controls/RegionButtonGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/BmpFixtures.h"
#include "tests/support/FakeUiElement.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/ScriptedUiContainer.h"

namespace pmk {
namespace {

using testsupport::ScriptedUiContainer;
using Sound = ScriptedUiContainer::Sound;

// An 8 x 2 map at (100, 50): columns hold regions 0 0 1 1 2 3 4 9.
class RegionButtonGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        mapPath = folder.Write("map.bmp", testsupport::BuildRegionMapBmp());
        ASSERT_EQ(group.Create(mapPath.c_str(), 5, 100, 50, true, 3), 0);
        box.AddChild(&group, -1);
    }
    // Each change of the mouse gets an Update of its own, since the container has to see hover,
    // press and release as separate steps. Times run from now to now + 2, so callers pass
    // increasing values.
    void ClickColumn(int32_t column, uint32_t now) {
        box.MoveTo(100 + column, 50);
        box.Update(now);
        box.MouseButton(0, true);
        box.Update(now + 1);
        box.MouseButton(0, false);
        box.Update(now + 2);
    }

    // The script's cells outlive the parts, which write them on leaving.
    int32_t clicked = 0;
    int32_t hover1 = 0, leave1 = 0, hover2 = 0;
    testsupport::ImageFolder folder;
    std::string mapPath;
    // Declared before the group, so the group is destroyed first, while its container still
    // exists.
    ScriptedUiContainer box;
    RegionButtonGroup group;
};

TEST_F(RegionButtonGroupTest, HitTestReadsTheMap) {
    ASSERT_EQ(group.SetRegionEnabled(3, 0x100), 0);  // only the low byte counts: disabled
    struct Case {
        int32_t column;
        bool hit;
    };
    // Column 5 misses because region 3 was just disabled, and column 7 because its value 9 is
    // outside the five regions. Columns 8 and -1 lie beside the map.
    for (Case c : {Case{0, true}, Case{3, true}, Case{4, true}, Case{5, false}, Case{6, true}, Case{7, false},
                   Case{8, false}, Case{-1, false}}) {
        EXPECT_EQ(group.HitTest(100 + c.column, 51), c.hit) << "column " << c.column;
    }
    EXPECT_EQ(group.GetWidth(), 8);
    EXPECT_EQ(group.GetGroupId(), 3);
}

TEST_F(RegionButtonGroupTest, ClickReportsUserWordPlusRegionAndLocks) {
    group.SetUserWord(100);
    ASSERT_EQ(group.SetRegionItem(3, "arg", 0, "cmd", "tip", &clicked, nullptr, nullptr), 0);
    ClickColumn(5, 1000);
    // The reported number is the user word plus the region: 100 + 3. The click also locks the
    // group, so the second one adds nothing until SetLocked(false).
    EXPECT_EQ(box.clicked, (std::vector<int32_t>{103}));
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(box.commands, (std::vector<ScriptedUiContainer::Command>{{"cmd", "arg", 0}}));
    EXPECT_TRUE(group.IsLocked());
    ClickColumn(5, 2000);
    EXPECT_EQ(box.clicked.size(), 1u) << "locked";
    group.SetLocked(false);
    box.MoveTo(100 + 6, 50);  // another region: entered again
    box.Update(3000);
    ClickColumn(6, 3010);
    EXPECT_EQ(box.clicked.back(), 104);
}

TEST_F(RegionButtonGroupTest, MovingBetweenRegionsLeavesTheFirst) {
    group.SetRegionItem(1, nullptr, 0, nullptr, "one", nullptr, &hover1, &leave1);
    group.SetRegionItem(2, nullptr, 0, nullptr, "two", nullptr, &hover2, nullptr);
    box.MoveTo(102, 50);
    box.Update(1000);
    // The hover cell holds a state, 1 while the mouse is inside and 0 after it leaves, whereas the
    // leave cell is set on the way out. The sounds show the order: enter region 1 (-3), leave it
    // (-2), enter region 2 (-3).
    EXPECT_EQ(hover1, 1);
    EXPECT_STREQ(group.GetHintText(), "one");
    box.MoveTo(104, 50);
    box.Update(1010);
    EXPECT_EQ(hover1, 0);
    EXPECT_EQ(leave1, 1);
    EXPECT_EQ(hover2, 1);
    EXPECT_STREQ(group.GetHintText(), "two");
    EXPECT_EQ(box.sounds, (std::vector<Sound>{{"", -3}, {"", -2}, {"", -3}}));
}

TEST_F(RegionButtonGroupTest, ReplacingOrClearingItemsNeverLeavesTheShownHintBehind) {
    group.SetRegionItem(1, nullptr, 0, nullptr, "one", nullptr, nullptr, nullptr);
    box.MoveTo(102, 50);
    box.Update(1000);
    ASSERT_STREQ(group.GetHintText(), "one");
    // The hint of region 1 is on show while its item is replaced, so the group has to switch to
    // the new text at once. Creating the group again drops all items, and with them the hint and
    // the hovered region.
    group.SetRegionItem(1, nullptr, 0, nullptr, "uno", nullptr, nullptr, nullptr);
    EXPECT_STREQ(group.GetHintText(), "uno");
    ASSERT_EQ(group.Create(mapPath.c_str(), 5, 100, 50, true, 3), 0);
    EXPECT_EQ(group.GetHintText(), nullptr);
    EXPECT_EQ(group.GetHoveredRegion(), -1);
}

TEST_F(RegionButtonGroupTest, KeyboardHoverLeavesTheLastRegionInEveryMode) {
    for (uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "mode " << int{mode});
        // Declared before root and g so that the cells outlive the group that writes them.
        int32_t hover[5] = {};
        ScriptedUiContainer root;
        RegionButtonGroup g;
        ASSERT_EQ(g.Create(mapPath.c_str(), 5, 0, 0, true, 0), 0);
        root.AddChild(&g, -1);
        root.focusCursorMode = mode;
        for (int32_t i = 0; i < 5; ++i) g.SetRegionItem(i, nullptr, 0, nullptr, nullptr, nullptr, &hover[i], nullptr);
        ASSERT_EQ(g.SelectRegion(1), 0);
        ASSERT_EQ(g.SelectRegion(2), 0);
        // Only region 2 may still be marked: selecting it has to reset region 1's cell, as leaving
        // by mouse does, whatever focusCursorMode is.
        EXPECT_EQ(std::vector<int32_t>(hover, hover + 5), (std::vector<int32_t>{0, 0, 1, 0, 0}));
        EXPECT_EQ(g.GetHoveredRegion(), 2);
    }
}

TEST_F(RegionButtonGroupTest, DownOnTheLastRegionMovesOnOrWraps) {
    group.SetRegionEnabled(4, 0);  // region 3 is the last enabled one
    ASSERT_EQ(group.SelectRegion(3), 0);
    box.Press(1);
    EXPECT_EQ(box.Update(1000), 2);
    EXPECT_EQ(group.GetHoveredRegion(), 0) << "alone: wraps to the first region";

    testsupport::FakeUiElement other(0, 0, 10, 10);
    box.AddChild(&other, -1);
    ASSERT_EQ(group.SelectRegion(3), 0);
    // The key must be seen released in an Update of its own, or the second Press would not count
    // as a new one. With another element to go to, the focus moves on and the group drops its
    // hover.
    box.Release(1);
    box.Update(1010);
    box.Press(1);
    box.Update(1020);
    EXPECT_EQ(box.GetFocused(), &other);
    EXPECT_EQ(group.GetHoveredRegion(), -1);
}

TEST_F(RegionButtonGroupTest, CreateRefusals) {
    RegionButtonGroup g;
    EXPECT_EQ(g.Create(mapPath.c_str(), 0, 0, 0, true, 0), 1);
    EXPECT_EQ(g.Create(mapPath.c_str(), 256, 0, 0, true, 0), 1) << "the count is a byte";
    EXPECT_EQ(g.Create("missing.bmp", 5, 0, 0, true, 0), 2);
    EXPECT_EQ(g.SetRegionEnabled(0, 0), 1);
    EXPECT_EQ(group.SetRegionEnabled(5, 0), 2);
    // The index is cut to its low byte before the range check: 256 becomes 0 and passes, while 5
    // is out of range for five regions and gives 2.
    EXPECT_EQ(group.SetRegionEnabled(256, 0), 0) << "index 256 is region 0";
    EXPECT_EQ(group.SetRegionItem(7, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 2);
}

TEST_F(RegionButtonGroupTest, NotClickableHoversButNeverClicks) {
    RegionButtonGroup g;
    // The fifth argument makes the group not clickable. Click then returns false and must not lock
    // the group either.
    ASSERT_EQ(g.Create(mapPath.c_str(), 5, 0, 0, false, 0), 0);
    g.SetUserWord(1);
    EXPECT_FALSE(g.Click(2));
    EXPECT_FALSE(g.IsLocked());
}

}  // namespace
}  // namespace pmk
