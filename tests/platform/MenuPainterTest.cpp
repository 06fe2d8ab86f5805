/*
 * Checks menu layout and painting down to single pixels, with a fake font whose fixed advances let
 * widths be worked out by hand. Layout turns a list of items into a panel of rectangles, which
 * then serves both hit testing and painting. Items and rectangles are matched by index, so a panel
 * must be painted with the same list it was laid out from.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/backend/MenuPainter.h"
#include "tests/support/FakeFontService.h"

namespace platform {
namespace {

// With the fake font at 12 pixels, an ASCII character advances 6 and a two-byte one 12.
std::vector<MenuView> Popup() {
    // The tab parts label from shortcut, and the '&' takes no width: "Mode(&D)" measures as seven
    // characters, 42 pixels.
    return {{40001, "Mode(&D)\tShift+D", 0, {}, false},
            {0, "", MF_SEPARATOR, {}, false},
            {40002, "Title(&T)", MF_GRAYED, {}, false}};
}

// Right and bottom are exclusive. Nothing is clipped, so the rectangle must lie inside the
// picture.
bool Has(const MenuPixels& p, const RECT& r, uint32_t color) {
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (p.pixels[static_cast<size_t>(y) * p.width + x] == color) return true;
        }
    }
    return false;
}

TEST(MenuPainterTest, LayoutFitsLabelsShortcutsAndBounds) {
    pmk::testsupport::ScopedFakeFonts fonts;
    MenuPainter painter;
    std::vector<MenuView> bar = {{0, "\x83V\x83X(&M)", 0, {}, true}, {40005, "Set(&C)", 0, {}, false}};
    MenuPanel strip = painter.LayoutBar(bar, 20);
    ASSERT_EQ(strip.items.size(), 2u);
    // Two two-byte characters, then "(M)", then 14 of padding: 24 + 18 + 14 = 56.
    EXPECT_EQ(strip.items[0].right - strip.items[0].left, 2 * 12 + 3 * 6 + 14);
    EXPECT_EQ(strip.items[1].left, strip.items[0].right);
    EXPECT_EQ(strip.HitTest(strip.items[1].left, 5), 1);
    EXPECT_EQ(strip.HitTest(strip.frame.right, 5), -1);

    const RECT bounds{0, 0, 200, 100};
    MenuPanel popup = painter.LayoutPopup(Popup(), 10, 20, bounds);
    // Widest label "Title(T)" 48, shortcut "Shift+D" 42: indents 20 + 20, gap 24, border 6.
    EXPECT_EQ(popup.frame.right - popup.frame.left, 20 + 48 + 24 + 42 + 20 + 6);
    EXPECT_EQ(popup.items[1].bottom - popup.items[1].top, 8);  // a separator is thin
    EXPECT_EQ(popup.HitTest(popup.items[2].left + 1, popup.items[2].top), 2);
    // The popup is 160 wide, so opening at x = 190 would reach 350; it has to shift to stay within
    // 200.
    MenuPanel moved = painter.LayoutPopup(Popup(), 190, 95, bounds);
    EXPECT_LE(moved.frame.right, bounds.right);
    EXPECT_LE(moved.frame.bottom, bounds.bottom);
}

TEST(MenuPainterTest, GreyedItemsAreGreyAndTheHighlightInverts) {
    pmk::testsupport::ScopedFakeFonts fonts;
    MenuPainter painter;
    MenuPixels out{240, 100, std::vector<uint32_t>(240 * 100, 0)};
    MenuPanel panel = painter.LayoutPopup(Popup(), 0, 0, {0, 0, 240, 100});
    // The last argument is the index of the highlighted item; -1, used below, highlights none.
    painter.PaintPopup(out, Popup(), panel, 0);
    EXPECT_TRUE(Has(out, panel.items[0], MenuPainter::kHighlight));
    EXPECT_TRUE(Has(out, panel.items[0], MenuPainter::kHighlightText));
    EXPECT_FALSE(Has(out, panel.items[0], MenuPainter::kText));
    EXPECT_TRUE(Has(out, panel.items[2], MenuPainter::kGrey));
    EXPECT_FALSE(Has(out, panel.items[2], MenuPainter::kText));
    EXPECT_FALSE(Has(out, panel.items[2], MenuPainter::kHighlight));

    painter.PaintPopup(out, Popup(), panel, -1);
    EXPECT_TRUE(Has(out, panel.items[0], MenuPainter::kText));
    // The mnemonic's underline: one row under the baseline, under "D" only (after "Mode(").
    const RECT& r = panel.items[0];
    // The 12-pixel text cell is centred in the row, and its baseline lies 12 - 12 / 8 = 11 below
    // the cell's top.
    const int baseline = r.top + (r.bottom - r.top - 12) / 2 + (12 - 12 / 8);
    // Past the indent of 20 come the five characters of "Mode(", 30 pixels, so "D" starts 50 from
    // the left edge.
    const int dLeft = r.left + 20 + 5 * 6;
    EXPECT_TRUE(Has(out, {dLeft, baseline + 1, dLeft + 6, baseline + 2}, MenuPainter::kText));
    EXPECT_FALSE(Has(out, {r.left + 20, baseline + 1, dLeft - 1, baseline + 2}, MenuPainter::kText));
}

}  // namespace
}  // namespace platform
