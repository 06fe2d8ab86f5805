/*
 * Drives a coloured bar through creation, resizing, hovering and the decide key, in a scripted
 * container on a manual clock. The container passes pointer moves and key presses on when Update
 * runs. So a test sets the input, calls Update and then reads the bar's state, its colour or the
 * container's list of clicks.
 */
#include "text_ui/controls/BarControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/scene/DrawList.h"
#include "platform/core/Clock.h"
#include "tests/support/ScriptedUiContainer.h"

namespace pmk {
namespace {

using testsupport::ScriptedUiContainer;

class BarControlTest : public ::testing::Test {
protected:
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{&clock};
    ScriptedUiContainer box;
    DrawList list;
};

TEST_F(BarControlTest, ColoursFollowTheState) {
    BarControl bar;
    // The first colour is ARGB: 0x80 becomes the alpha 128 and 0x112233 the rectangle's colour.
    // kKeepColor leaves the other two at their stored defaults, which the hover check below relies
    // on.
    ASSERT_EQ(bar.Create(&list, 3, 10, 10, 50, 20, 0x80112233, BarControl::kKeepColor, BarControl::kKeepColor, 4), 0);
    EXPECT_EQ(bar.GetAlpha(), 128);
    EXPECT_EQ(bar.GetRect().GetColor(), 0x112233u);
    EXPECT_EQ(bar.GetGroupId(), 4);
    box.AddChild(&bar, -1);
    box.MoveTo(20, 20);
    box.Update(1000);
    EXPECT_EQ(bar.GetState(), 1);
    EXPECT_EQ(bar.GetAlpha(), 64);  // the default hover colour 0x400080FF
    EXPECT_EQ(bar.GetRect().GetColor(), 0x0080FFu);

    bar.SetEnabled(false);  // disabling the hovered bar: back to normal
    EXPECT_EQ(bar.GetState(), 0);
    EXPECT_EQ(bar.GetAlpha(), 128);
    EXPECT_EQ(box.GetHovered(), nullptr);
}

TEST_F(BarControlTest, CreateKeepsTheStoredColourAndRefusesBadSizes) {
    BarControl bar;
    ASSERT_EQ(bar.Create(&list, 0, 0, 0, 5, 5, BarControl::kKeepColor, BarControl::kKeepColor,
                         BarControl::kKeepColor, 0),
              0);
    EXPECT_EQ(bar.GetAlpha(), 0) << "a new bar's colour is transparent black";
    ASSERT_EQ(bar.Create(&list, 0, 0, 0, 5, 5, 0xFF00FF00, BarControl::kKeepColor, BarControl::kKeepColor, 0), 0);
    ASSERT_EQ(bar.Create(&list, 0, 0, 0, 5, 5, BarControl::kKeepColor, BarControl::kKeepColor,
                         BarControl::kKeepColor, 0),
              0);
    EXPECT_EQ(bar.GetRect().GetColor(), 0x00FF00u);
    // A refused Create also undoes the earlier one: afterwards the bar is not created, the draw
    // list is empty and SetSize fails with 1.
    EXPECT_EQ(bar.Create(&list, 0, 0, 0, 0, 5, 0, 0, 0, 0), 1);
    EXPECT_EQ(bar.Create(nullptr, 0, 0, 0, 5, 5, 0, 0, 0, 0), 1);
    EXPECT_FALSE(bar.IsCreated());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(bar.SetSize(4, 4), 1);
}

TEST_F(BarControlTest, SetSizeKeepsASideThatIsNotPositive) {
    BarControl bar;
    ASSERT_EQ(bar.Create(&list, 0, 0, 0, 30, 20, 0, 0, 0, 0), 0);
    EXPECT_EQ(bar.SetSize(0, 50), 0);
    EXPECT_EQ(bar.GetWidth(), 30);
    EXPECT_EQ(bar.GetHeight(), 50);
    EXPECT_EQ(bar.GetRect().GetWidth(), 30);
    EXPECT_EQ(bar.GetRect().GetHeight(), 50);
}

TEST_F(BarControlTest, DecideKeyClicksAfter100MsAcrossTheClockWrap) {
    BarControl bar;
    ASSERT_EQ(bar.Create(&list, 0, 0, 0, 30, 20, 0, 0, 0, 0), 0);
    bar.SetUserWord(8);
    box.AddChild(&bar, -1);
    // The start lies 40 ms before the 32-bit millisecond count wraps, so 100 ms later its low half
    // reads 60. The click must come from the difference of the times, and only at 101 ms.
    const uint64_t start = 0x100000000ull - 40;
    clock.SetMs(start);
    box.SetFocus(&bar);
    box.Press(4);
    box.Update(0);
    EXPECT_EQ(bar.GetState(), 2);
    clock.AdvanceMs(100);
    box.Update(0);
    EXPECT_TRUE(box.clicked.empty());
    clock.AdvanceMs(1);
    box.Update(0);
    EXPECT_EQ(box.clicked, (std::vector<int32_t>{8}));
    EXPECT_EQ(bar.GetState(), 1);
}

}  // namespace
}  // namespace pmk
