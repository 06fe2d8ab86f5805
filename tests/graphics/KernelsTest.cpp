#include "graphics/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "tests/support/KernelWidths.h"
#include "tests/support/PixelFixtures.h"

namespace pmk {
namespace {

using testsupport::MixedPixels;

constexpr int kRows = 3;
constexpr ptrdiff_t kPitch = 80 * 4 + 16;  // room for width 67 plus any offset

TEST(Kernels, RgbFillKeepsEachAlpha) {
    // Both variants; that they agree bit for bit is the table test's.
    std::mt19937 rng(3);
    for (bool simd : {false, true}) {
        const BlitKernel fill = BlitTable(simd).Find(BlitKey{BlitOp::FillRgb, 32, 0, false, false, false});
        ASSERT_NE(fill, nullptr);
        for (int32_t width : {1, 7, 8, 9, 67}) {
            SCOPED_TRACE(testing::Message() << "simd " << simd << " width " << width);
            std::vector<uint8_t> a = MixedPixels(rng, kPitch * kRows + 16);
            const std::vector<uint8_t> before = a;
            const uint32_t colour = rng();
            fill(a.data() + 3, nullptr, kPitch - width * 4, 0, width, kRows, BlitExtras{nullptr, nullptr, 0, colour});
            for (int y = 0; y < kRows; ++y) {
                for (int x = 0; x < width; ++x) {
                    const size_t at = 3 + y * kPitch + x * 4;
                    uint32_t v, old;
                    std::memcpy(&v, &a[at], 4);
                    std::memcpy(&old, &before[at], 4);
                    ASSERT_EQ(v, (old & 0xFF000000) | (colour & 0x00FFFFFF));
                }
            }
        }
    }
}

TEST(Kernels, AlphaBlendsSkipClearAndOpaqueRunsAsThePlainRowsDo) {
    // Runs of four clear or four opaque pixels take a short cut in the SIMD
    // rows, and full opacity weighs by the alphas directly; the plain rows
    // are the reference. (The alpha blend's rows are compared on the runs
    // only: for partial alphas they weigh the destination 255 - a against
    // 256 - a, one apart.)
    InitBlendTables();
    std::mt19937 rng(11);
    testsupport::ForEachKernelWidth([&] {
        for (BlitOp op : {BlitOp::BlendAlpha, BlitOp::BlendAlphaOpacity}) {
            const BlitKey key{op, 32, 32, false, false, false};
            const BlitKernel plain = BlitTable(false).Find(key), simd = BlitTable(true).Find(key);
            ASSERT_NE(plain, nullptr);
            ASSERT_NE(simd, nullptr);
            for (int opacity : {255, 128}) {
                SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(op) << " opacity " << opacity);
                std::vector<uint8_t> src = MixedPixels(rng, kPitch * kRows);
                for (int y = 0; y < kRows; ++y) {
                    for (int x = 0; x < 16; ++x) src[static_cast<size_t>(y * kPitch + x * 4 + 3)] = x < 8 ? 0 : 255;
                }
                const std::vector<uint8_t> dst = MixedPixels(rng, kPitch * kRows);
                std::vector<uint8_t> a = dst, b = dst;
                BlitExtras extras{};
                extras.opacityRow = gMulTable[opacity];
                const int32_t width = op == BlitOp::BlendAlpha ? 16 : 67;
                plain(a.data(), src.data(), kPitch - width * 4, kPitch - width * 4, width, kRows, extras);
                simd(b.data(), src.data(), kPitch - width * 4, kPitch - width * 4, width, kRows, extras);
                ASSERT_EQ(a, b);
            }
        }
    });
}

TEST(Kernels, CopiesAndSaturatingSumsOverGaplessRowsMatchThePlainOnes) {
    // Rows that follow each other without a gap may be walked as one long
    // row; every pixel must still land where the plain rows put it.
    InitBlendTables();
    std::mt19937 rng(17);
    testsupport::ForEachKernelWidth([&] {
        for (BlitOp op : {BlitOp::RgbOnly, BlitOp::AlphaOnly, BlitOp::AlphaChannel, BlitOp::Add, BlitOp::Sub}) {
            const int srcBytes = op == BlitOp::AlphaChannel ? 1 : 4;
            const BlitKey key{op, 32, static_cast<uint8_t>(srcBytes * 8), false, false, false};
            const BlitKernel plain = BlitTable(false).Find(key), simd = BlitTable(true).Find(key);
            ASSERT_NE(plain, nullptr);
            ASSERT_NE(simd, nullptr);
            for (int32_t width : {1, 3, 15, 16, 17, 31, 33, 47, 64, 67}) {
                for (int offset = 0; offset < 16; ++offset) {
                    SCOPED_TRACE(testing::Message()
                                 << "op " << static_cast<int>(op) << " width " << width << " offset " << offset);
                    const std::vector<uint8_t> src = MixedPixels(rng, kPitch * kRows + 16);
                    const std::vector<uint8_t> dst = MixedPixels(rng, kPitch * kRows + 16);
                    std::vector<uint8_t> a = dst, b = dst;
                    const size_t srcAt = static_cast<size_t>(offset * 5 % 16);
                    plain(a.data() + offset, src.data() + srcAt, 0, 0, width, kRows, BlitExtras{});
                    simd(b.data() + offset, src.data() + srcAt, 0, 0, width, kRows, BlitExtras{});
                    ASSERT_EQ(a, b);
                }
            }
        }
    });
}

TEST(Kernels, CopiesAndSaturatingSumsMatchThePlainOnesFromEveryPlaceInALine) {
    // The wide rows bring each row's start to a 32-byte boundary (the sums'
    // SSE2 rows to a 16-byte one) with a part-step of its own, then write
    // whole steps and a part-step at the end. Every start in a 64-byte line,
    // rows with and without gaps, widths about the step sizes; nothing
    // outside the rows may change.
    InitBlendTables();
    std::mt19937 rng(23);
    testsupport::ForEachKernelWidth([&] {
        for (BlitOp op : {BlitOp::RgbOnly, BlitOp::AlphaOnly, BlitOp::AlphaChannel, BlitOp::Add, BlitOp::Sub}) {
            const Skip srcBytes = op == BlitOp::AlphaChannel ? 1 : 4;
            const BlitKey key{op, 32, static_cast<uint8_t>(srcBytes * 8), false, false, false};
            const BlitKernel plain = BlitTable(false).Find(key), simd = BlitTable(true).Find(key);
            for (int32_t width : {1, 7, 8, 9, 31, 32, 33, 40, 67}) {
                for (Skip gap : {0, 12}) {
                    for (int offset = 0; offset < 64; offset += 4) {
                        SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(op) << " width " << width
                                                        << " gap " << gap << " offset " << offset);
                        const Skip dstPitch = Skip{width} * 4 + gap, srcPitch = Skip{width} * srcBytes + gap;
                        const std::vector<uint8_t> src = MixedPixels(rng, static_cast<size_t>(srcPitch * kRows + 128));
                        const std::vector<uint8_t> dst = MixedPixels(rng, static_cast<size_t>(dstPitch * kRows + 128));
                        // Each copy from a 64-byte boundary, so offset is the place in the line.
                        std::vector<uint8_t> a(dst.size() + 64), b(dst.size() + 64);
                        const auto lined = [&](std::vector<uint8_t>& v) {
                            uint8_t* p = v.data() + (0 - reinterpret_cast<uintptr_t>(v.data())) % 64;
                            std::memcpy(p, dst.data(), dst.size());
                            return p;
                        };
                        uint8_t* const pa = lined(a);
                        uint8_t* const pb = lined(b);
                        const size_t srcAt = static_cast<size_t>(offset % 48 + 8);
                        plain(pa + offset, src.data() + srcAt, gap, gap, width, kRows, BlitExtras{});
                        simd(pb + offset, src.data() + srcAt, gap, gap, width, kRows, BlitExtras{});
                        ASSERT_TRUE(std::equal(pa, pa + dst.size(), pb));
                        // Nothing written before or after the copied bytes.
                        const auto outside = [&](const std::vector<uint8_t>& v, const uint8_t* p) {
                            return std::count(v.begin(), v.end(), 0) - std::count(p, p + dst.size(), 0);
                        };
                        ASSERT_EQ(outside(a, pa), static_cast<ptrdiff_t>(a.size() - dst.size()));
                        ASSERT_EQ(outside(b, pb), static_cast<ptrdiff_t>(b.size() - dst.size()));
                    }
                }
            }
        }
    });
}

TEST(Kernels, GaplessCopiesMatchMemmoveAboutTheCacheBoundsAndWhereTheyOverlap) {
    // Gapless copies of 4 to 16 KB between separate buffers go as wide moves,
    // their last bytes as whole moves that end at the end; others, a picture
    // copied onto itself among them, as memmove. Lengths about both bounds
    // and each move's size, from any place in a line; nothing outside the copy may change.
    std::mt19937 rng(29);
    struct Case {
        int32_t width, height;
    } cases[] = {{1023, 1}, {1024, 1}, {1025, 1}, {1031, 1}, {64, 64}, {67, 61}, {4095, 1}, {4097, 1}, {1000, 5}};
    testsupport::ForEachKernelWidth([&] {
        for (const Case& c : cases) {
            const size_t bytes = size_t(c.width) * size_t(c.height) * 4;
            for (size_t dstAt : {0, 4, 28, 60}) {
                SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " to " << dstAt);
                const std::vector<uint8_t> src = MixedPixels(rng, bytes + 64);
                std::vector<uint8_t> got = MixedPixels(rng, bytes + 128), want = got;
                std::memmove(want.data() + dstAt, src.data() + 36, bytes);
                KernelCopy32Mmx(got.data() + dstAt, src.data() + 36, 0, 0, c.width, c.height);
                ASSERT_EQ(got, want);
            }
            // Onto itself, a few pixels either way: both overlap.
            for (ptrdiff_t shift : {-256, -4, 4, 64, 256}) {
                SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " shifted " << shift);
                std::vector<uint8_t> got = MixedPixels(rng, bytes + 512), want = got;
                uint8_t* const from = got.data() + 256;
                std::memmove(want.data() + 256 + shift, want.data() + 256, bytes);
                KernelCopy32Mmx(from + shift, from, 0, 0, c.width, c.height);
                ASSERT_EQ(got, want);
            }
        }
    });
}

// Sprite-like rows: runs of clear, opaque and partial alphas of random
// lengths, so every start offset meets every short cut and its edges.
std::vector<uint8_t> AlphaRuns(std::mt19937& rng, size_t bytes) {
    std::vector<uint8_t> out = MixedPixels(rng, bytes);
    for (size_t i = 0; i + 4 <= bytes;) {
        const uint32_t kind = rng() % 3;
        const size_t run = 1 + rng() % 12;
        for (size_t k = 0; k < run && i + 4 <= bytes; ++k, i += 4)
            out[i + 3] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng());
    }
    return out;
}

// The SSE2 blend by alpha weighs the destination 256 - a.
uint32_t SimdAlphaBlend(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24, ws = a == 255 ? 256 : a;
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t dc = (d >> (8 * c)) & 0xFF, sc = (s >> (8 * c)) & 0xFF;
        out |= std::min(255u, (sc * ws >> 8) + (dc * (256 - ws) >> 8)) << (8 * c);
    }
    return out;
}

TEST(Kernels, AlphaBlendsOverSpriteRunsMatchTheirRulesAtEveryWidthAndOffset) {
    InitBlendTables();
    std::mt19937 rng(5);
    const BlitKey opacityKey{BlitOp::BlendAlphaOpacity, 32, 32, false, false, false};
    const BlitKernel plain = BlitTable(false).Find(opacityKey), simd = BlitTable(true).Find(opacityKey);
    testsupport::ForEachKernelWidth([&] {
        for (int32_t width = 1; width <= 67; ++width) {
            for (int offset = 0; offset < 16; ++offset) {
                SCOPED_TRACE(testing::Message() << "width " << width << " offset " << offset);
                const size_t at = 16 + static_cast<size_t>(offset);
                const std::vector<uint8_t> src = AlphaRuns(rng, kPitch * kRows + 64);
                const std::vector<uint8_t> dst = MixedPixels(rng, kPitch * kRows + 64);
                const ptrdiff_t skip = kPitch - width * 4;
                const size_t srcAt = 16 + static_cast<size_t>(offset * 7 % 16);
                // Alpha times opacity 255: the plain rows are the reference.
                std::vector<uint8_t> a = dst, b = dst;
                BlitExtras extras{};
                extras.opacityRow = gMulTable[255];
                plain(a.data() + at, src.data() + srcAt, skip, skip, width, kRows, extras);
                simd(b.data() + at, src.data() + srcAt, skip, skip, width, kRows, extras);
                ASSERT_EQ(a, b) << "alpha opacity";
                // The blend by alpha: the SSE2 rule, alpha cleared.
                std::vector<uint8_t> want = dst, got = dst;
                for (int y = 0; y < kRows; ++y) {
                    for (int x = 0; x < width; ++x) {
                        uint32_t d, s;
                        const size_t p = at + static_cast<size_t>(y * kPitch + x * 4);
                        std::memcpy(&d, &dst[p], 4);
                        std::memcpy(&s, &src[srcAt + static_cast<size_t>(y * kPitch + x * 4)], 4);
                        const uint32_t v = SimdAlphaBlend(d, s);
                        std::memcpy(&want[p], &v, 4);
                    }
                }
                KernelBlendAlpha32Mmx(got.data() + at, src.data() + srcAt, skip, skip, width, kRows);
                ASSERT_EQ(got, want) << "alpha";
                // Over a destination of its own alpha runs, so that whole steps
                // of opaque destination pixels come up; every such row is one of gMulTable's.
                const std::vector<uint8_t> under = AlphaRuns(rng, kPitch * kRows + 64);
                for (int opacity : {255, 128, 1}) {
                    std::vector<uint8_t> over = under, overSimd = under;
                    KernelAlphaOver32(over.data() + at, src.data() + srcAt, skip, skip, width, kRows,
                                      gMulTable[opacity]);
                    KernelAlphaOver32Mmx(overSimd.data() + at, src.data() + srcAt, skip, skip, width, kRows,
                                         gMulTable[opacity]);
                    ASSERT_EQ(over, overSimd) << "alpha over, opacity " << opacity;
                }
            }
        }
    });
}

TEST(Kernels, AlphaOverMatchesThePlainRowsForEveryPairOfAlphas) {
    // Every destination alpha (row) under every source alpha (column), at the
    // opacities whose weights are computed rather than looked up: clear and
    // opaque on either side, 0 over 0, and the shares that fall just short
    // of a whole number. Colours go both ways, so both signs of the blend's
    // step come up.
    InitBlendTables();
    constexpr int32_t kSide = 256;
    constexpr ptrdiff_t kGridPitch = kSide * 4 + 12;
    std::mt19937 rng(23);
    std::vector<uint8_t> src = MixedPixels(rng, kGridPitch * kSide + 16);
    std::vector<uint8_t> dst = MixedPixels(rng, kGridPitch * kSide + 16);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const size_t at = 4 + static_cast<size_t>(y * kGridPitch + x * 4);
            src[at + 3] = static_cast<uint8_t>(x);
            dst[at + 3] = static_cast<uint8_t>(y);
        }
    }
    testsupport::ForEachKernelWidth([&] {
        for (int opacity : {0, 1, 127, 128, 254, 255}) {
            SCOPED_TRACE(testing::Message() << "opacity " << opacity);
            std::vector<uint8_t> want = dst, got = dst;
            const ptrdiff_t skip = kGridPitch - kSide * 4;
            KernelAlphaOver32(want.data() + 4, src.data() + 4, skip, skip, kSide, kSide, gMulTable[opacity]);
            KernelAlphaOver32Mmx(got.data() + 4, src.data() + 4, skip, skip, kSide, kSide, gMulTable[opacity]);
            for (size_t i = 0; i < want.size(); i += 4) {
                uint32_t w, g;
                std::memcpy(&w, &want[i], 4);
                std::memcpy(&g, &got[i], 4);
                ASSERT_EQ(g, w) << "destination alpha " << (i - 4) / kGridPitch << ", source alpha "
                                << (i - 4) % kGridPitch / 4;
            }
        }
    });
}

TEST(Kernels, AlphaOverMatchesThePlainRowsWhereOpaqueAndOtherDestinationsTakeTurns) {
    // The SIMD rows blend eight pixels a step and change their way by the
    // destinations they meet: opaque ones at once, others by looked-up
    // shares, in place or in stages that run a few steps behind, in runs
    // that end with the row or, where rows follow each other in memory
    // (no padding, whole steps), go on into the next. Each pattern turns one
    // way and the other within a row, across rows, and near the end of the
    // picture. Alpha 255 or a random one by the pixel's column x (step x / 8)
    // and row y.
    constexpr int kHeight = 6;
    struct Pattern {
        const char* name;
        bool (*opaque)(int x, int y, int width);
    };
    static constexpr Pattern kPatterns[] = {
        {"all opaque", [](int, int, int) { return true; }},
        {"none opaque", [](int, int, int) { return false; }},
        {"every other step", [](int x, int, int) { return x / 8 % 2 == 0; }},
        {"one pixel short in every fourth step", [](int x, int, int) { return x % 32 != 5; }},
        {"stretches of 32 steps in turn", [](int x, int, int) { return x / 256 % 2 == 1; }},
        {"rows in turn", [](int, int y, int) { return y % 3 == 2; }},
        {"mixed rows, then opaque ones", [](int x, int y, int) { return y >= 2 || x / 8 % 3 == 0; }},
        {"none opaque for three rows, then all", [](int, int y, int) { return y >= 3; }},
        {"opaque but the last ten steps",
         [](int x, int y, int width) { return y < kHeight - 1 || x < width / 8 * 8 - 80; }},
    };
    InitBlendTables();
    std::mt19937 rng(41);
    testsupport::ForEachKernelWidth([&] {
        for (const Pattern& pattern : kPatterns) {
            for (auto [width, padding] : {std::pair{8, 12}, {257, 12}, {525, 12}, {8, 0}, {64, 0}, {1024, 0}}) {
                const ptrdiff_t pitch = width * 4 + padding;
                std::vector<uint8_t> src = MixedPixels(rng, static_cast<size_t>(pitch * kHeight));
                std::vector<uint8_t> dst = MixedPixels(rng, static_cast<size_t>(pitch * kHeight));
                for (int y = 0; y < kHeight; ++y) {
                    for (int x = 0; x < width; ++x) {
                        uint8_t& alpha = dst[static_cast<size_t>(y * pitch + x * 4 + 3)];
                        alpha = pattern.opaque(x, y, width) ? 255 : static_cast<uint8_t>(rng() % 255);
                    }
                }
                for (int opacity : {1, 128, 255}) {
                    SCOPED_TRACE(testing::Message() << pattern.name << ", width " << width << ", padding " << padding
                                                    << ", opacity " << opacity);
                    std::vector<uint8_t> want = dst, got = dst;
                    const ptrdiff_t skip = pitch - width * 4;
                    KernelAlphaOver32(want.data(), src.data(), skip, skip, width, kHeight, gMulTable[opacity]);
                    KernelAlphaOver32Mmx(got.data(), src.data(), skip, skip, width, kHeight, gMulTable[opacity]);
                    ASSERT_EQ(got, want);
                }
            }
        }
    });
}

TEST(Kernels, AlphaOverWithinOnePictureMatchesThePlainRows) {
    // A picture drawn over itself, moved: each pixel reads its source as the
    // pixels before it left it, as the plain rows go, so a picture moved
    // down takes the rows it has just drawn. Reading ahead of the steps not
    // yet written would take the rows as they were.
    struct Move {
        const char* name;
        ptrdiff_t srcFromDst;  // bytes
    };
    constexpr int32_t kWidth = 301, kHeight = 9;
    constexpr ptrdiff_t kMovePitch = kWidth * 4 + 12;
    static constexpr Move kMoves[] = {
        {"down a row", -kMovePitch},
        {"up a row", kMovePitch},
        {"left three pixels", 12},
    };
    InitBlendTables();
    std::mt19937 rng(43);
    testsupport::ForEachKernelWidth([&] {
        for (const Move& move : kMoves) {
            for (int opacity : {128, 255}) {
                SCOPED_TRACE(testing::Message() << move.name << ", opacity " << opacity);
                const std::vector<uint8_t> picture = AlphaRuns(rng, static_cast<size_t>(kMovePitch * (kHeight + 2)));
                std::vector<uint8_t> want = picture, got = picture;
                const ptrdiff_t dstAt = kMovePitch, skip = kMovePitch - kWidth * 4;
                KernelAlphaOver32(want.data() + dstAt, want.data() + dstAt + move.srcFromDst, skip, skip, kWidth,
                                  kHeight, gMulTable[opacity]);
                KernelAlphaOver32Mmx(got.data() + dstAt, got.data() + dstAt + move.srcFromDst, skip, skip, kWidth,
                                     kHeight, gMulTable[opacity]);
                ASSERT_EQ(got, want);
            }
        }
    });
}

TEST(Kernels, RowsOverPicturesTooBigForTheCacheMatchThePlainOnes) {
    // Past a size the rows fetch ahead of themselves; the pixels stay the
    // plain rows' to the last column of an odd width.
    InitBlendTables();
    const BlitTable general(false), simd(true);
    constexpr int32_t kWidth = 301, kHeight = 440;  // over 512 KB a side
    constexpr Skip kBigPitch = (kWidth + 3) * 4;
    std::mt19937 rng(31);
    testsupport::ForEachKernelWidth([&] {
        for (const BlitKey key : {BlitKey{BlitOp::RgbOnly, 32, 32, false, false, false},
                                  BlitKey{BlitOp::AlphaOnly, 32, 32, false, false, false},
                                  BlitKey{BlitOp::AlphaChannel, 32, 8, false, false, false},
                                  BlitKey{BlitOp::AddOpacity, 32, 32, false, false, false},
                                  BlitKey{BlitOp::CrossFade, 32, 32, false, false, false},
                                  BlitKey{BlitOp::BlendAlphaOpacity, 32, 32, false, false, false},
                                  BlitKey{BlitOp::AlphaOver, 32, 32, false, false, false}}) {
            SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(key.op));
            const Skip srcPitch = key.srcBpp == 8 ? kBigPitch / 4 : kBigPitch;
            const std::vector<uint8_t> src = MixedPixels(rng, static_cast<size_t>(srcPitch * kHeight));
            const std::vector<uint8_t> dst = MixedPixels(rng, static_cast<size_t>(kBigPitch * kHeight));
            std::vector<uint8_t> a = dst, b = dst;
            BlitExtras extras{};
            extras.value = 128;
            extras.opacityRow = gMulTable[128];
            const Skip srcSkip = srcPitch - Skip{kWidth} * (key.srcBpp / 8), dstSkip = kBigPitch - Skip{kWidth} * 4;
            general.Find(key)(a.data(), src.data(), dstSkip, srcSkip, kWidth, kHeight, extras);
            simd.Find(key)(b.data(), src.data(), dstSkip, srcSkip, kWidth, kHeight, extras);
            ASSERT_EQ(a, b);
        }
    });
}

TEST(Kernels, StretchedCopiesWiderThanABlockOfColumnsMatchThePlainOnes) {
    // The SSE2 copy takes its columns' offsets a block at a time: rows wider
    // than a block, with a gap after each, read on from where the last block's
    // walk stopped, either way and at every scale.
    struct Scale {
        int32_t srcW, dstW;
    };
    constexpr int32_t kHeight = 5, kSrcH = 3;
    std::mt19937 rng(43);
    for (const Scale scale : {Scale{600, 1200}, Scale{1500, 1125}, Scale{777, 1301}, Scale{1030, 1030}}) {
        for (const bool mirror : {false, true}) {
            SCOPED_TRACE(testing::Message() << scale.srcW << " to " << scale.dstW << (mirror ? " mirrored" : ""));
            const Skip srcPitch = Skip{scale.srcW} * 4 + 12, dstPitch = Skip{scale.dstW} * 4 + 20;
            const std::vector<uint8_t> src = MixedPixels(rng, static_cast<size_t>(srcPitch * kSrcH));
            const std::vector<uint8_t> dst = MixedPixels(rng, static_cast<size_t>(dstPitch * kHeight));
            const StretchSteps steps{-(scale.dstW + 1), scale.srcW % scale.dstW, scale.dstW, scale.srcW / scale.dstW,
                                     -(kHeight + 1),    kSrcH % kHeight,         kHeight,    kSrcH / kHeight};
            const uint8_t* from = src.data() + (mirror ? Skip{scale.srcW} * 4 : 0);
            std::vector<uint8_t> plain = dst, simd = dst;
            const Skip dstSkip = dstPitch - Skip{scale.dstW} * 4;
            if (mirror) {
                KernelCopy32MirrorStretch(plain.data(), from, dstSkip, srcPitch, scale.dstW, kHeight, steps);
                KernelCopy32MirrorStretchMmx(simd.data(), from, dstSkip, srcPitch, scale.dstW, kHeight, steps);
            } else {
                KernelCopy32Stretch(plain.data(), from, dstSkip, srcPitch, scale.dstW, kHeight, steps);
                KernelCopy32StretchMmx(simd.data(), from, dstSkip, srcPitch, scale.dstW, kHeight, steps);
            }
            ASSERT_EQ(plain, simd);
            EXPECT_NE(plain, dst) << "nothing drawn";
        }
    }
}

TEST(Kernels, SmoothStretchMatchesThePlainRowsWhereverTheRowsStep) {
    // Whole stretches, so that destination rows move on through the source:
    // rows read again, rows skipped, steps of one and of none, a start partway.
    constexpr int32_t kSrcW = 160, kSrcH = 48;
    constexpr ptrdiff_t kSrcPitch = kSrcW * 4 + 12;
    std::mt19937 rng(17);
    const std::vector<uint8_t> src = MixedPixels(rng, static_cast<size_t>(kSrcPitch) * kSrcH);
    struct Case {
        double xScale, yScale;  // source pixels per destination pixel
        uint32_t xStart, yStart;
        int32_t height;
    } cases[] = {
        {4.0 / 3, 4.0 / 3, 0, 0, 30},
        {2.0 / 3, 2.0 / 3, 0, 0, 40},
        {1.0, 1.0, 0, 0, 20},
        {0.25, 0.1, 0x80000000u, 0x7FFFFFFFu, 45},
        {2.0, 2.0, 0x12345678u, 0xFEDCBA98u, 20},
        {0.5, 0.0, 0, 0, 9},
    };
    testsupport::ForEachKernelWidth([&] {
        for (const Case& c : cases) {
            const SmoothSteps steps{c.xStart, c.yStart, static_cast<uint64_t>(c.xScale * 4294967296.0),
                                    static_cast<uint64_t>(c.yScale * 4294967296.0)};
            for (int32_t width = 1; width <= 67; ++width) {
                if (c.xScale * width + 1 >= kSrcW - 16) continue;
                const int offset = width % 16;
                SCOPED_TRACE(testing::Message() << "scale " << c.xScale << " x " << c.yScale << " width " << width);
                const ptrdiff_t dstPitch = kPitch;
                const std::vector<uint8_t> dst = MixedPixels(rng, static_cast<size_t>(dstPitch) * c.height + 16);
                std::vector<uint8_t> a = dst, b = dst;
                const uint8_t* from = src.data() + offset;
                KernelBilinear32(a.data() + offset, from, dstPitch - width * 4, kSrcPitch, width, c.height, steps);
                KernelBilinear32Mmx(b.data() + offset, from, dstPitch - width * 4, kSrcPitch, width, c.height, steps);
                ASSERT_EQ(a, b);
            }
        }
    });
}

TEST(Kernels, PairedRowBlursMatchThePlainOnes) {
    // Every width and start, one to seven rows (fours, pairs and a lone last row),
    // windows of one pixel up to the largest, reaching past either end of the
    // source row or not, through each way of writing the blurred pixel.
    InitBlendTables();
    std::mt19937 rng(23);
    using Plain = void (*)(uint8_t*, const uint8_t*, Skip, Skip, int32_t, int32_t, int32_t, int32_t, int32_t);
    struct Kind {
        const char* name;
        Plain plain, paired;
    };
    static int opacity = 0;
    const Kind kinds[] = {
        {"copy", KernelHBlur32, KernelHBlur32Mmx},
        {"opacity",
         [](uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, int32_t l, int32_t r, int32_t k) {
             KernelHBlur32Opacity(d, s, ds, ss, w, h, l, r, k, opacity);
         },
         [](uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, int32_t l, int32_t r, int32_t k) {
             KernelHBlur32OpacityMmx(d, s, ds, ss, w, h, l, r, k, opacity);
         }},
        {"alpha",
         [](uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, int32_t l, int32_t r, int32_t k) {
             KernelHBlur32Alpha(d, s, ds, ss, w, h, l, r, k, gMulTable[opacity]);
         },
         [](uint8_t* d, const uint8_t* s, Skip ds, Skip ss, int32_t w, int32_t h, int32_t l, int32_t r, int32_t k) {
             KernelHBlur32AlphaMmx(d, s, ds, ss, w, h, l, r, k, gMulTable[opacity]);
         }},
    };
    constexpr ptrdiff_t kMargin = 16;  // source pixels left of the run's start
    constexpr int kBlurRows = 7;
    testsupport::ForEachKernelWidth([&] {
        for (const Kind& kind : kinds) {
            for (int32_t width = 1; width <= 67; ++width) {
                for (int offset = 0; offset < 16; ++offset) {
                    const int32_t radius = std::array{0, 1, 4, 64, 127, 200}[static_cast<size_t>(width + offset) % 6];
                    const int32_t rows = 1 + (width + offset) % kBlurRows;
                    opacity = static_cast<int>(rng() % 256);
                    // Room to the left up to the margin; to the right the run's end or a little more.
                    const int32_t leftRoom = static_cast<int32_t>(rng() % (kMargin + 1));
                    const int32_t rightRoom = width - 1 + static_cast<int32_t>(rng() % 4);
                    SCOPED_TRACE(testing::Message()
                                 << kind.name << " width " << width << " offset " << offset << " radius " << radius
                                 << " rows " << rows << " opacity " << opacity);
                    const std::vector<uint8_t> src = MixedPixels(rng, kPitch * kBlurRows + 4 * kMargin + 32);
                    const std::vector<uint8_t> dst = MixedPixels(rng, kPitch * kBlurRows + 32);
                    std::vector<uint8_t> a = dst, b = dst;
                    const uint8_t* from = src.data() + 4 * kMargin + offset;
                    const Skip skip = kPitch - width * 4;
                    kind.plain(a.data() + offset, from, skip, skip, width, rows, leftRoom, rightRoom, radius);
                    kind.paired(b.data() + offset, from, skip, skip, width, rows, leftRoom, rightRoom, radius);
                    ASSERT_EQ(a, b);
                }
            }
        }
    });
}

TEST(Kernels, FillArgbWritesEveryPixelOfTheRectOnly) {
    // Runs below and above the length where the fill turns to string stores,
    // row by row (a skip) and as one run (no skip); with AVX2, runs that start
    // anywhere in a line take whole-line stores up to the length where the
    // string stores come back.
    struct Case {
        int32_t left, width, pitch, height;
    } cases[] = {
        {1, 3, 6, 2},      {0, 6, 6, 3},        {3, 511, 520, 3},     {1, 512, 520, 3},
        {5, 515, 520, 2},  {0, 520, 520, 3},    {0, 100, 100, 6},     {7, 601, 610, 2},
        {13, 999, 1024, 2}, {0, 1024, 1024, 127}, {0, 1024, 1024, 129},
    };
    testsupport::ForEachKernelWidth([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "width " << c.width << " pitch " << c.pitch << " rows " << c.height);
            const int32_t rows = c.height + 2;
            std::vector<uint32_t> px(static_cast<size_t>(c.pitch) * rows, 0x12345678);
            KernelFillArgb32(reinterpret_cast<uint8_t*>(&px[c.pitch + c.left]), (c.pitch - c.width) * 4, c.width,
                             c.height, 0x80FF0000);
            for (int32_t y = 0; y < rows; ++y) {
                for (int32_t x = 0; x < c.pitch; ++x) {
                    const bool inside = y >= 1 && y <= c.height && x >= c.left && x < c.left + c.width;
                    ASSERT_EQ(px[y * c.pitch + x], inside ? 0x80FF0000u : 0x12345678u) << x << "," << y;
                }
            }
        }
    });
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
