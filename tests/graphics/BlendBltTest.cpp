/*
 * Checks the blending blits of ImageSurface against pixel values worked out by hand or reached by
 * a second route. Several blits have a plain and an SSE2 kernel, so their tests run with MmxSwitch
 * at 0 and at 1 and state where the two differ. Single blends come first, then smooth stretching,
 * rule transitions and the horizontal blur. The last test takes a table of blits through random
 * scenes and demands that a clipped draw equals the same part of a whole one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "tests/support/SurfaceFixtures.h"
#include "graphics/Kernels.h"

namespace pmk {
namespace {

using testsupport::MmxSwitch;
using testsupport::Solid;

// The blend tables are global and are filled once for the suite. Tests also read gMulTable and
// gAlphaOverWeightTable for their expected values, so the tables must be ready before the first
// test.
class BlendBlt : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
};


// The multiplication copies v into the three colour bytes, so Grey(128, 200) is 0x80C8C8C8. v must
// stay within 0 to 255 or it carries into the next byte.
uint32_t Grey(uint32_t alpha, uint32_t v) { return alpha << 24 | v * 0x010101; }

// True when the surface has neither a dirty rectangle nor its modified flag set. It says nothing
// about pixels: the opacity and weighted blits below change pixels and still leave it true, while
// BltOp sets both marks.
bool Untouched(ImageSurface& s) { return s.GetActiveDirtyList()->Count() == 0 && !s.IsModified(); }

TEST_F(BlendBlt, AlphaBlendEndsAndTheHalfWayStepOfEachVariant) {
    // At alpha 128 the exact mix is (200 * 128 + 100 * 127) / 255, about 150.2; the plain kernel
    // gives 149 and the other 150, and both values are pinned. At alpha 0 and 255 the two agree.
    // The destination alpha 0x55 is lost in all three cases.
    struct Case {
        uint32_t src, dst, plain, mmx;
    } cases[] = {
        {Grey(128, 200), Grey(0x55, 100), Grey(0, 149), Grey(0, 150)},
        {Grey(0, 200), Grey(0x55, 100), Grey(0, 100), Grey(0, 100)},  // destination colour, alpha 0
        {Grey(255, 200), Grey(0x55, 100), Grey(0, 200), Grey(0, 200)},
    };
    for (const Case& c : cases) {
        for (uint8_t mmx : {0, 1}) {
            MmxSwitch use(mmx);
            ImageSurface src, dst;
            Solid(src, c.src);
            Solid(dst, c.dst);
            ASSERT_EQ(dst.BltAlpha(&src, 0, 0, nullptr, 0), 0);
            EXPECT_EQ(dst.GetPixel(0, 0), mmx ? c.mmx : c.plain) << std::hex << c.src << " mmx " << int{mmx};
        }
    }
}

TEST_F(BlendBlt, AlphaChannelBothWaysAndOnlyBetweenDepths) {
    ImageSurface image, mask;
    Solid(image, 0x11223344, 2);
    Solid(mask, 0x80, 2, 8);
    mask.SetPixel(1, 0, 0x07);
    ASSERT_EQ(image.BltAlphaChannel(&mask, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(image.GetPixel(0, 0), 0x80223344u);
    EXPECT_EQ(image.GetPixel(1, 0), 0x07223344u);
    ImageSurface out;
    Solid(out, 0, 2, 8);
    // The white colour bits must not leak into the 8-bit result; only alpha travels. Mirroring
    // swaps the pixels, so 0x07 ends on the left and 0xA0 on the right.
    image.SetPixel(0, 0, 0xA0FFFFFF);
    ASSERT_EQ(out.BltAlphaChannelMirror(&image, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(out.GetPixel(0, 0), 0x07u);
    EXPECT_EQ(out.GetPixel(1, 0), 0xA0u);
    ImageSurface other;
    Solid(other, 0, 2);
    // Alpha moves between an 8-bit and a 32-bit surface; 32 to 32 is refused with 2 and leaves no
    // mark.
    EXPECT_EQ(other.BltAlphaChannel(&image, 0, 0, nullptr, 0), 2);
    EXPECT_TRUE(Untouched(other));
}

TEST_F(BlendBlt, RgbOnlySkipsKeyPixelsAndAlphaOnlyKeepsColour) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        ImageSurface src, dst;
        Solid(src, 0xFF0000FF, 5);
        src.SetPixel(2, 0, 0xFF00FF00);
        // The key pixel sits in the middle of an odd width, so a kernel that takes several pixels
        // at a time has to cope with a skipped pixel and with one left over at index 4.
        ASSERT_EQ(src.SetColorKeyFromPixel(2, 0), 0);
        Solid(dst, 0x40123456, 5);
        ASSERT_EQ(dst.BltRgbOnly(&src, 0, 0, nullptr), 0);
        EXPECT_EQ(dst.GetPixel(0, 0), 0x400000FFu);
        EXPECT_EQ(dst.GetPixel(2, 0), 0x40123456u) << "key pixel";
        EXPECT_EQ(dst.GetPixel(4, 0), 0x400000FFu);
        Solid(dst, 0x40123456, 5);
        ASSERT_EQ(dst.BltAlphaOnly(&src, 0, 0, nullptr), 0);
        EXPECT_EQ(dst.GetPixel(2, 0), 0xFF123456u) << "the key is ignored";
    }
}

// The call rewrites the top byte, keeps the colour and does not report the change to the dirty
// list. A null surface is accepted.
TEST_F(BlendBlt, SetSurfaceAlphaActsOnThirtyTwoBitPixelsOnly) {
    ImageSurface s;
    Solid(s, 0x12345678, 3);
    SetSurfaceAlpha(&s, 0x80);
    EXPECT_EQ(s.GetPixel(2, 0), 0x80345678u);
    EXPECT_TRUE(Untouched(s));
    // An 8-bit surface holds a byte per pixel: a word per pixel would run past it.
    ImageSurface indexed;
    Solid(indexed, 0x21, 3, 8);
    SetSurfaceAlpha(&indexed, 0x80);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(indexed.GetPixel(x, 0), 0x21u);
    SetSurfaceAlpha(nullptr, 0x80);
}

TEST_F(BlendBlt, AlphaScreenMergesCoverageIntoAlpha) {
    // The result follows a + m - a * m / 255: for 128 and 128 that is 256 - 64.25, rounded to 192.
    // Alpha 0 takes the mask as it is, and alpha 255 stays 255.
    struct Case {
        uint8_t alpha, mask, result;
    } cases[] = {{0, 0, 0}, {0, 77, 77}, {0, 255, 255}, {255, 0, 255}, {255, 90, 255}, {128, 128, 192}};
    for (const Case& c : cases) {
        uint32_t pixel = uint32_t{c.alpha} << 24 | 0x00ABCDEF;
        KernelAlphaScreen8(reinterpret_cast<uint8_t*>(&pixel), &c.mask, 0, 0, 1, 1);
        EXPECT_EQ(pixel, uint32_t{c.result} << 24 | 0x00ABCDEF) << int{c.alpha} << " " << int{c.mask};
    }
}

TEST_F(BlendBlt, OpacityInBothVariants) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        SCOPED_TRACE(testing::Message() << "mmx " << int{mmx});
        ImageSurface src, dst;
        Solid(src, Grey(0x10, 200), 3);
        Solid(dst, Grey(0x70, 100), 3);
        // (200 * 128 + 100 * 127) / 255 is about 150, and here both variants give it. The source
        // alpha 0x10 plays no part and the destination alpha 0x70 stays.
        ASSERT_EQ(dst.BltOpacity(&src, 128, 0, 0, nullptr), 0);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.GetPixel(x, 0), Grey(0x70, 150)) << "pixel " << x;
        Solid(dst, Grey(0x70, 100), 3);
        // 0x1FF counts as 255 and shows the source whole; 256 counts as 0 and leaves the
        // destination.
        ASSERT_EQ(dst.BltOpacity(&src, 0x1FF, 0, 0, nullptr), 0) << "only the low byte counts";
        EXPECT_EQ(dst.GetPixel(2, 0), Grey(0x70, 200));
        Solid(dst, Grey(0x70, 100), 3);
        ASSERT_EQ(dst.BltOpacity(&src, 256, 0, 0, nullptr), 0);
        EXPECT_EQ(dst.GetPixel(0, 0), Grey(0x70, 100));
        EXPECT_TRUE(Untouched(dst));
    }
}

TEST_F(BlendBlt, WeightedSumsSaturateInBothVariants) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        ImageSurface src, dst;
        Solid(src, Grey(0x33, 200));
        Solid(dst, Grey(0x44, 100));
        // The first weight belongs to the destination and the second to the source. With both at
        // 255 the sum 100 + 200 passes 255 and is held there instead of wrapping.
        ASSERT_EQ(dst.BltWeighted(&src, 0x00FFFFFF, 0x00FFFFFF, 0, 0, nullptr), 0);
        // Plain keeps the destination alpha, SSE2 clears it.
        EXPECT_EQ(dst.GetPixel(0, 0), Grey(mmx ? 0 : 0x44, 255)) << "mmx " << int{mmx};
        Solid(dst, Grey(0x44, 100));
        ASSERT_EQ(dst.BltWeightedStretch(&src, 0x00FFFFFF, 0x00FFFFFF, nullptr, 0, 0, nullptr), 0);
        EXPECT_EQ(dst.GetPixel(0, 0) & 0xFFFFFF, 0xFFFFFFu) << "the stretch takes the plain kernel here";
        Solid(dst, Grey(0x44, 100));
        // Source weight 0 shows which weight is whose: the result is the destination's 100, with
        // its alpha kept in both variants.
        ASSERT_EQ(dst.BltWeighted(&src, 0x00FFFFFF, 0, 0, 0, nullptr), 0);
        EXPECT_EQ(dst.GetPixel(0, 0), Grey(0x44, 100));
        EXPECT_TRUE(Untouched(dst));
    }
}

TEST_F(BlendBlt, WeightedStretchRaisesEachChannelOnItsOwn) {
    // Blue weights 255 and 255: the raise makes the destination's 256 and
    // leaves green and red (weights 1 and 0 after the raise) near 0.
    MmxSwitch use(1);
    ImageSurface src, dst;
    // Blue is 100 while the other two are 200, so reading the wrong channel changes the result: a
    // blue of 200 would come to 299 and saturate.
    Solid(src, 0x00C8C864);  // R 200, G 200, B 100
    Solid(dst, Grey(0, 100));
    ASSERT_EQ(dst.BltWeightedStretch(&src, 0x000000FF, 0x000000FF, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(dst.GetPixel(0, 0), 0x000000C7u);  // B (100 * 255 + 100 * 256) / 256 = 199
}

TEST_F(BlendBlt, ArithmeticOperations) {
    // Type 0 gives (201 + 100) / 2 = 150, or 0x96, per colour and 0xF0 AND 0x3C = 0x30 for alpha.
    // Type 1 adds each byte up to 255. Type 2 takes the source from the destination, 100 - 200,
    // and stops at 0. In the last row no byte saturates, so it shows the plain sums.
    struct Case {
        int type;
        uint32_t src, dst, result;
    } cases[] = {
        {0, 0xF0C9C9C9, 0x3C646464, 0x30969696},  // average; alpha da AND sa
        {1, 0xC8C8C8C8, 0x64646464, 0xFFFFFFFF},  // add saturates alpha too
        {2, 0xC8C8C8C8, 0x64646464, 0x00000000},  // subtract floors alpha too
        {1, 0x01020304, 0x10101010, 0x11121314},
    };
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        for (const Case& c : cases) {
            ImageSurface src, dst;
            Solid(src, c.src, 5);
            Solid(dst, c.dst, 5);
            ASSERT_EQ(dst.BltOp(c.type, &src, 0, 0, nullptr), 0);
            for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.GetPixel(x, 0), c.result) << c.type << " mmx " << int{mmx};
        }
        ImageSurface src, dst;
        Solid(src, 0xC8C8C8C8);
        Solid(dst, 0x64646464);
        // An unknown type is no error: it returns 0 and leaves the pixels, yet the area is still
        // marked dirty and modified.
        ASSERT_EQ(dst.BltOp(3, &src, 0, 0, nullptr), 0);
        EXPECT_EQ(dst.GetPixel(0, 0), 0x64646464u);
        EXPECT_EQ(dst.GetActiveDirtyList()->Count(), 1);
        EXPECT_TRUE(dst.IsModified());
    }
}

// With one side transparent, only the other side's colour counts. The alpha is that side's own,
// scaled by its share of the fade: 128 for the source, 255 - 128 = 127 for the destination.
TEST_F(BlendBlt, CrossFadeOntoTransparentTakesTheSourceColour) {
    ImageSurface src, dst;
    Solid(src, 0xC8102030);
    Solid(dst, 0x00FFFFFF);
    ASSERT_EQ(dst.BltCrossFade(&src, 128, 0, 0, nullptr), 0);
    EXPECT_EQ(dst.GetPixel(0, 0), uint32_t{gMulTable[128][0xC8]} << 24 | 0x102030);
    // A transparent source leaves the colour; both opaque mix.
    Solid(src, 0x00102030);
    Solid(dst, 0xFF646464);
    ASSERT_EQ(dst.BltCrossFade(&src, 128, 0, 0, nullptr), 0);
    EXPECT_EQ(dst.GetPixel(0, 0), uint32_t{gMulTable[127][255]} << 24 | 0x646464);
    EXPECT_EQ(dst.BltCrossFade(&src, 0, 0, 0, nullptr), 0);
    ASSERT_EQ(dst.BltCrossFade(&src, 255, 0, 0, nullptr), 0);
    EXPECT_EQ(dst.GetPixel(0, 0), 0x00102030u) << "a copy";
}

TEST_F(BlendBlt, AlphaOverAndAlphaOpacity) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        SCOPED_TRACE(testing::Message() << "mmx " << int{mmx});
        ImageSurface src, dst;
        Solid(src, 0x80C86432, 3);
        Solid(dst, 0x00102030, 3);
        ASSERT_EQ(dst.BltAlphaOver(&src, 255, 0, 0, nullptr), 0);
        EXPECT_EQ(dst.GetPixel(2, 0), 0x80C86432u) << "over nothing: the source";
        Solid(dst, 0xFF000000, 3);
        ASSERT_EQ(dst.BltAlphaOver(&src, 255, 0, 0, nullptr), 0);
        // Adding 1 makes a table entry of 255 count as 256, so the shift by 8 loses nothing at
        // full weight. Over opaque black each colour is just the source's share.
        const uint32_t w = gAlphaOverWeightTable[255][0x80] + 1;
        EXPECT_EQ(dst.GetPixel(2, 0), 0xFF000000 | (200 * w >> 8) << 16 | (100 * w >> 8) << 8 | (50 * w >> 8));
        Solid(src, 0xFFC86432, 3);
        Solid(dst, 0x40FFFFFF, 3);
        ASSERT_EQ(dst.BltAlphaOpacity(0, &src, 255, 0, 0, nullptr), 0);
        EXPECT_EQ(dst.GetPixel(2, 0), 0x40C86432u);
        // Drawn onto the result of the blit above: type 1 adds 0xC86432 to itself, giving 0x190
        // held at 0xFF, then 0xC8 and 0x64.
        ASSERT_EQ(dst.BltAlphaOpacity(1, &src, 255, 0, 0, nullptr), 0);
        EXPECT_EQ(dst.GetPixel(2, 0), 0x40FFC864u);
        Solid(dst, 0x40FFFFFF, 3);
        // Type 9 is unknown; as with BltOp the call succeeds, changes no pixel and still marks the
        // surface modified.
        ASSERT_EQ(dst.BltAlphaOpacity(9, &src, 255, 0, 0, nullptr), 0);
        EXPECT_EQ(dst.GetPixel(0, 0), 0x40FFFFFFu);
        EXPECT_TRUE(dst.IsModified());
    }
}

TEST_F(BlendBlt, OpacityBlendsRequireThirtyTwoBitsBothSides) {
    ImageSurface deep, indexed;
    Solid(deep, 0xFF808080);
    Solid(indexed, 1, 1, 8);
    EXPECT_EQ(deep.BltOpacity(&indexed, 128, 0, 0, nullptr), 2);
    EXPECT_EQ(indexed.BltAlpha(&deep, 0, 0, nullptr, 0), 2);
    EXPECT_EQ(deep.BltOp(0, &indexed, 0, 0, nullptr), 2);
    EXPECT_EQ(deep.BltAlphaOver(nullptr, 128, 0, 0, nullptr), 1);
    EXPECT_TRUE(Untouched(deep));
}

TEST_F(BlendBlt, SmoothStretchFiltersModerateScalesOnly) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        SCOPED_TRACE(testing::Message() << "mmx " << int{mmx});
        ImageSurface src, dst;
        ASSERT_EQ(src.Create(2, 2, 32, 0), 0);
        src.SetPixel(0, 0, 0);
        src.SetPixel(1, 0, 0xFFFFFFFF);
        src.SetPixel(0, 1, 0xFFFFFFFF);
        src.SetPixel(1, 1, 0);
        ASSERT_EQ(dst.Create(4, 4, 32, 0), 0);
        // Four target columns share the one step from source column 0 to 1, so they sit at 0, 1/4,
        // 1/2 and 3/4 of the way: 255 * 3 / 4 gives 191. The value of column 1 itself is not
        // reached.
        const Size four{4, 4};
        ASSERT_EQ(dst.BltStretchSmooth(&src, &four, 0, 0, nullptr), 0);
        std::vector<uint32_t> row;
        for (int x = 0; x < 4; ++x) row.push_back(dst.GetPixel(x, 0));
        EXPECT_EQ(row, (std::vector<uint32_t>{0, 63 * 0x01010101u, 127 * 0x01010101u, 191 * 0x01010101u}));

        // 200 wide: 100 is the nearest-neighbour stretch, 101 is filtered.
        ImageSurface wide, half, filtered;
        ASSERT_EQ(wide.Create(200, 2, 32, 0), 0);
        for (int x = 0; x < 200; ++x) {
            wide.SetPixel(x, 0, x % 2 ? 0xFF0000FF : 0xFF000000);
            wide.SetPixel(x, 1, x % 2 ? 0xFF0000FF : 0xFF000000);
        }
        ASSERT_EQ(half.Create(101, 2, 32, 0), 0);
        // 200 to 100 is exactly half and takes every second column, the even ones, which are all
        // 0xFF000000. One target pixel more and the filter sets in.
        const Size s100{100, 2}, s101{101, 2};
        ASSERT_EQ(half.BltStretchSmooth(&wide, &s100, 0, 0, nullptr), 0);
        for (int x = 0; x < 100; ++x) ASSERT_EQ(half.GetPixel(x, 0), 0xFF000000u) << x;
        ASSERT_EQ(filtered.Create(101, 2, 32, 0), 0);
        ASSERT_EQ(filtered.BltStretchSmooth(&wide, &s101, 0, 0, nullptr), 0);
        bool between = false;
        for (int x = 0; x < 101; ++x) {
            const uint32_t b = filtered.GetPixel(x, 0) & 0xFF;
            between = between || (b != 0 && b != 0xFF);
        }
        EXPECT_TRUE(between) << "filtered pixels lie between the columns";
    }
}

TEST_F(BlendBlt, SmoothStretchFallBacksIgnoreTheKeyAndKeepIt) {
    ImageSurface src;
    ASSERT_EQ(src.Create(3, 1, 32, 0), 0);
    for (int x = 0; x < 3; ++x) src.SetPixel(x, 0, 0x00000010u * (x + 1));
    ASSERT_EQ(src.SetColorKeyFromPixel(1, 0), 0);
    const uint32_t key = src.GetColorKey();
    ImageSurface same, tall;
    Solid(same, 0xEEEEEEEE, 3);
    const Size three{3, 1};
    ASSERT_EQ(same.BltStretchSmooth(&src, &three, 0, 0, nullptr), 0);
    EXPECT_EQ(same.GetPixel(1, 0), 0x20u) << "the key pixel is copied";
    EXPECT_EQ(src.GetColorKey(), key);
    // One pixel high: the nearest-neighbour stretch, whatever the scale.
    ASSERT_EQ(tall.Create(6, 2, 32, 0), 0);
    const Size six{6, 2};
    ASSERT_EQ(tall.BltStretchSmooth(&src, &six, 0, 0, nullptr), 0);
    std::vector<uint32_t> row;
    for (int x = 0; x < 6; ++x) row.push_back(tall.GetPixel(x, 1));
    // Six columns come from three: both ends must show the end pixels, and 0x20 has to appear
    // although it is the key.
    EXPECT_EQ(row.front(), 0x10u);
    EXPECT_EQ(row.back(), 0x30u);
    EXPECT_NE(std::find(row.begin(), row.end(), 0x20u), row.end()) << "the key pixel is drawn";
    EXPECT_EQ(src.GetColorKey(), key);

    ImageSurface indexed, deep;
    Solid(indexed, 0, 4, 8);
    ASSERT_EQ(deep.Create(3, 3, 32, 0), 0);
    const Size four{4, 4};
    EXPECT_EQ(indexed.BltStretchSmooth(&deep, &four, 0, 0, nullptr), 2);
    EXPECT_EQ(indexed.BltStretchSmooth(nullptr, &four, 0, 0, nullptr), 1);
}

// A 256 x 1 rule whose value is its column, a source of one colour and alpha.
struct RuleScene {
    ImageSurface rule, src, dst;
    // With the rule's value equal to its column, a column number can be read as a rule value; this
    // holds for widths up to 256, since the rule has one byte per pixel. The destination alpha
    // 0x40 shows whether a blit keeps it.
    explicit RuleScene(uint32_t source = 0xFFC86432, int width = 256) {
        Solid(rule, 0, width, 8);
        for (int x = 0; x < width; ++x) rule.SetPixel(x, 0, static_cast<uint32_t>(x));
        Solid(src, source, width);
        Solid(dst, 0x40000000, width);
    }
};

TEST_F(BlendBlt, RuleFrontsAndRefusals) {
    RuleScene scene;
    // Fronts run from 0 to 512, and at both ends the blit succeeds without showing or marking
    // anything. A front of 513, or 0 or 512 for the argument after it, gives 3. A 32-bit surface
    // passed as the rule gives 2 from BltRule but 4 from BltRuleAlpha.
    EXPECT_EQ(scene.dst.BltRule(&scene.src, &scene.rule, 255, 0, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(scene.dst.BltRule(&scene.src, &scene.rule, 255, 512, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(scene.dst.BltRule(&scene.src, &scene.rule, 255, 513, 1, 0, 0, nullptr), 3);
    EXPECT_EQ(scene.dst.BltRule(&scene.src, &scene.rule, 255, 100, 0, 0, 0, nullptr), 3);
    EXPECT_EQ(scene.dst.BltRule(&scene.src, &scene.rule, 255, 100, 512, 0, 0, nullptr), 3);
    EXPECT_EQ(scene.dst.BltRule(&scene.src, nullptr, 255, 100, 1, 0, 0, nullptr), 2);
    EXPECT_EQ(scene.dst.BltRule(&scene.src, &scene.src, 255, 100, 1, 0, 0, nullptr), 2);
    EXPECT_EQ(scene.dst.BltRuleAlpha(&scene.src, &scene.src, 255, 100, 1, 0, 0, nullptr), 4);
    EXPECT_EQ(scene.dst.GetPixel(5, 0), 0x40000000u);
    EXPECT_TRUE(Untouched(scene.dst));
    // A rule one pixel short of the area read.
    ImageSurface shortRule;
    Solid(shortRule, 0, 255, 8);
    EXPECT_EQ(scene.dst.BltRule(&scene.src, &shortRule, 255, 100, 1, 0, 0, nullptr), 4);
    EXPECT_EQ(scene.dst.BltRuleAlpha(&scene.src, &shortRule, 255, 100, 1, 0, 0, nullptr), 4);
    EXPECT_TRUE(Untouched(scene.dst));
}

TEST_F(BlendBlt, RuleShowsTheSourceInRuleOrder) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mmx " << int{mmx} << " alpha " << alpha);
            RuleScene in, out;
            auto draw = [alpha](RuleScene& s, int front) {
                return alpha ? s.dst.BltRuleAlpha(&s.src, &s.rule, 255, front, 1, 0, 0, nullptr)
                             : s.dst.BltRule(&s.src, &s.rule, 255, front, 1, 0, 0, nullptr);
            };
            // Up to 256 the front uncovers the source: at 100, rule values below 100 show it. Past
            // 256 the source goes again in the same order: 357 - 256 = 101, so values 0 to 100 are
            // back to the destination and 101 to 255 still show the source.
            ASSERT_EQ(draw(in, 100), 0);
            ASSERT_EQ(draw(out, 357), 0);
            for (int v = 0; v < 256; ++v) {
                EXPECT_EQ(in.dst.GetPixel(v, 0), v < 100 ? 0x40C86432u : 0x40000000u) << "front 100, rule " << v;
                EXPECT_EQ(out.dst.GetPixel(v, 0), v <= 100 ? 0x40000000u : 0x40C86432u) << "front 357, rule " << v;
            }
        }
    }
}

TEST_F(BlendBlt, RuleAtTheMiddleFrontIsTheWholeSource) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        RuleScene ruled(0x80C86432), reference(0x80C86432);
        // At 256 the rule no longer matters, and the result is the ordinary alpha blend at opacity
        // 200. Every 51st column from 0 to 255 is compared.
        ASSERT_EQ(ruled.dst.BltRule(&ruled.src, &ruled.rule, 200, 256, 9, 0, 0, nullptr), 0);
        ASSERT_EQ(reference.dst.BltAlphaOpacity(0, &reference.src, 200, 0, 0, nullptr), 0);
        for (int x = 0; x < 256; x += 51) EXPECT_EQ(ruled.dst.GetPixel(x, 0), reference.dst.GetPixel(x, 0));
        // The alpha-rule variant ignores the source alpha there.
        RuleScene weighted(0x00C86432), plain(0x00C86432);
        // BltRuleAlpha accepts a null rule, which BltRule refuses with 2. The weights are 255 -
        // 200 = 55 for the destination and 200 for the source. The source alpha is 0, so any
        // colour in the result shows that it was not used.
        ASSERT_EQ(weighted.dst.BltRuleAlpha(&weighted.src, nullptr, 200, 256, 9, 0, 0, nullptr), 0);
        ASSERT_EQ(plain.dst.BltWeighted(&plain.src, 55 * 0x010101, 200 * 0x010101, 0, 0, nullptr), 0);
        for (int x = 0; x < 256; x += 51) EXPECT_EQ(weighted.dst.GetPixel(x, 0), plain.dst.GetPixel(x, 0));
        EXPECT_NE(weighted.dst.GetPixel(0, 0) & 0xFFFFFF, 0u);
    }
}

TEST_F(BlendBlt, RuleFollowsTheSourceAcrossRowsOfEveryPitch) {
    // Rule, source and destination of three widths, a source rect inside the
    // source and destinations cut at the top-left: every row of the rule must
    // stay in step with the source pixel it gates.
    std::mt19937 rng(9);
    ImageSurface src, rule;
    ASSERT_EQ(src.Create(9, 5, 32, 0), 0);
    ASSERT_EQ(rule.Create(11, 6, 8, 0), 0);
    ASSERT_EQ(rule.SetPalette(nullptr, 256, 0), 0);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 11; ++x) {
            rule.SetPixel(x, y, rng() % 200);
            src.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(y * 16 + x) * 0x010203);
        }
    }
    const Rect read{2, 1, 8, 5};
    // The first position lies inside the destination, the second cuts one column and two rows off
    // the top-left, the third starts at the corner.
    struct Case {
        int32_t x, y;
    } cases[] = {{3, 2}, {-1, -2}, {0, 0}};
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        for (bool alpha : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << "mmx " << int{mmx} << " alpha " << alpha << " at " << c.x << "," << c.y);
                ImageSurface dst;
                ASSERT_EQ(dst.Create(12, 8, 32, 0), 0);
                ASSERT_TRUE(dst.FillArgbRect(0x40000000, nullptr));
                const int r = alpha ? dst.BltRuleAlpha(&src, &rule, 255, 100, 1, c.x, c.y, &read)
                                    : dst.BltRule(&src, &rule, 255, 100, 1, c.x, c.y, &read);
                ASSERT_EQ(r, 0);
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 12; ++x) {
                        // Maps a destination pixel back to the source; the rule is read at that
                        // same source position, not at the destination's. For the position -1, -2
                        // the pixel 0, 0 comes from column 2 + 1 = 3 and row 1 + 2 = 3.
                        const int sx = read.left + x - c.x, sy = read.top + y - c.y;
                        const bool inside = sx >= read.left && sx < read.right && sy >= read.top && sy < read.bottom;
                        const bool shown = inside && rule.GetPixel(sx, sy) < 100;
                        const uint32_t want = shown ? 0x40000000u | (src.GetPixel(sx, sy) & 0xFFFFFF) : 0x40000000u;
                        ASSERT_EQ(dst.GetPixel(x, y), want) << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST_F(BlendBlt, HorizontalBlur) {
    // A flat source blurs to itself, edges included, at every radius.
    ImageSurface flat, dst;
    Solid(flat, 0x80336699, 9);
    // A radius of 127 reaches far beyond the nine columns on both sides, so every pixel then
    // depends on how the edges are handled.
    for (int radius : {1, 4, 127, 200}) {
        Solid(dst, 0, 9);
        ASSERT_EQ(dst.BltHBlur(&flat, radius, 255, 0, 0, nullptr), 0);
        for (int x = 0; x < 9; ++x) EXPECT_EQ(dst.GetPixel(x, 0), 0x80336699u) << radius << " at " << x;
    }
    // A step: radius 200 blurs as 127; opacity 255 copies the blurred alpha, 254 keeps ours.
    ImageSurface step;
    Solid(step, 0x00000000, 300);
    for (int x = 150; x < 300; ++x) step.SetPixel(x, 0, 0xFFFFFFFF);
    ImageSurface a, b, kept;
    Solid(a, 0x11111111, 300);
    Solid(b, 0x11111111, 300);
    Solid(kept, 0x11111111, 300);
    ASSERT_EQ(a.BltHBlur(&step, 200, 255, 0, 0, nullptr), 0);
    ASSERT_EQ(b.BltHBlur(&step, 127, 255, 0, 0, nullptr), 0);
    for (int x = 0; x < 300; x += 7) ASSERT_EQ(a.GetPixel(x, 0), b.GetPixel(x, 0)) << x;
    // The window runs from 23 to 277, 255 columns, of which 150 to 277, that is 128, are white.
    // Division is done by the reciprocal 65536 / 255 = 257, with 32768 added for rounding, which
    // gives 128.
    EXPECT_EQ(a.GetPixel(150, 0) >> 24, (128u * 255 * (65536 / 255) + 32768) >> 16);
    ASSERT_EQ(kept.BltHBlur(&step, 127, 254, 0, 0, nullptr), 0);
    EXPECT_EQ(kept.GetPixel(150, 0) >> 24, 0x11u);
    // A clipped read still sees the pixels outside the source rect.
    ImageSurface part;
    Solid(part, 0, 2);
    const Rect middle{149, 0, 151, 1};
    // Column 149 averages 148, 149 and 150, one white in three, hence 85 in all four bytes. Column
    // 148 lies outside the rect and still has to be read.
    ASSERT_EQ(part.BltHBlur(&step, 1, 255, 0, 0, &middle), 0);
    EXPECT_EQ(part.GetPixel(0, 0), ((255u * (65536 / 3) + 32768) >> 16) * 0x01010101u);
    // Radius 0 is the constant-opacity blend.
    ImageSurface zero, weighted;
    Solid(zero, 0x10101010, 300);
    Solid(weighted, 0x10101010, 300);
    // 256 counts as radius 0, whereas 200 was held at 127. The weights are 255 - 100 = 155 for the
    // destination and 100 for the source.
    ASSERT_EQ(zero.BltHBlur(&step, 256, 100, 0, 0, nullptr), 0);
    ASSERT_EQ(weighted.BltWeighted(&step, 155 * 0x010101, 100 * 0x010101, 0, 0, nullptr), 0);
    EXPECT_EQ(zero.GetPixel(200, 0), weighted.GetPixel(200, 0));
    EXPECT_EQ(dst.BltHBlurAlpha(&flat, 3, 0, 0, 0, nullptr), 0);
}

// Each blit drawn clipped by the destination equals that window of it drawn whole.
TEST_F(BlendBlt, ClippedBlitEqualsThatPartOfTheUnclippedOne) {
    using Blit = std::function<int(ImageSurface&, const ImageSurface&, int32_t, int32_t, const Size*)>;
    // The rows share one signature; blits that do not stretch leave the size argument unnamed and
    // ignore it.
    const std::vector<std::pair<const char*, Blit>> blits = {
        {"alpha", [](auto& d, auto& s, int x, int y, auto*) { return d.BltAlpha(&s, x, y, nullptr, 1); }},
        {"alpha mirror", [](auto& d, auto& s, int x, int y, auto*) { return d.BltAlphaMirror(&s, 2, x, y, nullptr); }},
        {"alpha stretch",
         [](auto& d, auto& s, int x, int y, auto* z) { return d.BltAlphaStretch(&s, z, x, y, nullptr, 0); }},
        {"alpha mirror stretch",
         [](auto& d, auto& s, int x, int y, auto* z) { return d.BltAlphaMirrorStretch(&s, 0, z, x, y, nullptr); }},
        {"rgb only", [](auto& d, auto& s, int x, int y, auto*) { return d.BltRgbOnly(&s, x, y, nullptr); }},
        {"rgb only stretch",
         [](auto& d, auto& s, int x, int y, auto* z) { return d.BltRgbOnlyStretch(&s, z, x, y, nullptr); }},
        {"alpha only", [](auto& d, auto& s, int x, int y, auto*) { return d.BltAlphaOnly(&s, x, y, nullptr); }},
        {"opacity", [](auto& d, auto& s, int x, int y, auto*) { return d.BltOpacity(&s, 77, x, y, nullptr); }},
        {"opacity stretch",
         [](auto& d, auto& s, int x, int y, auto* z) { return d.BltOpacityStretch(&s, 77, z, x, y, nullptr); }},
        {"weighted",
         [](auto& d, auto& s, int x, int y, auto*) { return d.BltWeighted(&s, 0x405060, 0x302010, x, y, nullptr); }},
        {"weighted stretch", [](auto& d, auto& s, int x, int y,
                                auto* z) { return d.BltWeightedStretch(&s, 0x405060, 0x302010, z, x, y, nullptr); }},
        {"average", [](auto& d, auto& s, int x, int y, auto*) { return d.BltOp(0, &s, x, y, nullptr); }},
        {"add stretch",
         [](auto& d, auto& s, int x, int y, auto* z) { return d.BltOpStretch(1, &s, z, x, y, nullptr); }},
        {"sub", [](auto& d, auto& s, int x, int y, auto*) { return d.BltOp(2, &s, x, y, nullptr); }},
        {"cross fade", [](auto& d, auto& s, int x, int y, auto*) { return d.BltCrossFade(&s, 99, x, y, nullptr); }},
        {"add opacity", [](auto& d, auto& s, int x, int y, auto*) { return d.BltAddOpacity(&s, 99, x, y, nullptr); }},
        {"sub opacity", [](auto& d, auto& s, int x, int y, auto*) { return d.BltSubOpacity(&s, 99, x, y, nullptr); }},
        {"alpha opacity",
         [](auto& d, auto& s, int x, int y, auto*) { return d.BltAlphaOpacity(0, &s, 99, x, y, nullptr); }},
        {"add alpha opacity stretch",
         [](auto& d, auto& s, int x, int y, auto* z) { return d.BltAlphaOpacityStretch(1, &s, 99, z, x, y, nullptr); }},
        {"smooth", [](auto& d, auto& s, int x, int y, auto* z) { return d.BltStretchSmooth(&s, z, x, y, nullptr); }},
        {"rule alpha", [](auto& d, auto& s, int x, int y,
                          auto*) { return d.BltRuleAlpha(&s, nullptr, 200, 120, 30, x, y, nullptr); }},
        {"blur", [](auto& d, auto& s, int x, int y, auto*) { return d.BltHBlur(&s, 3, 255, x, y, nullptr); }},
        {"blur alpha", [](auto& d, auto& s, int x, int y, auto*) { return d.BltHBlurAlpha(&s, 2, 99, x, y, nullptr); }},
        {"alpha over", [](auto& d, auto& s, int x, int y, auto*) { return d.BltAlphaOver(&s, 99, x, y, nullptr); }},
        {"alpha over stretch",
         [](auto& d, auto& s, int x, int y, auto* z) { return d.BltAlphaOverStretch(&s, 99, z, x, y, nullptr); }},
    };
    // A fixed seed makes the run repeatable, so the name and round in the trace lead back to the
    // same scene. Adding a row to the table shifts the scenes of the rows after it.
    std::mt19937 rng(5);
    constexpr int kCanvas = 24;
    for (const auto& [name, blit] : blits) {
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(testing::Message() << name << " round " << round);
            MmxSwitch use(round & 1);
            ImageSurface src;
            const int sw = 1 + static_cast<int>(rng() % 9), sh = 1 + static_cast<int>(rng() % 9);
            ASSERT_EQ(src.Create(sw, sh, 32, 0), 0);
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) src.SetPixel(x, y, rng());
            if (round % 4 == 0) src.SetColorKeyFromPixel(0, 0);
            // A start of up to 11 plus a size of up to 16 can reach 27, past the 24-pixel canvas,
            // so the surface's own edge may cut the picture as well.
            const Size size{1 + static_cast<int>(rng() % 16), 1 + static_cast<int>(rng() % 16)};
            const int x = static_cast<int>(rng() % 12), y = static_cast<int>(rng() % 12);
            const int cl = static_cast<int>(rng() % kCanvas), ct = static_cast<int>(rng() % kCanvas);
            // Right and bottom lie at least 1 past left and top and at most at 24: for cl = 23 the
            // right side is 24. The clip is never empty but may miss the picture.
            const Rect clip{cl, ct, cl + 1 + static_cast<int>(rng() % (kCanvas - cl)),
                            ct + 1 + static_cast<int>(rng() % (kCanvas - ct))};
            ImageSurface whole, cut;
            for (ImageSurface* d : {&whole, &cut}) ASSERT_EQ(d->Create(kCanvas, kCanvas, 32, 0), 0);
            for (int py = 0; py < kCanvas; ++py) {
                for (int px = 0; px < kCanvas; ++px) {
                    // One value for both canvases: blends read the destination, so a different
                    // background would alter the result by itself.
                    const uint32_t v = rng();
                    whole.SetPixel(px, py, v);
                    cut.SetPixel(px, py, v);
                }
            }
            ImageSurface before;
            ASSERT_EQ(before.CreateCopy(&cut, 0), 0);
            cut.SetClipRect(&clip);
            ASSERT_EQ(blit(whole, src, x, y, &size), 0);
            // Only cut carries the clip, and a clip that leaves nothing to draw must still return
            // 0.
            ASSERT_EQ(blit(cut, src, x, y, &size), 0);
            for (int py = 0; py < kCanvas; ++py) {
                for (int px = 0; px < kCanvas; ++px) {
                    const bool inside = px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom;
                    ASSERT_EQ(cut.GetPixel(px, py), inside ? whole.GetPixel(px, py) : before.GetPixel(px, py))
                        << "at " << px << "," << py;
                }
            }
        }
    }
}

}  // namespace
}  // namespace pmk
