/*
 * Checks the solid fills, the colour blit through an 8-bit mask and the gradient fill of
 * ImageSurface on tiny surfaces, by return code, exact pixel and whether the surface was marked as
 * changed. The fill and mask tests run with the MMX switch at 0 and at 1 and expect the same
 * results from both. The blend tables are built once before the first test, and the surfaces are
 * made anew inside the tests, so no pixels carry over from one test to another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "tests/support/SurfaceFixtures.h"

namespace pmk {
namespace {

using testsupport::MmxSwitch;
using testsupport::Solid;

class FillMask : public testing::Test {
protected:
    // gtest calls this once, ahead of the first test of the suite, so the tables are ready for all
    // of them.
    static void SetUpTestSuite() { InitBlendTables(); }
};


// Tells a call that did nothing from one that drew and happened to leave equal pixels: both the
// dirty list and the modified flag must be clear.
bool Untouched(ImageSurface& s) { return s.GetActiveDirtyList()->Count() == 0 && !s.IsModified(); }

TEST_F(FillMask, FillsAtTheirEnds) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        ImageSurface s;
        Solid(s, 0x80102030, 3);
        ASSERT_EQ(s.FillBlendRect(0xAB, 0xCD, 0xEF, 255, nullptr), 0);
        EXPECT_EQ(s.GetPixel(2, 0), 0x80ABCDEFu);
        // Starts over after the fill above, so the Untouched check below covers just the four
        // calls that should do nothing. An alpha of 256 is among them because its low byte is 0.
        Solid(s, 0x80102030, 3);
        EXPECT_EQ(s.FillBlendRect(0xAB, 0xCD, 0xEF, 0, nullptr), 0);
        EXPECT_EQ(s.FillBlendRect(0xAB, 0xCD, 0xEF, 256, nullptr), 0);
        EXPECT_EQ(s.FillAddRect(0, 0x100, 0, nullptr), 0) << "only the low bytes count";
        EXPECT_EQ(s.FillSubRect(0, 0, 0, nullptr), 0);
        EXPECT_EQ(s.GetPixel(0, 0), 0x80102030u);
        EXPECT_TRUE(Untouched(s));
        // Channels saturate: 0x10 + 255 stops at 0xFF instead of wrapping. The subtraction that
        // follows gives 0xFF - 0x10 = 0xEF, 0xFF - 0x01 = 0xFE and 0xFF - 0xFF = 0, and alpha
        // stays 0x80 throughout.
        ASSERT_EQ(s.FillAddRect(255, 255, 255, nullptr), 0);
        EXPECT_EQ(s.GetPixel(1, 0), 0x80FFFFFFu);
        ASSERT_EQ(s.FillSubRect(0x10, 0x01, 0xFF, nullptr), 0);
        EXPECT_EQ(s.GetPixel(1, 0), 0x80EFFE00u);
        ImageSurface indexed;
        Solid(indexed, 3, 1, 8);
        EXPECT_EQ(indexed.FillAddRect(1, 1, 1, nullptr), 1);
        EXPECT_EQ(indexed.FillBlendRect(1, 1, 1, 9, nullptr), 1);
    }
}

// A pixel equal to the key is left wherever it lies in a row; the key's
// colour with any other alpha is drawn.
TEST_F(FillMask, KeyedFillsLeaveKeyPixelsAtEveryPosition) {
    using Fill = std::function<int(ImageSurface&)>;
    const std::vector<std::pair<const char*, Fill>> fills = {
        {"blend", [](ImageSurface& s) { return s.FillBlendRect(0xFF, 0xFF, 0xFF, 200, nullptr); }},
        {"add", [](ImageSurface& s) { return s.FillAddRect(0x40, 0x40, 0x40, nullptr); }},
        {"sub", [](ImageSurface& s) { return s.FillSubRect(0x40, 0x40, 0x40, nullptr); }},
    };
    constexpr uint32_t kKey = 0x00405060;
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        for (const auto& [name, fill] : fills) {
            // Odd and even widths, with the key pixel tried at each position, so it turns up
            // first, last, in the middle and alone in the row.
            for (int width : {1, 2, 3, 4, 5, 8, 9}) {
                for (int at = 0; at < width; ++at) {
                    SCOPED_TRACE(testing::Message()
                                 << name << " mmx " << int{mmx} << " width " << width << " at " << at);
                    ImageSurface s;
                    // The background has the key's colour but alpha 1, so a comparison that
                    // ignored alpha would wrongly skip the whole row.
                    Solid(s, 0x01405060, width);
                    s.SetPixel(at, 0, kKey);
                    ASSERT_EQ(s.SetColorKey(0x40, 0x50, 0x60), 0);
                    ASSERT_EQ(fill(s), 0);
                    for (int x = 0; x < width; ++x) {
                        if (x == at)
                            EXPECT_EQ(s.GetPixel(x, 0), kKey);
                        else
                            EXPECT_NE(s.GetPixel(x, 0) & 0xFFFFFF, kKey) << "pixel " << x;
                    }
                }
            }
        }
    }
}

TEST_F(FillMask, ColourThroughAMask) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        SCOPED_TRACE(testing::Message() << "mmx " << int{mmx});
        ImageSurface s, mask;
        Solid(s, 0x7F102030, 3);
        Solid(mask, 255, 3, 8);
        mask.SetPixel(1, 0, 0);
        ASSERT_EQ(s.BltColorMask(0, &mask, 255, 0xAB, 0xCD, 0xEF, 0, 0, nullptr), 0);
        EXPECT_EQ(s.GetPixel(0, 0), 0x7FABCDEFu);
        EXPECT_EQ(s.GetPixel(1, 0), 0x7F102030u) << "coverage 0";
        EXPECT_EQ(s.GetPixel(2, 0), 0x7FABCDEFu);
        // Type 1 adds to the result of type 0: 0xAB + 0x10 = 0xBB, 0xCD + 0x10 = 0xDD, 0xEF + 0x10
        // = 0xFF. Type 2 then subtracts from that, with red stopping at 0. The order of these
        // three calls therefore matters.
        ASSERT_EQ(s.BltColorMask(1, &mask, 255, 0x10, 0x10, 0x10, 0, 0, nullptr), 0);
        EXPECT_EQ(s.GetPixel(0, 0), 0x7FBBDDFFu);
        ASSERT_EQ(s.BltColorMask(2, &mask, 255, 0xFF, 0x00, 0x10, 0, 0, nullptr), 0);
        EXPECT_EQ(s.GetPixel(0, 0), 0x7F00DDEFu);
        // Half coverage moves half way: weight mul(255, 128) + 1 = 129.
        Solid(s, 0x00000000);
        Solid(mask, 128, 1, 8);
        ASSERT_EQ(s.BltColorMask(0, &mask, 255, 200, 200, 200, 0, 0, nullptr), 0);
        // On a black background just the weighted colour remains: 200 * 129 = 25800, and shifting
        // right by 8 gives 100 in each channel.
        EXPECT_EQ(s.GetPixel(0, 0), (200u * 129 >> 8) * 0x010101);

        ImageSurface deepMask;
        Solid(deepMask, 0xFFFFFFFF);
        EXPECT_EQ(s.BltColorMask(0, &deepMask, 255, 1, 2, 3, 0, 0, nullptr), 2);
        // The mask's depth is refused even at alpha 0, so that check comes before the early return
        // for an invisible blit.
        EXPECT_EQ(s.BltColorMask(0, &deepMask, 0, 1, 2, 3, 0, 0, nullptr), 2);
        EXPECT_EQ(s.BltColorMask(0, nullptr, 255, 1, 2, 3, 0, 0, nullptr), 1);
        Solid(s, 0x11111111);
        EXPECT_EQ(s.BltColorMask(0, &mask, 0, 1, 2, 3, 0, 0, nullptr), 0);
        // Has to come before the call with type 7, which leaves the pixels alone but marks the
        // surface.
        EXPECT_TRUE(Untouched(s));
        EXPECT_EQ(s.BltColorMask(7, &mask, 255, 1, 2, 3, 0, 0, nullptr), 0);
        EXPECT_EQ(s.GetPixel(0, 0), 0x11111111u);
        EXPECT_TRUE(s.IsModified()) << "another type marks what it would have drawn";
    }
}

TEST_F(FillMask, GradientRampsAndRefusals) {
    ImageSurface s;
    ASSERT_EQ(s.Create(4, 3, 32, ImageSurface::kDirtyList), 0);
    ASSERT_EQ(s.SetColorKey(1, 2, 3), 0);
    // One pixel wide and one pixel high. Type 0 ramps from left to right and type 1 from top to
    // bottom, and each refuses a rectangle with a single step along its own direction.
    const Rect column{1, 0, 2, 3}, row{0, 1, 4, 2};
    EXPECT_EQ(s.FillGradient(0, 0x000000, 0xFFFFFF, &column), 2);
    EXPECT_EQ(s.FillGradient(1, 0x000000, 0xFFFFFF, &row), 2);
    EXPECT_EQ(s.FillGradient(2, 0x000000, 0xFFFFFF, nullptr), 3);
    EXPECT_TRUE(Untouched(s));
    // A refused gradient keeps the colour key, while the successful one below removes it.
    EXPECT_NE(s.GetColorKey(), kNoColorKey);
    ASSERT_EQ(s.FillGradient(1, 0x000000, 0x0000FF, nullptr), 0);
    EXPECT_EQ(s.GetColorKey(), kNoColorKey);
    // Each row one entry of the ramp, rising from the first colour.
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(s.GetPixel(x, 0) & 0xFF, 0u);
        EXPECT_EQ(s.GetPixel(x, 2), s.GetPixel(0, 2));
        // The ramp is checked for rising values and not for an exact last colour. Both end colours
        // differ in the low byte alone, so masking with 0xFF isolates the ramp.
        EXPECT_GT(s.GetPixel(x, 2) & 0xFF, s.GetPixel(x, 1) & 0xFF);
    }
    ASSERT_EQ(s.FillGradient(0, 0x000000, 0x0000FF, nullptr), 0);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(s.GetPixel(0, y) & 0xFF, 0u);
        EXPECT_GT(s.GetPixel(3, y) & 0xFF, s.GetPixel(2, y) & 0xFF);
        EXPECT_EQ(s.GetPixel(3, y), s.GetPixel(3, 0));
    }
    ImageSurface indexed;
    ASSERT_EQ(indexed.Create(3, 1, 8, 0), 0);
    // On an 8-bit surface the two colours act as plain pixel values, so the ramp starts at exactly
    // 10.
    ASSERT_EQ(indexed.FillGradient(0, 10, 30, nullptr), 0);
    EXPECT_EQ(indexed.GetPixel(0, 0), 10u);
    EXPECT_GT(indexed.GetPixel(2, 0), indexed.GetPixel(1, 0));
}

}  // namespace
}  // namespace pmk
