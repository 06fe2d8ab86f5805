/*
 * Checks where a text window puts its characters: wrapping, line feeds, indent, vertical writing,
 * ruby, and aligned or spread strings. Each test creates a window, 416 by 200 by default with an
 * 8-pixel margin, prints through a recording font and compares the draws with positions worked out
 * by hand. The font is 24 pixels high, 12 wide for a one-byte character and 24 for a two-byte one,
 * and lines are 28 apart unless ruby space is added. PutChar advances the caller's pointer and
 * answers -1 after breaking the line and 1 when the page is full.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/text_ui/text/TextWindowFixture.h"

namespace pmk {
namespace {

using testsupport::TextWindowTest;

TEST_F(TextWindowTest, WrapThresholdKeepsNoBreakCharactersOnTheLine) {
    struct Case {
        const char* name;
        const char* previous;  // printed first, at the start of the line
        int32_t x;             // window x of the character
        const char* character;
        int result;
    };
    // The line ends at 416 - 8 = 408 and the threshold lies 48 before that, at 360. Past it an
    // ordinary character breaks even if it would fit. One that may not start a line stays as long
    // as it ends by 408: the full stop at 380 ends at 404, but at 390 it would end at 414.
    const Case cases[] = {
        {"a one-byte character past the threshold breaks", "b", 361, "a", -1},
        {"at the threshold it stays", "b", 360, "a", 0},
        {"a full stop that still fits hangs", "b", 380, "\x81\x42", 0},   // 。
        {"a full stop that would cross the end breaks", "b", 390, "\x81\x42", -1},
        {"after an opening bracket anything stays", "\x81\x75", 380, "\x82\xa0", 0},  // 「 then あ
        {"an ordinary two-byte character breaks", "b", 380, "\x82\xa0", -1},
        {"'.' stays whatever came before", "b", 370, ".", 0},
        {"after '(' any one-byte character stays", "(", 370, "a", 0},
        {"small kana stay", "b", 370, "\x82\xc1", 0},  // っ
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Create(), 0);
        EXPECT_EQ(window.WrapThreshold(), 360);
        const char* p = c.previous;
        ASSERT_EQ(window.PutChar(&p), 0);
        // SetCursor counts from the margin, hence the - 8, and -1 leaves the row alone. It must
        // not forget the character printed before, since the bracket cases depend on it.
        window.SetCursor(c.x - 8, -1);
        const int32_t line = window.CursorY();
        const char* q = c.character;
        EXPECT_EQ(window.PutChar(&q), c.result) << c.name;
        // The character is consumed in both outcomes. A result of -1 means it is already drawn on
        // the next line, so the caller must not print it again.
        EXPECT_EQ(*q, 0) << c.name;
        if (c.result == -1) {
            EXPECT_EQ(window.CursorY(), line + 28) << c.name;
            EXPECT_EQ(font.draws.back().x, 8) << c.name;
        } else {
            EXPECT_EQ(font.draws.back().x, c.x) << c.name;
        }
    }
}

TEST_F(TextWindowTest, WithoutWrappingCharactersRunPastTheEnd) {
    ASSERT_EQ(Create(), 0);
    window.SetWrap(false);
    window.SetCursor(420, -1);
    EXPECT_EQ(Print("ab"), (std::vector<int>{0, 0}));
    EXPECT_EQ(window.CursorX(), 8 + 420 + 24);
}

TEST_F(TextWindowTest, FullPageConsumesNothing) {
    // One line fits: 8 + 28 + 24 > 60 - 8.
    ASSERT_EQ(Create(416, 60), 0);
    window.SetCursor(400, -1);
    const char* text = "ab";
    const int32_t x = window.CursorX();
    // The cursor is at 408, past the threshold, and there is no further line. Pointer and cursor
    // stay put, so the caller can clear the page and print the same character again.
    EXPECT_EQ(window.PutChar(&text), 1);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(window.CursorX(), x);
    EXPECT_EQ(window.CursorY(), 8);
    EXPECT_TRUE(window.LineFeed());
    window.SetWrap(false);
    EXPECT_FALSE(window.LineFeed());
}

TEST_F(TextWindowTest, PictureAndAtSignUnits) {
    struct Case {
        const char* text;
        size_t consumed;
        const char* drawn;
    };
    // An '@' takes up to six digits with it, so "@1234567" uses 7 bytes and leaves the last digit.
    // A lone lead byte counts as one byte, which stops the pointer on the NUL and not beyond it.
    const Case cases[] = {
        {"@@x", 2, "@@"},
        {"@123x", 4, "@123"},
        {"@1234567", 7, "@123456"},
        {"@x", 1, "@"},
        {"\x82", 1, "\x82"},  // a lead byte right before the NUL
    };
    ASSERT_EQ(Create(), 0);
    for (const Case& c : cases) {
        const char* p = c.text;
        window.PutChar(&p);
        EXPECT_EQ(static_cast<size_t>(p - c.text), c.consumed) << c.text;
        EXPECT_EQ(font.draws.back().text, c.drawn) << c.text;
    }
    const char* end = "";
    EXPECT_EQ(window.PutChar(&end), 0);
    EXPECT_EQ(font.draws.size(), std::size(cases));
}

TEST_F(TextWindowTest, VerticalWritingAddsAndRemovesTheAtSign) {
    ASSERT_EQ(Create(), 0);
    ASSERT_EQ(window.SetFonts(&font, &ruby, false), 0);
    EXPECT_EQ(window.SetVertical(true, true), 0);
    EXPECT_STREQ(font.logFont.lfFaceName, "@Box");
    EXPECT_STREQ(ruby.logFont.lfFaceName, "@Ruby");
    // The escapement is in tenths of a degree, so 2700 is 270 degrees.
    EXPECT_EQ(font.logFont.lfEscapement, 2700);
    EXPECT_EQ(window.SetVertical(true, false), 0);
    EXPECT_STREQ(font.logFont.lfFaceName, "@Box") << "a face with its '@' stays";
    // Vertical text starts at the right edge of the first column, 409, and wraps by the window's
    // height: 200 - 8 - 48 = 144.
    EXPECT_EQ(window.CursorX(), 416 - 8 + 1);
    EXPECT_EQ(window.WrapThreshold(), 200 - 8 - 48);
    EXPECT_EQ(window.SetVertical(false, false), 0);
    EXPECT_STREQ(font.logFont.lfFaceName, "Box");
    EXPECT_EQ(font.logFont.lfEscapement, 0);

    // The '@' would not fit a 31-byte face in its 32-byte field.
    const std::string longFace(31, 'F');
    std::strcpy(font.logFont.lfFaceName, longFace.c_str());
    // '@', 31 bytes and the NUL would need 33 bytes. The result tells which font failed, 1 for the
    // main one and 3 for the ruby, and the main face name is left as it was.
    EXPECT_EQ(window.SetVertical(true, false), 1);
    EXPECT_EQ(std::string(font.logFont.lfFaceName), longFace);
    std::strcpy(font.logFont.lfFaceName, "Box");
    std::strcpy(ruby.logFont.lfFaceName, longFace.c_str());
    EXPECT_EQ(window.SetVertical(true, false), 3);
    std::strcpy(ruby.logFont.lfFaceName, "@Ruby");
    ruby.refuseFaces = true;
    // Going back to horizontal has to take the '@' off "@Ruby", and the ruby font refuses the new
    // face, which gives 4.
    EXPECT_EQ(window.SetVertical(false, false), 4);
}

TEST_F(TextWindowTest, HorizontalRunOnlyInVerticalText) {
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(window.PutHorizontalRun("12"), 2);
    EXPECT_TRUE(font.draws.empty());
    ASSERT_EQ(window.SetVertical(true, true), 0);
    const int32_t y = window.CursorY();
    EXPECT_EQ(window.PutHorizontalRun("12"), 0);
    ASSERT_EQ(font.draws.size(), 1u);
    EXPECT_EQ(font.draws[0].angle, 0);
    // Centred across the 24-pixel column whose right edge is 409: 409 - ((24 - 24) >> 1) - 24 + 1.
    EXPECT_EQ(font.draws[0].x, 386);
    EXPECT_EQ(window.CursorY(), y + 24);
    // The font is turned upright for the run only. Face and angle must be back afterwards, or the
    // text that follows would be drawn wrongly.
    EXPECT_STREQ(font.logFont.lfFaceName, "@Box");
    EXPECT_EQ(font.logFont.lfEscapement, 2700);
}

TEST_F(TextWindowTest, SpreadStringHasFourEqualGaps) {
    ASSERT_EQ(Create(), 0);
    const Rect rect{0, 0, 100, 24};
    window.PrintSpread("abc", &rect);
    ASSERT_EQ(font.draws.size(), 3u);
    // w = 100 + 2 + 2, the text 36 wide: (104 - 36) / 4 = 17 before, between and after the characters.
    EXPECT_EQ(font.draws[0].x, 8 + 17);
    EXPECT_EQ(font.draws[1].x, 8 + 17 + 12 + 17);
    EXPECT_EQ(font.draws[2].x, 8 + 17 + 2 * (12 + 17));
    // The last character ends at 83 + 12 = 95, and the closing gap of 17 takes the cursor to 112.
    EXPECT_EQ(window.CursorX(), 8 + 104);
}

TEST_F(TextWindowTest, AnnotationSpaceMakesHorizontalLinesTaller) {
    ASSERT_EQ(Create(), 0);
    window.SetAnnotationGap(2);
    ASSERT_EQ(window.SetFonts(&font, &ruby, true), 0);
    // Glyph 24, ruby 10 and gap 2 make 36, and the 4 pixels between lines make the pitch 40.
    EXPECT_EQ(window.LineHeight(), 36);
    EXPECT_EQ(window.LinePitch(), 40);
    ASSERT_EQ(window.SetVertical(true, true), 0);
    EXPECT_EQ(window.LineHeight(), 24);

    // Ruby sits above the glyph, centred over its advance.
    ASSERT_EQ(window.SetVertical(false, true), 0);
    ASSERT_TRUE(window.SetAnnotationText("ab"));
    const char* text = "\x8a\xbf";  // 漢
    ASSERT_EQ(window.PutChar(&text), 0);
    ASSERT_EQ(ruby.draws.size(), 1u);
    // The glyph stands at the bottom of the 36-pixel line, with its top at 20. The ruby goes 2 +
    // 10 above that, at 8, and its x is the glyph's middle, 20, less half of its own width of 10.
    EXPECT_EQ(font.draws.back().y, 8 + 36 - 24);
    EXPECT_EQ(ruby.draws[0].x, 8 + 12 - 5);
    EXPECT_EQ(ruby.draws[0].y, 8 + 12 - 2 - 10);
}

TEST_F(TextWindowTest, NextLineMovesByPitchAndMarksTheLastLine) {
    // Lines at 8, 36, 64: the third is the last that fits in 100 - 8.
    ASSERT_EQ(Create(416, 100), 0);
    EXPECT_FALSE(window.NextLine());
    EXPECT_EQ(window.CursorY(), 36);
    EXPECT_FALSE(window.IsLastLine());
    EXPECT_FALSE(window.NextLine());
    EXPECT_TRUE(window.IsLastLine());
    // True means there was no further line, and the cursor then stays where it is.
    EXPECT_TRUE(window.NextLine());
    EXPECT_EQ(window.CursorY(), 64);

    window.ClearPage(true);
    window.SetCursor(40, -1);
    window.SetIndentHere();
    EXPECT_EQ(window.Indent(), 40);
    EXPECT_FALSE(window.NextLine());
    EXPECT_EQ(window.CursorX(), 48);
}

TEST_F(TextWindowTest, AlignedStringsAndGeometry) {
    ASSERT_EQ(Create(), 0);
    window.PrintAligned("abcd", 0);  // 48 x 24
    ASSERT_EQ(font.draws.size(), 1u);
    // fx = 416 - 16 + 4 - 48 = 356; fy = 200 - 16 + 4 - 24 = 164.
    EXPECT_EQ(font.draws[0].x, 8 + 178);
    EXPECT_EQ(font.draws[0].y, 8 + 82);
    window.PrintAligned("abcd", 3);
    EXPECT_EQ(font.draws[1].x, 8 + 356);
    EXPECT_EQ(window.GetMarkOffset(), 2 + 24);
    EXPECT_EQ(window.GetCellOffsetX(), -2);
    EXPECT_EQ(window.GetCellOffsetY(), -2);
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

TEST_F(TextWindowTest, FixedWideCellsCentreTwoByteCharactersInSquareCells) {
    ASSERT_EQ(Create(), 0);
    window.SetFixedWideCells(true);
    window.SetCharacterSpacing(3);
    Print("a\x82\xa0");
    ASSERT_EQ(font.draws.size(), 2u);
    // The 'a' and its spacing end at 23. The two-byte glyph fills its 24-pixel cell, so the
    // centring shift is 0, and the cursor goes on to 23 + 24 + 3 = 50.
    EXPECT_EQ(font.draws[1].x, 8 + 12 + 3 + ((24 - 24) >> 1));
    EXPECT_EQ(window.CursorX(), 8 + 12 + 3 + 24 + 3);
    EXPECT_EQ(window.PreviousCursorPosition(), 8 + 12 + 3);

    int32_t x = 0, y = 0;
    window.GetCellOrigin(&x, &y, 10, 20);
    EXPECT_EQ(x, window.CursorX());
    // A box 20 high stands on the bottom of the 24-pixel line, so its top is at 12. In vertical
    // text it is centred across the column instead: 409 - 7 - 10 = 392.
    EXPECT_EQ(y, 8 + 24 - 20);
    ASSERT_EQ(window.SetVertical(true, true), 0);
    window.GetCellOrigin(&x, &y, 10, 20);
    EXPECT_EQ(x, 409 - ((24 - 10) >> 1) - 10);
    EXPECT_EQ(y, 8);
}

TEST_F(TextWindowTest, HomeCursorKeepsTheIndentClearPageDropsIt) {
    ASSERT_EQ(Create(), 0);
    Print("ab");
    window.SetIndentHere();
    window.NextLine();
    Print("cd");
    window.HomeCursor(false);
    EXPECT_EQ(window.CursorX(), 8 + 24);
    EXPECT_EQ(window.CursorY(), 8);
    EXPECT_EQ(window.Indent(), 24);
    window.ClearPage(false);
    EXPECT_EQ(window.CursorX(), 8);
    EXPECT_EQ(window.Indent(), 0);
}

}  // namespace
}  // namespace pmk
