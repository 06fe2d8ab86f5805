#include "adv/app/DialogPanelPainter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Clock.h"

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

TEST(DialogPanelPainterTest, DrawsTheBlinkingCaretTrackbarsAndAnOpenListOverWhatLiesBelow) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(&clock);
    PanelItem track{50, PanelItemKind::Trackbar, {10, 40, 110, 60}};
    track.maximum = 90;
    track.position = 45;  // the thumb at x 55..65
    PanelItem list{60, PanelItemKind::DropList, {10, 70, 110, 90}};
    list.entries = {"a", "b"};
    list.selected = 0;
    std::vector<PanelItem> items = {
        {7, PanelItemKind::Edit, {10, 10, 190, 30}, ""}, track, list,
        {1, PanelItemKind::PushButton, {10, 95, 120, 125}, "OK"},
    };
    DialogPanel panel("t", {0, 0, 200, 140}, items, nullptr);
    panel.Open();  // the caret in the empty edit, 3 pixels in
    EXPECT_EQ(PaintDialogPanel(panel).At(13, 20), kPanelText);
    clock.AdvanceMs(kCaretBlinkMs);
    PanelPixels p = PaintDialogPanel(panel);
    EXPECT_EQ(p.At(13, 20), kPanelWindow);
    EXPECT_EQ(p.At(60, 50), kPanelFace);    // the thumb
    EXPECT_EQ(p.At(30, 50), kPanelWindow);  // the channel beside it
    EXPECT_EQ(p.At(100, 100), kPanelFace);  // the button
    EXPECT_EQ(Count(p, {10, 57, 110, 60}, kPanelText), 0);  // no tick marks without a frequency
    ASSERT_TRUE(panel.Click(60));
    p = PaintDialogPanel(panel);
    EXPECT_EQ(p.At(100, 100), kPanelCaption);  // the first entry, lit, over the button
    EXPECT_EQ(p.At(100, 115), kPanelWindow);   // the second
}

TEST(DialogPanelPainterTest, TrackbarTickMarksFallAtEachStepAndTheEnd) {
    PanelItem track{50, PanelItemKind::Trackbar, {10, 10, 110, 30}};
    track.maximum = 90;  // one position a pixel: position p at x 15 + p
    track.position = 45;
    track.tickFrequency = 40;
    DialogPanel panel("t", {0, 0, 200, 40}, {track}, nullptr);
    panel.Open();
    const PanelPixels p = PaintDialogPanel(panel);
    std::vector<int> ticks;
    for (int x = 10; x < 110; ++x) {
        if (p.At(x, 28) == kPanelText) ticks.push_back(x);
    }
    EXPECT_EQ(ticks, (std::vector<int>{15, 55, 95, 105}));
}

TEST(DialogPanelPainterTest, ATextViewShowsTheLinesFromItsFirstAndItsBar) {
    std::string text = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\n";  // wider than the view
    for (int i = 0; i < 9; ++i) text += "\n";
    PanelItem view{3, PanelItemKind::TextView, {10, 10, 110, 84}, text};
    view.look.ink = 0xDDDDDD;
    view.look.back = 0x053535;
    DialogPanel panel("t", {0, 0, 200, 100}, {view}, nullptr);
    panel.Open();
    PanelPixels p = PaintDialogPanel(panel);
    EXPECT_GT(Count(p, {13, 12, 90, 26}, 0xDDDDDD), 0);  // the first line
    EXPECT_EQ(Count(p, {96, 12, 109, 83}, 0xDDDDDD), 0);  // cut before the bar
    EXPECT_EQ(p.At(50, 60), 0x053535u);
    EXPECT_EQ(p.At(98, 60), kPanelFace);  // the bar's track below its thumb
    panel.Find(3)->firstLine = 1;
    p = PaintDialogPanel(panel);
    EXPECT_EQ(Count(p, {13, 12, 90, 26}, 0xDDDDDD), 0);
}

TEST(DialogPanelPainterTest, AnUnderlinedLookDrawsItsLineUnderTheText) {
    PanelItem plain{1, PanelItemKind::Text, {10, 10, 190, 40}, "Version 1.00"};
    plain.look.pixels = 16;
    PanelItem underlined = plain;
    underlined.look.underline = true;
    auto inkRows = [](const DialogPanel& panel) {
        const PanelPixels p = PaintDialogPanel(panel);
        std::vector<int> rows;
        for (int y = 10; y < 40; ++y) rows.push_back(Count(p, {10, y, 190, y + 1}, kPanelText));
        return rows;
    };
    DialogPanel a("t", {0, 0, 200, 50}, {plain}, nullptr), b("t", {0, 0, 200, 50}, {underlined}, nullptr);
    const std::vector<int> without = inkRows(a), with = inkRows(b);
    // One row more: a line as wide as the text, where the plain text has little ink.
    int lines = 0;
    for (size_t y = 0; y < with.size(); ++y) lines += with[y] - without[y] > 40 ? 1 : 0;
    EXPECT_EQ(lines, 1);
}

TEST(DialogPanelPainterTest, NothingForAPanelWithoutArea) {
    DialogPanel panel("t", {0, 0, 0, 10}, {}, nullptr);
    EXPECT_TRUE(PaintDialogPanel(panel).pixels.empty());
}

}  // namespace
}  // namespace pmk
