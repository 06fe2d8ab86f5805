/*
 * Tests font creation, metrics, glyph outlines, text drawing and enumeration against a fake font
 * service whose glyphs are plain boxes, so that every expected pixel can be worked out by hand. A
 * test installs the fake service first, then makes a Dib to draw on where it needs a DC, and
 * mostly selects its font through Selected. Destruction runs the other way round: the font leaves
 * the DC before the DC is deleted, and the service goes last. At em 16 the glyph あ advances 16 and
 * 'a' advances 8, and most numbers below follow from that.
 */
#include "platform/gdi/Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FakeFontService.h"

namespace platform {
namespace {

using pmk::testsupport::ScopedFakeFonts;

// A top-down DIB in a memory DC; 8-bit ones get a grey ramp.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap the DC came with; it has to go back in before the section can be deleted.
    HGDIOBJ old = nullptr;
    // Points into the section's own memory, so it is good only while bitmap exists.
    uint8_t* bits = nullptr;
    int width = 0;
    int pitch = 0;
    int bpp = 0;

    Dib(int w, int h, int depth) : width(w), bpp(depth) {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[256];
        } info{};
        info.header.biWidth = w;
        // A negative height makes row 0 the top one, which lets the accessors below use y * pitch
        // directly.
        info.header.biHeight = -h;
        info.header.biBitCount = static_cast<uint16_t>(depth);
        // Entry i is the grey (i, i, i), so a text colour RGB(n, n, n) has the exact index n and a
        // test can compare indices with colours.
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            info.colors[i] = RGBQUAD{v, v, v, 0};
        }
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t*>(p);
        // Rows are padded to whole groups of four bytes: 5 pixels at 8 bits take 8 bytes, 4 pixels
        // at 32 bits take 16.
        pitch = (w * depth / 8 + 3) & ~3;
        old = SelectObject(dc, bitmap);
    }
    // The order matters: a bitmap still selected in a DC can't be deleted, so the old one goes
    // back first.
    ~Dib() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // For 32-bit Dibs only. The bytes lie as blue, green, red, alpha, so a little-endian host
    // reads them as 0xAARRGGBB.
    uint32_t Pixel32(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, bits + y * pitch + x * 4, 4);
        return v;
    }
    // For 8-bit Dibs only, where one byte is one pixel.
    uint8_t Index(int x, int y) const { return bits[y * pitch + x]; }
};

// The height may have either sign; the creation test expects its magnitude as the em in both
// cases. An empty face leaves the choice to the service.
LOGFONTA Font(int height, const char* face = "") {
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    std::strncpy(lf.lfFaceName, face, sizeof(lf.lfFaceName) - 1);
    return lf;
}

// A font selected into a DC for a test's span.
struct Selected {
    HDC dc;
    HFONT font;
    HGDIOBJ old = nullptr;
    // Owns the new font and remembers the one it displaced. Two of these may be nested on one DC,
    // since each puts back what it found.
    Selected(HDC d, const LOGFONTA& lf) : dc(d), font(CreateFontIndirectA(&lf)) { old = SelectObject(dc, font); }
    ~Selected() {
        SelectObject(dc, old);
        // Deletion works only once the font is out of the DC, hence after the SelectObject. If
        // both handles are equal, the line above has just selected this font again, so it is left
        // alone.
        if (old != font) DeleteObject(font);
    }
};

TEST(FontCreation, HeightsFacesAndFailures) {
    ScopedFakeFonts fonts;
    // The limit is 4096 either way: 4097 is refused with both signs here, while -4096 is accepted
    // in the table below.
    LOGFONTA lf = Font(-4097);
    EXPECT_EQ(CreateFontIndirectA(&lf), nullptr);
    lf.lfHeight = 4097;
    EXPECT_EQ(CreateFontIndirectA(&lf), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);

    struct Case {
        const char* face;  // CP932
        // The face the service must be asked for: known Windows names turn into IPA families,
        // while other names and the empty one pass unchanged.
        const char* asked;
        // Set by a leading '@', which is itself dropped from the requested name.
        bool vertical;
        int height;
    };
    const Case cases[] = {
        {"\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", "IPAGothic", false, -24},  // ＭＳ ゴシック
        {"@\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", "IPAPGothic", true, 24},  // @ＭＳ Ｐゴシック
        {"\x82\x6c\x82\x72 \x96\xbe\x92\xa9", "IPAMincho", false, -4096},                          // ＭＳ 明朝
        {"MS UI Gothic", "IPAPGothic", false, -12},
        {"", "", false, -16},
        {"No Such Face", "No Such Face", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // Emptied before each creation, so that requests[0] belongs to this case and the size
        // check proves that one font makes one request.
        fonts.service.requests.clear();
        LOGFONTA f = Font(c.height, c.face);
        HFONT h = CreateFontIndirectA(&f);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(fonts.service.requests.size(), 1u);
        EXPECT_EQ(fonts.service.requests[0].face, c.asked);
        EXPECT_EQ(fonts.service.requests[0].vertical, c.vertical);
        // Height 0 stands for a default em of 16.
        EXPECT_EQ(fonts.service.requests[0].em, c.height == 0 ? 16 : std::abs(c.height));
        EXPECT_TRUE(DeleteObject(h));
    }

    // With no family at all there is nothing to fall back on, so creation fails instead of
    // returning an empty font.
    fonts.service.families.clear();
    LOGFONTA any = Font(-16);
    EXPECT_EQ(CreateFontIndirectA(&any), nullptr);
}

TEST(FontCreation, SelectedFontCannotBeDeleted) {
    ScopedFakeFonts fonts;
    Dib dib(4, 4, 32);
    LOGFONTA lf = Font(-16);
    HFONT a = CreateFontIndirectA(&lf);
    HFONT b = CreateFontIndirectA(&lf);
    HGDIOBJ stock = SelectObject(dib.dc, a);
    ASSERT_NE(stock, nullptr);
    // A stock font can't be deleted, even though it isn't selected at this point.
    EXPECT_FALSE(DeleteObject(stock));
    EXPECT_EQ(SelectObject(dib.dc, stock), a);  // the stock font back: a is free
    EXPECT_EQ(SelectObject(dib.dc, a), stock);
    EXPECT_FALSE(DeleteObject(a));
    EXPECT_EQ(SelectObject(dib.dc, b), a);
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_FALSE(DeleteObject(b));
    // Deleting a DC releases the font selected in it: b was refused a moment ago and can be
    // deleted afterwards.
    DeleteDC(dib.dc);
    // Gives the Dib a live DC again, because its destructor still selects into and deletes dib.dc.
    dib.dc = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(DeleteObject(b));
}

TEST(FontMetrics, EmAndOs2Values) {
    ScopedFakeFonts fonts;
    Dib dib(4, 4, 32);
    Selected sel(dib.dc, Font(-24));
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dib.dc, &tm));
    // Ascent 21 and descent 3 add up to the em of 24, which is why the internal leading is 0.
    EXPECT_EQ(tm.tmAscent, 21);
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmHeight, 24);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    // Without a buffer the call returns the size it needs. A buffer of 100 bytes is too small and
    // gives 0, and a full one returns the size again.
    EXPECT_EQ(GetOutlineTextMetricsA(dib.dc, 0, nullptr), 212u);
    OUTLINETEXTMETRICA otm;
    EXPECT_EQ(GetOutlineTextMetricsA(dib.dc, 100, &otm), 0u);
    ASSERT_EQ(GetOutlineTextMetricsA(dib.dc, sizeof(otm), &otm), 212u);
    EXPECT_EQ(otm.otmAscent, 20);  // the typo ascender, not tmAscent
    EXPECT_EQ(otm.otmDescent, -3);
    EXPECT_EQ(otm.otmTextMetrics.tmHeight, 24);
}

TEST(FontMetrics, ExtentsSumAdvances) {
    ScopedFakeFonts fonts;
    Dib dib(4, 4, 32);
    Selected sel(dib.dc, Font(-24));
    struct Case {
        const char* text;
        // Counts bytes, not characters, and is given separately because one text contains a NUL
        // that strlen would stop at.
        int count;
        int cx;
    };
    // At em 24 a one-byte character advances 12 and a two-byte one 24, so あa is 24 + 12 = 36.
    const Case cases[] = {
        {"", 0, 0},
        {"ab", 2, 24},
        {"\x82\xa0" "a", 3, 36},     // あa
        {"\x82", 1, 12},             // a lead byte alone: one missing glyph
        {"\x82\x00", 2, 24},         // the lead byte, then the NUL as a character of its own
        {"\xb1\xb2", 2, 24},         // halfwidth katakana are one byte
        {"\x82\xa0\x82\xa0\x82\xa0", 6, 72},
    };
    for (const Case& c : cases) {
        SIZE size;
        ASSERT_TRUE(GetTextExtentPoint32A(dib.dc, c.text, c.count, &size));
        EXPECT_EQ(size.cx, c.cx) << c.count;
        // The height is that of the font's cell, even for an empty text.
        EXPECT_EQ(size.cy, 24);
    }
}

TEST(GlyphOutline, FormatsAndScales) {
    ScopedFakeFonts fonts;
    Dib dib(4, 4, 32);
    Selected sel(dib.dc, Font(-16));
    struct Case {
        uint32_t format;
        int16_t scale;
        // Rows are padded to four bytes. One-bit rows of 14 pixels need 2 bytes and take 4, and 56
        // pixels need 7 and take 8; grey rows use a byte per pixel, so 14 take 16.
        uint32_t width, rows, pitch;
        // The grey values of a covered and a half-covered pixel: 16 and 8 for GRAY4, 64 and 32 for
        // GRAY8. One-bit cases leave them 0 because their branch doesn't read them.
        uint8_t full, edge;
    };
    // あ at 16: a box 14 x 14 (x scale); grey edges at coverage 128.
    const Case cases[] = {
        {GGO_BITMAP, 1, 14, 14, 4, 0, 0},         {GGO_BITMAP, 4, 56, 56, 8, 0, 0},
        {GGO_BITMAP, 8, 112, 112, 16, 0, 0},      {GGO_GRAY4_BITMAP, 1, 14, 14, 16, 16, 8},
        {GGO_GRAY8_BITMAP, 1, 14, 14, 16, 64, 32}, {GGO_GRAY8_BITMAP, 4, 56, 56, 56, 64, 32},
        {GGO_GRAY4_BITMAP, 8, 112, 112, 112, 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " x" << c.scale);
        // Each matrix entry is a fraction followed by a whole part, so {0, 4} on the diagonal
        // scales by four.
        MAT2 m{{0, c.scale}, {0, 0}, {0, 0}, {0, c.scale}};
        GLYPHMETRICS gm;
        // A null buffer only asks for the size, but fills in the metrics as well.
        const uint32_t size = GetGlyphOutlineA(dib.dc, 0x82A0, c.format, &gm, 0, nullptr, &m);
        EXPECT_EQ(size, c.pitch * c.rows);
        EXPECT_EQ(gm.gmBlackBoxX, c.width);
        EXPECT_EQ(gm.gmBlackBoxY, c.rows);
        EXPECT_EQ(gm.gmCellIncX, 16 * c.scale);
        EXPECT_EQ(gm.gmptGlyphOrigin.x, c.scale);
        // Eight spare bytes with a known value show any write past the end.
        std::vector<uint8_t> buffer(size + 8, 0xEE);
        // One byte too few must fail outright, not give a cut-off glyph.
        EXPECT_EQ(GetGlyphOutlineA(dib.dc, 0x82A0, c.format, &gm, size - 1, buffer.data(), &m), GDI_ERROR);
        ASSERT_EQ(GetGlyphOutlineA(dib.dc, 0x82A0, c.format, &gm, size, buffer.data(), &m), size);
        EXPECT_EQ(buffer[size], 0xEE);  // nothing past pitch x rows
        if (c.format == GGO_BITMAP) {
            // Bits run from the top of each byte: at width 14 the last pixel is 13, in byte 1
            // under mask 0x04, and the mask 0x02 after it is padding. The last column is only half
            // covered and still counts as ink.
            const uint32_t last = c.width - 1;
            EXPECT_EQ(buffer[0], 0xFF);
            EXPECT_NE(buffer[last / 8] & (0x80 >> (last % 8)), 0);
            EXPECT_EQ(buffer[(last + 1) / 8] & (0x80 >> ((last + 1) % 8)), 0);  // padding stays clear
        } else {
            EXPECT_EQ(buffer[0], c.full);
            EXPECT_EQ(buffer[c.width - 1], c.edge);
            // Stops at size, since the 0xEE guard bytes behind it would win the maximum.
            EXPECT_EQ(*std::max_element(buffer.begin(), buffer.begin() + size), c.full);
        }
    }
}

TEST(GlyphOutline, RefusesAndFails) {
    ScopedFakeFonts fonts;
    Dib dib(4, 4, 32);
    Selected sel(dib.dc, Font(-16));
    GLYPHMETRICS gm;
    const MAT2 one{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    // The fraction counts in 65536ths, so 0x8000 is one half. Only whole, equal scales from 1 to 8
    // without skew are used successfully in these tests; half, skew and nine each break one of
    // those conditions.
    const MAT2 half{{0x8000, 0}, {0, 0}, {0, 0}, {0x8000, 0}};
    const MAT2 skew{{0, 1}, {0, 1}, {0, 0}, {0, 1}};
    const MAT2 nine{{0, 9}, {0, 0}, {0, 0}, {0, 9}};
    EXPECT_EQ(GetGlyphOutlineA(dib.dc, 'a', GGO_BITMAP, &gm, 0, nullptr, &half), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dib.dc, 'a', GGO_BITMAP, &gm, 0, nullptr, &skew), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dib.dc, 'a', GGO_BITMAP, &gm, 0, nullptr, &nine), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dib.dc, 'a', 4, &gm, 0, nullptr, &one), GDI_ERROR);
    {
        const MAT2 eight{{0, 8}, {0, 0}, {0, 0}, {0, 8}};
        // Scale 8 works at em 16 in the test above, but 4096 x 8 = 32768 is refused, while the
        // same font at scale 1 passes. The limit therefore depends on the scaled size, not on the
        // factor alone. Leaving the block brings the em-16 font back for the checks that follow.
        Selected huge(dib.dc, Font(-4096));
        EXPECT_EQ(GetGlyphOutlineA(dib.dc, 'a', GGO_BITMAP, &gm, 0, nullptr, &eight), GDI_ERROR);
        EXPECT_NE(GetGlyphOutlineA(dib.dc, 'a', GGO_BITMAP, &gm, 0, nullptr, &one), GDI_ERROR);
    }
    // A space has no ink: size 0, a 1 x 1 box, its advance.
    EXPECT_EQ(GetGlyphOutlineA(dib.dc, ' ', GGO_GRAY8_BITMAP, &gm, 0, nullptr, &one), 0u);
    EXPECT_EQ(gm.gmBlackBoxX, 1u);
    EXPECT_EQ(gm.gmCellIncX, 8);
    // Makes the service fail on grey glyphs only: both grey formats must report it, and one-bit
    // glyphs must go on working.
    fonts.service.failGrey = true;
    EXPECT_EQ(GetGlyphOutlineA(dib.dc, 'a', GGO_GRAY8_BITMAP, &gm, 0, nullptr, &one), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dib.dc, 'a', GGO_GRAY4_BITMAP, &gm, 0, nullptr, &one), GDI_ERROR);
    EXPECT_NE(GetGlyphOutlineA(dib.dc, 'a', GGO_BITMAP, &gm, 0, nullptr, &one), GDI_ERROR);
}

TEST(TextOut, EightBitTargetGetsExactIndex) {
    ScopedFakeFonts fonts;
    Dib dib(40, 20, 8);
    Selected sel(dib.dc, Font(-16));
    SetBkMode(dib.dc, TRANSPARENT);
    // The second colour is drawn over the first at the same place, so the set would also show any
    // pixel of index 15 left behind.
    for (int colour : {15, 255}) {
        SetTextColor(dib.dc, RGB(colour, colour, colour));
        ASSERT_TRUE(TextOutA(dib.dc, 0, 0, "\x82\xa0" "a", 3));
        std::set<uint8_t> seen;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) seen.insert(dib.Index(x, y));
        // Only background and the exact text index may appear. The half-covered edge of あ must
        // come out as one or the other, never as a shade between.
        EXPECT_EQ(seen, (std::set<uint8_t>{0, static_cast<uint8_t>(colour)}));
    }
    // The box of あ: x 1..14, rows from the cell top + 1 (ascent 14 - top 13) for 14 rows.
    EXPECT_EQ(dib.Index(0, 5), 0);
    // The first and last pixels of the box hold ink, 1 + 14 - 1 = 14 being the last column and
    // row; the neighbours just outside stay 0.
    EXPECT_EQ(dib.Index(1, 1), 255);
    EXPECT_EQ(dib.Index(14, 14), 255);
    EXPECT_EQ(dib.Index(15, 5), 0);
    EXPECT_EQ(dib.Index(1, 0), 0);
    EXPECT_EQ(dib.Index(1, 15), 0);
}

TEST(TextOut, OpaqueFillAlphaBoldItalic) {
    ScopedFakeFonts fonts;
    Dib dib(40, 20, 32);
    // The alpha of 0xFF marks untouched pixels, because whatever the text call writes is expected
    // to have alpha 0.
    for (int i = 0; i < 40 * 20; ++i) std::memcpy(dib.bits + i * 4, "\x44\x44\x44\xFF", 4);
    {
        Selected sel(dib.dc, Font(-16));
        SetBkColor(dib.dc, RGB(0, 0, 255));
        SetTextColor(dib.dc, RGB(255, 0, 0));
        // Two advances of 8 fill columns 2 to 17, and the line height of 16 fills rows 1 to 16.
        // The space gets background too, although it has no ink.
        ASSERT_TRUE(TextOutA(dib.dc, 2, 1, "a ", 2));  // 16 x 16 cell from (2, 1)
        EXPECT_EQ(dib.Pixel32(2, 1), 0x000000FFu);      // background, alpha 0
        EXPECT_EQ(dib.Pixel32(17, 16), 0x000000FFu);
        EXPECT_EQ(dib.Pixel32(18, 16), 0xFF444444u);
        EXPECT_EQ(dib.Pixel32(17, 17), 0xFF444444u);
        EXPECT_EQ(dib.Pixel32(3, 2), 0x00FF0000u);  // ink, alpha 0
        EXPECT_EQ(dib.Pixel32(8, 2), 0x00FF0000u);  // 'a' is a box 6 wide, x 3..8
        EXPECT_EQ(dib.Pixel32(9, 2), 0x000000FFu);
    }
    struct Case {
        int weight;
        bool italic;
        int topLeftX, bottomLeftX, width;
    };
    // 'a' at 16: box x 1..6, rows 1..14 (top 13 above the baseline at 14).
    const Case cases[] = {
        {FW_NORMAL, false, 1, 1, 6},
        {FW_BOLD, false, 1, 1, 7},
        {FW_NORMAL, true, 5, 1, 6},  // leans by a third of the height above the baseline row
    };
    for (const Case& c : cases) {
        // The sums 400, 700 and 401 tell the three cases apart in a failure message.
        SCOPED_TRACE(c.weight + c.italic);
        Dib target(24, 20, 8);
        LOGFONTA lf = Font(-16);
        lf.lfWeight = c.weight;
        lf.lfItalic = c.italic;
        Selected sel(target.dc, lf);
        SetBkMode(target.dc, TRANSPARENT);
        SetTextColor(target.dc, RGB(255, 255, 255));
        ASSERT_TRUE(TextOutA(target.dc, 0, 0, "a", 1));
        const auto firstInk = [&](int y) {
            for (int x = 0; x < 24; ++x)
                if (target.Index(x, y) != 0) return x;
            // A row without ink gives -1, which no expected edge can match.
            return -1;
        };
        const auto inkWidth = [&](int y) {
            int n = 0;
            for (int x = 0; x < 24; ++x) n += target.Index(x, y) != 0;
            return n;
        };
        EXPECT_EQ(firstInk(1), c.topLeftX);
        EXPECT_EQ(firstInk(14), c.bottomLeftX);
        EXPECT_EQ(inkWidth(1), c.width);
    }
}

TEST(TextOut, EscapementTurnsTheLineAboutItsStart) {
    ScopedFakeFonts fonts;
    struct Box {
        // Starts inside out, beyond both ends of the 40-pixel target, so that the first pixel
        // found sets all four sides.
        int left = 99, top = 99, right = -1, bottom = -1;
        bool operator==(const Box&) const = default;
    };
    struct Case {
        // In tenths of a degree, anticlockwise; -900 must give the same picture as 2700.
        int angle;
        Box ink;         // あ's 14 x 14 box, cell top left at (20, 20)
        Box background;  // the 16 x 16 cell
    };
    // At 900 a pixel dx right of and dy below the start lands at x = 20 + dy, y = 19 - dx. Ink
    // with dx and dy from 1 to 14 therefore covers x 21..34 and y 5..18, and the cell's 0..15
    // covers x 20..35 and y 4..19.
    const Case cases[] = {
        {0, {21, 21, 34, 34}, {20, 20, 35, 35}},  {900, {21, 5, 34, 18}, {20, 4, 35, 19}},   // up
        {1800, {5, 5, 18, 18}, {4, 4, 19, 19}},   {2700, {5, 21, 18, 34}, {4, 20, 19, 35}},  // down
        {-900, {5, 21, 18, 34}, {4, 20, 19, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Dib dib(40, 40, 8);
        LOGFONTA lf = Font(-16);
        lf.lfEscapement = lf.lfOrientation = c.angle;
        Selected sel(dib.dc, lf);
        SetBkMode(dib.dc, OPAQUE);
        // Index 7 keeps the cell's background apart from both untouched pixels, 0, and ink, 255.
        SetBkColor(dib.dc, RGB(7, 7, 7));
        SetTextColor(dib.dc, RGB(255, 255, 255));
        ASSERT_TRUE(TextOutA(dib.dc, 20, 20, "\x82\xa0", 2));
        Box ink, any;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint8_t v = dib.Index(x, y);
                for (Box* b : {&ink, &any}) {
                    // Untouched pixels count for neither box. The ink box takes 255 alone, while
                    // the other takes ink and background together.
                    if (v == 0 || (b == &ink && v != 255)) continue;
                    b->left = std::min(b->left, x), b->top = std::min(b->top, y);
                    b->right = std::max(b->right, x), b->bottom = std::max(b->bottom, y);
                }
            }
        EXPECT_EQ(ink, c.ink);
        EXPECT_EQ(any, c.background);
    }
}

TEST(GlyphOutline, EscapementTurnsTheGlyph) {
    ScopedFakeFonts fonts;
    Dib dib(4, 4, 32);
    const MAT2 one{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    struct Case {
        int angle;
        int originX, originY, incX, incY;
    };
    // あ at 16: ink x 1..15, y -1..13 from the baseline origin (y up), advance 16.
    const Case cases[] = {
        {0, 1, 13, 16, 0},
        {900, -13, 15, 0, 16},
        {2700, -1, -1, 0, -16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        LOGFONTA lf = Font(-16);
        lf.lfEscapement = lf.lfOrientation = c.angle;
        Selected sel(dib.dc, lf);
        GLYPHMETRICS gm;
        const uint32_t size = GetGlyphOutlineA(dib.dc, 0x82A0, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &one);
        // The box is square, so a turned glyph needs the same 14 rows of 16 bytes.
        ASSERT_EQ(size, 16u * 14);
        EXPECT_EQ(gm.gmBlackBoxX, 14u);
        EXPECT_EQ(gm.gmBlackBoxY, 14u);
        EXPECT_EQ(gm.gmptGlyphOrigin.x, c.originX);
        EXPECT_EQ(gm.gmptGlyphOrigin.y, c.originY);
        EXPECT_EQ(gm.gmCellIncX, c.incX);
        EXPECT_EQ(gm.gmCellIncY, c.incY);
        std::vector<uint8_t> bits(size);
        ASSERT_EQ(GetGlyphOutlineA(dib.dc, 0x82A0, GGO_GRAY8_BITMAP, &gm, size, bits.data(), &one), size);
        // The half-covered last column of the upright glyph lands on the turned glyph's top row
        // (900), bottom row (2700) or stays the last column.
        const int half = c.angle == 0 ? 13 : c.angle == 900 ? 0 : 13 * 16;
        // 32 is half coverage on the 64-step scale. The index is row x 16 + column: 13 ends the
        // top row, 0 starts it, and 13 * 16 starts the bottom row.
        EXPECT_EQ(bits[half], 32);
        EXPECT_EQ(bits[5 * 16 + 5], 64);
    }
}

// param carries the address of the result vector. The LOGFONTA is the first member of a larger
// record, so casting its address back reaches the whole record, which is copied into the vector.
// Returning 1 asks for the next font.
int Collect(const LOGFONTA* lf, const TEXTMETRICA*, uint32_t type, intptr_t param) {
    auto* out = reinterpret_cast<std::vector<std::pair<ENUMLOGFONTEXA, uint32_t>>*>(param);
    out->push_back({*reinterpret_cast<const ENUMLOGFONTEXA*>(lf), type});
    return 1;
}

// Returning 0 ends the enumeration, and that 0 becomes the result of the enumerating call.
int StopAtOnce(const LOGFONTA*, const TEXTMETRICA*, uint32_t, intptr_t param) {
    ++*reinterpret_cast<int*>(param);
    return 0;
}

TEST(FontEnumeration, RecordsPerFamilyAndCharset) {
    ScopedFakeFonts fonts;
    fonts.service.families.push_back({"IPA\xe6\x98\x8e\xe6\x9c\x9d", false, true, false});  // IPA明朝 (UTF-8)
    fonts.service.families.push_back({"IPAMincho", false, true, false});
    Dib dib(4, 4, 32);
    LOGFONTA all{};
    // DEFAULT_CHARSET with an empty face matches every family in every charset it has.
    all.lfCharSet = DEFAULT_CHARSET;
    std::vector<std::pair<ENUMLOGFONTEXA, uint32_t>> got;
    EXPECT_EQ(EnumFontFamiliesExA(dib.dc, &all, Collect, reinterpret_cast<intptr_t>(&got), 0), 1);
    // Holds face and charset together, since one family is reported once for each charset.
    std::set<std::pair<std::string, int>> names;
    for (const auto& [record, type] : got) {
        EXPECT_EQ(type, TRUETYPE_FONTTYPE);
        const LOGFONTA& lf = record.elfLogFont;
        names.insert({lf.lfFaceName, lf.lfCharSet});
        // The face field has 32 bytes including its terminator.
        EXPECT_LE(std::strlen(lf.lfFaceName), 31u);
        if (std::string(lf.lfFaceName) == "IPAGothic") {
            // The two lowest bits hold the pitch; the rest of the field is masked off.
            EXPECT_EQ(lf.lfPitchAndFamily & 3, FIXED_PITCH);
        }
        if (std::string(lf.lfFaceName) == "FakeSans") {
            EXPECT_EQ(lf.lfPitchAndFamily & 3, VARIABLE_PITCH);
        }
    }
    const std::string msGothic = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";
    // Japanese families also appear under an '@' name for vertical writing and under the Windows
    // names they stand in for, all with charset 128.
    for (const auto& want : std::vector<std::pair<std::string, int>>{
             {"IPAGothic", 0}, {"IPAGothic", 128}, {"@IPAGothic", 128}, {"FakeSans", 0},
             {"IPA\x96\xbe\x92\xa9", 128}, {"@IPA\x96\xbe\x92\xa9", 128}, {msGothic, 128}, {"@" + msGothic, 128},
             {"MS Gothic", 128}, {"\x82\x6c\x82\x72 \x96\xbe\x92\xa9", 128}}) {
        EXPECT_EQ(names.count(want), 1u) << want.first << " " << want.second;
    }
    // A family without Japanese gets neither charset 128 nor an '@' name, and an '@' name isn't
    // offered for charset 0.
    EXPECT_EQ(names.count({"FakeSans", 128}), 0u);
    EXPECT_EQ(names.count({"@FakeSans", 128}), 0u);
    EXPECT_EQ(names.count({"@IPAGothic", 0}), 0u);

    LOGFONTA japanese{};
    japanese.lfCharSet = SHIFTJIS_CHARSET;
    // The face is matched without regard to case but reported in its own spelling. One charset and
    // one face leave a single record, without the '@' variant.
    std::strcpy(japanese.lfFaceName, "ipagothic");
    got.clear();
    EnumFontFamiliesExA(dib.dc, &japanese, Collect, reinterpret_cast<intptr_t>(&got), 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0].first.elfLogFont.lfFaceName, "IPAGothic");

    int calls = 0;
    EXPECT_EQ(EnumFontFamiliesExA(dib.dc, &all, StopAtOnce, reinterpret_cast<intptr_t>(&calls), 0), 0);
    EXPECT_EQ(calls, 1);
}

// Dialogs measure on the window thread while the game draws: one lock keeps the service whole.
TEST(FontThreads, MeasureAndDrawTogether) {
    ScopedFakeFonts fonts;
    LOGFONTA lf = Font(-16);
    HFONT shared = CreateFontIndirectA(&lf);
    // Each thread draws on a Dib of its own; what they share is the font handle and the service
    // behind it.
    auto work = [&](bool draw) {
        Dib dib(64, 20, 32);
        SelectObject(dib.dc, shared);
        for (int i = 0; i < 200; ++i) {
            SIZE size;
            EXPECT_TRUE(GetTextExtentPoint32A(dib.dc, "\x82\xa0" "ab", 4, &size));
            // 16 for あ and 8 each for 'a' and 'b'.
            EXPECT_EQ(size.cx, 32);
            if (draw) {
                EXPECT_TRUE(TextOutA(dib.dc, 0, 0, "\x82\xa0" "ab", 4));
            }
        }
        SelectObject(dib.dc, dib.old);  // gives the DC's stock bitmap back; the font stays until the DC ends
    };
    std::thread window(work, false);
    work(true);
    // The other thread's DC must be gone before the font can be deleted, so the join comes first.
    // The deletion then succeeds only if both DCs have let go of the font.
    window.join();
    EXPECT_TRUE(DeleteObject(shared));
}

}  // namespace
}  // namespace platform
