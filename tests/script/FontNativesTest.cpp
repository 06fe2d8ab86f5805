// Font and text natives over the display's factory and the fake font
// service: handles by family then kind, the default font's life, measuring,
// drawing into object images and the installed-font list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/natives/DisplayObjectNatives.h"
#include "script/natives/FontNatives.h"
#include "tests/script/DisplayNativeFixture.h"
#include "tests/support/BoxGlyphFont.h"
#include "text_ui/fonts/GdiFont.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk::testsupport {
namespace {

// Drives the font natives by number and compares their result codes, the fields of the font behind
// a handle and the pixels drawn. Handles are resolved in two steps: first whether the number names
// a live font, then whether that font is of the kind the native needs, and several natives have a
// separate code for each failure. The default font is state shared by the natives, set by 170 and
// used when a drawing call gets font 0. The constant is a number that was never handed out as a
// handle.
constexpr int32_t kForged = 0x4ABCDE12;

class FontNatives : public DisplayNativeTest {
protected:
    // Gives null for a number that no longer names a live font, which the tests use to see that a
    // font was destroyed.
    FontBase* Font(int32_t handle) { return Resolve<FontBase>(handle); }
    // Every kind of handle that names no font.
    std::vector<std::pair<const char*, int32_t>> NoFonts() {
        // Native 169 takes the address of a variable and zeroes that variable. The number kept
        // here stays as it was and so becomes a stale handle.
        const int32_t destroyed = GdiFontHandle();
        const uint32_t var = Int(destroyed);
        EXPECT_EQ(Call(169, {A(var)}), 0);
        // The image is a live handle of another type, so a lookup that ignored the type would
        // wrongly accept it.
        return {{"zero", 0}, {"destroyed", destroyed}, {"image", Image()}, {"forged", kForged}};
    }
};

TEST_F(FontNatives, NoFontAnswersEachRowsResult) {
    const uint32_t w = Int(), h = Int();
    struct Row {
        uint32_t native;
        std::vector<int32_t> rest;  // the slots after the font
        int32_t result;
    };
    // The failure code differs from row to row: some natives answer -1 and others 0, and 0 from
    // 172 or 174 would mean success. A script that tests these results depends on the exact
    // values.
    const std::vector<Row> rows = {
        {171, {A(Str("IPAGothic"))}, -1},
        {172, {20}, -1},
        {173, {1, 0}, -1},
        {174, {900}, -1},
        {175, {1}, 0},
        {176, {1, 2, 3}, 0},
        {177, {1, 2, 2}, 0},
        {178, {1, 2, 3}, 0},
        {179, {1, 1, 2, 3}, 0},
        {180, {4}, 0},
        {181, {1, 1}, -1},
        {182, {4}, -1},
        {183, {100}, 0},
        {184, {A(Str("glyphs.bmp")), 4, 16, 16, 0}, -1},
        {185, {1, 0xFF0000, 0x0000FF}, -1},
        {186, {1, 2}, 0},
        {187, {A(Str("ab")), A(w), A(h), 0, 0}, -1},
        {188, {A(Str("ab")), A(w), A(h), 0, 0}, -1},
    };
    for (const auto& [what, handle] : NoFonts()) {
        for (const Row& row : rows) {
            // The font handle goes in slot 0 and the row's values follow it, so one row serves
            // each of the bad handles.
            std::vector<int32_t> slots{handle};
            slots.insert(slots.end(), row.rest.begin(), row.rest.end());
            EXPECT_EQ(Call(row.native, slots), row.result) << row.native << " with " << what;
            EXPECT_FALSE(faulted) << row.native;
        }
    }
    EXPECT_EQ(Word(w), 0);  // nothing measured, nothing written
}

TEST_F(FontNatives, AFontOfTheWrongKindAnswersEachRowsResult) {
    const int32_t gdi = GdiFontHandle();
    const int32_t glyph = GlyphFontHandle();
    // 181, 182, 184 and 185 tell a wrong kind (-2) from no font (-1), while 183 and 186 answer 0
    // to both.
    struct Row {
        uint32_t native;
        int32_t font;
        std::vector<int32_t> rest;
        int32_t result;
    } rows[] = {
        {181, glyph, {1, 0}, -2},
        {182, glyph, {4}, -2},
        {183, gdi, {100}, 0},
        {184, gdi, {A(Str("glyphs.bmp")), 4, 16, 16, 0}, -2},
        {185, gdi, {1, 0xFF0000, 0x0000FF}, -2},
        {186, gdi, {1, 2}, 0},
        // The right kinds get through to the font.
        {181, gdi, {1, 1}, 0},
        {183, glyph, {0x10064}, 1},
        {186, glyph, {3, 2}, 1},
    };
    for (const Row& row : rows) {
        std::vector<int32_t> slots{row.font};
        slots.insert(slots.end(), row.rest.begin(), row.rest.end());
        EXPECT_EQ(Call(row.native, slots), row.result) << row.native;
    }
    EXPECT_EQ(Font(gdi)->logFont.lfUnderline, 1);
    EXPECT_EQ(Font(gdi)->logFont.lfStrikeOut, 1);
    // The cache and edge settings belong to GlyphFont, so the base pointer has to be cast. The
    // limit was passed as 0x10064, and its low 16 bits, 0x64, are 100.
    auto* g = dynamic_cast<GlyphFont*>(Font(glyph));
    EXPECT_EQ(g->CacheLimit(), 100u);  // 16 bits of the slot
    EXPECT_EQ(g->EdgeStrength(), 3);
    EXPECT_EQ(g->EdgeRadius(), 2);
}

TEST_F(FontNatives, AttributeSettersTakeTheLowBytesInSlotOrder) {
    const int32_t font = GdiFontHandle();
    FontBase* f = Font(font);
    // The colour parts are cut to a byte: 0x110 becomes 0x10 and 0x330 becomes 0x30.
    EXPECT_EQ(Call(176, {font, 0x110, 0x20, 0x330}), 1);
    // The effect is cut to its low byte, so 0x101 picks effect 1, the shadow. The offsets keep
    // their sign, and -3 moves the shadow left.
    EXPECT_EQ(Call(177, {font, 0x101, -3, 4}), 1);
    EXPECT_EQ(Call(178, {font, 7, 8, 9}), 1);
    EXPECT_EQ(Call(180, {font, -2}), 1);
    // The low byte of 0x100 is 0, so this turns antialiasing off although the slot is not zero.
    EXPECT_EQ(Call(175, {font, 0x100}), 1);
    EXPECT_EQ((std::vector<int>{f->textColor.r, f->textColor.g, f->textColor.b}), (std::vector<int>{0x10, 0x20, 0x30}));
    EXPECT_EQ(f->effect, TextEffect::Shadow);
    EXPECT_EQ(f->shadowX, -3);
    EXPECT_EQ(f->shadowY, 4);
    EXPECT_EQ((std::vector<int>{f->effectColor.r, f->effectColor.g, f->effectColor.b}), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(f->lineSpacing, -2);
    EXPECT_EQ(f->antialias, 0);
    EXPECT_EQ(Call(172, {font, 24}), 0);
    // In GDI a negative height asks for a character height instead of a cell height, so size 24 is
    // stored as -24.
    EXPECT_EQ(f->logFont.lfHeight, -24);
}

TEST_F(FontNatives, BackgroundFlagIsSetOnlyOnGdiFonts) {
    const int32_t gdi = GdiFontHandle();
    const int32_t glyph = GlyphFontHandle();
    auto* g = dynamic_cast<GdiFont*>(Font(gdi));
    ASSERT_TRUE(g->transparentBackground);
    EXPECT_EQ(Call(179, {gdi, 0, 1, 2, 3}), 1);
    EXPECT_FALSE(g->transparentBackground);
    EXPECT_EQ(g->background.b, 3);
    // A glyph font has no such flag to clear, but the call still succeeds and stores the colour.
    EXPECT_EQ(Call(179, {glyph, 0, 4, 5, 6}), 1);
    const Rgb bg = Font(glyph)->background;
    EXPECT_EQ((std::vector<int>{bg.r, bg.g, bg.b}), (std::vector<int>{4, 5, 6}));
}

TEST_F(FontNatives, DefaultFontIsKeptForZeroAndClearedWithItsFont) {
    const int32_t first = GdiFontHandle();
    EXPECT_EQ(Call(170, {0}), 0);
    EXPECT_EQ(gDefaultFont, nullptr);
    EXPECT_EQ(Call(170, {first}), 1);
    EXPECT_EQ(gDefaultFont, Font(first));
    // Zero and an unknown handle answer 0 and leave the present default in place, so a script
    // cannot clear the default this way.
    EXPECT_EQ(Call(170, {0}), 0);
    EXPECT_EQ(Call(170, {kForged}), 0);
    EXPECT_EQ(gDefaultFont, Font(first));

    // A font the display did not make is not destroyed, and its variable is kept.
    BoxGlyphFont foreign(16);
    // The font lives on the stack and is entered in the handle table directly. Its handle
    // therefore resolves, but the display does not count it among its own fonts.
    const int32_t foreignHandle = ScriptHandles().HandleOf<FontBase>(&foreign);
    const uint32_t var = Int(foreignHandle);
    EXPECT_EQ(Call(169, {A(var)}), 2);
    EXPECT_EQ(Word(var), foreignHandle);
    const uint32_t empty = Int(0);
    // A variable holding 0 and a missing variable both answer 1, apart from 0 for a destroyed font
    // and 2 for one that is not the display's.
    EXPECT_EQ(Call(169, {A(empty)}), 1);
    EXPECT_EQ(Call(169, {0}), 1);

    // Destroying the default font leaves no default behind.
    const uint32_t firstVar = Int(first);
    EXPECT_EQ(Call(169, {A(firstVar)}), 0);
    EXPECT_EQ(Word(firstVar), 0);
    EXPECT_EQ(Font(first), nullptr);
    EXPECT_EQ(gDefaultFont, nullptr);

    // And so does destroying every font.
    const int32_t second = GlyphFontHandle();
    // The second font becomes the default first, so that 166 has a default to clear.
    EXPECT_EQ(Call(170, {second}), 1);
    EXPECT_EQ(Call(166, {}), 0);
    EXPECT_EQ(Font(second), nullptr);
    EXPECT_EQ(gDefaultFont, nullptr);
    EXPECT_EQ(display.FontCount(), 0u);

    // Unless the default is not the display's to destroy.
    EXPECT_EQ(Call(170, {foreignHandle}), 1);
    EXPECT_EQ(Call(166, {}), 0);
    EXPECT_EQ(gDefaultFont, &foreign);
}

TEST_F(FontNatives, MeasureTextWritesSizeAndTheOffsetsWhereGiven) {
    // "ab" at 16: two 8-pixel characters on one 16-pixel line.
    struct Case {
        const char* name;
        uint8_t effect;
        int32_t dx, dy;
        int32_t width, height, offsetX, offsetY;
    } cases[] = {
        {"plain", 0, 0, 0, 16, 16, 0, 0},
        {"shadow", 1, 3, -2, 19, 18, 0, -2},
        {"edge", 2, 0, 0, 18, 18, -1, -1},
    };
    for (const Case& c : cases) {
        // A new font for each case, as the effect set by 177 stays with the font and would change
        // the next measurement.
        const int32_t font = GdiFontHandle();
        Call(177, {font, c.effect, c.dx, c.dy});
        // No expected value is -7, so a variable the native did not write would show. The shadow
        // case adds 3 to the width and 2 to the height, and its offset is -2 because the shadow
        // lies above the text. An edge adds one pixel on each side: 16 + 2 = 18, starting at -1.
        const uint32_t w = Int(-7), h = Int(-7), ox = Int(-7), oy = Int(-7);
        EXPECT_EQ(Call(187, {font, A(Str("ab")), A(w), A(h), A(ox), A(oy)}), 1) << c.name;
        EXPECT_EQ((std::vector<int32_t>{Word(w), Word(h), Word(ox), Word(oy)}),
                  (std::vector<int32_t>{c.width, c.height, c.offsetX, c.offsetY}))
            << c.name;
    }
    // Without offset variables only the size is written; two lines count two.
    const int32_t font = GdiFontHandle();
    const uint32_t w = Int(-7), h = Int(-7);
    // The result is the number of lines. The widest line has four characters, 4 * 8 = 32, and two
    // lines of 16 are 32 high.
    EXPECT_EQ(Call(187, {font, A(Str("ab\nabcd")), A(w), A(h), 0, 0}), 2);
    EXPECT_EQ(Word(w), 32);
    EXPECT_EQ(Word(h), 32);
    EXPECT_FALSE(faulted);
    // Nothing to measure: 0 and nothing written.
    const uint32_t untouched = Int(-7);
    EXPECT_EQ(Call(187, {font, 0, A(untouched), A(untouched), 0, 0}), 0);
    EXPECT_EQ(Word(untouched), -7);
}

TEST_F(FontNatives, MeasureRotatedTextReportsTheTurnedBox) {
    const int32_t font = GdiFontHandle();
    const uint32_t w = Int(), h = Int(), left = Int(-7), top = Int(-7);
    EXPECT_EQ(Call(188, {font, A(Str("abcd")), A(w), A(h), A(left), A(top)}), 1);
    EXPECT_EQ((std::vector<int32_t>{Word(w), Word(h), Word(left), Word(top)}), (std::vector<int32_t>{32, 16, 0, 0}));
    // Angles are in tenths of a degree, so 900 is a quarter turn and the 32 by 16 box becomes 16
    // by 32.
    ASSERT_EQ(Call(174, {font, 900}), 0);
    EXPECT_EQ(Call(188, {font, A(Str("abcd")), A(w), A(h), A(left), A(top)}), 1);
    EXPECT_EQ(Word(w), 16);
    EXPECT_EQ(Word(h), 32);
    EXPECT_EQ(Word(top), -32);  // a quarter turn anticlockwise lifts the box above the line
}

TEST_F(FontNatives, DrawingNeedsAnObjectImageAndTakesTheDefaultFontForZero) {
    const int32_t image = Image(32, 20);
    const int32_t canvas = DcCanvas(32, 20);
    const int32_t font = GdiFontHandle();
    // The three natives share one slot order: target, x, y, text, font. A target that is no image
    // gives -1, and a font that does not resolve gives 2.
    for (uint32_t native : {190u, 191u, 192u}) {
        EXPECT_EQ(Call(native, {font, 0, 0, A(Str("a")), font}), -1) << native;
        EXPECT_EQ(Call(native, {0, 0, 0, A(Str("a")), font}), -1) << native;
        EXPECT_EQ(Call(native, {image, 0, 0, A(Str("a")), kForged}), 2) << native;
    }
    // No default font yet: the image methods' own no-font code.
    EXPECT_EQ(Call(191, {image, 0, 0, A(Str("a")), 0}), 2);
    EXPECT_EQ(Call(170, {font}), 1);
    EXPECT_EQ(Call(191, {image, 0, 0, A(Str("a")), 0}), 0);
    // The canvas is a second kind of target. It goes through the same call and also takes the
    // default font.
    EXPECT_EQ(Call(191, {canvas, 0, 0, A(Str("a")), 0}), 0);
    EXPECT_EQ(Call(192, {image, 0, 0, A(Str("a")), font}), 2);  // blending needs a glyph font
    EXPECT_EQ(Call(192, {image, 0, 0, A(Str("a")), GlyphFontHandle()}), 0);
}

TEST_F(FontNatives, FormattedTextIsCutToItsBuffer) {
    // 'i' is 8 pixels wide at 16: a picture of 520 of them shows where the text was cut.
    const int32_t font = GdiFontHandle();
    // Native 189 has no font slot, since the values follow the format directly, so it needs a
    // default font. The calls to 190 pass font 0 to draw with the same one.
    ASSERT_EQ(Call(170, {font}), 1);
    const std::string longText(600, 'i');
    // Copies the whole pixel buffer, pitch times height, so that two pictures can be compared byte
    // by byte.
    auto picture = [&](int32_t image) {
        auto* s = DrawingImage(Resolve<ImageBase>(image));
        return std::string(reinterpret_cast<const char*>(s->GetBits()), size_t(s->GetPitch()) * s->GetHeight());
    };
    // Each text gets a canvas of its own, so nothing drawn earlier is part of the comparison. At
    // 4160 pixels it is wider than the 4096 that 512 characters need.
    auto canvas = [&] { return Call(231, {520 * 8, 16, 32, 1}); };
    const int32_t formatted = canvas(), cut = canvas(), whole = canvas();
    // 600 characters go in and the picture must equal that of 511, which is a 512-byte buffer less
    // its terminator.
    EXPECT_EQ(Call(189, {formatted, 0, 0, A(Str("%s")), A(Str(longText))}), 0);
    EXPECT_EQ(Call(190, {cut, 0, 0, A(Str(std::string(511, 'i'))), 0}), 0);
    EXPECT_EQ(Call(190, {whole, 0, 0, A(Str(std::string(512, 'i'))), 0}), 0);
    EXPECT_EQ(picture(formatted), picture(cut));
    // Shows that one more character does change the picture. Without this the comparison above
    // could pass on a canvas too narrow to show the cut.
    EXPECT_NE(picture(formatted), picture(whole));
    // Values follow the format from slot 4 on.
    const int32_t a = canvas(), b = canvas();
    // The number is passed in its slot as it is, the string as an address in script memory.
    EXPECT_EQ(Call(189, {a, 2, 0, A(Str("%d-%s")), 42, A(Str("x"))}), 0);
    EXPECT_EQ(Call(190, {b, 2, 0, A(Str("42-x")), 0}), 0);
    EXPECT_EQ(picture(a), picture(b));
    EXPECT_EQ(Call(189, {font, 0, 0, A(Str("%d")), 1}), -1);
}

TEST_F(FontNatives, FontListIsReadByIndex) {
    const int32_t count = Call(193, {0, 0});
    // An empty list has to stop the test here, because the next line reads entry 0.
    ASSERT_GT(count, 0);
    const std::string first = ScriptFontList().fonts[0].lfFaceName;
    // The filling leaves no zero byte, so the name reads back correctly only if the native writes
    // the terminator too.
    const uint32_t buffer = Buf(40, 'x');
    EXPECT_EQ(Call(194, {0, A(buffer)}), 1);
    EXPECT_EQ(Text(buffer), first);
    // An index past the end also empties the buffer, so a script that ignores the result does not
    // read the previous name again.
    EXPECT_EQ(Call(194, {count, A(buffer)}), 0);
    EXPECT_EQ(Text(buffer), "");
    EXPECT_EQ(Call(194, {-1, A(buffer)}), 0);
    // A buffer too short for the name faults instead of writing past its block.
    const uint32_t tiny = Buf(16);
    // The address is 12 bytes into a 16-byte block and leaves four bytes, so what counts is the
    // room up to the block's end, not the block's size.
    Call(194, {0, A(tiny + 12)});
    EXPECT_TRUE(faulted);

    // The pointer is a copy in script memory, the same while the name stays.
    const int32_t copy = Call(195, {0});
    ASSERT_NE(copy, 0);
    EXPECT_EQ(Text(static_cast<uint32_t>(copy)), first);
    EXPECT_EQ(Call(195, {0}), copy);
    EXPECT_EQ(Call(195, {count}), 0);
    EXPECT_EQ(Call(195, {-1}), 0);
    // The list is shared by the natives and not held by the fixture, so it is cleared here.
    ClearScriptFontList();
}

}  // namespace
}  // namespace pmk::testsupport
