#include "adv/app/DialogPanelPainter.h"

#include <gtest/gtest.h>

#include <vector>

namespace pmk {
namespace {

int Count(const PanelPixels& p, const platform::RECT& r, uint32_t rgb) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) n += p.At(x, y) == rgb ? 1 : 0;
    }
    return n;
}

TEST(DialogPanelPainterTest, DrawsEachControlWithItsState) {
    std::vector<PanelItem> items = {
        {1011, PanelItemKind::Frame, {4, 4, 196, 40}, ""},
        {1012, PanelItemKind::Text, {10, 10, 190, 36}, "Ab\r\nCd"},
        {1, PanelItemKind::PushButton, {10, 100, 80, 122}, "OK"},
        {2, PanelItemKind::PushButton, {100, 100, 170, 122}, "No"},
        {1013, PanelItemKind::CheckBox, {10, 50, 190, 66}, "box", true, true},
        {1014, PanelItemKind::CheckBox, {10, 70, 190, 86}, "box", true, false},
        {1015, PanelItemKind::Edit, {10, 130, 190, 150}, ""},
    };
    DialogPanel panel("t", {0, 0, 200, 160}, items, nullptr);
    panel.Open();  // the focus on OK
    const PanelPixels p = PaintDialogPanel(panel);
    ASSERT_EQ(p.width, 200);
    ASSERT_EQ(p.height, 160);
    EXPECT_EQ(p.At(195, 90), kPanelFace);
    EXPECT_EQ(p.At(4, 20), kPanelShadow);         // the frame's left edge
    EXPECT_EQ(p.At(10, 110), kPanelText);         // the focused button is outlined in black
    EXPECT_EQ(p.At(100, 110), kPanelShadow);      // the other in grey
    EXPECT_EQ(p.At(16, 58), kPanelText);          // a ticked box holds its mark
    EXPECT_EQ(p.At(16, 78), kPanelWindow);        // an empty one is white
    EXPECT_EQ(p.At(100, 140), kPanelWindow);      // the edit's inside
    EXPECT_GT(Count(p, {10, 10, 60, 36}, kPanelText), 0);  // the text's glyphs
    EXPECT_GT(Count(p, {10, 24, 60, 36}, kPanelText), 0);  // its second line below the first
}

TEST(DialogPanelPainterTest, NothingForAPanelWithoutArea) {
    DialogPanel panel("t", {0, 0, 0, 10}, {}, nullptr);
    EXPECT_TRUE(PaintDialogPanel(panel).pixels.empty());
}

}  // namespace
}  // namespace pmk
