/*
 * Checks the kernels that put text on 32-bit pixels: reducing samples to coverage, painting a
 * colour through a mask with clipping, laying colour over pixels that have alpha, and shading a
 * colour. Small cases with known results come first; then the wide kernels are run against the
 * plain ones for each pair of destination alpha and coverage. Blend tables are built once
 * beforehand, and a row of gMulTable is handed to the glyph kernels as the opacity.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/Kernels.h"
#include "tests/support/KernelWidths.h"

namespace pmk {
namespace {

class GlyphKernels : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
};

TEST_F(GlyphKernels, CoverageBlocksReduceInPlace) {
    // Three blocks side by side: fully inked, empty, one sample inked.
    constexpr int kPitch = 12;
    // Three blocks of four columns make the pitch of 12.
    std::vector<uint8_t> buffer(kPitch * 4, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) buffer[r * kPitch + c] = 15;
    // Row 2, column 9 falls in the third block, columns 8 to 11.
    buffer[2 * kPitch + 9] = 15;
    // Block n starts at column 4n and its result goes to column n, so working from left to right
    // overwrites only samples already read.
    ReduceCoverage4x4(buffer.data(), kPitch, 3, 1);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 3), (std::vector<uint8_t>{246, 0, 15}));
}

// Eight pixels with alpha 0x40 and no colour, so a painted pixel shows both its new colour and
// whether alpha was kept. The pointer from bytes lasts as long as px is not resized.
struct Canvas {
    std::vector<uint32_t> px = std::vector<uint32_t>(8, 0x40000000);
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(px.data()); }
};

TEST_F(GlyphKernels, MaskPaintersClipToTheDestination) {
    const uint8_t mask[8] = {0, 0, 0, 1, 0, 1, 1, 1};
    Canvas c;
    // At x = -3 the run starts at mask column 3.
    ASSERT_EQ(FillColorThroughMask(-3, 0, 0x11, 0x22, 0x33, c.bytes(), 8, 1, 32, mask, 8, 1, 8), 1);
    // Mask columns 3 to 7 are 1, 0, 1, 1, 1 and land on pixels 0 to 4. Pixel 1 is skipped by its
    // zero, and pixels 5 to 7 lie beyond the mask.
    EXPECT_EQ(c.px, (std::vector<uint32_t>{0x40112233, 0x40000000, 0x40112233, 0x40112233, 0x40112233, 0x40000000,
                                           0x40000000, 0x40000000}));
    Canvas right;
    // x = 8 is the first column past the right edge, and y = 1 below is the first row past the
    // bottom. Both return 0, where a call that paints returns 1.
    EXPECT_EQ(FillColorThroughMask(8, 0, 1, 2, 3, right.bytes(), 8, 1, 32, mask, 8, 1, 8), 0);
    EXPECT_EQ(BlendColorThroughMask(0, 1, 1, 2, 3, right.bytes(), 8, 1, 32, mask, 8, 1, 8), 0);
    EXPECT_EQ(right.px, Canvas{}.px);
    // x + mask width beyond 32 bits still covers the destination from x on.
    Canvas wide;
    const uint8_t ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // 5 + (INT32_MAX - 2) does not fit in 32 bits. The mask is clipped to the three columns left,
    // so only its first three bytes are needed.
    EXPECT_EQ(FillColorThroughMask(5, 0, 1, 2, 3, wide.bytes(), 8, 1, 32, ones, INT32_MAX - 2, 1, 8), 1);
    EXPECT_EQ(wide.px[4], 0x40000000u);
    EXPECT_EQ(wide.px[5], 0x40010203u);
    EXPECT_EQ(wide.px[7], 0x40010203u);
    Canvas blended;
    const uint8_t full[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(BlendColorThroughMask(5, 0, 1, 2, 3, blended.bytes(), 8, 1, 32, full, INT32_MAX - 2, 1, 8), 1);
    EXPECT_EQ(blended.px[4], 0x40000000u);
    // Full coverage replaces the colour exactly but leaves alpha at 0x40, as the fill does.
    EXPECT_EQ(blended.px[7], 0x40010203u);
}

TEST_F(GlyphKernels, BlendThroughMaskVariantsAndTheirStep) {
    const uint8_t mask[2] = {200, 0};
    for (uint8_t mmx : {0, 1}) {
        // Saved before the switch is set and put back right after the call, ahead of the pixel
        // checks.
        const uint8_t saved = gHasMmx;
        gHasMmx = mmx;
        std::vector<uint32_t> px = {0x80FFFFFF, 0x80FFFFFF};
        ASSERT_EQ(BlendColorThroughMask(0, 0, 0, 0, 0, reinterpret_cast<uint8_t*>(px.data()), 2, 1, 8, mask, 2, 1, 2),
                  1);
        gHasMmx = saved;
        // Plain: mul(55, 255) = 55; SSE2: 255 - floor(255 * 201 / 256) = 54.
        EXPECT_EQ(px[0], mmx ? 0x80363636u : 0x80373737u);
        EXPECT_EQ(px[1], 0x80FFFFFFu) << "coverage 0";
    }
}

TEST_F(GlyphKernels, MaskOverOntoTransparentGivesTheColourOpaque) {
    const uint8_t full = 255;
    for (auto kernel : {KernelMaskOverColor32, KernelMaskOverColor32Mmx}) {
        // Alpha 0 under a visible colour: the hidden 0x123456 must not tint the result.
        uint32_t px = 0x00123456;
        kernel(reinterpret_cast<uint8_t*>(&px), &full, 0, 0, 1, 1, 0x00ABCDEF, gMulTable[255]);
        EXPECT_EQ(px, 0xFFABCDEFu);
    }
}

TEST_F(GlyphKernels, GlyphStripsRunAcrossColumnsOrDownRows) {
    const uint32_t strip[2] = {0x00112233, 0x00AABBCC};
    const uint8_t mask[4] = {255, 255, 255, 0};
    using Kernel = void (*)(uint8_t*, const uint8_t*, Skip, Skip, int32_t, int32_t, const uint32_t*, const uint8_t*);
    // With skips set, the kernel takes the bytes between rows, 0 here; otherwise it takes full
    // pitches, 8 for pixels and 2 for the mask. perRow picks the strip colour by row instead of by
    // column.
    struct Case {
        Kernel kernel;
        bool skips, over;
        bool perRow;
    } cases[] = {
        {KernelGlyphBlendImage32, false, false, false},   {KernelGlyphBlendImage32Mmx, true, false, false},
        {KernelGlyphBlendRowColor32, false, false, true}, {KernelGlyphBlendRowColor32Mmx, true, false, true},
        {KernelGlyphOverImage32, false, true, false},     {KernelGlyphOverImage32Mmx, true, true, false},
        {KernelGlyphOverRowColor32, false, true, true},   {KernelGlyphOverRowColor32Mmx, true, true, true},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> px(4, 0x00000000);
        c.kernel(reinterpret_cast<uint8_t*>(px.data()), mask, c.skips ? 0 : 8, c.skips ? 0 : 2, 2, 2, strip,
                 gMulTable[255]);
        // An over kernel raises alpha to opaque under full coverage, while a blend keeps the
        // destination's alpha, here 0.
        const uint32_t alpha = c.over ? 0xFF000000 : 0;
        EXPECT_EQ(px[0], alpha | strip[0]);
        EXPECT_EQ(px[1], alpha | strip[c.perRow ? 0 : 1]);
        EXPECT_EQ(px[2], alpha | strip[c.perRow ? 1 : 0]);
        // Coverage 0 leaves a blend alone; over a transparent pixel it leaves alpha 0.
        if (c.over)
            EXPECT_EQ(px[3] >> 24, 0u);
        else
            EXPECT_EQ(px[3], 0u);
    }
}

TEST_F(GlyphKernels, OverKernelsMatchThePlainOnesForEveryAlphaAndCoverage) {
    // Row d holds destination alpha d, column s coverage s: every pair of the
    // over tables once, at full opacity and through a partial one.
    std::vector<uint32_t> page(256 * 256);
    std::vector<uint8_t> mask(256 * 256);
    std::vector<uint32_t> strip(256);
    uint32_t seed = 1;
    for (int d = 0; d < 256; ++d) {
        for (int s = 0; s < 256; ++s) {
            // Unsigned arithmetic wraps, so the sequence is the same on each run and no random
            // generator has to be seeded.
            seed = seed * 1103515245u + 12345u;
            page[d * 256 + s] = static_cast<uint32_t>(d) << 24 | (seed >> 8 & 0xFFFFFF);
            mask[d * 256 + s] = static_cast<uint8_t>(s);
        }
        strip[d] = seed * 2654435761u & 0xFFFFFF;
    }
    using Kernel = void (*)(uint8_t*, const uint8_t*, Skip, Skip, int32_t, int32_t, const uint32_t*, const uint8_t*);
    struct Case {
        const char* name;
        Kernel plain, simd;  // the plain glyph kernels take pitches
    } cases[] = {
        {"row colour", KernelGlyphOverRowColor32, KernelGlyphOverRowColor32Mmx},
        {"image", KernelGlyphOverImage32, KernelGlyphOverImage32Mmx},
    };
    testsupport::ForEachKernelWidth([&] {
        for (int opacity : {255, 77}) {
            SCOPED_TRACE(opacity);
            // The kernels write in place, so each comparison starts from fresh copies of the page.
            std::vector<uint32_t> a = page, b = page;
            KernelMaskOverColor32(reinterpret_cast<uint8_t*>(a.data()), mask.data(), 0, 0, 256, 256, 0x00C08040,
                                  gMulTable[opacity]);
            KernelMaskOverColor32Mmx(reinterpret_cast<uint8_t*>(b.data()), mask.data(), 0, 0, 256, 256, 0x00C08040,
                                     gMulTable[opacity]);
            EXPECT_EQ(a, b) << "mask over";
            for (const Case& c : cases) {
                std::vector<uint32_t> p = page, q = page;
                // Same gapless layout for both calls: the plain kernel gets pitches of 1024 and
                // 256 bytes, the wide one skips of 0.
                c.plain(reinterpret_cast<uint8_t*>(p.data()), mask.data(), 256 * 4, 256, 256, 256, strip.data(),
                        gMulTable[opacity]);
                c.simd(reinterpret_cast<uint8_t*>(q.data()), mask.data(), 0, 0, 256, 256, strip.data(),
                       gMulTable[opacity]);
                EXPECT_EQ(p, q) << c.name;
            }
        }
    });
}

TEST_F(GlyphKernels, Shades) {
    struct Case {
        uint32_t colour;
        int32_t shift;
        uint32_t result;
    } cases[] = {
        {0x804020, 1, 0xBF8040},   // R above 127 moves toward 255, G and B double
        {0xC0C0C0, 2, 0xEFEFED},   // B by its own rule; G and R two higher
        {0xFFFFFF, -2, 0x3F3F3F},  // quarters
        {0x804020, 0, 0x804020},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShadeColorShift(c.colour, c.shift), c.result) << std::hex << c.colour << " " << std::dec << c.shift;
    }
    // 0x40 and 0x20 are tripled to 0xC0 and 0x60. 0x80 is above 127 and instead covers two thirds
    // of the way to 255: 128 + 84 = 212, or 0xD4.
    EXPECT_EQ(ShadeColorFactor(0x804020, 3), 0xD4C060u);
    // Factors 1 and 0 give black, unlike shift 0, which returns the colour unchanged.
    EXPECT_EQ(ShadeColorFactor(0x804020, 1), 0u);
    EXPECT_EQ(ShadeColorFactor(0x804020, 0), 0u);
    // A negative factor divides by its size, so -2 halves; a shift of -2 above quarters.
    EXPECT_EQ(ShadeColorFactor(0xFFFFFF, -2), 0x7F7F7Fu);
    EXPECT_EQ(ShadeColorShift(0x804020, 0), 0x804020u);
}

}  // namespace
}  // namespace pmk
