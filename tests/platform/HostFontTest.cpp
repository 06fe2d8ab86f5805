// The host's fonts through the real service (fonts-ipafont from scripts/deps.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/Font.h"

namespace platform {
namespace {

// Owns a memory DC with one font selected into it for the length of a test.
struct MemoryDC {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
    // A negative height asks for the em size in pixels, so -24 gives a full-width character 24
    // pixels wide and a half-width one 12.
    explicit MemoryDC(const char* face, int height = -24) {
        LOGFONTA lf;
        lf.lfHeight = height;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = SHIFTJIS_CHARSET;
        std::strncpy(lf.lfFaceName, face, sizeof(lf.lfFaceName) - 1);
        font = CreateFontIndirectA(&lf);
        if (font != nullptr) old = SelectObject(dc, font);
    }
    ~MemoryDC() {
        // The DC goes first because it still has the font selected, and GDI does not delete an
        // object that is selected into a live DC.
        DeleteDC(dc);
        if (font != nullptr) DeleteObject(font);
    }
};

// Calls twice: first with no buffer to learn the size, then with a buffer of that size. An empty
// result means either an error or a glyph without bitmap data, so callers that need ink must check
// for it.
std::vector<uint8_t> Glyph(HDC dc, uint32_t ch, uint32_t format, GLYPHMETRICS* gm) {
    // Each pair is a fixed-point number, fraction first, so {0, 1} is 1.0 and the matrix is the
    // identity.
    const MAT2 one{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const uint32_t size = GetGlyphOutlineA(dc, ch, format, gm, 0, nullptr, &one);
    if (size == GDI_ERROR) return {};
    std::vector<uint8_t> bytes(size);
    if (size > 0) {
        EXPECT_EQ(GetGlyphOutlineA(dc, ch, format, gm, size, bytes.data(), &one), size);
    }
    return bytes;
}

TEST(HostFonts, GothicWidthsInkAndGreyLevels) {
    MemoryDC gothic("IPAGothic");
    ASSERT_NE(gothic.font, nullptr);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32A(gothic.dc, "\x82\xa0", 2, &size));  // あ
    EXPECT_EQ(size.cx, 24);
    ASSERT_TRUE(GetTextExtentPoint32A(gothic.dc, "a", 1, &size));
    EXPECT_EQ(size.cx, 12);
    GLYPHMETRICS gm;
    const std::vector<uint8_t> mono = Glyph(gothic.dc, 0x82A0, GGO_BITMAP, &gm);
    EXPECT_TRUE(std::any_of(mono.begin(), mono.end(), [](uint8_t b) { return b != 0; }));
    // One bit per pixel, each row padded to 32 bits: a box 20 wide takes (20 + 31) / 32 * 4 = 4
    // bytes a row.
    EXPECT_EQ(mono.size(), ((gm.gmBlackBoxX + 31) / 32 * 4) * gm.gmBlackBoxY);
    const std::vector<uint8_t> grey = Glyph(gothic.dc, 0x82A0, GGO_GRAY8_BITMAP, &gm);
    ASSERT_FALSE(grey.empty());
    // This format has 65 levels, 0 to 64, so 64 is a fully covered pixel.
    EXPECT_EQ(*std::max_element(grey.begin(), grey.end()), 64);
    // One byte per pixel, each row padded to four bytes: a box 21 wide takes 24.
    EXPECT_EQ(grey.size(), ((gm.gmBlackBoxX + 3) & ~3u) * gm.gmBlackBoxY);
    OUTLINETEXTMETRICA otm;
    ASSERT_EQ(GetOutlineTextMetricsA(gothic.dc, sizeof(otm), &otm), sizeof(otm));
    EXPECT_EQ(otm.otmAscent, 21);  // sTypoAscender 880 of 1000 at 24 px
}

TEST(HostFonts, AnyFaceRealises) {
    // A face that is not installed must be replaced by a substitute that can still measure text,
    // not make creation fail.
    for (const char* face : {"", "No Such Face At All", "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"}) {
        MemoryDC any(face);
        EXPECT_NE(any.font, nullptr) << face;
        SIZE size;
        EXPECT_TRUE(GetTextExtentPoint32A(any.dc, "\x82\xa0", 2, &size));
        EXPECT_GT(size.cx, 0);
    }
}

TEST(HostFonts, VerticalFaceTurnsPunctuation) {
    MemoryDC plain("IPAGothic");
    MemoryDC vertical("@IPAGothic");
    GLYPHMETRICS a, b;
    const std::vector<uint8_t> across = Glyph(plain.dc, 0x8141, GGO_GRAY8_BITMAP, &a);  // 、
    const std::vector<uint8_t> down = Glyph(vertical.dc, 0x8141, GGO_GRAY8_BITMAP, &b);
    ASSERT_FALSE(across.empty());
    ASSERT_FALSE(down.empty());
    // A different shape or a different origin is enough, since a vertical form may be the same ink
    // moved within its cell.
    EXPECT_TRUE(across != down || a.gmptGlyphOrigin.x != b.gmptGlyphOrigin.x ||
                a.gmptGlyphOrigin.y != b.gmptGlyphOrigin.y);
}

// Enumeration callback: param carries the address of the caller's set, and a nonzero return asks
// for the next font.
int Names(const LOGFONTA* lf, const TEXTMETRICA*, uint32_t, intptr_t param) {
    reinterpret_cast<std::set<std::string>*>(param)->insert(lf->lfFaceName);
    return 1;
}

TEST(HostFonts, WindowsNamesListed) {
    MemoryDC any("");
    LOGFONTA all{};
    // With this character set and an empty face name the enumeration covers every face, not one
    // family.
    all.lfCharSet = DEFAULT_CHARSET;
    std::set<std::string> names;
    EnumFontFamiliesExA(any.dc, &all, Names, reinterpret_cast<intptr_t>(&names), 0);
    const std::string msGothic = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";
    EXPECT_EQ(names.count(msGothic), 1u);
    EXPECT_EQ(names.count("@" + msGothic), 1u);
}

TEST(HostFonts, TextOutOnEightBitsWritesOnlyItsIndex) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    info.header.biWidth = 100;
    // The negative height makes the rows run top-down. A width of 100 is a multiple of four, so
    // rows have no padding and the bitmap is exactly 100 * 30 bytes.
    info.header.biHeight = -30;
    info.header.biBitCount = 8;
    // Index i holds grey level i, so the text colour RGB(15, 15, 15) matches entry 15 exactly.
    for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    MemoryDC text("IPAGothic");
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(text.dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ stock = SelectObject(text.dc, dib);
    SetBkMode(text.dc, TRANSPARENT);
    SetTextColor(text.dc, RGB(15, 15, 15));
    ASSERT_TRUE(TextOutA(text.dc, 0, 0, "\x82\xa0\x82\xa2" "Ag", 6));
    std::set<uint8_t> seen(static_cast<uint8_t*>(bits), static_cast<uint8_t*>(bits) + 100 * 30);
    // Index 0 is the untouched background, which transparent mode leaves alone. Any third value
    // would mean that smoothed edges had been written as other palette entries.
    EXPECT_EQ(seen, (std::set<uint8_t>{0, 15}));
    // The bitmap must leave the DC before it can be deleted.
    SelectObject(text.dc, stock);
    DeleteObject(dib);
}

}  // namespace
}  // namespace platform
