#include "platform/ddraw/StripResample.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace platform {
namespace {

std::vector<uint32_t> Resampled(void (*resample)(const ResampleBlock&, const ResampleTarget&, int),
                                const std::vector<uint32_t>& src, int w, int h, int dw, int dh, int filter) {
    std::vector<uint32_t> out(size_t(dw) * dh, 0xDEADBEEF);
    resample(ResampleBlock{reinterpret_cast<const uint8_t*>(src.data()), w * 4, w, h},
             ResampleTarget{reinterpret_cast<uint8_t*>(out.data()), dw * 4, dw, dh}, filter);
    return out;
}

TEST(StripResampleTest, CentreAlignedTapsOfATwoPixelRow) {
    const std::vector<uint32_t> src{0x00000000, 0xFFFFFFFF};
    EXPECT_EQ(Resampled(ResampleStripScalar, src, 2, 1, 4, 1, 2),
              (std::vector<uint32_t>{0x00000000, 0x40404040, 0xBFBFBFBF, 0xFFFFFFFF}));
    EXPECT_EQ(Resampled(ResampleStripScalar, src, 2, 1, 4, 1, 1),
              (std::vector<uint32_t>{0x00000000, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF}));
    // Shrinking: each output pixel centre lands between two sources.
    const std::vector<uint32_t> four{0x00, 0x10, 0x20, 0x30};
    EXPECT_EQ(Resampled(ResampleStripScalar, four, 4, 1, 2, 1, 2), (std::vector<uint32_t>{0x08, 0x28}));
    EXPECT_EQ(Resampled(ResampleStripScalar, four, 4, 1, 2, 1, 1), (std::vector<uint32_t>{0x10, 0x30}));
}

TEST(StripResampleTest, FastPathEqualsTheScalarReference) {
    struct Case {
        int w, h, dw, dh;
    } cases[] = {
        {640, 480, 1280, 960}, {1024, 576, 1920, 1080}, {3, 3, 7, 5},         {5, 4, 2, 3}, {1, 1, 4, 4},
        {9, 7, 9, 7},          {17, 3, 5, 11},          {640, 480, 960, 720},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        std::vector<uint32_t> src(size_t(c.w) * c.h);
        for (uint32_t& p : src) p = rng();
        for (int filter : {1, 2}) {
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " -> " + std::to_string(c.dw) + "x" +
                         std::to_string(c.dh) + " filter " + std::to_string(filter));
            EXPECT_EQ(Resampled(ResampleStrip, src, c.w, c.h, c.dw, c.dh, filter),
                      Resampled(ResampleStripScalar, src, c.w, c.h, c.dw, c.dh, filter));
        }
    }
}

TEST(StripResampleTest, EmptyBlocksWriteNothing) {
    std::vector<uint32_t> out(4, 7);
    ResampleStrip(ResampleBlock{nullptr, 0, 2, 2}, ResampleTarget{reinterpret_cast<uint8_t*>(out.data()), 8, 2, 2}, 2);
    ResampleStrip(ResampleBlock{reinterpret_cast<const uint8_t*>(out.data()), 8, 0, 2},
                  ResampleTarget{reinterpret_cast<uint8_t*>(out.data()), 8, 2, 2}, 1);
    EXPECT_EQ(out, (std::vector<uint32_t>(4, 7)));
}

}  // namespace
}  // namespace platform
