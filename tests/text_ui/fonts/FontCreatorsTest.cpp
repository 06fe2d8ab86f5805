/*
 * Checks the creator functions that build fonts, text surfaces, text textures and text images,
 * using a fake font service and a fake text device. Each returns 0 and stores a new object through
 * its first argument, or returns an error code and stores null. The caller owns what it gets, so
 * the tests hand every successful result to a unique_ptr.
 */
#include "text_ui/fonts/FontCreators.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/FakeTextDevice.h"
#include "text_ui/fonts/DDrawTextSurface.h"
#include "text_ui/fonts/GdiFont.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/TextTexture.h"

namespace pmk {
namespace {

using testsupport::FakeTextDevice;
using testsupport::ScopedFakeFonts;

// Both fakes are rebuilt for each test, so a format offered to the device in one test is unknown
// in the next.
struct FontCreatorsTest : testing::Test {
    ScopedFakeFonts fonts;
    FakeTextDevice device;
    static void SetUpTestSuite() { InitBlendTables(); }
};

TEST_F(FontCreatorsTest, FontsAreMadeRealised) {
    // Starting from a non-null value that points at nothing shows that the creator really writes
    // the pointer, on failure as well as on success. It must not be dereferenced or owned before
    // the call.
    GdiFont* gdi = reinterpret_cast<GdiFont*>(1);
    ASSERT_EQ(CreateGdiFont(&gdi, "IPAGothic", 20), 0);
    std::unique_ptr<GdiFont> ownGdi(gdi);
    ASSERT_NE(gdi, nullptr);
    // A height of 20 becomes -20 and -24 stays as it is, so either sign ends up negative, which in
    // GDI asks for character height and not cell height.
    EXPECT_EQ(gdi->logFont.lfHeight, -20);
    EXPECT_NE(gdi->GetFontHandle(), nullptr);
    GlyphFont* glyph = nullptr;
    ASSERT_EQ(CreateGlyphFont(&glyph, "IPAGothic", -24), 0);
    std::unique_ptr<GlyphFont> ownGlyph(glyph);
    EXPECT_EQ(glyph->logFont.lfHeight, -24);
    EXPECT_EQ(glyph->logFont.lfWeight, 400);
    EXPECT_EQ(glyph->GetKind(), 1);
    // A failed realise deletes the font and passes its code on.
    GlyphFont* huge = reinterpret_cast<GlyphFont*>(1);
    EXPECT_EQ(CreateGlyphFont(&huge, "IPAGothic", 5000), 2);
    EXPECT_EQ(huge, nullptr);
    GdiFont* hugeGdi = reinterpret_cast<GdiFont*>(1);
    // The same impossible height gives 1 here and 2 for the glyph font: the two classes number
    // their failures differently, and the creators don't translate.
    EXPECT_EQ(CreateGdiFont(&hugeGdi, "IPAGothic", 5000), 1);
    EXPECT_EQ(hugeGdi, nullptr);
}

TEST_F(FontCreatorsTest, TextObjectsPassTheirCodesOn) {
    GlyphFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    DDrawTextSurface* surface = reinterpret_cast<DDrawTextSurface*>(1);
    ASSERT_EQ(CreateDDrawTextSurface(&surface, "ab", &font), 0);
    std::unique_ptr<DDrawTextSurface> ownSurface(surface);
    EXPECT_EQ(surface->GetWidth(), 16);
    // The raw pointer can be reused because ownSurface already holds the first object.
    surface = reinterpret_cast<DDrawTextSurface*>(1);
    EXPECT_EQ(CreateDDrawTextSurface(&surface, nullptr, &font), 1);
    EXPECT_EQ(surface, nullptr);

    TextTexture* texture = reinterpret_cast<TextTexture*>(1);
    EXPECT_EQ(CreateTextTexture(&texture, 256, "ab", &font), 4) << "no Direct3D device: no formats";
    EXPECT_EQ(texture, nullptr);
    // The format has to be offered before the call; the same request that gave 4 then succeeds.
    device.Offer(256, platform::SurfaceFormat::A8R8G8B8);
    ASSERT_EQ(CreateTextTexture(&texture, 256, "ab", &font), 0);
    std::unique_ptr<TextTexture> ownTexture(texture);
    EXPECT_EQ(texture->GetFormatCode(), 256u);

    ImageSurface* image = reinterpret_cast<ImageSurface*>(1);
    ASSERT_EQ(CreateTextImage(&image, "ab", &font, 0), 0);
    std::unique_ptr<ImageSurface> ownImage(image);
    // Two characters, each 8 pixels wide in this 16-pixel font, make an image 16 wide and one line
    // high.
    EXPECT_EQ(image->GetWidth(), 16);
    EXPECT_EQ(image->GetHeight(), 16);
    image = reinterpret_cast<ImageSurface*>(1);
    EXPECT_EQ(CreateTextImage(&image, "", &font, 0), 1);
    EXPECT_EQ(image, nullptr);
}

}  // namespace
}  // namespace pmk
