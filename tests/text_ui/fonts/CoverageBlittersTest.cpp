/*
 * Checks the routines that put a glyph's 8-bit coverage map onto an image: by threshold, by
 * blending, through a colour strip, or as the image's alpha. Each test fills a tiny surface with a
 * known pixel, draws, and reads back single pixels and the box the routine reports. Coverage is
 * read with a row stride of 4 bytes, whatever the glyph's width. Tests of blending and strips run
 * with the MMX switch off and on, and both must give the same pixels.
 */
#include "text_ui/fonts/CoverageBlitters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "tests/support/SurfaceFixtures.h"

namespace pmk {
namespace {

using testsupport::MmxSwitch;

class CoverageBlitters : public testing::Test {
protected:
    // The blend tables are filled once, before any test in the suite blends.
    static void SetUpTestSuite() { InitBlendTables(); }

    // A width x height image of one pixel value (an index at 8 bits).
    static void Make(ImageSurface& s, int width, int height, int bpp, uint32_t pixel) {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(s.Create(width, height, bpp, 0), 0);
        if (bpp == 8) {
            ASSERT_EQ(s.SetPalette(nullptr, 256, 0), 0);
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) s.SetPixel(x, y, pixel);
    }

    // A strip of count entries 0xAA000000 + i + 1, so each pixel names its entry.
    static void Strip(GradientTable& strip, int count) {
        // Build makes the entries array at 32 bits, which is what allows the cast below; its
        // colours are then replaced by numbers. Counting from 1 leaves 0 free to mean "not drawn",
        // and the strips stay short enough for the number to fit in the low byte.
        ASSERT_EQ(strip.Build(count, 0, 0xFFFFFF, 32), 0);
        auto* entries = static_cast<uint32_t*>(strip.entries);
        for (int i = 0; i < count; ++i) entries[i] = 0xAA000000u + static_cast<uint32_t>(i) + 1;
    }
};

// Negative values that no visible box can have, so a box that was never written can be told from
// an empty one at the origin.
constexpr Rect kUntouched{-9, -9, -9, -9};

TEST_F(CoverageBlitters, ThresholdDrawsFrom128) {
    const uint8_t coverage[4] = {127, 128, 255, 0};
    ImageSurface wide;
    Make(wide, 4, 1, 32, 0xFF102030);
    // The colour's top byte 0xAB doesn't reach the image: drawn pixels get 0x00112233. The null
    // last argument means no box is wanted.
    BlitCoverageThreshold(wide, coverage, 0xAB112233, 0, 0, 4, 1, 4, nullptr);
    EXPECT_EQ(wide.GetPixel(0, 0), 0xFF102030u) << "127 is not drawn";
    EXPECT_EQ(wide.GetPixel(1, 0), 0x00112233u) << "128 is, with alpha 0";
    EXPECT_EQ(wide.GetPixel(2, 0), 0x00112233u);
    EXPECT_EQ(wide.GetPixel(3, 0), 0xFF102030u);

    ImageSurface indexed;
    Make(indexed, 4, 1, 8, 7);
    BlitCoverageThreshold(indexed, coverage, 0x00C80000, 0, 0, 4, 1, 4, nullptr);
    EXPECT_EQ(indexed.GetPixel(0, 0), 7u);
    // 0xC8 from the red byte is 200. It is stored directly as the index, without looking for a
    // near palette colour.
    EXPECT_EQ(indexed.GetPixel(1, 0), 200u) << "the red byte is the index";
    EXPECT_EQ(indexed.GetPixel(3, 0), 7u);
}

TEST_F(CoverageBlitters, GlyphCutAtTheTopLeftDrawsAndReportsTheVisibleBox) {
    // 4 x 3 glyph at (-1, -2): only its bottom row, from column 1, is visible.
    const uint8_t coverage[12] = {255, 255, 255, 255,  //
                                  255, 255, 255, 255,  //
                                  255, 0,   255, 200};
    ImageSurface s;
    Make(s, 8, 8, 32, 0xFF000000);
    Rect out = kUntouched;
    // The box is the glyph's extent cut to the image: right is -1 + 4 = 3, bottom is -2 + 3 = 1,
    // and left and top rise to 0. Image pixel (x, 0) reads coverage row 2, column x + 1, so x 0, 1
    // and 2 see 0, 255 and 200.
    BlitCoverageThreshold(s, coverage, 0x0000FF, -1, -2, 4, 3, 4, &out);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 3);
    EXPECT_EQ(out.bottom, 1);
    EXPECT_EQ(s.GetPixel(0, 0), 0xFF000000u) << "coverage (1, 2) is 0";
    EXPECT_EQ(s.GetPixel(1, 0), 0x000000FFu);
    EXPECT_EQ(s.GetPixel(2, 0), 0x000000FFu);
    EXPECT_EQ(s.GetPixel(3, 0), 0xFF000000u);
    EXPECT_EQ(s.GetPixel(1, 1), 0xFF000000u);

    // Wholly outside: nothing drawn, nothing reported.
    const struct { int x, y; } outside[] = {{8, 0}, {0, 8}, {-4, 0}, {0, -3}};
    // Each position is the first one fully outside on its side: x or y equal to the image size 8,
    // or a glyph whose far edge is exactly 0, as in -4 + 4 and -3 + 3. The box must stay
    // unwritten, not become empty.
    for (const auto& o : outside) {
        Rect none = kUntouched;
        BlitCoverageBlend(s, coverage, 0xFFFFFF, o.x, o.y, 4, 3, 4, &none);
        EXPECT_EQ(none.left, -9) << o.x << "," << o.y;
    }
    EXPECT_EQ(s.GetPixel(7, 7), 0xFF000000u);
}

TEST_F(CoverageBlitters, BlendMovesTowardTheColour) {
    const uint8_t coverage[4] = {127, 255, 0, 0};
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        ImageSurface s;
        Make(s, 3, 1, 32, 0x80000000);
        BlitCoverageBlend(s, coverage, 0xFFFFFF, 0, 0, 3, 1, 4, nullptr);
        // Weight c + 1: 0 + 255 * 128 >> 8 = 127; alpha kept.
        EXPECT_EQ(s.GetPixel(0, 0), 0x807F7F7Fu) << "mmx " << int(mmx);
        // Coverage 255 gives weight 256, so 255 * 256 >> 8 reaches the full colour with no
        // rounding loss.
        EXPECT_EQ(s.GetPixel(1, 0), 0x80FFFFFFu);
        EXPECT_EQ(s.GetPixel(2, 0), 0x80000000u);
    }
    // 8 bits: mul(200, 155) + mul(10, 100) = 122 + 4.
    ImageSurface indexed;
    Make(indexed, 1, 1, 8, 200);
    const uint8_t hundred[4] = {100, 0, 0, 0};
    // On an indexed image the blend works on the index itself. The red byte 0x0A is 10; 200 * 155
    // / 255 rounds to 122 and 10 * 100 / 255 to 4, which makes 126.
    BlitCoverageBlend(indexed, hundred, 0x000A0000, 0, 0, 1, 1, 4, nullptr);
    EXPECT_EQ(indexed.GetPixel(0, 0), 126u);
}

TEST_F(CoverageBlitters, ThirtyTwoBitOnlyBlittersLeaveIndexedImages) {
    const uint8_t coverage[4] = {255, 255, 255, 255};
    GradientTable strip;
    Strip(strip, 4);
    const StripPlacement placement{};
    ImageSurface s;
    Make(s, 4, 1, 8, 9);
    Rect over = kUntouched, blend = kUntouched, alpha = kUntouched, fill = kUntouched, threshold = kUntouched;
    BlitCoverageOver(s, coverage, 0xFFFFFF, 0, 0, 4, 1, 4, &over);
    BlitGradientBlend(s, coverage, strip, placement, 0, 0, 4, 1, 4, &blend);
    WriteCoverageAlpha(s, coverage, 0, 0, 4, 1, 4, &alpha, false);
    FillGradientBox(s, strip, placement, 0, 0, 4, 1, &fill);
    // Drawn at x 1, so its reported box runs from 1 to 1 + 4, cut to the image width 4. The pixels
    // still have to stay 9.
    BlitGradientThreshold(s, coverage, strip, placement, 1, 0, 4, 1, 4, &threshold);
    for (const Rect* r : {&over, &blend, &alpha, &fill}) EXPECT_EQ(r->left, -9);
    EXPECT_EQ(threshold.left, 1) << "the threshold gradient reports its box all the same";
    EXPECT_EQ(threshold.right, 4);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.GetPixel(x, 0), 9u);
}

TEST_F(CoverageBlitters, GradientRowsFollowTheGlyphOffset) {
    // A strip of 10; each drawn pixel shows its strip entry (1-based) in the low byte.
    const struct {
        const char* name;
        int32_t yOffset;
        int32_t rows;
        int32_t y;                      // where the glyph lands
        std::vector<uint32_t> entries;  // per image row 0..5, 0 = not drawn
    } cases[] = {
        {"from its offset", -3, 3, 0, {4, 5, 6, 0, 0, 0}},
        {"pushed back to fit", -8, 3, 0, {8, 9, 10, 0, 0, 0}},
        {"top cut off", -2, 4, -1, {4, 5, 6, 0, 0, 0}},
        {"taller than the strip", 0, 12, -6, {7, 8, 9, 10, 0, 0}},
    };
    // Full coverage for the largest case, 12 rows of stride 4, so a row that stays 0 was left out
    // by the strip or the clipping and never by the glyph.
    std::vector<uint8_t> coverage(4 * 12, 255);
    GradientTable strip;
    Strip(strip, 10);
    // The first entry is the offset without its sign, lowered if the rows would run past the end:
    // offset -8 with 3 rows starts at 10 - 3 = 7, shown as 8. Rows cut off at the top still use up
    // entries: offset -2 at y -1 starts at 2 + 1 = 3, shown as 4. Twelve rows at y -6 begin at
    // entry 6 and run out after entry 9, so image rows 4 and 5 stay undrawn.
    for (const auto& c : cases)
        for (int kind = 0; kind < 4; ++kind)
            for (uint8_t mmx : {0, 1}) {
                MmxSwitch use(mmx);
                ImageSurface s;
                Make(s, 1, 6, 32, 0);
                const StripPlacement placement{false, 0, c.yOffset, -10};
                if (kind == 0)
                    BlitGradientThreshold(s, coverage.data(), strip, placement, 0, c.y, 1, c.rows, 4, nullptr);
                if (kind == 1) BlitGradientBlend(s, coverage.data(), strip, placement, 0, c.y, 1, c.rows, 4, nullptr);
                if (kind == 2) BlitGradientOver(s, coverage.data(), strip, placement, 0, c.y, 1, c.rows, 4, nullptr);
                // The box fill takes no coverage but must choose the same entries as the three
                // glyph routines.
                if (kind == 3) FillGradientBox(s, strip, placement, 0, c.y, 1, c.rows, nullptr);
                for (int y = 0; y < 6; ++y)
                    EXPECT_EQ(s.GetPixel(0, y) & 0xFF, c.entries[y])
                        << c.name << ", kind " << kind << ", mmx " << int(mmx) << ", row " << y;
            }
}

TEST_F(CoverageBlitters, VerticalGradientRunsAcrossColumns) {
    // Font height 10, x offset -4: the strip starts at |-10 + 4| = 6.
    const uint8_t coverage[8] = {255, 255, 255, 0, 255, 255, 255, 0};
    GradientTable strip;
    Strip(strip, 10);
    const StripPlacement placement{true, -4, 0, 10};
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        ImageSurface s;
        Make(s, 4, 2, 32, 0);
        // At x -1 the glyph's column 0 is cut off but still uses entry 6, so image column 0 shows
        // entry 7, numbered 8. The glyph is 3 wide and ends at x 2, which stays 0. Both rows
        // match, since the strip now runs along x.
        BlitGradientBlend(s, coverage, strip, placement, -1, 0, 3, 2, 4, nullptr);
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(s.GetPixel(0, y) & 0xFF, 8u) << "column 1 of the glyph, entry 7";
            EXPECT_EQ(s.GetPixel(1, y) & 0xFF, 9u);
            EXPECT_EQ(s.GetPixel(2, y), 0u);
        }
    }
    ImageSurface filled;
    Make(filled, 3, 1, 32, 0);
    FillGradientBox(filled, strip, placement, 0, 0, 3, 1, nullptr);
    // Nothing is cut off here, so the fill starts at entry 6, numbered 7, and column 2 gets entry
    // 8, numbered 9.
    EXPECT_EQ(filled.GetPixel(0, 0), 0xAA000007u) << "alpha comes from the strip";
    EXPECT_EQ(filled.GetPixel(2, 0), 0xAA000009u);
}

TEST_F(CoverageBlitters, CoverageBecomesAlpha) {
    const uint8_t coverage[4] = {0, 128, 255, 40};
    ImageSurface s;
    ASSERT_EQ(s.Create(4, 1, 32, 0), 0);
    const uint32_t before[4] = {0x80123456, 0x00123456, 0x80123456, 0xFF123456};
    for (int x = 0; x < 4; ++x) s.SetPixel(x, 0, before[x]);
    ImageSurface merged;
    ASSERT_EQ(merged.Create(4, 1, 32, 0), 0);
    for (int x = 0; x < 4; ++x) merged.SetPixel(x, 0, before[x]);
    // The last argument chooses between replacing the alpha with the coverage (false) and
    // combining the two (true). For the last pixel, coverage 40 gives alpha 0x28 when replacing,
    // while combining keeps its 0xFF. The colour bits 0x123456 stay the same either way.
    WriteCoverageAlpha(s, coverage, 0, 0, 4, 1, 4, nullptr, false);
    WriteCoverageAlpha(merged, coverage, 0, 0, 4, 1, 4, nullptr, true);
    const uint32_t replaced[4] = {0x00123456, 0x80123456, 0xFF123456, 0x28123456};
    // 255 - (255 - a)(255 - c) / 255 at the ends: c 0 keeps a, a 0 gives c, either 255 gives 255.
    const uint32_t screened[4] = {0x80123456, 0x80123456, 0xFF123456, 0xFF123456};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(s.GetPixel(x, 0), replaced[x]) << x;
        EXPECT_EQ(merged.GetPixel(x, 0), screened[x]) << x;
    }
}

}  // namespace
}  // namespace pmk
