/*
 * Compares the strip resampler with a plain scalar version of itself. Small rows worked out by
 * hand fix what the scalar function yields, and ResampleStrip is then held against it pixel by
 * pixel, for whole pictures and for windows of them. Sources come from fixed seeds, so a failure
 * repeats. The global gResampleAvx2 picks the way ResampleStrip takes, and the tests that change
 * it put the processor's own value back at their end.
 */
#include "platform/ddraw/StripResample.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "platform/core/Cpuid.h"

namespace platform {
namespace {

// Runs one resample function over a tightly packed 32-bit picture, whose pitch is its width times
// 4 bytes. The output starts as 0xDEADBEEF, so a pixel the function leaves unwritten stands out in
// the result.
std::vector<uint32_t> Resampled(void (*resample)(const ResampleBlock&, const ResampleTarget&, int),
                                const std::vector<uint32_t>& src, int w, int h, int dw, int dh, int filter) {
    std::vector<uint32_t> out(size_t(dw) * dh, 0xDEADBEEF);
    resample(ResampleBlock{reinterpret_cast<const uint8_t*>(src.data()), w * 4, w, h},
             ResampleTarget{reinterpret_cast<uint8_t*>(out.data()), dw * 4, dw, dh}, filter);
    return out;
}

TEST(StripResampleTest, CentreAlignedTapsOfATwoPixelRow) {
    const std::vector<uint32_t> src{0x00000000, 0xFFFFFFFF};
    // Filter 2 blends. Output centre x falls at (x + 0.5) * 2 / 4 - 0.5 in the source: -0.25,
    // 0.25, 0.75, 1.25. The outer two clamp to the end pixels; the inner two give 255 * 0.25 =
    // 0x40 and 255 * 0.75 = 0xBF.
    EXPECT_EQ(Resampled(ResampleStripScalar, src, 2, 1, 4, 1, 2),
              (std::vector<uint32_t>{0x00000000, 0x40404040, 0xBFBFBFBF, 0xFFFFFFFF}));
    // Filter 1 takes one source pixel: (x + 0.5) * 2 / 4 is 0.25, 0.75, 1.25, 1.75, cut down to 0,
    // 0, 1, 1.
    EXPECT_EQ(Resampled(ResampleStripScalar, src, 2, 1, 4, 1, 1),
              (std::vector<uint32_t>{0x00000000, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF}));
    // Shrinking: each output pixel centre lands between two sources.
    const std::vector<uint32_t> four{0x00, 0x10, 0x20, 0x30};
    // The centres land at 0.5 and 2.5, so each result is the mean of a pair: 0x00 with 0x10, 0x20
    // with 0x30.
    EXPECT_EQ(Resampled(ResampleStripScalar, four, 4, 1, 2, 1, 2), (std::vector<uint32_t>{0x08, 0x28}));
    // Halfway between two sources, filter 1 takes the right-hand one: (x + 0.5) * 2 is 1, then 3.
    EXPECT_EQ(Resampled(ResampleStripScalar, four, 4, 1, 2, 1, 1), (std::vector<uint32_t>{0x10, 0x30}));
}

TEST(StripResampleTest, FastPathEqualsTheScalarReference) {
    struct Case {
        int w, h, dw, dh;
    } cases[] = {
        {640, 480, 1280, 960},
        {1024, 576, 1920, 1080},
        {3, 3, 7, 5},
        {5, 4, 2, 3},
        {1, 1, 4, 4},
        {9, 7, 9, 7},
        {17, 3, 5, 11},
        {640, 480, 960, 720},
        {1024, 576, 2560, 1440},
        {800, 600, 1366, 768},
        {13, 9, 37, 23},
        {40, 30, 15, 11},
    };
    std::mt19937 rng(11);
    // Where the processor has AVX2 its way is the one taken, and is tried here.
    const uint8_t avx2 = gResampleAvx2;
    EXPECT_EQ(avx2, ProcessorHasAvx2() ? 1 : 0);
    for (const Case& c : cases) {
        std::vector<uint32_t> src(size_t(c.w) * c.h);
        for (uint32_t& p : src) p = rng();
        for (int filter : {1, 2}) {
            // The processor's own way, then (where it has AVX2) the way of one without.
            for (uint8_t tier : {avx2, uint8_t{0}}) {
                SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " -> " + std::to_string(c.dw) + "x" +
                             std::to_string(c.dh) + " filter " + std::to_string(filter) + " avx2 " +
                             std::to_string(tier));
                // Without AVX2 both tiers are 0 and the same way runs twice. EXPECT_EQ carries on
                // after a mismatch, so the restore below is still reached.
                gResampleAvx2 = tier;
                EXPECT_EQ(Resampled(ResampleStrip, src, c.w, c.h, c.dw, c.dh, filter),
                          Resampled(ResampleStripScalar, src, c.w, c.h, c.dw, c.dh, filter));
            }
            gResampleAvx2 = avx2;
        }
    }
}

// A window of the picture holds exactly the whole resample's pixels there, and nothing around it
// is written: a changed part can be redrawn alone.
TEST(StripResampleTest, AWindowIsTheWholePicturesPixelsThere) {
    struct Case {
        int w, h, dw, dh;
        int left, top, right, bottom;
    } cases[] = {
        {1024, 576, 1920, 1080, 0, 0, 1920, 1080},
        {1024, 576, 1920, 1080, 961, 515, 1011, 566},
        {1024, 576, 1920, 1080, 1869, 1029, 1920, 1080},
        {1024, 576, 1920, 1080, 0, 0, 1, 1},
        {640, 480, 960, 720, 7, 3, 8, 719},
        {5, 4, 2, 3, 1, 1, 2, 3},
        {17, 3, 5, 11, 2, 0, 5, 11},
        {3, 3, 7, 5, 3, 2, 7, 4},
        {1024, 576, 1920, 1080, 3, 7, 1916, 9},
        {1024, 576, 2560, 1440, 1, 700, 2559, 760},
    };
    std::mt19937 rng(5);
    const uint8_t avx2 = gResampleAvx2;
    for (const Case& c : cases) {
        std::vector<uint32_t> src(size_t(c.w) * c.h);
        for (uint32_t& p : src) p = rng();
        for (auto [filter, tier] : {std::pair{1, avx2}, std::pair{2, avx2}, std::pair{2, uint8_t{0}}}) {
            gResampleAvx2 = tier;
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " -> " + std::to_string(c.dw) + "x" +
                         std::to_string(c.dh) + " window " + std::to_string(c.left) + "," + std::to_string(c.top) +
                         " filter " + std::to_string(filter) + " avx2 " + std::to_string(tier));
            const std::vector<uint32_t> whole = Resampled(ResampleStripScalar, src, c.w, c.h, c.dw, c.dh, filter);
            std::vector<uint32_t> out(size_t(c.dw) * c.dh, 0xDEADBEEF);
            // The pointer addresses the window's own top-left pixel while the pitch stays the
            // whole picture's: left 7, top 3 in a 960 wide picture starts at pixel 3 * 960 + 7 =
            // 2887. The full dw and dh are still passed, since they set the scale.
            ResampleStrip(ResampleBlock{reinterpret_cast<const uint8_t*>(src.data()), c.w * 4, c.w, c.h}, c.dw, c.dh,
                          ResampleWindow{reinterpret_cast<uint8_t*>(&out[size_t(c.top) * c.dw + size_t(c.left)]),
                                         c.dw * 4, c.left, c.top, c.right, c.bottom},
                          filter);
            // Mismatches are counted, so a broken window gives one failure and not millions of
            // them.
            int wrong = 0;
            for (int y = 0; y < c.dh; ++y) {
                for (int x = 0; x < c.dw; ++x) {
                    // Right and bottom are exclusive.
                    const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                    const uint32_t want = inside ? whole[size_t(y) * c.dw + size_t(x)] : 0xDEADBEEF;
                    wrong += out[size_t(y) * c.dw + size_t(x)] != want;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
    gResampleAvx2 = avx2;
}

TEST(StripResampleTest, EmptyBlocksWriteNothing) {
    std::vector<uint32_t> out(4, 7);
    ResampleStrip(ResampleBlock{nullptr, 0, 2, 2}, ResampleTarget{reinterpret_cast<uint8_t*>(out.data()), 8, 2, 2}, 2);
    // Here the source pointer is valid and only the width is 0, so an empty size is tried apart
    // from a null source.
    ResampleStrip(ResampleBlock{reinterpret_cast<const uint8_t*>(out.data()), 8, 0, 2},
                  ResampleTarget{reinterpret_cast<uint8_t*>(out.data()), 8, 2, 2}, 1);
    EXPECT_EQ(out, (std::vector<uint32_t>(4, 7)));
}

}  // namespace
}  // namespace platform
