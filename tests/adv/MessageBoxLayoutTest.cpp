/*
 * Checks how a message box template adapts to its text. FitMessageBox changes a layout in place,
 * so each case keeps the untouched template and compares rectangles by difference. A second test
 * covers MeasureMessageText, which supplies such measurements, using a fake font with known
 * widths.
 */
#include "adv/app/MessageBoxLayout.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/FakeFontService.h"

namespace pmk {
namespace {

using platform::RECT;

RECT Shifted(RECT r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

TEST(MessageBoxLayoutTest, TheLayoutFollowsTheText) {
    // The text area of the templates is 268 x 40.
    struct Case {
        const char* name;
        uint32_t kind;
        MeasuredText text;
        int textTop;  // moved down by
        // Growth is the excess over the 268 x 40 text area: 360 - 268 = 92 across, 60 - 40 = 20
        // down. Smaller texts never shrink the box.
        int dx, dy;
    } cases[] = {
        {"one line is centred", 0, {1, 100, 12}, 6, 0, 0},
        {"two lines change nothing", 2, {2, 200, 24}, 0, 0, 0},
        {"a long line widens", 0, {1, 360, 12}, 6, 92, 0},
        {"a long line widens the Yes/No box with its check box", 3, {1, 300, 12}, 6, 32, 0},
        {"five lines grow", 1, {5, 200, 60}, 0, 0, 20},
        {"three short lines keep the height", 2, {3, 200, 36}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageBoxLayout before = MessageBoxTemplate(c.kind);
        MessageBoxLayout after = before;
        FitMessageBox(after, c.text);
        const RECT& t0 = before.Find(kBoxText)->rect;
        const RECT& t1 = after.Find(kBoxText)->rect;
        EXPECT_EQ(t1.top - t0.top, c.textTop);
        EXPECT_EQ(t1.right - t0.right, c.dx);
        // For a single line only the top moves, by 6; the bottom stays, so the text rectangle gets
        // shorter.
        EXPECT_EQ(t1.bottom - t0.bottom, c.dy);
        for (int id : {kBoxYes, kBoxNo, kBoxCheck}) {
            // Buttons and check box move by half the widening (92 gives 46), which keeps them
            // centred, and by the full growth in height. Items the kind lacks are skipped.
            const DialogItem* b = before.Find(id);
            if (!b) continue;
            EXPECT_TRUE(after.Find(id)->rect == Shifted(b->rect, c.dx / 2, c.dy)) << id;
        }
        EXPECT_EQ(after.Find(kBoxFrame)->rect.right - before.Find(kBoxFrame)->rect.right, c.dx);
        EXPECT_EQ(after.dialog.right - before.dialog.right, c.dx);
        EXPECT_EQ(after.dialog.bottom - before.dialog.bottom, c.dy);
    }
    EXPECT_EQ(MessageBoxTemplate(3).Find(kBoxCheck)->kind, DialogItemKind::CheckBox);
    EXPECT_EQ(MessageBoxTemplate(0).Find(kBoxNo), nullptr);
}

TEST(MessageBoxLayoutTest, TextIsMeasuredWithTheDialogFont) {
    // Must exist before the first measurement, which takes its widths from these fonts.
    pmk::testsupport::ScopedFakeFonts fonts;
    // The fake font: 12 pixels, half-width characters 6 wide.
    const MeasuredText one = MeasureMessageText("abcd");
    EXPECT_EQ(one.lines, 1);
    EXPECT_EQ(one.width, 24);
    EXPECT_GE(one.height, 12);
    const MeasuredText three = MeasureMessageText("a\nbb\nccc");
    EXPECT_EQ(three.lines, 3);
    // The widest line counts: "ccc" is 3 x 6 = 18.
    EXPECT_EQ(three.width, 18);
    EXPECT_EQ(MeasureMessageText(nullptr).lines, 0);
}

}  // namespace
}  // namespace pmk
