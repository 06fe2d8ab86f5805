// Whole pictures of glyph-font text: horizontal with a gradient, an edge and a
// picture glyph, turned (angle 300) with a shadow, and vertical ('@' face at
// 2700) with an edge. The box-glyph picture was looked at and is pinned by its
// checksum; the IPAGothic one is written for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "graphics/BlendTables.h"
#include "graphics/DibSurface.h"
#include "graphics/TrigTables.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/PngWriter.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/ImageGlyphSet.h"

namespace pmk {
namespace {

// One 24 x 24 picture: a diamond.
std::vector<uint8_t> DiamondSheet() {
    // The negative height makes the bitmap top-down, so the values below are pushed from the top
    // row to the bottom one.
    testsupport::BmpSpec spec{8, 24, -24};
    // A grey ramp: index 255 becomes white and index 0 black, so the values pushed below are grey
    // levels as well.
    for (uint32_t i = 0; i < 256; ++i) spec.table.push_back(i * 0x010101u);
    std::vector<uint32_t> values;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) values.push_back(std::abs(x - 12) + std::abs(y - 12) <= 10 ? 255 : 0);
    return testsupport::BuildBmp(spec, values);
}

// The picture comes back through the parameter because ASSERT macros need a function that returns
// void. Each font is drawn over what the ones before it left, so the order of the three is part of
// the pinned picture.
void DrawScene(DibSurface& image) {
    ASSERT_EQ(image.Create(360, 240, 32, 0), 0);
    image.FillRect(0x30, 0x30, 0x50, nullptr, nullptr);
    const auto sheet = DiamondSheet();

    GlyphFont across;
    ASSERT_EQ(across.SetFont(24, false, false, "IPAGothic"), 0);
    // The sheet holds a single 24 x 24 cell, so picture 0 is the only one the text can name.
    ASSERT_EQ(across.LoadImageGlyphsMemory(sheet.data(), static_cast<uint32_t>(sheet.size()), 1, 24, 24,
                                           ImageGlyphSet::kMainCells),
              0);
    across.effect = TextEffect::Edge;
    across.effectColor = Rgb{0, 0, 0};
    ASSERT_EQ(across.SetGradient(true, 0xFFE060, 0xFF4020, true), 0);
    // "@0" is the diamond. On the second line "@@" is a literal '@' and the 2 after it an ordinary
    // digit, not picture 2.
    ASSERT_EQ(across.DrawToSurface(image, 10, 10, "Ab\x82\xa0\x82\xa2@0\x8a\xbf\n@@2", nullptr, nullptr), 0);

    GlyphFont turned;
    ASSERT_EQ(turned.SetFont(24, false, false, "IPAGothic"), 0);
    ASSERT_EQ(turned.SetAngle(300), 0);
    turned.effect = TextEffect::Shadow;
    turned.shadowX = turned.shadowY = 2;
    turned.textColor = Rgb{0x60, 0xF0, 0xFF};
    // 300 is 30 degrees and the text climbs to the right, so it starts near the bottom of the
    // picture.
    ASSERT_EQ(turned.DrawToSurface(image, 20, 200, "\x82\xa0\x82\xa2\x82\xa4 Text", nullptr, nullptr), 0);

    GlyphFont down;
    ASSERT_EQ(down.SetFont(24, false, false, "@IPAGothic"), 0);
    ASSERT_EQ(down.SetAngle(2700), 0);
    down.effect = TextEffect::Edge;
    down.effectColor = Rgb{0xC0, 0x20, 0x20};
    // The text runs down and its second line steps to the left, so it starts near the right side.
    ASSERT_EQ(down.DrawToSurface(image, 340, 10, "\x82\xa0\x81\x41\x8a\xbf\x81\x5b\x82\xa2\n\x82\xa4\x82\xa6", nullptr,
                                 nullptr),
              0);
}

// Each byte is mixed in by an exclusive or and a multiplication, so the order of the bytes matters
// as well as their values. Width times 4 covers the pixels of a 32-bit row, alpha included, and
// leaves out any padding.
uint64_t Checksum(const DibSurface& image) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* row = image.GetRowPointer(y);
        for (int32_t i = 0; i < image.GetWidth() * 4; ++i) h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

// Unlike the other font fixtures this one installs no fake fonts, so a test chooses which fonts
// the scene is drawn with.
struct GlyphFontPicture : testing::Test {
    testsupport::ImageFolder images;
    TrigTables trig;
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override { gTrigTables = &trig; }
    void TearDown() override { gTrigTables = nullptr; }
    // The path is returned even when writing fails; the failure itself is reported by the EXPECT.
    static std::string Write(const DibSurface& image, const char* name) {
        const std::string path = testing::TempDir() + name;
        EXPECT_TRUE(
            testsupport::WritePng(path, image.GetBits(), image.GetWidth(), image.GetHeight(), image.GetPitch()));
        return path;
    }
};

TEST_F(GlyphFontPicture, BoxGlyphsMatchTheOneLookedAt) {
    // Has to exist before DrawScene, whose fonts are realised through whichever service is
    // installed at that moment.
    testsupport::ScopedFakeFonts fonts;
    DibSurface image;
    DrawScene(image);
    const uint64_t sum = Checksum(image);
    // gtest evaluates the streamed message only when the check fails, so the picture file is
    // written just on a mismatch. After an intended change, look at that file before pinning the
    // new sum.
    EXPECT_EQ(sum, 0x8c9ab4ae8df632dfull) << std::hex << sum << " differs from the picture looked at; this one is "
                                          << Write(image, "glyph_font_boxes.png");
}

// Nothing is compared here; apart from the checks inside DrawScene and the writing of the file,
// the result is left to the eye.
TEST_F(GlyphFontPicture, IpaGothicWrittenToLookAt) {
    DibSurface image;
    DrawScene(image);
    std::cout << "glyph font picture: " << Write(image, "glyph_font_ipagothic.png") << "\n";
}

}  // namespace
}  // namespace pmk
