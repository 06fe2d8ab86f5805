/*
 * Tests GdiFont's measuring, setters and drawing against a fake font service whose glyphs are
 * plain boxes, so expected sizes and pixels can be worked out by hand. The fixture puts trig
 * tables and a coverage recorder into two globals before each test and resets them afterwards.
 * Drawing to a surface reaches the recorder through gCoverageDrawing, and a test can then read
 * back the list of calls; two tests install the real blitters instead and look at pixels. Drawing
 * to a device context is checked on an 8-bit surface, byte by byte. A font needs a successful
 * SetFont before it measures or draws.
 */
#include "text_ui/fonts/GdiFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/BlendTables.h"
#include "graphics/DibSurface.h"
#include "graphics/Kernels.h"
#include "graphics/TrigTables.h"
#include "tests/support/FakeFontService.h"
#include "text_ui/fonts/CoverageDrawing.h"

namespace pmk {
namespace {

using testsupport::ScopedFakeFonts;

// Records every coverage operation: which, the colour, where, and the coverage's peak.
class RecordingCoverage : public CoverageDrawing {
public:
    // Threshold and blend fill the fields as named. A spread has no colour or place, so it stores
    // colour 0, its strength in x and its radius in y.
    struct Call {
        std::string op;
        uint32_t colour;
        int32_t x, y, width, height;
        uint8_t peak;
    };
    void Threshold(ImageBase&, const uint8_t* c, uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h,
                   int32_t pitch) override {
        calls.push_back({"threshold", colour, x, y, w, h, Peak(c, w, h, pitch)});
    }
    void Blend(ImageBase&, const uint8_t* c, uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pitch,
               int32_t) override {
        calls.push_back({"blend", colour, x, y, w, h, Peak(c, w, h, pitch)});
    }
    bool Spread(uint8_t*, int32_t, int32_t, const uint8_t* s, int32_t sp, int32_t w, int32_t h, int32_t strength,
                int32_t radius, int32_t normaliser) override {
        calls.push_back({"spread", 0, strength, radius, w, h, Peak(s, w, h, sp)});
        EXPECT_EQ(normaliser, 6553);
        return true;
    }
    // Walks w bytes of each row and steps by pitch, so padding at the row ends never counts. An
    // empty box gives 0.
    static uint8_t Peak(const uint8_t* c, int32_t w, int32_t h, int32_t pitch) {
        uint8_t peak = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) peak = std::max(peak, c[y * pitch + x]);
        return peak;
    }
    std::vector<Call> calls;
};

// gtest builds a new fixture for each test, so the recorder starts with an empty call list. The
// blend tables are set up once for the whole suite.
struct Fixture : testing::Test {
    ScopedFakeFonts fonts;
    TrigTables trig;
    RecordingCoverage coverage;
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        gTrigTables = &trig;
        gCoverageDrawing = &coverage;
    }
    void TearDown() override {
        // The global points at a member of this fixture, which is destroyed after TearDown, so it
        // must be cleared here. The coverage global goes back to the blitters for the same reason.
        gTrigTables = nullptr;
        gCoverageDrawing = &BlitterCoverageDrawing();
    }
};

using GdiFontTest = Fixture;

TEST_F(GdiFontTest, MeasuresLinesEffectsAndItalic) {
    GdiFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    font.lineSpacing = 3;
    struct Case {
        const char* text;
        TextEffect effect;
        int32_t sx, sy;
        bool italic;
        int lines;
        int32_t cx, cy, ox, oy, count;
    };
    // At height 16 a two-byte character is 16 wide and any other 8. So "ab" is 16 x 16, a shadow
    // of (-2, 3) makes it 18 x 19 with the origin 2 to the left, and an edge adds one pixel on
    // every side whatever the shadow fields hold. Italic adds 5 to the width. The line feed is not
    // in the count, and empty text is still one line of height 16 and width 0.
    const Case cases[] = {
        {"\x82\xa0\nab", TextEffect::None, 0, 0, false, 2, 16, 35, 0, 0, 3},  // cy1 + spacing + cy2
        {"abc\n\x82\xa0", TextEffect::None, 0, 0, false, 2, 24, 35, 0, 0, 4},
        {"ab", TextEffect::Shadow, -2, 3, false, 1, 18, 19, -2, 0, 2},
        {"ab", TextEffect::Edge, 5, 5, false, 1, 18, 18, -1, -1, 2},
        {"ab", TextEffect::None, 0, 0, true, 1, 21, 16, 0, 0, 2},
        {"a\x82", TextEffect::None, 0, 0, false, 1, 16, 16, 0, 0, 2},  // lone lead byte: one missing glyph
        {"", TextEffect::None, 0, 0, false, 1, 0, 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        font.effect = c.effect;
        font.shadowX = c.sx;
        font.shadowY = c.sy;
        // The effect and shadow are plain fields read when measuring, while italic belongs to the
        // realised font and has to go through a setter.
        ASSERT_EQ(font.SetBold(false, c.italic), 0);
        platform::SIZE size;
        // Starting values that no row expects, so an output left unwritten fails the checks below.
        int32_t ox = 9, oy = 9, count = -1;
        EXPECT_EQ(font.MeasureText(c.text, &size, &ox, &oy, true, &count), c.lines);
        EXPECT_EQ(size.cx, c.cx);
        EXPECT_EQ(size.cy, c.cy);
        EXPECT_EQ(ox, c.ox);
        EXPECT_EQ(oy, c.oy);
        EXPECT_EQ(count, c.count);
    }
    platform::SIZE size;
    // Null text gives 0 lines, unlike empty text, which gives 1. A font that was never realised
    // also gives 0.
    EXPECT_EQ(font.MeasureText(nullptr, &size, nullptr, nullptr, true, nullptr), 0);
    GdiFont unrealised;
    EXPECT_EQ(unrealised.MeasureText("ab", &size, nullptr, nullptr, true, nullptr), 0);
}

TEST_F(GdiFontTest, RotatedRect) {
    GdiFont font;
    struct Case {
        int32_t angle;
        Rect want;
    };
    // Angles are in tenths of a degree, counter-clockwise from the baseline. At 900 the 100 x 20
    // box runs upwards from the pen, so its 100 becomes the height above y = 0 and its 20 the
    // width to the right; at 2700 it runs downwards and its 20 lies to the left.
    const Case cases[] = {
        {0, Rect{0, 0, 100, 20}},
        {900, Rect{0, -100, 20, 0}},
        {2700, Rect{-20, 0, 0, 100}},
    };
    for (const Case& c : cases) {
        font.logFont.lfEscapement = c.angle;
        Rect r;
        font.GetRotatedRect(&r, 0, 0, 100, 20);
        EXPECT_EQ(r, c.want) << c.angle;
    }
    gTrigTables = nullptr;  // without the tables the box stays put
    Rect r;
    // The font still holds the 2700 of the last row, so an unturned result comes from the missing
    // tables: 3 + 100 = 103 and 4 + 20 = 24.
    font.GetRotatedRect(&r, 3, 4, 100, 20);
    EXPECT_EQ(r, (Rect{3, 4, 103, 24}));
}

TEST_F(GdiFontTest, SettersRealiseOnlyOnChange) {
    GdiFont font;
    ASSERT_EQ(font.SetFont(-20, true, true, "IPAPGothic"), 0);
    EXPECT_EQ(font.logFont.lfHeight, -20);
    EXPECT_EQ(font.logFont.lfWeight, 700);
    int opens = fonts.service.opens;
    // Height 20 counts as equal to the stored -20, so the sign alone is no reason to open the font
    // again. The count of opens is compared after three such calls.
    EXPECT_EQ(font.SetHeight(20), 0);
    EXPECT_EQ(font.SetFace("IPAPGothic"), 0);
    EXPECT_EQ(font.SetAngle(0), 0);
    EXPECT_EQ(fonts.service.opens, opens);
    // A null face is refused with 2, and the count at the end shows that it opened nothing.
    EXPECT_EQ(font.SetFace(nullptr), 2);
    EXPECT_EQ(font.SetHeight(-2000), 0);  // heights past 1023 are kept whole
    EXPECT_EQ(font.logFont.lfHeight, -2000);
    EXPECT_EQ(fonts.service.requests.back().em, 2000);
    EXPECT_EQ(font.SetAngle(900), 0);
    EXPECT_EQ(font.logFont.lfOrientation, 900);
    // One open for the height of -2000 and one for the angle of 900.
    EXPECT_EQ(fonts.service.opens, opens + 2);
    EXPECT_EQ(font.SetHeight(5000), 1);  // beyond what can be created: released
    // A failed realise does not fall back to the previous font: the handle is gone and measuring
    // reports 0 lines until a setter succeeds.
    EXPECT_EQ(font.GetFontHandle(), nullptr);
    platform::SIZE size;
    EXPECT_EQ(font.MeasureText("a", &size, nullptr, nullptr, false, nullptr), 0);
}

// A font without a background flag of its own.
class PlainFont : public GdiFont {
public:
    int GetKind() const override { return 1; }

protected:
    // SetBackground hands the flag to this virtual and stores the colour itself. With an empty
    // override the colour changes and the flag keeps its initial value of true.
    void SetTransparentBackground(bool) override {}
};

TEST_F(GdiFontTest, BackgroundFlagOnlyWhereTheFontHasOne) {
    GdiFont gdi;
    gdi.SetBackground(false, 1, 2, 3);
    EXPECT_FALSE(gdi.transparentBackground);
    EXPECT_EQ(gdi.background.b, 3);
    PlainFont other;
    other.SetBackground(false, 4, 5, 6);
    EXPECT_TRUE(other.transparentBackground);
    EXPECT_EQ(other.background.r, 4);
}

// An 8-bit grey DIB surface with its own DC.
struct Grey {
    DibSurface dib;
    Grey(int w, int h) {
        // ASSERT macros contain a return that a constructor does not accept, so a failed Create is
        // reported here but the test runs on.
        EXPECT_EQ(dib.Create(w, h, 8, 1), 0);
        // The tests compare pixel bytes with the grey levels of the font's colours, which works
        // only while palette entry n is grey level n.
        dib.SetPalette(nullptr, 256, 0);
    }
    // One byte is one pixel at this depth. The coordinates are not checked, so they must lie
    // inside the surface.
    uint8_t At(int x, int y) const { return dib.GetRowPointer(y)[x]; }
};

TEST_F(GdiFontTest, DrawToDCEffectsAndBackground) {
    GdiFont font;
    ASSERT_EQ(font.SetFont(16, false, false, ""), 0);
    font.textColor = Rgb{200, 200, 200};
    font.effectColor = Rgb{50, 50, 50};
    font.background = Rgb{9, 9, 9};
    {
        Grey g(40, 20);
        font.effect = TextEffect::Edge;
        // The pen is at (2, 2) and the ink starts at (3, 3). The edge therefore covers column 2
        // and the corner (2, 2), and column 1 stays empty.
        EXPECT_EQ(font.DrawToDC(g.dib.GetDC(), 2, 2, "a"), 0);
        EXPECT_EQ(g.At(4, 4), 200);  // the box of 'a' starts at pen + (1, 1)
        EXPECT_EQ(g.At(2, 4), 50);   // one pixel of edge to its left
        EXPECT_EQ(g.At(1, 4), 0);
        EXPECT_EQ(g.At(2, 2), 50);   // and diagonally
    }
    {
        Grey g(40, 40);
        font.effect = TextEffect::Shadow;
        font.shadowX = 2;
        font.shadowY = 2;
        // The cell is 8 x 16 and the shadow (2, 2), so the filled box is 10 x 18: (9, 17) is its
        // last pixel and (10, 18) the first one past its corner. The shadow's ink starts at (3,
        // 3), which puts (7, 3) in the shadow but beyond the text's own ink, whose columns end at
        // 6.
        font.transparentBackground = false;  // with an effect: the line's box, widened to the shadow
        EXPECT_EQ(font.DrawToDC(g.dib.GetDC(), 0, 0, "a"), 0);
        EXPECT_EQ(g.At(0, 0), 9);
        EXPECT_EQ(g.At(9, 17), 9);
        EXPECT_EQ(g.At(10, 18), 0);
        EXPECT_EQ(g.At(7, 3), 50);  // the shadow past the text's right edge
    }
    {
        Grey g(40, 40);
        // The same font goes on from the block above, so the opaque background and its colour
        // still apply.
        font.effect = TextEffect::None;  // no effect: TextOutA fills the cell itself
        // With no line spacing the second line's cell covers y 16 to 31 and x 0 to 7, and its ink
        // starts at (1, 17).
        EXPECT_EQ(font.DrawToDC(g.dib.GetDC(), 0, 0, "a\na"), 0);
        EXPECT_EQ(g.At(0, 0), 9);
        EXPECT_EQ(g.At(7, 31), 9);  // second line one em lower
        EXPECT_EQ(g.At(8, 31), 0);
        EXPECT_EQ(g.At(1, 17), 200);
    }
    GdiFont none;
    // An unrealised font is reported with 1 and the null device context does no harm.
    EXPECT_EQ(none.DrawToDC(nullptr, 0, 0, "a"), 1);
}

// Lines drawn through a device context from a script's far place, with far
// shadows: the pens and boxes stop at the range's ends and nothing lands.
TEST_F(GdiFontTest, DrawToDCAtTheEndsOfTheRange) {
    struct Case {
        int32_t place, shadow;
        TextEffect effect;
    } cases[] = {{INT32_MAX - 4, INT32_MAX, TextEffect::Shadow},
                 {INT32_MIN, INT32_MIN, TextEffect::Shadow},
                 {INT32_MAX, 0, TextEffect::Edge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        GdiFont font;
        ASSERT_EQ(font.SetFont(16, false, false, ""), 0);
        font.textColor = Rgb{200, 200, 200};
        font.effect = c.effect;
        // Place and shadow lie at the same end of the range, so in the shadow rows their sum goes
        // past 32 bits: INT32_MAX - 4 + INT32_MAX, for example. It has to be held at the end,
        // since a wrapped sum could come back onto the surface.
        font.shadowX = font.shadowY = c.shadow;
        font.transparentBackground = false;
        // A 16-pixel line plus this spacing already exceeds 32 bits, so the three lines also test
        // the step from one line to the next.
        font.lineSpacing = INT32_MAX;
        Grey g(40, 40);
        EXPECT_EQ(font.DrawToDC(g.dib.GetDC(), c.place, c.place, "ab\nab\nab"), 0);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(g.At(x, y), 0) << x << "," << y;
    }
}

TEST_F(GdiFontTest, DrawToSurfaceOrders) {
    DibSurface image;
    ASSERT_EQ(image.Create(64, 32, 32, 0), 0);
    GdiFont font;
    ASSERT_EQ(font.SetFont(16, false, false, ""), 0);
    font.textColor = Rgb{1, 2, 3};
    font.effectColor = Rgb{4, 5, 6};
    Rect out;
    // Antialiased (the default) through the 4x DIB: full coverage after the reduction.
    font.effect = TextEffect::Edge;
    // Antialias is left at its default, so one call yields three operations in a fixed order:
    // spread the coverage, blend the spread in the effect colour, then blend the text over it. The
    // reverse order would paint the edge over the letters.
    ASSERT_EQ(font.DrawToSurface(image, 10, 5, "ab", &out, nullptr), 0);
    // "ab" is 16 x 16 and the edge adds one pixel all round: 10 - 1 = 9, 5 - 1 = 4, 9 + 18 = 27
    // and 4 + 18 = 22.
    EXPECT_EQ(out, (Rect{9, 4, 27, 22}));
    ASSERT_EQ(coverage.calls.size(), 3u);
    EXPECT_EQ(coverage.calls[0].op, "spread");
    // For a spread, x holds the strength. The width of 16 is that of the text, without the edge's
    // margins.
    EXPECT_EQ(coverage.calls[0].x, 512);
    EXPECT_EQ(coverage.calls[0].width, 16);
    EXPECT_EQ(coverage.calls[1].op, "blend");
    EXPECT_EQ(coverage.calls[1].colour, 0x040506u);
    EXPECT_EQ(coverage.calls[1].x, 9);
    EXPECT_EQ(coverage.calls[2].colour, 0x010203u);
    uint8_t full[16];
    std::memset(full, 15, sizeof(full));
    // Reduces one 4 x 4 block in place, leaving the result in the first byte. The expected peak
    // comes from the same kernel the font draws through, so it follows the kernel if its rounding
    // changes.
    ReduceCoverage4x4(full, 4, 1, 1);
    EXPECT_EQ(coverage.calls[2].peak, full[0]);  // a whole 4 x 4 block of ink

    // Emptied so that the indices below count from the second drawing.
    coverage.calls.clear();
    font.SetAntialias(0);
    font.effect = TextEffect::Shadow;
    font.shadowX = 3;
    font.shadowY = -2;
    // With antialiasing off the coverage goes through Threshold and needs no spread for a shadow.
    // The shadow comes first, at 10 + 3 = 13 and 5 - 2 = 3, then the text at x 10.
    ASSERT_EQ(font.DrawToSurface(image, 10, 5, "ab", &out, nullptr), 0);
    // The box joins text and shadow: the top rises by 2 to 3, the right side is 10 + 16 + 3 = 29
    // and the bottom stays at the text's 5 + 16 = 21.
    EXPECT_EQ(out, (Rect{10, 3, 29, 21}));
    ASSERT_EQ(coverage.calls.size(), 2u);
    EXPECT_EQ(coverage.calls[0].op, "threshold");
    EXPECT_EQ(coverage.calls[0].x, 13);
    EXPECT_EQ(coverage.calls[0].y, 3);
    EXPECT_EQ(coverage.calls[1].x, 10);
    EXPECT_EQ(coverage.calls[1].peak, 255);

    DibSurface empty;
    // A surface on which Create was never called is refused with 1.
    EXPECT_EQ(font.DrawToSurface(empty, 0, 0, "a", &out, nullptr), 1);
}

TEST_F(GdiFontTest, DrawToSurfaceThroughTheBlitters) {
    // Replaces the recorder that SetUp installed, because this test looks at the pixels
    // themselves. TearDown leaves the blitters in place for whatever runs next.
    gCoverageDrawing = &BlitterCoverageDrawing();
    struct Case {
        uint8_t antialias;
        TextEffect effect;
        int32_t outside;  // the column left of the ink: the box starts 1 px (1/4 px at 4x) past the pen
    };
    for (const Case c : {Case{0, TextEffect::None, 4}, Case{0, TextEffect::Edge, 4}, Case{2, TextEffect::None, 3},
                         Case{2, TextEffect::Edge, 3}}) {
        SCOPED_TRACE(c.antialias + static_cast<int>(c.effect));
        DibSurface image;
        ASSERT_EQ(image.Create(40, 24, 32, 0), 0);
        GdiFont font;
        ASSERT_EQ(font.SetFont(16, false, false, ""), 0);
        font.SetAntialias(c.antialias);
        font.effect = c.effect;
        font.textColor = Rgb{255, 0, 0};
        font.effectColor = Rgb{0, 0, 255};
        Rect out;
        ASSERT_EQ(font.DrawToSurface(image, 4, 4, "a", &out, nullptr), 0);
        // The pen is at 4 and the glyph 8 wide, so (8, 10) is well inside the ink in both modes.
        // The mask drops the top byte, which is not under test here.
        const uint32_t inside = image.GetPixel(8, 10) & 0xFFFFFF;
        // A coverage of 246 out of 255 still gives at least 0xF0 of red, and lets about 9 of the
        // edge's blue remain, within the limit of 16.
        EXPECT_GE(inside >> 16, 0xF0u);
        EXPECT_EQ(inside & 0xFF00, 0u);
        EXPECT_LE(inside & 0xFF, 16u);  // a 4x block reduces to 246, so a trace of the edge shows through
        EXPECT_EQ(image.GetPixel(30, 10) & 0xFFFFFF, 0u);  // past the text
        const uint32_t edge = image.GetPixel(c.outside, 10) & 0xFFFFFF;
        if (c.effect == TextEffect::Edge) {
            // Just outside the ink the pixel must carry some of the blue edge and no red, so the
            // text's coverage has not leaked into that column.
            EXPECT_NE(edge & 0xFF, 0u);
            EXPECT_EQ(edge & 0xFF0000, 0u);
        } else {
            EXPECT_EQ(edge, 0u);
        }
    }
}

TEST_F(GdiFontTest, DrawToSurfaceAlphaWritesCoverageAsAlpha) {
    DibSurface image;
    ASSERT_EQ(image.Create(40, 20, 32, 0), 0);
    GdiFont font;
    ASSERT_EQ(font.SetFont(16, false, false, ""), 0);
    font.SetAntialias(0);
    font.textColor = Rgb{0x11, 0x22, 0x33};
    Rect out;
    // The whole text box is written with the text colour, and the coverage goes into the top byte.
    // A pixel without ink therefore holds 0x00112233, which differs from the 0 of an untouched
    // one.
    ASSERT_EQ(font.DrawToSurfaceAlpha(image, 2, 1, "a", &out, nullptr), 0);
    EXPECT_EQ(out, (Rect{2, 1, 10, 17}));
    EXPECT_EQ(image.GetPixel(3, 2), 0xFF112233u);  // inside the glyph box
    EXPECT_EQ(image.GetPixel(2, 1), 0x00112233u);  // the text box, no ink
    EXPECT_EQ(image.GetPixel(12, 1), 0u);          // outside the box
    DibSurface grey;
    ASSERT_EQ(grey.Create(8, 8, 8, 0), 0);
    // An 8-bit surface has no room for alpha and is refused with 1.
    EXPECT_EQ(font.DrawToSurfaceAlpha(grey, 0, 0, "a", &out, nullptr), 1);
}

// Text drawn from a script's place at the ends of the 32-bit range: the box
// stops at the range's end and nothing lands on the picture.
TEST_F(GdiFontTest, PlacesAtTheEndsOfTheRangeHoldThere) {
    gCoverageDrawing = &BlitterCoverageDrawing();
    struct Case {
        int32_t x;
        TextEffect effect;
        uint8_t antialias;
        int32_t shadow;
        int result;  // 2: a shadow that far needs a work picture too large to make
    } cases[] = {{INT32_MAX - 4, TextEffect::Shadow, 2, 3, 0},
                 {INT32_MAX - 4, TextEffect::Edge, 0, 3, 0},
                 {INT32_MIN, TextEffect::Shadow, 0, INT32_MIN, 2},
                 {INT32_MIN, TextEffect::Shadow, 2, INT32_MAX, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        DibSurface image;
        ASSERT_EQ(image.Create(40, 20, 32, 0), 0);
        GdiFont font;
        ASSERT_EQ(font.SetFont(16, false, false, ""), 0);
        font.SetAntialias(c.antialias);
        font.effect = c.effect;
        font.shadowX = font.shadowY = c.shadow;
        Rect out;
        // Both kinds of drawing must give the same result. In the failing rows the box would have
        // to reach from the text to a shadow some two thousand million pixels away, so 2 is
        // returned before anything is drawn.
        ASSERT_EQ(font.DrawToSurface(image, c.x, c.x, "ab", &out, nullptr), c.result);
        // The box is checked just for the rows that draw. Its right side would be at least
        // INT32_MAX - 4 + 16, so it is held at INT32_MAX.
        if (c.x > 0) {
            EXPECT_EQ(out.right, INT32_MAX);
        }
        ASSERT_EQ(font.DrawToSurfaceAlpha(image, c.x, c.x, "ab", &out, nullptr), c.result);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(image.GetPixel(x, y), 0u) << x << "," << y;
    }
}

}  // namespace
}  // namespace pmk
