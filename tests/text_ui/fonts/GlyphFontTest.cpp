/*
 * Tests GlyphFont from the reading of its text codes to finished pixels, using box glyphs whose
 * metrics follow from the height alone. ReadTextCode splits a string into characters, pictures and
 * line feeds; GetGlyph turns a code into a cached glyph, plain or with its edge spread; the
 * drawing calls place those glyphs along a pen and report the box and the final pen. The tests
 * follow that path, checking first the codes, then metrics, angles and cache, then colour,
 * gradient and alpha. The trig tables and the image decoders must be in place first, which the
 * fixture sees to. Several tests set the global cache limit and put it back, since a font takes it
 * over when constructed.
 */
#include "text_ui/fonts/GlyphFont.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/BlendTables.h"
#include "graphics/DibSurface.h"
#include "graphics/TrigTables.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/ImageFolder.h"
#include "text_ui/fonts/ImageGlyphSet.h"

namespace pmk {
namespace {

using testsupport::ScopedFakeFonts;

// The box-glyph fonts: at em F a two-byte character advances F, others F/2; the ascent is
// F - F/8 and a glyph's ink is its cell one pixel in on every side.
struct GlyphFontTest : testing::Test {
    ScopedFakeFonts fonts;
    testsupport::ImageFolder images;  // the image decoders picture glyphs load through
    TrigTables trig;
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override { gTrigTables = &trig; }
    void TearDown() override { gTrigTables = nullptr; }

    static void Make(DibSurface& dib, int w, int h, int bpp = 32) { ASSERT_EQ(dib.Create(w, h, bpp, 0), 0); }
    // Reads the whole 32-bit word, alpha included, so it suits 32-bit surfaces only. Tests that
    // care just about colour mask the top byte off.
    static uint32_t Pixel(const DibSurface& d, int x, int y) {
        return reinterpret_cast<const uint32_t*>(d.GetRowPointer(y))[x];
    }
    // An 8-bit sheet of count cells of w x h, each filled with 255.
    static std::vector<uint8_t> Sheet(int cells, int w, int h) {
        // The cells lie side by side in one top-down row. Every pixel is index 255, white in the
        // grey ramp, so each cell is a solid block whose extent can be checked at its corners.
        testsupport::BmpSpec spec{8, cells * w, -h};
        for (uint32_t i = 0; i < 256; ++i) spec.table.push_back(i * 0x010101u);
        return testsupport::BuildBmp(spec, std::vector<uint32_t>(static_cast<size_t>(cells * w * h), 255));
    }
};

// Reading codes needs neither fonts nor tables, so this test does without the fixture.
TEST(TextCodes, ReadAsTheStringGoes) {
    using K = TextCode::Kind;
    struct Step {
        K kind;
        uint32_t code;
    };
    struct Case {
        const char* text;
        std::vector<Step> steps;
    };
    // After a single '@' come up to seven digits; none at all means picture 0, and an eighth is an
    // ordinary character. A doubled '@' is one literal '@'. A lead byte is joined with the byte
    // after it, 0x82 and 0xA0 giving 0x82A0, before any '@' is looked for, so the '@' in "\xe0@"
    // starts no picture.
    const Case cases[] = {
        {"@@", {{K::Character, '@'}}},
        {"@12x", {{K::Picture, 12}, {K::Character, 'x'}}},
        {"@x", {{K::Picture, 0}, {K::Character, 'x'}}},
        {"@12345678", {{K::Picture, 1234567}, {K::Character, '8'}}},
        {"@", {{K::Picture, 0}}},
        {"a\nb", {{K::Character, 'a'}, {K::NewLine, 0}, {K::Character, 'b'}}},
        {"\x82\xa0@@@1", {{K::Character, 0x82A0}, {K::Character, '@'}, {K::Picture, 1}}},
        {"a\x82", {{K::Character, 'a'}, {K::Character, 0x82}}},  // the lead byte alone; the NUL stays the end
        {"\xe0@", {{K::Character, 0xE040}}},                     // a lead byte takes any next byte
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        for (const Step& want : c.steps) {
            // Each call moves p past the code it returns.
            const TextCode got = ReadTextCode(&p);
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.code, want.code);
        }
        EXPECT_EQ(ReadTextCode(&p).kind, K::End);
        // At the end p stays on the NUL, so a caller that reads once too often does not run past
        // the string.
        EXPECT_EQ(ReadTextCode(&p).kind, K::End) << "the end is sticky";
        // A line feed counts here: "a\nb" gives 3. The count from MeasureText leaves line feeds
        // out.
        EXPECT_EQ(CountTextCharacters(c.text), static_cast<int32_t>(c.steps.size()));
    }
    EXPECT_EQ(CountTextCharacters(nullptr), 0);
}

TEST_F(GlyphFontTest, RealizeTakesTheAscentAndRefusesHugeHeights) {
    GlyphFont font;
    EXPECT_EQ(font.MeasureText("a", nullptr, nullptr, nullptr, false, nullptr), 0);
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    EXPECT_EQ(font.AscentOffset().x, 0);
    // 16 - 16 / 8 = 14.
    EXPECT_EQ(font.AscentOffset().y, 14);
    // The failed realise drops the font that worked before, so the handle is null and drawing
    // returns 1 rather than using the old height.
    EXPECT_EQ(font.SetFont(5000, false, false, nullptr), 2);
    EXPECT_EQ(font.GetFontHandle(), nullptr);
    DibSurface image;
    Make(image, 8, 8);
    EXPECT_EQ(font.DrawToSurface(image, 0, 0, "a", nullptr, nullptr), 1) << "no font after a failed realise";
    // A null face has its own result, 3, apart from the 2 of a failed realise.
    EXPECT_EQ(font.SetFace(nullptr), 3);
}

TEST_F(GlyphFontTest, DrawsBoxGlyphsAndReportsBoxAndPen) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    font.textColor = Rgb{0x10, 0x20, 0x30};
    DibSurface image;
    Make(image, 40, 20);
    Rect out;
    platform::POINT end{};
    ASSERT_EQ(font.DrawToSurface(image, 2, 3, "a\x82\xa0", &out, &end), 0);
    // 'a': advance 8, ink 6 x 14 at pen + (1, 1); the two-byte one: advance 16, ink 14 x 14.
    EXPECT_EQ(out, (Rect{3, 4, 2 + 8 + 1 + 14, 4 + 14}));
    // The box above covers the ink, while the pen moves by full advances: 2 + 8 + 16 = 26 against
    // a right side of 25.
    EXPECT_EQ(end.x, 2 + 8 + 16);
    EXPECT_EQ(end.y, 3);
    EXPECT_EQ(Pixel(image, 3, 4) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(Pixel(image, 2, 4), 0u);
    // The last ink column has coverage 128: half way.
    const uint32_t half = Pixel(image, 8, 4) >> 16 & 0xFF;
    // Red 0x10 at about half coverage over black must land strictly between 0 and 0x10. The exact
    // value depends on the blend's rounding and is left open.
    EXPECT_GT(half, 0u);
    EXPECT_LT(half, 0x10u);

    // A glyph cut at the top left reports only its visible box.
    DibSurface cut;
    Make(cut, 40, 20);
    // The ink would cover x -3 to 2 and y -5 to 8. Cut at the picture's edge, the box is (0, 0, 3,
    // 9).
    ASSERT_EQ(font.DrawToSurface(cut, -4, -6, "a", &out, nullptr), 0);
    EXPECT_EQ(out, (Rect{0, 0, -4 + 1 + 6, -6 + 1 + 14}));
}

TEST_F(GlyphFontTest, TextCodesDrawPicturesAndSkipMissingOnes) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    DibSurface image;
    Make(image, 120, 20);
    platform::POINT end{};
    struct Case {
        const char* text;
        int32_t penX;
    };
    // Before any set every picture is missing: skipped without moving the pen.
    ASSERT_EQ(font.DrawToSurface(image, 0, 0, "@3a", nullptr, &end), 0);
    EXPECT_EQ(end.x, 8);
    // Thirteen cells of 10 x 12, so the valid numbers are 0 to 12.
    const auto sheet = Sheet(13, 10, 12);
    ASSERT_EQ(font.LoadImageGlyphsMemory(sheet.data(), static_cast<uint32_t>(sheet.size()), 13, 10, 12,
                                         ImageGlyphSet::kMainCells),
              0);
    // A picture advances by its cell width of 10 and a character by 8. In the last row the line
    // feed puts x back to 0, so just the 10 of "@2" remains.
    const Case cases[] = {
        {"@@", 8},         // one '@'
        {"@12x", 10 + 8},  // picture 12, then 'x'
        {"@x", 10 + 8},    // picture 0, then 'x'
        {"@13", 0},        // past the count
        {"@12345678", 8},  // picture 1234567 is missing; '8' draws
        {"@0@1\n@2", 10},  // LF starts the line again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(font.DrawToSurface(image, 0, 0, c.text, nullptr, &end), 0);
        EXPECT_EQ(end.x, c.penX);
    }
    platform::SIZE size;
    int32_t count = 0;
    // The wider line is 10 + 8 = 18. Both lines are 16 high, as the line height comes from the
    // font and not from the 12-row picture. The count takes the picture, the 'x' and the one '@'.
    EXPECT_EQ(font.MeasureText("@12x\n@@", &size, nullptr, nullptr, false, &count), 2);
    EXPECT_EQ(size.cx, 18);
    EXPECT_EQ(size.cy, 32);
    EXPECT_EQ(count, 3);
    // The picture takes the text colour.
    DibSurface picture;
    Make(picture, 20, 20);
    font.textColor = Rgb{0, 0, 0xFF};
    ASSERT_EQ(font.DrawToSurface(picture, 0, 0, "@1", nullptr, nullptr), 0);
    // A picture fills its cell from the pen without the one-pixel inset of the box glyphs: (0, 0)
    // and (9, 11) are its corners and column 10 stays empty.
    EXPECT_EQ(Pixel(picture, 0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Pixel(picture, 9, 11) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Pixel(picture, 10, 0), 0u);
}

TEST_F(GlyphFontTest, MeasuresLinesEffectsItalicAndBold) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    font.lineSpacing = 3;
    struct Case {
        const char* text;
        TextEffect effect;
        bool bold, italic;
        int lines;
        int32_t cx, cy, ox, oy, count;
    };
    // The edge adds 2 on every side, so 16 x 16 becomes 20 x 20 from (-2, -2). The shadow of (-3,
    // 3) widens the box by 3 to the left and 3 downwards. Bold is added per character and then
    // summed: 8 + 0 + 1 = 9, twice, makes 18.
    const Case cases[] = {
        {"\x82\xa0\nab", TextEffect::None, false, false, 2, 16, 35, 0, 0, 3},
        {"ab", TextEffect::Edge, false, false, 1, 20, 20, -2, -2, 2},  // radius 2 each side
        {"ab", TextEffect::Shadow, false, false, 1, 19, 19, -3, 0, 2},
        {"ab", TextEffect::None, false, true, 1, 21, 16, 0, 0, 2},
        {"ab", TextEffect::None, true, false, 1, 18, 16, 0, 0, 2},  // each 8 + 8/50 + 1
        {"\x82\xa0", TextEffect::None, true, false, 1, 17, 16, 0, 0, 1},
        {"", TextEffect::None, false, false, 1, 0, 16, 0, 0, 0},
    };
    // The offsets stay set for all the rows; the rows without a shadow show that they are then
    // ignored.
    font.shadowX = -3;
    font.shadowY = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        font.effect = c.effect;
        // The edge and shadow are fields, but bold and italic change the realised font, so the
        // same object is realised again from row to row.
        font.SetBold(c.bold, c.italic);
        platform::SIZE size;
        int32_t ox = 9, oy = 9, count = -1;
        EXPECT_EQ(font.MeasureText(c.text, &size, &ox, &oy, true, &count), c.lines);
        EXPECT_EQ(size.cx, c.cx);
        EXPECT_EQ(size.cy, c.cy);
        EXPECT_EQ(ox, c.ox);
        EXPECT_EQ(oy, c.oy);
        EXPECT_EQ(count, c.count);
    }
}

TEST_F(GlyphFontTest, BoldAdvancesByTheCompanionExtent) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(100, true, false, "IPAGothic"), 0);
    // At height 100 the division by 50 no longer gives 0, so this checks the part of the bold
    // advance that height 16 cannot show: 100 + 2 + 1 = 103.
    const GlyphRef g = font.GetGlyph(TextCode{TextCode::Character, 0x82A0}, false);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->advanceX, 100 + 100 / 50 + 1);
    // Emboldened by 100/50 + 1 = 3 columns, moved 1 left.
    EXPECT_EQ(g->width, 98 + 3);
    EXPECT_EQ(g->xOffset, 1 - 1);
}

TEST_F(GlyphFontTest, AnglesTurnAdvancesLinesAndAscent) {
    struct Case {
        int32_t angle;
        int32_t advanceX, advanceY;
        platform::POINT lineEnd;  // the pen after "a\na" from (100, 100)
    };
    // Angles are in tenths of a degree. A line feed drops the advances made so far, steps 16
    // across the text from the start of the line, and the last 'a' then adds its own 8. At 900
    // that is 100 + 16 = 116 across and 100 - 8 = 92 up.
    const Case cases[] = {
        {0, 8, 0, {108, 116}},
        {900, 0, -8, {116, 92}},  // upwards; lines step right
        {2700, 0, 8, {84, 108}},  // downwards; lines step left
        {1800, -8, 0, {92, 84}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        GlyphFont font;
        ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
        ASSERT_EQ(font.SetAngle(c.angle), 0);
        const GlyphRef g = font.GetGlyph(TextCode{TextCode::Character, 'a'}, false);
        ASSERT_NE(g, nullptr);
        // The glyph carries its advance already turned, so a caller adds both parts to the pen
        // without asking for the angle.
        EXPECT_EQ(g->advanceX, c.advanceX);
        EXPECT_EQ(g->advanceY, c.advanceY);
        DibSurface image;
        Make(image, 200, 200);
        platform::POINT end{};
        ASSERT_EQ(font.DrawToSurface(image, 100, 100, "a\na", nullptr, &end), 0);
        EXPECT_EQ(end.x, c.lineEnd.x);
        EXPECT_EQ(end.y, c.lineEnd.y);
    }
}

TEST_F(GlyphFontTest, CacheKeepsTheLimitAndEvictsTheLeastRecent) {
    struct Case {
        uint32_t limit;
        TextEffect effect;
        size_t cached;
    };
    // The text has four different characters, so a large limit ends with 4 glyphs, or 8 when each
    // has an edge variant as well. Variants count against the same limit: 3 with an edge still
    // keeps 3 entries, and 0 keeps none although the text is drawn.
    const Case cases[] = {
        {0, TextEffect::None, 0},   {2, TextEffect::None, 2},   {3, TextEffect::None, 3}, {3, TextEffect::Edge, 3},
        {512, TextEffect::None, 4}, {512, TextEffect::Edge, 8},  // each character and its edge variant
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        gGlyphCacheLimit = c.limit;
        GlyphFont font;
        // The font took its limit in the constructor, so the global can go back to 512 at once.
        // Left changed, it would reach every font made later.
        gGlyphCacheLimit = 512;
        ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
        font.effect = c.effect;
        DibSurface image;
        Make(image, 80, 24);
        ASSERT_EQ(font.DrawToSurface(image, 0, 0, "abcdab", nullptr, nullptr), 0);
        EXPECT_EQ(font.CachedGlyphs(), c.cached);
    }
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    font.SetCacheLimit(3);
    const auto get = [&](char ch) {
        return font.GetGlyph(TextCode{TextCode::Character, static_cast<uint8_t>(ch)}, false);
    };
    // Kept for comparison: getting the same reference back later shows a hit, where a newly drawn
    // glyph would be a different one.
    const GlyphRef a = get('a');
    get('b');
    get('c');
    // The hit also makes 'a' the most recently used. Without that, 'a' would be the oldest entry
    // and the following 'd' would evict it instead of 'b'.
    EXPECT_EQ(get('a'), a) << "a hit";
    get('d');  // evicts b, the least recent
    EXPECT_EQ(get('a'), a);
    EXPECT_EQ(font.CachedGlyphs(), 3u);
    // Lowering the limit evicts at once, not at the next insertion.
    font.SetCacheLimit(1);
    EXPECT_EQ(font.CachedGlyphs(), 1u);
    EXPECT_EQ(font.CacheLimit(), 1u);
    font.SetCacheLimit(0x10002);
    EXPECT_EQ(font.CacheLimit(), 2u) << "the low 16 bits";
}

TEST_F(GlyphFontTest, HeightsPast1023KeepTheirOwnGlyphs) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    const TextCode a{TextCode::Character, 'a'};
    ASSERT_NE(font.GetGlyph(a, false), nullptr);
    // 1040 and 16 agree in their low ten bits. A cache key that kept just ten bits of the height
    // would hand back the small glyph here.
    ASSERT_EQ(font.SetHeight(16 + 1024), 0);
    const GlyphRef big = font.GetGlyph(a, false);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->height, 1040 - 2);
    EXPECT_EQ(big->advanceX, 520);
    // Going back must find or redraw the small glyph, 16 - 2 = 14 rows high, and not the 1038-row
    // one.
    ASSERT_EQ(font.SetHeight(16), 0);
    EXPECT_EQ(font.GetGlyph(a, false)->height, 14);
}

// Text drawn from a script's place at the ends of the 32-bit range: the pen
// stops at the range's end and nothing lands on the picture.
TEST_F(GlyphFontTest, PensAtTheEndsOfTheRangeHoldThere) {
    struct Case {
        int32_t x, y;
        TextEffect effect;
        platform::POINT end;
    } cases[] = {
        {INT32_MAX - 4, INT32_MAX - 4, TextEffect::None, {INT32_MAX, INT32_MAX}},
        {INT32_MAX - 4, INT32_MAX - 4, TextEffect::Shadow, {INT32_MAX, INT32_MAX}},
        {INT32_MIN, INT32_MIN, TextEffect::Edge, {INT32_MIN + 24, INT32_MIN + 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        GlyphFont font;
        ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
        font.effect = c.effect;
        // The shadow points beyond the same end as the place, so with the Shadow effect the sum of
        // the two goes past 32 bits as well as the pen.
        font.shadowX = font.shadowY = c.x > 0 ? INT32_MAX : INT32_MIN;
        DibSurface image;
        Make(image, 40, 20);
        platform::POINT end{};
        ASSERT_EQ(font.DrawToSurface(image, c.x, c.y, "ab\na\x82\xa0", nullptr, &end), 0);
        EXPECT_EQ(end.x, c.end.x);
        EXPECT_EQ(end.y, c.end.y);
        // Drawing with alpha has to walk the pen in the same way, and the pixel loop below then
        // covers both drawings at once.
        ASSERT_EQ(font.DrawToSurfaceAlpha(image, c.x, c.y, "ab\na\x82\xa0", nullptr, &end), 0);
        EXPECT_EQ(end.x, c.end.x);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(Pixel(image, x, y), 0u) << x << "," << y;
    }
}

TEST_F(GlyphFontTest, EdgeTextDrawsTheSameWhateverTheCacheLimit) {
    // With a limit below 2 the glyph's insertion evicts the edge variant drawn just before it,
    // and the next character's the glyph: both must stay alive while in use.
    std::vector<uint32_t> want;
    // The limit of 512 must come first: that pass evicts nothing and fills want, and the passes
    // with 1 and 0 are compared with it.
    for (uint32_t limit : {512u, 1u, 0u}) {
        SCOPED_TRACE(limit);
        gGlyphCacheLimit = limit;
        GlyphFont font;
        gGlyphCacheLimit = 512;
        ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
        font.effect = TextEffect::Edge;
        font.effectColor = Rgb{0, 0, 0xFF};
        DibSurface image;
        Make(image, 60, 24);
        ASSERT_EQ(font.DrawToSurface(image, 4, 4, "ab\x82\xa0", nullptr, nullptr), 0);
        std::vector<uint32_t> got;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 60; ++x) got.push_back(Pixel(image, x, y));
        if (want.empty())
            want = got;
        else
            EXPECT_EQ(got, want);
    }
}

TEST_F(GlyphFontTest, GreyFormatsThatFailDrawThroughOversampling) {
    for (uint8_t mode : {0, 1, 2, 7}) {
        SCOPED_TRACE(int{mode});
        for (bool fail : {false, true}) {
            // Set before SetFont and GetGlyph, so everything this font asks of the service sees
            // the setting.
            fonts.service.failGrey = fail;
            GlyphFont font;
            font.SetAntialias(mode);
            ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
            const GlyphRef g = font.GetGlyph(TextCode{TextCode::Character, 0x82A0}, false);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->width, 14);
            EXPECT_EQ(g->height, 14);
            EXPECT_EQ(g->xOffset, 1);
            EXPECT_EQ(g->yOffset, 1);
            // Size and offset must be the same in every mode and on either path, since text would
            // otherwise shift when the grey formats fail.
            EXPECT_EQ(g->bits[0], 255);
            // The half-covered last column: grey levels keep it, one-bit and oversampled glyphs fill it.
            const uint8_t last = g->bits[13];
            // Index 13 is the last column of the top row. One-bit glyphs and the oversampled
            // fallback give 255, working grey formats give 128, and mode 7 behaves like 1 and 2
            // here.
            EXPECT_EQ(last, mode == 0 || fail ? 255 : 128);
        }
    }
    fonts.service.failGrey = false;
}

TEST_F(GlyphFontTest, EdgeVariantsGrowByTheRadius) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    const TextCode a{TextCode::Character, 'a'};
    // The second argument asks for the edge variant. With the initial radius of 2 the 6 ink
    // columns become 10 and the offset moves from 1 to -1.
    const GlyphRef soft = font.GetGlyph(a, true);
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(soft->width, 6 + 4);
    EXPECT_EQ(soft->xOffset, 1 - 2);
    EXPECT_EQ(soft->yOffset, 1 - 2);
    // Cached variants were spread with the old radius and strength, so keeping them would mix two
    // kinds of edge in one text.
    font.SetEdgeParameters(1024, 3);
    EXPECT_EQ(font.EdgeNormaliser(), 819);
    EXPECT_EQ(font.CachedGlyphs(), 0u) << "new edge parameters empty the cache";
    // Without antialiasing the edge is a hard disc of radius 3 around the ink instead of a soft
    // spread, so the values are 0 or 255 at the two points checked.
    font.SetAntialias(0);
    const GlyphRef hard = font.GetGlyph(a, true);
    ASSERT_NE(hard, nullptr);
    EXPECT_EQ(hard->width, 6 + 6);
    // The nearest ink is 3 columns and 3 rows away, about 4.2 pixels. Row 3 is level with the
    // first ink row, so its first byte is exactly 3 away and still belongs to the disc.
    EXPECT_EQ(hard->bits[0], 0) << "the corner lies past the disc";
    EXPECT_EQ(hard->bits[3 * hard->pitch], 255) << "straight left of the ink, 3 away";
}

TEST_F(GlyphFontTest, GradientRunsTopToBottomOfTheCharacterHeight) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    // One-bit coverage replaces pixels without mixing, so they can be compared with the strip's
    // entries exactly.
    font.SetAntialias(0);
    ASSERT_EQ(font.SetGradient(true, 0xFF0000, 0x0000FF, true), 0);
    ASSERT_TRUE(font.GradientEnabled());
    EXPECT_EQ(font.GradientStrip().count, 16);
    DibSurface image;
    Make(image, 20, 20);
    ASSERT_EQ(font.DrawToSurface(image, 0, 0, "a", nullptr, nullptr), 0);
    const uint32_t* strip = static_cast<const uint32_t*>(font.GradientStrip().entries);
    // The strip is indexed by the row within the 16-row character, not within the ink. The ink
    // covers rows 1 to 14, so the strip's first and last entries do not show in this glyph.
    EXPECT_EQ(Pixel(image, 2, 1) & 0xFFFFFF, strip[1] & 0xFFFFFF);
    EXPECT_EQ(Pixel(image, 2, 14) & 0xFFFFFF, strip[14] & 0xFFFFFF);
    // Guards the two checks above, which a strip of a single colour would pass whatever row was
    // used.
    EXPECT_NE(strip[1] & 0xFFFFFF, strip[14] & 0xFFFFFF);
    ASSERT_EQ(font.SetHeight(24), 0);
    EXPECT_EQ(font.GradientStrip().count, 24) << "the strip follows the height";
    EXPECT_EQ(font.SetGradient(true, 0, 0, true), 0);
    // Setting the height still succeeds. Only the gradient is given up, so a caller has to ask
    // GradientEnabled and not rely on the result.
    ASSERT_EQ(font.SetHeight(1), 0);
    EXPECT_FALSE(font.GradientEnabled()) << "a strip of one row cannot be built";
}

TEST_F(GlyphFontTest, AlphaAndBlendedDrawing) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    font.textColor = Rgb{0x11, 0x22, 0x33};
    DibSurface image;
    Make(image, 20, 20);
    Rect out;
    ASSERT_EQ(font.DrawToSurfaceAlpha(image, 0, 0, "a", &out, nullptr), 0);
    // The box is that of the ink, 6 x 14 from (1, 1), where GdiFont reports the whole text cell.
    EXPECT_EQ(out, (Rect{1, 1, 7, 15}));
    EXPECT_EQ(Pixel(image, 1, 1), 0xFF112233u);
    // Coverage 128 is written as alpha 0x80, and the colour stays whole rather than being scaled
    // by it.
    EXPECT_EQ(Pixel(image, 6, 1), 0x80112233u) << "alpha is the coverage";
    EXPECT_EQ(Pixel(image, 0, 0), 0u);
    DibSurface grey;
    Make(grey, 20, 20, 8);
    EXPECT_EQ(font.DrawToSurfaceAlpha(grey, 0, 0, "a", &out, nullptr), 1);

    DibSurface blended;
    Make(blended, 20, 20);
    ASSERT_EQ(font.DrawTextBlended(blended, 0, 0, "a", &out, nullptr), 0);
    EXPECT_EQ(Pixel(blended, 1, 1), 0xFF112233u);
    platform::POINT end{};
    // The two calls treat an 8-bit surface differently: DrawToSurfaceAlpha refuses it with 1,
    // while this one reports success and still moves the pen by 8 + 8 = 16.
    ASSERT_EQ(font.DrawTextBlended(grey, 0, 0, "ab", &out, &end), 0) << "8-bit: nothing drawn, still 0";
    EXPECT_EQ(end.x, 16);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(grey.GetRowPointer(y)[x], 0);
}

TEST_F(GlyphFontTest, AlphaDrawingCarriesShadowAndEdge) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    font.SetAntialias(0);
    font.textColor = Rgb{0xFF, 0xFF, 0xFF};
    font.effectColor = Rgb{0x10, 0x20, 0x30};
    struct Case {
        TextEffect effect;
        int32_t x, y;   // a pixel
        uint32_t want;  // 0xAARRGGBB
    };
    // 'a' at (4, 4): ink x 5..10, y 5..18. Shadow (3, 3); edge radius 2 (one-bit: dilated).
    const Case cases[] = {
        {TextEffect::Shadow, 5, 5, 0xFFFFFFFF},    // the text
        {TextEffect::Shadow, 12, 20, 0xFF102030},  // the shadow alone
        {TextEffect::Shadow, 5, 19, 0x00FFFFFF},   // in the box, neither: text colour, clear
        {TextEffect::Edge, 5, 5, 0xFFFFFFFF},
        {TextEffect::Edge, 3, 10, 0xFF102030},  // two left of the ink
        {TextEffect::Edge, 2, 10, 0x00102030},  // past the edge, in the box
        {TextEffect::None, 5, 5, 0xFFFFFFFF},
        {TextEffect::None, 4, 5, 0x00000000},  // outside the glyph's box: untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.effect) << " " << c.x << "," << c.y);
        font.effect = c.effect;
        font.shadowX = font.shadowY = 3;
        // A new picture for each row, because the rows without ink depend on what was there
        // before.
        DibSurface image;
        Make(image, 30, 30);
        ASSERT_EQ(font.DrawToSurfaceAlpha(image, 4, 4, "a", nullptr, nullptr), 0);
        EXPECT_EQ(Pixel(image, c.x, c.y), c.want);
    }
}

TEST_F(GlyphFontTest, BackgroundSetsOnlyTheColour) {
    GlyphFont font;
    // The font has not been realised, and the colour is stored all the same.
    font.SetBackground(false, 1, 2, 3);
    EXPECT_EQ(font.background.r, 1);
    EXPECT_EQ(font.background.b, 3);
}

}  // namespace
}  // namespace pmk
