/*
 * Checks the functions that put text on an image surface: direct, blended and DC drawing, creating
 * a surface to fit a text, and listing fonts. StubFont answers with a fixed box and a chosen code,
 * which tests font dispatch, clipping and dirty marking apart from real glyphs; the other fonts
 * run on a fake font service. The default font and the trig tables are global pointers to objects
 * local to a test, so they must go back to null before those objects die.
 */
#include "text_ui/fonts/SurfaceText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/FakeFontService.h"
#include "text_ui/fonts/GdiFont.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {
namespace {

using testsupport::ScopedFakeFonts;

// A font of any kind that records its drawing and answers with a set code.
class StubFont : public FontBase, public BlendedTextFont {
public:
    // Kind 1 is drawn as a glyph font in these tests, while kind 7 is one that CreateFromText
    // refuses.
    explicit StubFont(int kind) : kind_(kind) {}
    int GetKind() const override { return kind_; }
    // The stubs live on the stack, so nothing may be deleted here.
    void Release() override {}
    int SetFont(int32_t, bool, bool, const char*) override { return 0; }
    int Realize() override { return 0; }
    int SetFace(const char*) override { return 0; }
    int SetHeight(int32_t) override { return 0; }
    int SetBold(bool, bool) override { return 0; }
    int SetAngle(int32_t) override { return 0; }
    void SetAntialias(uint8_t) override {}
    int MeasureText(const char*, platform::SIZE* size, int32_t* ox, int32_t* oy, bool, int32_t*) override {
        *size = {10, 4};
        *ox = *oy = 0;
        return 1;
    }
    int DrawToSurface(ImageBase&, int32_t x, int32_t y, const char*, Rect* out, platform::POINT*) override {
        // The box is filled in whatever the code, so a test can fail the draw without changing the
        // geometry.
        ++draws;
        *out = Rect{x, y, x + 10, y + 4};
        return code;
    }
    int DrawToSurfaceAlpha(ImageBase& image, int32_t x, int32_t y, const char* t, Rect* out,
                           platform::POINT* e) override {
        // Forwarding means alpha draws are counted in draws as well.
        return DrawToSurface(image, x, y, t, out, e);
    }
    int DrawTextBlended(ImageSurface&, int32_t x, int32_t y, const char*, Rect* out) override {
        // A counter of its own tells the blended route from the plain one.
        ++blends;
        *out = Rect{x, y, x + 10, y + 4};
        return code;
    }
    int code = 0;
    int draws = 0;
    int blends = 0;

private:
    int kind_;
};

// Sets the default font for one scope. The destructor runs even when an ASSERT leaves the test
// early, and it sets null rather than the earlier font.
struct DefaultFont {
    explicit DefaultFont(FontBase* f) { gDefaultFont = f; }
    ~DefaultFont() { gDefaultFont = nullptr; }
};

TEST(SurfaceText, DrawTextFallsBackAndRecords) {
    ImageSurface surface;
    ASSERT_EQ(surface.Create(64, 32, 32, ImageSurface::kDirtyList), 0);
    StubFont font(1);
    // With neither a font nor a default the result is 2; empty or null text gives 1.
    EXPECT_EQ(DrawText(surface, 0, 0, "a", nullptr), 2);
    EXPECT_EQ(DrawText(surface, 0, 0, "", &font), 1);
    EXPECT_EQ(DrawText(surface, 0, 0, nullptr, &font), 1);
    DefaultFont fallback(&font);
    // Clearing the flag first makes the later check prove that this draw set it.
    surface.SetModified(false);
    // The stub's box is (60, 30) to (70, 34), which the 64 x 32 surface cuts to (64, 32).
    EXPECT_EQ(DrawText(surface, 60, 30, "a", nullptr), 0);
    EXPECT_EQ(font.draws, 1);
    EXPECT_TRUE(surface.IsModified());
    EXPECT_EQ(surface.GetActiveDirtyList()->Rects(), (std::vector<Rect>{Rect{60, 30, 64, 32}}));  // cut to the clip

    surface.SetModified(false);
    const Rect clip{0, 0, 20, 20};
    surface.SetClipRect(&clip);
    EXPECT_EQ(DrawText(surface, 30, 25, "a", &font), 0);  // wholly outside the clip: nothing marked
    EXPECT_FALSE(surface.IsModified());
    font.code = 3;
    // The font's own code comes back raised by 2, here 3 + 2, which keeps it apart from the codes
    // 1 and 2 seen above.
    EXPECT_EQ(DrawText(surface, 0, 0, "a", &font), 5);

    ImageSurface plain;
    ASSERT_EQ(plain.Create(16, 16, 32, 0), 0);
    font.code = 0;
    EXPECT_EQ(DrawText(plain, 0, 0, "a", &font), 0);  // no dirty list: the flag still set
    EXPECT_TRUE(plain.IsModified());
    // A surface that was never created has nothing to draw on.
    ImageSurface empty;
    EXPECT_EQ(DrawText(empty, 0, 0, "a", &font), 1);
}

TEST(SurfaceText, BlendedAndDCNeedTheirKinds) {
    ScopedFakeFonts fonts;
    ImageSurface surface;
    ASSERT_EQ(surface.Create(64, 32, 32, ImageSurface::kDibSection), 0);
    GdiFont gdi;
    ASSERT_EQ(gdi.SetFont(16, false, false, ""), 0);
    StubFont glyph(1);
    // The GDI font offers no blended drawing, so its kind is refused with 2; the DC route below
    // refuses the glyph font in the same way.
    EXPECT_EQ(DrawTextBlended(surface, 0, 0, "a", &gdi), 2);
    EXPECT_EQ(DrawTextBlended(surface, 1, 2, "a", &glyph), 0);
    EXPECT_EQ(glyph.blends, 1);
    glyph.code = 1;
    EXPECT_EQ(DrawTextBlended(surface, 1, 2, "a", &glyph), 3);

    EXPECT_EQ(DrawTextWithDC(surface, 0, 0, "a", &glyph), 2);
    surface.SetModified(false);
    gdi.textColor = Rgb{255, 0, 0};
    EXPECT_EQ(DrawTextWithDC(surface, 4, 2, "a", &gdi), 0);
    EXPECT_TRUE(surface.IsModified());
    // One pixel in from the text origin (4, 2) lies inside the ink, so it has the red text colour.
    EXPECT_EQ(surface.GetPixel(5, 3) & 0xFFFFFF, 0xFF0000u);
    // The surface's DC lets go of the font afterwards, so the font can replace its handle.
    platform::HGDIOBJ held = platform::SelectObject(surface.GetDC(), gdi.GetFontHandle());
    // SelectObject returns what was selected before. Getting the font's own handle back would mean
    // the draw had left it in the DC.
    EXPECT_NE(held, gdi.GetFontHandle());
    // Takes the font out again, since GDI does not delete a font that is still selected into a DC.
    platform::SelectObject(surface.GetDC(), held);
    ImageSurface noDc;
    ASSERT_EQ(noDc.Create(16, 16, 32, 0), 0);
    // Without the DIB section flag there is no DC to draw with.
    EXPECT_EQ(DrawTextWithDC(noDc, 0, 0, "a", &gdi), 1);
}

TEST(SurfaceText, CreateFromTextKeysTheBackground) {
    ScopedFakeFonts fonts;
    GdiFont gdi;
    ASSERT_EQ(gdi.SetFont(16, false, false, ""), 0);
    // Without antialiasing the background colour serves as the key; at level 2 further down, the
    // image carries alpha instead.
    gdi.SetAntialias(0);
    gdi.background = Rgb{0, 255, 0};
    ImageSurface surface;
    ASSERT_EQ(CreateFromText(surface, "ab", &gdi, ImageSurface::kDibSection), 0);
    // Two characters of 8 pixels each at height 16.
    EXPECT_EQ(surface.GetWidth(), 16);
    EXPECT_EQ(surface.GetHeight(), 16);
    EXPECT_EQ(surface.GetPixel(0, 0) & 0xFFFFFF, surface.GetColorKey() & 0xFFFFFF);
    EXPECT_EQ(surface.GetPixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_TRUE(gdi.transparentBackground);  // restored

    gdi.SetAntialias(2);
    ImageSurface alpha;
    TrigTables trig;
    EXPECT_EQ(CreateFromText(alpha, "ab", &gdi, 0), 0);
    EXPECT_TRUE(alpha.HasAlpha());

    StubFont other(7);
    EXPECT_EQ(CreateFromText(surface, "ab", &other, 0), 5);
    EXPECT_EQ(CreateFromText(surface, "", &gdi, 0), 1);
    EXPECT_EQ(CreateFromText(surface, "ab", nullptr, 0), 2);
    StubFont failing(1);
    failing.code = 1;
    failing.SetAntialias(0);
    // The stub's SetAntialias is empty, so the field has to be set directly.
    failing.antialias = 0;
    EXPECT_EQ(CreateFromText(surface, "ab", &failing, 0), 4);
    // A draw that fails after the surface was made must not leave a half-finished image.
    EXPECT_EQ(surface.GetBits(), nullptr);
}

TEST(SurfaceText, GlyphFontTextOnImages) {
    ScopedFakeFonts fonts;
    InitBlendTables();
    TrigTables trig;
    gTrigTables = &trig;
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    font.background = Rgb{0, 0, 255};
    struct Case {
        uint8_t antialias;
        int32_t angle;
        int32_t width, height;
        bool alpha;
    };
    // "ab" measures 8 + 8 by 16, a square, so quarter turns keep the size at 16 x 16 and what
    // varies is alpha against key.
    const Case cases[] = {
        {2, 0, 16, 16, true},
        {0, 0, 16, 16, false},
        {2, 900, 16, 16, true},
        {0, 2700, 16, 16, false},
    };
    for (const Case& c : cases) {
        // The sums 2, 0, 902 and 2700 differ, so the trace names the case.
        SCOPED_TRACE(c.angle + c.antialias);
        font.SetAntialias(c.antialias);
        ASSERT_EQ(font.SetAngle(c.angle), 0);
        ImageSurface image;
        ASSERT_EQ(CreateFromText(image, "ab", &font, 0), 0);
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        EXPECT_EQ(image.HasAlpha(), c.alpha);
        EXPECT_EQ(image.GetColorKey(), c.alpha ? kNoColorKey : 0x0000FFu);
    }
    ASSERT_EQ(font.SetAngle(0), 0);
    ImageSurface surface;
    ASSERT_EQ(surface.Create(64, 32, 32, ImageSurface::kDirtyList), 0);
    EXPECT_EQ(DrawTextBlended(surface, 2, 3, "a", &font), 0);
    // The character cell spans (2, 3) to (10, 19). The marked box is one pixel smaller on each
    // side, so it follows the ink and not the advance.
    EXPECT_EQ(surface.GetActiveDirtyList()->Rects(), (std::vector<Rect>{Rect{3, 4, 9, 18}}));
    // The tables are local to this test, so the global must not outlive them.
    gTrigTables = nullptr;
}

TEST(SurfaceText, EnumerateFontsFilters) {
    ScopedFakeFonts fonts;
    // A face name starting with '$' must not appear in any of the lists.
    fonts.service.families.push_back({"$Hidden", false, true, true});
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    FontList list;
    struct Case {
        uint8_t flags;
        uint8_t charset;
        // A multiset ignores the order of the listing but still counts a face that is listed
        // twice.
        std::multiset<std::pair<std::string, int>> want;
    };
    const std::string msGothic = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";
    const std::string msPGothic = "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
    const std::string msUi = "\x82\x6c\x82\x72 \x82\x74\x82\x68 Gothic";
    const Case cases[] = {
        {kFontsTrueType | kFontsNoVertical | kFontsCharset,
         128,
         {{"IPAGothic", 128},
          {"IPAPGothic", 128},
          {msGothic, 128},
          {msPGothic, 128},
          {msUi, 128},
          {"MS Gothic", 128},
          {"MS PGothic", 128},
          {"MS UI Gothic", 128}}},
        {kFontsFixedPitch | kFontsNoVertical | kFontsCharset, 0, {{"IPAGothic", 0}, {msGothic, 0}, {"MS Gothic", 0}}},
    };
    for (const Case& c : cases) {
        // The same list object serves every call, so a matching size also shows that the earlier
        // entries were replaced.
        EXPECT_EQ(EnumerateFonts(list, dc, c.flags, c.charset), static_cast<int>(c.want.size()));
        std::multiset<std::pair<std::string, int>> got;
        for (const auto& lf : list.fonts) got.insert({lf.lfFaceName, lf.lfCharSet});
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(list.flags, c.flags);
    }
    // Without the charset bit a face is listed once per charset.
    EnumerateFonts(list, dc, kFontsNoVertical, 0);
    int fakeSans = 0, gothic = 0;
    for (const auto& lf : list.fonts) {
        fakeSans += std::string(lf.lfFaceName) == "FakeSans";
        gothic += std::string(lf.lfFaceName) == "IPAGothic";
        EXPECT_NE(lf.lfFaceName[0], '$');
    }
    EXPECT_EQ(fakeSans, 1);
    // The charset argument 0 is ignored without its flag, so the face appears under both charsets
    // seen above, 128 and 0.
    EXPECT_EQ(gothic, 2);
    platform::DeleteDC(dc);
}

}  // namespace
}  // namespace pmk
