#include "graphics/Kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace pmk {
namespace {

constexpr int kRows = 3;
constexpr ptrdiff_t kPitch = 80 * 4 + 16;  // room for width 67 plus any offset

// Pixels with the values that matter: 0, all 255, alpha 0 and alpha 255.
std::vector<uint8_t> RandomPixels(std::mt19937& rng, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
        uint32_t v = rng();
        switch (rng() % 5) {
        case 0: v = 0; break;
        case 1: v = 0xFFFFFFFF; break;
        case 2: v &= 0x00FFFFFF; break;
        case 3: v |= 0xFF000000; break;
        default: break;
        }
        std::memcpy(&out[i], &v, 4);
    }
    return out;
}

using Plain = void (*)(uint8_t*, const uint8_t*, Skip, Skip, int32_t, int32_t);
using Stretch = void (*)(uint8_t*, const uint8_t*, Skip, Skip, int32_t, int32_t, const StretchSteps&);

struct PlainPair {
    const char* name;
    Plain plain, mmx;
    bool mirror;
};

TEST(Kernels, Sse2CopiesMatchThePlainOnesBitForBit) {
    const PlainPair pairs[] = {
        {"Copy32", KernelCopy32, KernelCopy32Mmx, false},
        {"Copy32Mirror", KernelCopy32Mirror, KernelCopy32MirrorMmx, true},
    };
    std::mt19937 rng(99);
    for (const PlainPair& p : pairs) {
        for (int32_t width = 1; width <= 67; ++width) {
            for (int offset = 0; offset < 16; ++offset) {
                SCOPED_TRACE(testing::Message() << p.name << " width " << width << " offset " << offset);
                const std::vector<uint8_t> src = RandomPixels(rng, kPitch * kRows + 16);
                std::vector<uint8_t> a = RandomPixels(rng, kPitch * kRows + 16), b = a;
                const int srcOffset = (offset * 7) % 16;
                const uint8_t* s = src.data() + srcOffset + (p.mirror ? width * 4 : 0);
                const Skip srcSkip = p.mirror ? kPitch + width * 4 : kPitch - width * 4;
                p.plain(a.data() + offset, s, kPitch - width * 4, srcSkip, width, kRows);
                p.mmx(b.data() + offset, s, kPitch - width * 4, srcSkip, width, kRows);
                ASSERT_EQ(a, b);
            }
        }
    }
}

TEST(Kernels, Sse2StretchesMatchThePlainOnesBitForBit) {
    struct Pair {
        const char* name;
        Stretch plain, mmx;
        bool mirror;
    } pairs[] = {
        {"Copy32Stretch", KernelCopy32Stretch, KernelCopy32StretchMmx, false},
        {"Copy32MirrorStretch", KernelCopy32MirrorStretch, KernelCopy32MirrorStretchMmx, true},
    };
    std::mt19937 rng(7);
    for (const Pair& p : pairs) {
        for (int32_t width = 1; width <= 67; ++width) {
            for (int offset = 0; offset < 16; ++offset) {
                const int32_t srcW = 1 + static_cast<int32_t>(rng() % 80), srcH = 1 + static_cast<int32_t>(rng() % kRows);
                // As a clipped blit: the first `cut` destination columns are skipped,
                // the source start and the accumulator advanced past them.
                const int32_t full = width + static_cast<int32_t>(rng() % 8), cut = full - width;
                int64_t error = -(full + 1) + int64_t{cut} * (srcW % full);
                const int64_t carries = error >= 0 ? error / full + 1 : 0;
                error -= carries * full;
                const int64_t skip = int64_t{cut} * (srcW / full) + carries;
                SCOPED_TRACE(testing::Message() << p.name << " " << srcW << "->" << full << " cut " << cut
                                                << " offset " << offset);
                const StretchSteps steps{static_cast<int32_t>(error), srcW % full, full, srcW / full, -(kRows + 1),
                                         srcH % kRows, kRows, srcH / kRows};
                const std::vector<uint8_t> src = RandomPixels(rng, kPitch * kRows + 16);
                std::vector<uint8_t> a = RandomPixels(rng, kPitch * kRows + 16), b = a;
                const uint8_t* s = src.data() + (offset * 5) % 16 + (p.mirror ? (srcW - skip) * 4 : skip * 4);
                p.plain(a.data() + offset, s, kPitch - width * 4, kPitch, width, kRows, steps);
                p.mmx(b.data() + offset, s, kPitch - width * 4, kPitch, width, kRows, steps);
                ASSERT_EQ(a, b);
            }
        }
    }
}

TEST(Kernels, Sse2RgbFillMatchesAndKeepsAlpha) {
    std::mt19937 rng(3);
    for (int32_t width = 1; width <= 67; ++width) {
        for (int offset = 0; offset < 16; ++offset) {
            SCOPED_TRACE(testing::Message() << "width " << width << " offset " << offset);
            std::vector<uint8_t> a = RandomPixels(rng, kPitch * kRows + 16), b = a;
            const std::vector<uint8_t> before = a;
            const uint32_t colour = rng();
            KernelFillRgb32(a.data() + offset, kPitch - width * 4, width, kRows, colour);
            KernelFillRgb32Mmx(b.data() + offset, kPitch - width * 4, width, kRows, colour);
            ASSERT_EQ(a, b);
            for (int y = 0; y < kRows; ++y) {
                const size_t at = offset + y * kPitch + (width - 1) * 4;
                uint32_t v, old;
                std::memcpy(&v, &a[at], 4);
                std::memcpy(&old, &before[at], 4);
                ASSERT_EQ(v, (old & 0xFF000000) | (colour & 0x00FFFFFF));
            }
        }
    }
}

TEST(Kernels, FillArgbWritesEveryPixelOfTheRectOnly) {
    std::vector<uint32_t> px(6 * 4, 0x12345678);
    KernelFillArgb32(reinterpret_cast<uint8_t*>(&px[6 + 1]), (6 - 3) * 4, 3, 2, 0x80FF0000);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(px[y * 6 + x], (y >= 1 && y <= 2 && x >= 1 && x <= 3) ? 0x80FF0000u : 0x12345678u)
                << x << "," << y;
}

TEST(Kernels, EightBitCopyReadsEitherWay) {
    const uint8_t src[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    uint8_t dst[2][5] = {};
    KernelCopy8(&dst[0][0], &src[0][0], 0, 1, 1, 5, 2);
    EXPECT_EQ(dst[1][4], 11);
    // Right to left: the pointer on the rightmost pixel, the skip from the pixel before the last read.
    KernelCopy8(&dst[0][0], &src[0][4], 0, 6 + 5, -1, 5, 2);
    EXPECT_EQ((std::vector<int>{dst[0][0], dst[0][4], dst[1][0], dst[1][4]}), (std::vector<int>{5, 1, 11, 7}));
    uint8_t keyed[2][5] = {};
    KernelCopy8Keyed(&keyed[0][0], &src[0][4], 0, 6 + 5, -1, 5, 2, 0x109);  // the key's low byte counts
    EXPECT_EQ((std::vector<int>{keyed[1][0], keyed[1][2], keyed[1][4]}), (std::vector<int>{11, 0, 7}));
}

}  // namespace
}  // namespace pmk
