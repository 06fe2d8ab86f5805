/*
 * Checks text rendered into DirectDraw surfaces and textures: their size, colour key, alpha,
 * recovery after loss and failure codes. The fixture supplies a fake font service and a fake
 * device; a test adjusts the device's depth, formats or rules, sets up a font, calls SetText and
 * reads the stored pixels back. The glyph boxes have known sizes, so widths and ink positions can
 * be worked out by hand. The global trig tables and the default font are reset after each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "platform/ddraw/SurfaceState.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/FakeTextDevice.h"
#include "text_ui/fonts/DDrawTextSurface.h"
#include "text_ui/fonts/GdiFont.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/SurfaceText.h"
#include "text_ui/fonts/TextTexture.h"

namespace pmk {
namespace {

using testsupport::FakeTextDevice;
using testsupport::ScopedFakeFonts;

// Box glyphs: at em F a two-byte character is F wide, others F/2; a line is F high.
struct TextSurfaceTest : testing::Test {
    ScopedFakeFonts fonts;
    FakeTextDevice device;
    TrigTables trig;
    static void SetUpTestSuite() { InitBlendTables(); }
    // A new fixture is built for each test, so the global has to point at this one's tables.
    void SetUp() override { gTrigTables = &trig; }
    void TearDown() override {
        // TearDown also runs after an ASSERT has ended the test, so neither global is left
        // pointing at a dead object.
        gTrigTables = nullptr;
        gDefaultFont = nullptr;
    }
    // The surface's pixel as 0xAARRGGBB.
    static uint32_t Argb(platform::DirectDrawSurface* s, int x, int y) {
        // Converting the raw value lets one expected colour serve for every surface format.
        platform::SurfaceState& state = s->State();
        return platform::RawToArgb(state.format, state.Get(x, y));
    }
};

const char kFive[] = "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8";  // five two-byte characters

TEST_F(TextSurfaceTest, GlyphTextFillsASurfaceKeyedByItsBackground) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    font.SetAntialias(0);
    font.textColor = Rgb{0xFF, 0, 0};
    font.background = Rgb{0, 0xFF, 0};
    DDrawTextSurface text;
    ASSERT_EQ(text.SetText("ab", &font), 0);
    EXPECT_EQ(text.GetKind(), 1);
    EXPECT_EQ(text.GetWidth(), 16);
    EXPECT_EQ(text.GetHeight(), 16);
    // The pixels live in the DirectDraw surface, so there is no memory block to hand out.
    EXPECT_EQ(text.GetBits(), nullptr);
    EXPECT_EQ(text.GetColorKey(), 0x00FF00u);
    EXPECT_EQ(Argb(text.GetDirectDrawSurface(), 0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Argb(text.GetDirectDrawSurface(), 1, 1) & 0xFFFFFF, 0xFF0000u);
    // GetPixel gives the raw value in the surface's format, which the corner shares with the key;
    // a position outside gives -1.
    EXPECT_EQ(text.GetPixel(0, 0), text.GetKeyValue());
    EXPECT_EQ(text.GetPixel(16, 0), -1);

    // The turned box: "ab" at 900 stands 16 high and 16 wide.
    ASSERT_EQ(font.SetAngle(900), 0);
    // Each line of turned text is a column 16 wide, so two lines make 32. The height is the length
    // of the longer line, 8 + 8 = 16.
    ASSERT_EQ(text.SetText("ab\na", &font), 0);
    EXPECT_EQ(text.GetWidth(), 32);
    EXPECT_EQ(text.GetHeight(), 16);
}

TEST_F(TextSurfaceTest, OddWidthsGrowInTwentyFourBitModes) {
    GdiFont font;
    ASSERT_EQ(font.SetFont(18, false, false, "IPAGothic"), 0);  // 'a' is 9 wide
    for (int depth : {16, 24, 32}) {
        SCOPED_TRACE(depth);
        device.depth = depth;
        DDrawTextSurface text;
        ASSERT_EQ(text.SetText("a", &font), 0);
        // In 24-bit modes an odd width is raised to the next even one, 9 to 10; the other depths
        // keep it.
        EXPECT_EQ(text.GetWidth(), depth == 24 ? 10 : 9);
    }
}

TEST_F(TextSurfaceTest, GdiBackgroundDecidesTheKey) {
    struct Case {
        bool transparent;
        uint8_t antialias;
        uint32_t key;
    };
    // The key follows the transparent flag alone; antialiasing makes no difference to it.
    const Case cases[] = {
        {true, 0, 0x0000FFu},
        {false, 0, kNoColorKey},
        {true, 2, 0x0000FFu},
        {false, 2, kNoColorKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transparent << " " << int{c.antialias});
        GdiFont font;
        ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
        font.antialias = c.antialias;
        font.SetBackground(c.transparent, 0, 0, 0xFF);
        DDrawTextSurface text;
        // The trailing space widens the text to 16, so (12, 8) lies where no ink can fall and must
        // show the background.
        ASSERT_EQ(text.SetText("a ", &font), 0);
        EXPECT_EQ(text.GetColorKey(), c.key);
        EXPECT_EQ(font.transparentBackground, c.transparent) << "the font's flag comes back";
        EXPECT_EQ(Argb(text.GetDirectDrawSurface(), 12, 8) & 0xFFFFFF, 0x0000FFu) << "background painted";
        // The shift binds before the mask, so this reads red. The background has red 0, so a high
        // value can only be ink; a bound instead of an exact value leaves room for antialiasing.
        EXPECT_GE(Argb(text.GetDirectDrawSurface(), 3, 7) >> 16 & 0xFF, 0xF0u) << "white ink";
    }
}

TEST_F(TextSurfaceTest, RestoreAfterLossKeepsTheKey) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    font.background = Rgb{0, 0, 0xFF};
    DDrawTextSurface text;
    ASSERT_EQ(text.SetText("a", &font), 0);
    EXPECT_EQ(text.Restore(1), 0) << "not lost: nothing to do";
    // The pixel at (2, 2) is ink, so this key differs from the background key that SetText left.
    ASSERT_EQ(text.SetColorKeyFromPixel(2, 2), 0);
    const uint32_t inkKey = text.GetKeyValue();
    // A key taken from a pixel has a raw value but no colour to report.
    EXPECT_EQ(text.GetColorKey(), kNoColorKey);
    // Marks the surface lost by hand, since the restore above did nothing while it was intact.
    text.GetDirectDrawSurface()->State().lost = true;
    ASSERT_EQ(text.Restore(1), 0);
    EXPECT_EQ(text.GetDirectDrawSurface()->IsLost(), platform::DD_OK);
    EXPECT_EQ(text.GetKeyValue(), inkKey) << "the key taken from a pixel is taken again";
    platform::DDCOLORKEY key;
    // Asks the surface itself, because a restored surface must get its key set again and not just
    // remembered by the wrapper.
    ASSERT_EQ(text.GetDirectDrawSurface()->GetColorKey(platform::DDCKEY_SRCBLT, &key), platform::DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, inkKey);

    ASSERT_EQ(text.SetColorKey(0x12, 0x34, 0x56), 0);
    text.GetDirectDrawSurface()->State().lost = true;
    ASSERT_EQ(text.Restore(1), 0);
    EXPECT_EQ(text.GetColorKey(), 0x123456u) << "a colour key is set again by colour";
    ASSERT_EQ(text.ClearColorKey(), 0);
    EXPECT_EQ(text.GetDirectDrawSurface()->GetColorKey(platform::DDCKEY_SRCBLT, &key), platform::DDERR_NOCOLORKEY);
}

TEST_F(TextSurfaceTest, ColourKeysPackIntoTheSurfaceFormat) {
    DDrawTextSurface text;
    const platform::DDPIXELFORMAT r5g6b5 = platform::PixelFormatOf(platform::SurfaceFormat::R5G6B5);
    ASSERT_EQ(text.CreateSurface(4, 4, false, &r5g6b5), 0);
    ASSERT_EQ(text.SetColorKey(0xFF, 0x00, 0xFF), 0);
    // Red 0xFF fills the top five bits, 0xF800, and blue the low five, 0x1F.
    EXPECT_EQ(text.GetKeyValue(), 0xF81Fu);
    ASSERT_EQ(text.SetColorKey(0x08, 0x04, 0x08), 0);
    // Low bits are dropped: 0x08 >> 3 = 1 for red and blue, 0x04 >> 2 = 1 for green, giving 0x0800
    // + 0x20 + 1.
    EXPECT_EQ(text.GetKeyValue(), 0x0821u);
    DDrawTextSurface none;
    // With no surface created, each key call reports 1.
    EXPECT_EQ(none.SetColorKey(1, 2, 3), 1);
    EXPECT_EQ(none.ClearColorKey(), 1);
    EXPECT_EQ(none.SetColorKeyFromPixel(0, 0), 1);
}

TEST_F(TextSurfaceTest, SetTextFailuresLeaveNothing) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    DDrawTextSurface text;
    EXPECT_EQ(text.SetText(nullptr, &font), 1);
    EXPECT_EQ(text.SetText("a", nullptr), 3 + 2) << "no font and no default";
    // The text is not kept when the call fails, even though it was valid itself.
    EXPECT_EQ(text.GetText(), nullptr);
    gDefaultFont = &font;
    EXPECT_EQ(text.SetText("a", nullptr), 0) << "the default font";
    // The object keeps the font it was given, null here, and not the default that did the drawing.
    EXPECT_EQ(text.GetFont(), nullptr);
    device.withDirectDraw = false;
    EXPECT_EQ(text.SetText("a", &font), 1 + 2);
    // The failed call also gives up the surface and text of the successful one before it.
    EXPECT_EQ(text.GetDirectDrawSurface(), nullptr);
    EXPECT_EQ(text.GetText(), nullptr);
    device.withDirectDraw = true;
    // Saved so that the fixture's device is back in place when the fixture is torn down.
    TextSurfaceDevice* saved = gTextSurfaceDevice;
    gTextSurfaceDevice = nullptr;
    EXPECT_EQ(text.SetText("a", &font), 1);
    gTextSurfaceDevice = saved;
}

TEST_F(TextSurfaceTest, TextureSizesFollowTheDeviceRules) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(20, false, false, "IPAGothic"), 0);  // kFive: 100 x 20
    device.Offer(32, platform::SurfaceFormat::X8R8G8B8);
    struct Case {
        uint32_t caps;
        uint32_t maxWidth;
        int32_t width, height;
        float u99;
    };
    // Powers of two round 100 x 20 up to 128 x 32, and the square rule raises both sides to 128.
    // The conditional flag lifts the power-of-two rule. A limit of 0 means none.
    const Case cases[] = {
        {0, 0, 100, 20, 99.5f / 100},
        {kTextureCapsPow2, 0, 128, 32, 99.5f / 128},
        {kTextureCapsPow2 | kTextureCapsNonPow2Conditional, 0, 100, 20, 99.5f / 100},
        {kTextureCapsPow2 | kTextureCapsSquareOnly, 0, 128, 128, 99.5f / 128},
        {0, 64, 64, 20, (99.0f * 64 / 100 + 0.5f) / 64},  // too wide: drawn whole and shrunk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps + c.maxWidth);
        device.rules = TextureRules{c.caps, 1, 1, c.maxWidth, 0};
        TextTexture texture;
        ASSERT_EQ(texture.SetText(32, kFive, &font), 0);
        EXPECT_EQ(texture.GetKind(), 3);
        EXPECT_EQ(texture.GetWidth(), c.width);
        EXPECT_EQ(texture.GetHeight(), c.height);
        // The text size stays that of the unscaled text, even when a 64 limit shrinks the texture.
        EXPECT_EQ(texture.GetTextWidth(), 100);
        EXPECT_EQ(texture.GetTextHeight(), 20);
        // U addresses the texel centre: (99 + 0.5) / 100. In the shrunk case the position is
        // scaled first, 99 * 64 / 100 = 63.36, before the half texel is added.
        EXPECT_FLOAT_EQ(texture.GetU(99), c.u99);
        EXPECT_FLOAT_EQ(texture.GetV(0), 0.5f / static_cast<float>(c.height));
    }
}

TEST_F(TextSurfaceTest, TextureWithoutADeviceFormatFails) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    TextTexture texture;
    // This test offers the device no format, so the lookup finds nothing for code 256.
    EXPECT_EQ(texture.SetText(256, "a", &font), 2 + 2) << "no Direct3D device: no texture formats";
    EXPECT_EQ(texture.GetDirectDrawSurface(), nullptr);
    EXPECT_EQ(texture.GetFormatCode(), 0u);
    EXPECT_EQ(texture.SetText(256, nullptr, &font), 1);
}

TEST_F(TextSurfaceTest, AlphaTexturesCarryTheTextAsAlpha) {
    device.Offer(256, platform::SurfaceFormat::A8R8G8B8);
    device.Offer(128, platform::SurfaceFormat::A4R4G4B4);
    struct Case {
        int kind;
        uint8_t antialias;
        uint32_t code;
    };
    // Format code 256 stores eight alpha bits and 128 four, so both font kinds are checked against
    // both depths of alpha.
    const Case cases[] = {{1, 2, 256}, {1, 0, 128}, {0, 0, 256}, {0, 2, 256}, {0, 2, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << int{c.antialias} << " " << c.code);
        GlyphFont glyph;
        GdiFont gdi;
        // The cast gives both branches the type FontBase&, so the reference binds to the real font
        // and not to a copy.
        FontBase& font = c.kind == 1 ? static_cast<FontBase&>(glyph) : gdi;
        ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
        font.SetAntialias(c.antialias);
        font.textColor = Rgb{0xFF, 0xFF, 0xFF};
        TextTexture texture;
        // Outside the glyph clear, inside solid (the 4x GDI path: the reduction's top level).
        ASSERT_EQ(texture.SetText(c.code, "\x82\xa0 ", &font), 0);
        platform::DirectDrawSurface* s = texture.GetDirectDrawSurface();
        // The two-byte character is 16 wide and the space adds 8, so x 20 falls in the space.
        EXPECT_EQ(Argb(s, 20, 8) >> 24, 0u);
        EXPECT_GE(Argb(s, 5, 5) >> 24, 0xF0u);
        EXPECT_EQ(Argb(s, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
    }
}

TEST_F(TextSurfaceTest, KeyedTexturesAndRestore) {
    device.Offer(32, platform::SurfaceFormat::X8R8G8B8);
    GdiFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    font.antialias = 0;
    font.SetBackground(true, 0, 0xFF, 0);
    TextTexture texture;
    ASSERT_EQ(texture.SetText(32, "a", &font), 0);
    EXPECT_EQ(texture.GetColorKey(), 0x00FF00u);
    platform::DirectDrawSurface* before = texture.GetDirectDrawSurface();
    // The extra reference keeps the old surface alive after the texture lets go of it. Otherwise
    // the new one could be given the same address and the comparison would mean nothing.
    before->AddRef();
    before->State().lost = true;
    ASSERT_EQ(texture.Restore(1), 0);
    EXPECT_NE(texture.GetDirectDrawSurface(), before) << "rendered into a new texture";
    EXPECT_EQ(texture.GetTextWidth(), 8);
    // Drops the reference taken above.
    before->Release();
}

}  // namespace
}  // namespace pmk
