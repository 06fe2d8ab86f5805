/*
 * Checks a button that is a plain rectangle with a cursor point: its set-up, its hit test, and
 * what hovering, clicking and focus do to it. The items with input run inside a scripted
 * container, which records the sounds, clicks and pointer warps they cause. The tests compare
 * those lists, so the order of the inputs matters.
 */
#include "text_ui/controls/ButtonItem.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/ScriptedUiContainer.h"

namespace pmk {
namespace {

using testsupport::ScriptedUiContainer;
using Sound = ScriptedUiContainer::Sound;

TEST(ButtonItem, SetupRefusesAnEmptyRectangleAndCentresTheCursorPoint) {
    ButtonItem item;
    ASSERT_EQ(item.Setup(10, 20, 100, 40, -1, -1, true, true, 6), 0);
    // A cursor point of -1, -1 is replaced by the centre: 10 + 100 / 2 = 60 and 20 + 40 / 2 = 40.
    EXPECT_EQ(item.GetCursorX(), 60);
    EXPECT_EQ(item.GetCursorY(), 40);
    EXPECT_EQ(item.GetGroupId(), 6);
    EXPECT_EQ(item.GetKind(), 7);
    // A refused Setup changes nothing; position and size stay those of the first call.
    EXPECT_EQ(item.Setup(0, 0, 0, 5, 1, 1, true, true, 0), 1);
    EXPECT_EQ(item.Setup(0, 0, 5, -1, 1, 1, true, true, 0), 1);
    EXPECT_EQ(item.GetX(), 10);
    EXPECT_EQ(item.GetWidth(), 100);
    EXPECT_EQ(item.GetHeight(), 40);
}

// Scripts place items anywhere in the 32-bit range: a point is inside only
// when it lies within the rectangle, and the cursor point stops at the end.
TEST(ButtonItem, PlacesAtTheEndsOfTheRange) {
    // With a width of 100 the centre is x + 50. For x = INT32_MAX - 5 that sum does not fit and
    // stops at INT32_MAX, and INT32_MIN + 99 is the last column inside.
    struct Case {
        int32_t x, y, pointX, pointY;
        bool inside;
        int32_t cursorX;
    } cases[] = {
        {INT32_MAX - 5, 0, INT32_MAX, 10, true, INT32_MAX},
        {INT32_MAX - 5, 0, 10, 10, false, INT32_MAX},
        {INT32_MIN, INT32_MIN, 10, 10, false, INT32_MIN + 50},
        {INT32_MIN, INT32_MIN, INT32_MIN + 99, INT32_MIN + 39, true, INT32_MIN + 50},
        {0, 0, INT32_MIN, INT32_MAX, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " at " << c.pointX << "," << c.pointY);
        ButtonItem item;
        ASSERT_EQ(item.Setup(c.x, c.y, 100, 40, -1, -1, true, true, 0), 0);
        EXPECT_EQ(item.HitTest(c.pointX, c.pointY), c.inside);
        EXPECT_EQ(item.GetCursorX(), c.cursorX);
    }
}

TEST(ButtonItem, HoverSoundsAndClicks) {
    struct Case {
        const char* name;
        bool active, clickable;
        bool hovered;
        std::vector<int32_t> clicked;
        std::vector<Sound> sounds;  // enter, press, release, leave
    };
    // The sound -3 belongs to entering, -4 to the click and -2 to leaving. The release is silent,
    // and an item that is not clickable loses the -4 along with the click.
    const Case cases[] = {
        {"clicks on the press, once", true, true, true, {5}, {{"", -3}, {"", -4}, {"", -2}}},
        {"not clickable: sounds only", true, false, true, {}, {{"", -3}, {"", -2}}},
        {"inactive: never hovered", false, true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUiContainer box;
        ButtonItem item;
        ASSERT_EQ(item.Setup(10, 10, 20, 20, -1, -1, c.active, c.clickable, 0), 0);
        item.SetUserWord(5);
        box.AddChild(&item, -1);
        box.MoveTo(15, 15);
        box.Update(1000);
        EXPECT_EQ(box.GetHovered() == &item, c.hovered);
        box.MouseButton(0, true);
        box.Update(1010);
        box.Update(1020);  // still held
        box.MouseButton(0, false);
        box.Update(1030);
        box.MoveTo(100, 100);
        box.Update(1040);
        EXPECT_EQ(box.clicked, c.clicked);
        EXPECT_EQ(box.sounds, c.sounds);
    }
}

TEST(ButtonItem, FocusWarpsTheCursorInModeOneAndEntersOtherwise) {
    int32_t hover = 0, leave = 1;
    ScriptedUiContainer box;
    ButtonItem item;
    item.Setup(10, 20, 100, 40, 30, 35, true, true, 0);
    item.SetNotify(nullptr, 0, nullptr, nullptr, &hover, &leave, nullptr, nullptr, nullptr, -1, -1, -1);
    box.AddChild(&item, -1);
    box.warpsMoveCursor = false;
    box.focusCursorMode = 1;
    box.SetFocus(&item);
    // In mode 1 the focus sends the pointer to the cursor point; the item is not entered by the
    // focus itself.
    EXPECT_EQ(box.warps, (std::vector<ScriptedUiContainer::Point>{{30, 35}}));
    EXPECT_FALSE(item.IsEntered());
    box.SetFocus(nullptr);

    box.focusCursorMode = 2;
    box.SetFocus(&item);
    // In mode 2 the focus itself enters the item and sets the script's hover cell; losing the
    // focus later sets the leave cell.
    EXPECT_TRUE(item.IsEntered());
    EXPECT_EQ(hover, 1);
    EXPECT_EQ(box.warps.back(), (ScriptedUiContainer::Point{641, 480})) << "moved away";
    box.Press(4);
    // The press takes effect in Update, which answers 2 for it.
    EXPECT_EQ(box.Update(1000), 2);
    EXPECT_EQ(box.sounds.back(), (Sound{"", -4}));
    box.SetFocus(nullptr);
    EXPECT_EQ(leave, 1);
    EXPECT_FALSE(item.IsEntered());

    // A caller that moves the pointer itself gives the focus without the move away.
    const size_t warps = box.warps.size();
    EXPECT_EQ(box.SetFocusKeepingPointer(&item), 0);
    EXPECT_TRUE(item.IsEntered());
    EXPECT_EQ(box.warps.size(), warps) << "the pointer stays";
    box.SetFocus(nullptr);
    box.SetFocus(&item);
    EXPECT_EQ(box.warps.back(), (ScriptedUiContainer::Point{641, 480})) << "a plain focus moves it away again";
}

}  // namespace
}  // namespace pmk
