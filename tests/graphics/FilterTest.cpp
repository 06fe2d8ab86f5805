/*
 * Checks the picture filters at two levels. The raw row kernels run on two copies of the same
 * random bytes, one plain and one wide, and both buffers must end up equal. The surface methods
 * are held to worked pixel values, return codes and dirty rectangles. Filled prepares a surface
 * and then wipes its change records, so Untouched and Dirty report what the filter under test did.
 * The fixture builds the blend tables before the first test, since expected values are read from
 * gMulTable too. The last test switches paths through the global gHasMmx and restores it after
 * each pair of calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/Kernels.h"
#include "tests/support/KernelWidths.h"
#include "tests/support/PixelFixtures.h"
#include "tests/support/SurfaceFixtures.h"

namespace pmk {
namespace {

using testsupport::MixedPixels;
using testsupport::MmxSwitch;
using testsupport::Solid;

class Filter : public testing::Test {
protected:
    // Runs once before the first test of the suite. The tables must be filled by then, because the
    // case lists below read gMulTable while they are being built.
    static void SetUpTestSuite() { InitBlendTables(); }
};

// Needs a surface created with kDirtyList, as the list is used without a check. Both signs must be
// absent: a recorded rectangle or a set modified flag alone makes it false.
bool Untouched(ImageSurface& s) { return s.GetActiveDirtyList()->Count() == 0 && !s.IsModified(); }
std::vector<Rect> Dirty(const ImageSurface& s) { return s.GetActiveDirtyList()->Rects(); }

// A width x height 32-bit surface of one value, recording from here on.
void Filled(ImageSurface& s, int32_t w, int32_t h, uint32_t v, int bpp = 32) {
    // A failed ASSERT leaves this helper and not the calling test, which is also why the helper
    // has to return void.
    ASSERT_EQ(s.Create(w, h, bpp, ImageSurface::kDirtyList), 0);
    // A null palette of 256 entries gives the gray ramp, entry i being i * 0x010101. The palette
    // tests count on entry 200 starting as 0xC8C8C8.
    if (bpp == 8) {
        ASSERT_EQ(s.SetPalette(nullptr, 256, 0), 0);
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) s.SetPixel(x, y, v);
    // Has to come after the pixel writes, so that nothing from creation or filling is left in the
    // records the tests inspect.
    s.GetActiveDirtyList()->Clear();
    s.SetModified(false);
}

// Copies the 256 entries, so a later comparison sees the old palette and not the live one. The
// surface must have a palette.
std::vector<uint32_t> Palette(const ImageSurface& s) { return {s.GetPalette(), s.GetPalette() + 256}; }

// The wide filters against their plain references, bit for bit.
TEST_F(Filter, WideKernelsMatchThePlainOnes) {
    using Run = std::function<void(uint8_t*, Skip, int32_t, int32_t, bool)>;
    // One filter with fixed arguments. The last parameter of run picks the wide kernel when true
    // and the plain one when false, and both work in place.
    struct Case {
        const char* name;
        Run run;
    } cases[] = {
        {"gray", [](uint8_t* d, Skip k, int32_t w, int32_t h,
                    bool simd) { simd ? KernelGray32Mmx(d, k, w, h) : KernelGray32(d, k, w, h); }},
        {"colour identity-ish",
         [](uint8_t* d, Skip k, int32_t w, int32_t h, bool simd) {
             (simd ? KernelAdjustColor32Mmx : KernelAdjustColor32)(d, k, w, h, 128, 129, 127, 0, 1, -1);
         }},
        {"colour extremes",
         [](uint8_t* d, Skip k, int32_t w, int32_t h, bool simd) {
             (simd ? KernelAdjustColor32Mmx : KernelAdjustColor32)(d, k, w, h, 256, 0, 200, -255, 255, 37);
         }},
        {"colour darken",
         [](uint8_t* d, Skip k, int32_t w, int32_t h, bool simd) {
             (simd ? KernelAdjustColor32Mmx : KernelAdjustColor32)(d, k, w, h, 3, 256, 90, 255, -255, -100);
         }},
        {"brightness: every level comes up across the widths and offsets",
         [](uint8_t* d, Skip k, int32_t w, int32_t h, bool simd) {
             // Shared by the plain and the wide run. The plain run comes first and raises it, so
             // the wide run that follows sees the same number and picks the same level.
             static int calls = 0;
             if (!simd) ++calls;
             const int level = calls % 256;
             // These kernels take a pitch where the others take a skip, hence k + w * 4. Levels 0
             // to 254 scale; the 255th of each 256 calls goes to the fill blend instead, with an
             // amount that grows by one a round: 0 at call 255, 1 at call 511.
             if (level < 255)
                 (simd ? KernelScaleRgb32Mmx : KernelScaleRgb32)(d, k + w * 4, w, h, level);
             else
                 (simd ? KernelFillBlend32Mmx : KernelFillBlend32)(d, k + w * 4, w, h, calls / 256 % 256, 255, 255, 255);
         }},
        {"invert colour", [](uint8_t* d, Skip k, int32_t w, int32_t h,
                             bool simd) { (simd ? KernelInvert32Mmx : KernelInvert32)(d, k, w, h, 0x100); }},
        {"invert all", [](uint8_t* d, Skip k, int32_t w, int32_t h,
                          bool simd) { (simd ? KernelInvert32Mmx : KernelInvert32)(d, k, w, h, 1); }},
        {"invert alpha", [](uint8_t* d, Skip k, int32_t w, int32_t h,
                            bool simd) { (simd ? KernelInvert32Mmx : KernelInvert32)(d, k, w, h, 7); }},
    };
    // 336 bytes a row, while the widest row tested is 67 * 4 = 268. At least 68 bytes therefore
    // lie between rows when the gap is kept.
    constexpr Skip kPitch = 80 * 4 + 16;
    constexpr int kRows = 3;
    // A fixed seed repeats the same bytes on each run, so a failing width and offset can be
    // reproduced.
    std::mt19937 rng(11);
    testsupport::ForEachKernelWidth([&] {
        for (const Case& c : cases) {
            // 67 is eight steps of eight pixels and 3 over, so long rows occur with each possible
            // remainder of an eight-pixel or four-pixel step.
            for (int32_t width = 1; width <= 67; ++width) {
                // Byte offsets, not pixels: sixteen in a row put the start at each position within
                // a 16-byte block, including ones that are no multiple of 4.
                for (int offset = 0; offset < 16; ++offset) {
                    // Rows with a gap, and gapless rows, which the wide rows may walk as one.
                    for (Skip skip : {kPitch - width * 4, Skip{0}}) {
                        SCOPED_TRACE(testing::Message()
                                     << c.name << " width " << width << " offset " << offset << " skip " << skip);
                        // The 16 spare bytes take up the largest offset, 15, so the last row still
                        // ends inside the buffer.
                        std::vector<uint8_t> plain = MixedPixels(rng, kPitch * kRows + 16);
                        // Copied before either kernel runs, since both overwrite their input.
                        std::vector<uint8_t> wide = plain;
                        c.run(plain.data() + offset, skip, width, kRows, false);
                        c.run(wide.data() + offset, skip, width, kRows, true);
                        // Compares the whole buffers. A wide kernel that writes into the gap,
                        // before the offset or past the last row fails here as surely as one with
                        // a wrong pixel.
                        ASSERT_EQ(plain, wide);
                    }
                }
            }
        }
    });
}

TEST_F(Filter, WideBlurMatchesThePlainOne) {
    constexpr Skip kPitch = 80 * 4 + 16;
    // Room for the tallest picture below, which has 6 rows.
    constexpr int kRows = 6;
    std::mt19937 rng(21);
    testsupport::ForEachKernelWidth([&] {
        for (int mode : {0, 1, 2}) {
            // Starts at 4 because a blur refuses anything narrower, as
            // BlurRefusesNarrowRectsUnchanged shows with 3.
            for (int32_t width = 4; width <= 67; ++width) {
                for (int offset = 0; offset < 16; ++offset) {
                    // Cycles through 4, 5 and 6 rows without another loop: width 4 at offset 0
                    // gives 5 rows, at offset 1 it gives 6, at offset 2 it gives 4.
                    const int32_t height = 4 + (width + offset) % 3;
                    SCOPED_TRACE(testing::Message() << "mode " << mode << " width " << width << " offset " << offset);
                    std::vector<uint8_t> plain = MixedPixels(rng, kPitch * kRows + 16);
                    std::vector<uint8_t> wide = plain;
                    // The blur takes both the skip to the next row and the full pitch, and returns
                    // 0 when it has run.
                    ASSERT_EQ(KernelBlur32(plain.data() + offset, kPitch - width * 4, kPitch, width, height, mode), 0);
                    ASSERT_EQ(KernelBlur32Mmx(wide.data() + offset, kPitch - width * 4, kPitch, width, height, mode),
                              0);
                    ASSERT_EQ(plain, wide);
                }
            }
        }
    });
}

TEST_F(Filter, BrightnessLevels) {
    ImageSurface s;
    Filled(s, 3, 2, 0x80102030);
    // Level 255 is the neutral one: it succeeds without touching a pixel or marking anything.
    EXPECT_TRUE(s.AdjustBrightness(255, nullptr));
    EXPECT_TRUE(Untouched(s));
    EXPECT_TRUE(s.AdjustBrightness(0x100FF, nullptr));  // the low 16 bits count
    EXPECT_TRUE(Untouched(s));
    // 510 is the highest level accepted, so 511 is refused and the picture stays as it was.
    EXPECT_FALSE(s.AdjustBrightness(511, nullptr));
    EXPECT_TRUE(Untouched(s));
    const Rect one{1, 0, 2, 1};
    // 510 lies 255 above neutral, the full blend, so each colour channel becomes 255 whatever it
    // held. Alpha 0x80 is kept.
    EXPECT_TRUE(s.AdjustBrightness(510, &one));
    EXPECT_EQ(s.GetPixel(1, 0), 0x80FFFFFFu);
    EXPECT_EQ(s.GetPixel(0, 0), 0x80102030u);
    EXPECT_EQ(Dirty(s), std::vector<Rect>{one});
    // Pixel (0, 1) lay outside the earlier rectangle and still has its first colour, so its
    // channels can be looked up directly in row 128 of the table.
    EXPECT_TRUE(s.AdjustBrightness(128, nullptr));
    EXPECT_EQ(s.GetPixel(0, 1), 0x80000000u | uint32_t{gMulTable[128][0x10]} << 16 |
                                    uint32_t{gMulTable[128][0x20]} << 8 | gMulTable[128][0x30]);
    // Above 255 blends toward white: k + mul(255 - k, c).
    Filled(s, 1, 1, 0x00000010);
    // Here k is 100, or 0x64. Red and green are 0 and end at 0x64; blue adds the table value for
    // 155 and 0x10. Alpha stays 0.
    EXPECT_TRUE(s.AdjustBrightness(255 + 100, nullptr));
    EXPECT_EQ(s.GetPixel(0, 0), 0x00646464u + gMulTable[155][0x10]);
}

TEST_F(Filter, EightBitBrightnessWorksFromTheSavedPaletteAndMarksTheWholeImage) {
    ImageSurface s;
    Filled(s, 8, 4, 7, 8);
    const std::vector<uint32_t> before = Palette(s);
    const Rect clip{2, 1, 4, 3};
    // A palette change shows in each pixel that uses it, so this clip rectangle must not narrow
    // the dirty rectangle expected below.
    s.SetClipRect(&clip);
    ASSERT_TRUE(s.AdjustBrightness(100, nullptr));
    EXPECT_EQ(s.GetPalette()[200], uint32_t{gMulTable[100][200]} * 0x010101);
    EXPECT_EQ(Dirty(s), std::vector<Rect>{(Rect{0, 0, 8, 4})});
    // The second call starts again from the saved palette. Had it worked on the darkened one,
    // entry 200 would be scaled by 100 twice.
    ASSERT_TRUE(s.AdjustBrightness(100, nullptr));  // does not compound
    EXPECT_EQ(s.GetPalette()[200], uint32_t{gMulTable[100][200]} * 0x010101);
    // Neutral brightness brings the saved colours back exactly, not merely close to them.
    ASSERT_TRUE(s.AdjustBrightness(255, nullptr));
    EXPECT_EQ(Palette(s), before);
    // A rect, or no palette: refused.
    EXPECT_FALSE(s.AdjustBrightness(100, &clip));
    EXPECT_EQ(Palette(s), before);
    // An 8-bit surface that never received a palette has nothing to scale, so the call fails and
    // leaves no mark.
    ImageSurface bare;
    ASSERT_EQ(bare.Create(4, 4, 8, ImageSurface::kDirtyList), 0);
    EXPECT_FALSE(bare.AdjustBrightness(100, nullptr));
    EXPECT_TRUE(Untouched(bare));
}

TEST_F(Filter, GrayOfRedAndBlueInEveryVariant) {
    struct Case {
        // Channel weights are 77, 150 and 29 over 256, rounded down: red gives 255 * 77 / 256 = 76
        // (0x4C), green 149 (0x95), blue 28 (0x1C). The alpha byte passes through.
        uint32_t pixel, gray;
    } cases[] = {{0x80FF0000, 0x804C4C4C}, {0x000000FF, 0x001C1C1C}, {0xFF00FF00, 0xFF959595}};
    for (const Case& c : cases) {
        // Variant 0 runs with the switch off, 1 with it on, and 2 with it off plus a colour key.
        for (int variant = 0; variant < 3; ++variant) {
            SCOPED_TRACE(testing::Message() << std::hex << c.pixel << " variant " << variant);
            MmxSwitch use(variant == 1);
            ImageSurface s;
            Filled(s, 5, 2, c.pixel);
            if (variant == 2) {
                // The key is taken from this one pixel, which has to keep its value, alpha
                // included, while its neighbours turn gray.
                s.SetPixel(4, 1, 0x12345678);
                ASSERT_EQ(s.SetColorKeyFromPixel(4, 1), 0);
            }
            ASSERT_EQ(s.Grayscale(nullptr), 0);
            EXPECT_EQ(s.GetPixel(0, 0), c.gray);
            EXPECT_EQ(s.GetPixel(3, 1), c.gray);
            if (variant == 2) {
                EXPECT_EQ(s.GetPixel(4, 1), 0x12345678u);
            }
        }
    }
}

TEST_F(Filter, EightBitPaletteFiltersRefuseARectAndMarkTheWholeImage) {
    const Rect clip{1, 1, 3, 2};
    // The refusal codes differ by filter. From entry 200, the factors 64, 128 and 256 give 100,
    // 200 and 400 cut to 255, hence 0x64C8FF; inverting gives 255 - 200 = 55, or 0x37.
    struct Case {
        const char* name;
        std::function<int(ImageSurface&, const Rect*)> run;
        int refusal;
        uint32_t entry200;  // palette entry 200 afterwards (the gray ramp before)
    } cases[] = {
        {"grayscale", [](ImageSurface& s, const Rect* r) { return s.Grayscale(r); }, 3, 0xC8C8C8},
        {"adjust colour", [](ImageSurface& s, const Rect* r) { return s.AdjustColor(64, 128, 256, 0, 0, 0, r); }, 2,
         0x64C8FF},
        {"invert colour", [](ImageSurface& s, const Rect* r) { return s.Invert(0, r); }, 2, 0x373737},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSurface s;
        Filled(s, 6, 3, 200, 8);
        // Set so that its removal can be seen: a filter that changes the palette successfully also
        // drops the key.
        s.SetColorKey(200, 200, 200);
        s.SetClipRect(&clip);
        EXPECT_EQ(c.run(s, &clip), c.refusal);
        EXPECT_TRUE(Untouched(s));
        ASSERT_EQ(c.run(s, nullptr), 0);
        // The fourth byte of a palette entry is left out of the comparison.
        EXPECT_EQ(s.GetPalette()[200] & 0xFFFFFF, c.entry200);
        EXPECT_EQ(s.GetColorKey(), kNoColorKey);
        EXPECT_EQ(Dirty(s), std::vector<Rect>{(Rect{0, 0, 6, 3})});
        EXPECT_EQ(s.GetPixel(5, 2), 200u);  // gray of the ramp is the index itself
    }
    // Grayscale rewrites the pixels of an 8-bit image to gray indices everywhere.
    ImageSurface s;
    Filled(s, 4, 2, 3, 8);
    // Index 3 now shows pure red, whose gray is 76. The pixels must move to index 76, and the
    // palette must be a gray ramp again for that index to look right.
    ASSERT_TRUE(s.SetPaletteEntry(3, 0x00FF0000, 0));
    s.SetClipRect(&clip);
    ASSERT_EQ(s.Grayscale(nullptr), 0);
    // Both probes lie outside the clip rectangle, which covers columns 1 and 2 of row 1, so the
    // rewrite ignores it.
    EXPECT_EQ(s.GetPixel(0, 0), 76u);
    EXPECT_EQ(s.GetPixel(3, 1), 76u);
    EXPECT_EQ(s.GetPalette()[76] & 0xFFFFFF, 0x4C4C4Cu);
}

TEST_F(Filter, RangeRefusalsChangeNothing) {
    ImageSurface s;
    Filled(s, 2, 2, 0x80402010);
    // Each call is one step outside a range: factors end at 256, colour offsets at -255, alpha
    // levels at 511, alpha offsets at 255.
    EXPECT_EQ(s.AdjustColor(257, 128, 128, 0, 0, 0, nullptr), 3);
    EXPECT_EQ(s.AdjustColor(128, 128, 128, 0, -256, 0, nullptr), 3);
    EXPECT_FALSE(s.AdjustAlpha(512, nullptr));
    EXPECT_FALSE(s.AdjustAlphaLevels(257, 0, nullptr));
    EXPECT_FALSE(s.AdjustAlphaLevels(128, 256, nullptr));
    EXPECT_EQ(s.GetPixel(1, 1), 0x80402010u);
    EXPECT_TRUE(Untouched(s));
    // Never created, so it has no pixels. The calls must report this and not touch memory.
    ImageSurface none;
    EXPECT_EQ(none.Grayscale(nullptr), 1);
    EXPECT_EQ(none.Blur(0, nullptr), 1);
    EXPECT_EQ(none.Mosaic(4, 0, nullptr), 1);
    EXPECT_FALSE(none.AdjustBrightness(100, nullptr));
}

TEST_F(Filter, AdjustColorPerChannel) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        ImageSurface s;
        Filled(s, 6, 1, 0x7F904020);
        // The working is 144 * 2 - 10 = 278, cut to 255; 64 + 5 = 69 (0x45); and 32 / 2 + 44 = 60
        // (0x3C). A factor of 128 means unchanged.
        ASSERT_EQ(s.AdjustColor(256, 128, 64, -10, 5, 300 - 256, nullptr), 0);
        // R 0x90 doubled minus 10 (clamped), G kept plus 5, B halved plus 44; alpha kept.
        EXPECT_EQ(s.GetPixel(5, 0), 0x7FFF453Cu) << int{mmx};
    }
}

TEST_F(Filter, InvertModes) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        // Modes 2 and 7 both flip the alpha byte alone, 0x40 to 0xBF, so a second call restores
        // the pixel.
        for (int mode : {2, 7}) {
            ImageSurface s;
            Filled(s, 5, 2, 0x40123456);
            ASSERT_EQ(s.Invert(mode, nullptr), 0);
            EXPECT_EQ(s.GetPixel(4, 1), 0xBF123456u);
            ASSERT_EQ(s.Invert(mode, nullptr), 0);
            EXPECT_EQ(s.GetPixel(4, 1), 0x40123456u);
        }
        ImageSurface s;
        Filled(s, 5, 1, 0x40123456);
        ASSERT_EQ(s.Invert(0, nullptr), 0);
        EXPECT_EQ(s.GetPixel(0, 0), 0x40EDCBA9u);
        // Works on the result of the call before: mode 1 flips the colours back to 0x123456 and
        // turns alpha into 0xBF.
        ASSERT_EQ(s.Invert(1, nullptr), 0);
        EXPECT_EQ(s.GetPixel(0, 0), 0xBF123456u);
    }
    // 8-bit with a mode: the index bytes of the rect, the key cleared.
    ImageSurface s;
    Filled(s, 4, 1, 10, 8);
    s.SetColorKey(10, 10, 10);
    const Rect r{1, 0, 3, 1};
    // Mode 0 refuses a rectangle on an 8-bit surface because it inverts the palette. Mode 1
    // changes index bytes, 10 to 245, so it can keep to columns 1 and 2.
    ASSERT_EQ(s.Invert(1, &r), 0);
    EXPECT_EQ((std::vector<uint32_t>{s.GetPixel(0, 0), s.GetPixel(1, 0), s.GetPixel(3, 0)}),
              (std::vector<uint32_t>{10, 245, 10}));
    EXPECT_EQ(s.GetColorKey(), kNoColorKey);
    EXPECT_EQ(Dirty(s), std::vector<Rect>{r});
}

TEST_F(Filter, BlurSumsAndDivisors) {
    // One bright pixel at the centre and one at a corner of a 5 x 5 exact blur:
    // interior neighbours get 2/8 (sideways) or 1/8 (above, below), corners 2/4.
    ImageSurface s;
    Filled(s, 5, 5, 0xFF000000);
    s.SetPixel(2, 2, 0xFF000080);
    s.SetPixel(0, 0, 0xFF000040);
    s.SetColorKey(1, 2, 3);
    ASSERT_EQ(s.Blur(2, nullptr), 0);
    // With alpha 0 in each value, since the blur does not carry alpha over. The centre works out
    // as 0x80 * 2 / 8 = 0x20, the corner as 0x40 * 2 / 4 = 0x20.
    struct Want {
        int x, y;
        uint32_t v;
    } wants[] = {{2, 2, 0x20}, {1, 2, 0x20}, {3, 2, 0x20}, {2, 1, 0x10}, {2, 3, 0x10},
                 {0, 0, 0x20}, {1, 0, 0x10}, {0, 1, 0x10}, {4, 4, 0}};
    for (const Want& w : wants) EXPECT_EQ(s.GetPixel(w.x, w.y), w.v) << w.x << "," << w.y;
    EXPECT_EQ(s.GetColorKey(), kNoColorKey);
    EXPECT_EQ(Dirty(s), std::vector<Rect>{(Rect{0, 0, 5, 5})});
    // Fast modes cut each channel to a multiple of 8 first; 1 lifts by 7.
    for (int mode : {0, 1}) {
        ImageSurface f;
        Filled(f, 4, 4, 0xFF0F0F0F);
        ASSERT_EQ(f.Blur(mode, nullptr), 0);
        // 0x0F cut to a multiple of 8 is 8. A flat picture averages to itself, so mode 0 leaves 8
        // and mode 1 gives 8 + 7 = 15.
        EXPECT_EQ(f.GetPixel(1, 1), mode == 0 ? 0x00080808u : 0x000F0F0Fu);
    }
    // 8-bit: the index bytes.
    ImageSurface e;
    Filled(e, 4, 4, 0, 8);
    e.SetPixel(0, 0, 100);
    ASSERT_EQ(e.Blur(0, nullptr), 0);
    // A corner counts itself twice out of 4, so 100 gives 50. Its neighbour on the edge counts the
    // corner once out of 4 and gets 25.
    EXPECT_EQ(e.GetPixel(0, 0), 50u);
    EXPECT_EQ(e.GetPixel(1, 0), 25u);
}

// The blur table read straight from a copy of the picture as it stood.
uint32_t ReferenceBlur(const std::vector<uint32_t>& p, int w, int h, int x, int y, int mode, int bits) {
    const auto at = [&](int cx, int cy) { return p[static_cast<size_t>(cy * w + cx)]; };
    const bool top = y == 0, bottom = y == h - 1, left = x == 0, right = x == w - 1;
    struct Term {
        int dx, dy, weight;
    };
    // The weights add up to the divisor in each position: 1 + 1 + 2 + 2 + 2 = 8 inside, and 4 on
    // an edge or in a corner. A flat area therefore keeps its value, and borders do not darken.
    std::vector<Term> terms;
    if (!top) terms.push_back({0, -1, 1});
    if (!bottom) terms.push_back({0, 1, 1});
    const bool edgeRow = top || bottom, edgeCol = left || right;
    const int side = edgeRow || edgeCol ? 1 : 2;
    terms.push_back({0, 0, edgeRow && edgeCol ? 2 : side});
    if (!left) terms.push_back({-1, 0, side});
    if (!right) terms.push_back({1, 0, side});
    const int divisor = edgeRow || edgeCol ? 4 : 8;
    // Three channels for 32-bit pixels, so alpha stays 0 in the result. An 8-bit pixel is treated
    // as one channel, its index.
    const int channels = bits == 8 ? 1 : 3;
    // Only the low byte of the mode counts, so 0x102 acts as the exact mode 2. The mask also
    // strips the higher channels left over from the shift.
    const uint32_t cut = bits == 32 && (mode & 0xFF) < 2 ? 0xF8 : 0xFF;
    uint32_t out = 0;
    for (int c = 0; c < channels; ++c) {
        int sum = 0;
        for (const Term& t : terms) sum += t.weight * static_cast<int>((at(x + t.dx, y + t.dy) >> (8 * c)) & cut);
        // After the cut a channel is at most 248, so the lift of 7 reaches 255 at most.
        const int v = std::min(255, sum / divisor + (bits == 32 && (mode & 0xFF) == 1 ? 7 : 0));
        out |= static_cast<uint32_t>(v) << (8 * c);
    }
    return out;
}

TEST_F(Filter, BlurMatchesItsTableOnRandomPictures) {
    std::mt19937 rng(21);
    struct Case {
        int bits, mode, w, h;
        Rect rect;
    } cases[] = {{32, 2, 9, 7, {1, 2, 8, 7}},     {32, 0, 6, 5, {0, 0, 6, 5}},  {32, 1, 13, 6, {2, 1, 12, 6}},
                 {32, 0x102, 4, 4, {0, 0, 4, 4}}, {8, 0, 11, 9, {1, 1, 10, 8}}, {8, 0, 4, 5, {0, 0, 4, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "-bit mode " << c.mode << " " << c.w << "x" << c.h);
        ImageSurface s;
        // Three columns and two rows larger than the case asks, so there are pixels outside the
        // rectangle to watch.
        Filled(s, c.w + 3, c.h + 2, 0, c.bits);
        for (int y = 0; y < c.h + 2; ++y)
            for (int x = 0; x < c.w + 3; ++x) s.SetPixel(x, y, c.bits == 8 ? rng() & 0xFF : rng());
        std::vector<uint32_t> before;
        for (int y = 0; y < c.h + 2; ++y)
            for (int x = 0; x < c.w + 3; ++x) before.push_back(s.GetPixel(x, y));
        ASSERT_EQ(s.Blur(c.mode, &c.rect), 0);
        const int rw = c.rect.Width(), rh = c.rect.Height();
        // The rectangle is cut out as a picture of its own, because the blur treats its borders as
        // edges and must not draw in pixels from beyond them.
        std::vector<uint32_t> inside;
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x)
                inside.push_back(before[static_cast<size_t>((c.rect.top + y) * (c.w + 3) + c.rect.left + x)]);
        for (int y = 0; y < c.h + 2; ++y) {
            for (int x = 0; x < c.w + 3; ++x) {
                // Right and bottom are exclusive. Pixels outside must match the snapshot in all 32
                // bits.
                const bool in = x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
                const uint32_t want =
                    in ? ReferenceBlur(inside, rw, rh, x - c.rect.left, y - c.rect.top, c.mode, c.bits)
                       : before[static_cast<size_t>(y * (c.w + 3) + x)];
                ASSERT_EQ(s.GetPixel(x, y), want) << x << "," << y;
            }
        }
    }
}

TEST_F(Filter, BlurRefusesNarrowRectsUnchanged) {
    ImageSurface s;
    Filled(s, 10, 10, 0xFF204060);
    s.SetColorKey(1, 2, 3);
    // Ten rows but only three columns: one short side is enough for refusal.
    const Rect narrow{0, 0, 3, 10};
    EXPECT_EQ(s.Blur(2, &narrow), 2);
    EXPECT_EQ(s.GetPixel(0, 0), 0xFF204060u);
    EXPECT_NE(s.GetColorKey(), kNoColorKey);
    EXPECT_TRUE(Untouched(s));
    ASSERT_EQ(s.Blur(2, nullptr), 0);
    // A flat colour survives the exact blur unchanged at edges and corners as well; alpha drops
    // from 0xFF to 0.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(s.GetPixel(x, y), 0x00204060u) << x << "," << y;
}

TEST_F(Filter, MosaicCellsByAnchor) {
    // Column widths of blockSize 4 over a 10-pixel rect read from the pixels:
    // each column holds the value of its cell's first column.
    struct Case {
        // Ten columns in cells of 4 leave one or two short cells. Anchor 0 shares them out as 3,
        // 4, 3; anchors 1 and 3 put the 2 last; 2 and 4 put it first; 9 acts like 0.
        int anchor;
        std::vector<int> firsts;  // the first column of each cell
    } cases[] = {{0, {0, 3, 7}}, {1, {0, 4, 8}}, {2, {0, 2, 6}}, {3, {0, 4, 8}}, {4, {0, 2, 6}}, {9, {0, 3, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        ImageSurface grid;
        Filled(grid, 12, 10, 0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) grid.SetPixel(x, y, static_cast<uint32_t>(y * 100 + x));
        // Columns 0 and 11 stay outside and must keep their values.
        const Rect area{1, 0, 11, 10};
        ASSERT_EQ(grid.Mosaic(4, c.anchor, &area), 0);
        int cell = 0;
        for (int x = 0; x < 10; ++x) {
            // Moves to the next cell on reaching its first column; the size test stops at the last
            // cell.
            if (cell + 1 < static_cast<int>(c.firsts.size()) && x == c.firsts[cell + 1]) ++cell;
            // Pixels were written as y * 100 + x, so the remainder names the source column. The
            // added 1 is the left edge of the rectangle.
            EXPECT_EQ(grid.GetPixel(1 + x, 9) % 100, static_cast<uint32_t>(1 + c.firsts[cell])) << "column " << x;
        }
        EXPECT_EQ(grid.GetPixel(0, 5), 500u);
        EXPECT_EQ(grid.GetPixel(11, 5), 511u);
    }
    // Rows follow the same rule: anchor 3 fits the bottom, so 10 rows are 2, 4, 4.
    ImageSurface rows;
    Filled(rows, 4, 10, 0);
    // Column 0 alone carries the row number. Reading 2 at (3, 5) shows that the cell took its
    // value from column 0 of row 2.
    for (int y = 0; y < 10; ++y) rows.SetPixel(0, y, static_cast<uint32_t>(y));
    ASSERT_EQ(rows.Mosaic(4, 3, nullptr), 0);
    EXPECT_EQ(
        (std::vector<uint32_t>{rows.GetPixel(0, 1), rows.GetPixel(0, 2), rows.GetPixel(3, 5), rows.GetPixel(0, 9)}),
        (std::vector<uint32_t>{0, 2, 2, 6}));
    // Blocks under 2 draw and mark nothing, yet succeed; a rect 2 high is left but marked.
    ImageSurface s;
    Filled(s, 8, 8, 5);
    EXPECT_EQ(s.Mosaic(1, 0, nullptr), 0);
    EXPECT_TRUE(Untouched(s));
    s.SetPixel(3, 1, 9);
    const Rect flat{0, 0, 8, 2};
    EXPECT_EQ(s.Mosaic(4, 1, &flat), 0);
    // A cell starting at column 0 would have given this pixel the 5 found there, so the surviving
    // 9 shows that no cell was drawn.
    EXPECT_EQ(s.GetPixel(3, 1), 9u);
}

TEST_F(Filter, AlphaLevelsMarkNothing) {
    // Above 255 the part added is k = level - 256, giving k + mul(255 - k, alpha). Hence 256
    // changes nothing, 300 adds 44, and 511 reaches 255. Brightness counts from 255 instead.
    struct Case {
        int level;
        uint32_t alpha;  // from 0x80
    } cases[] = {{255, 0x80},
                 {256, 0x80},
                 {511, 0xFF},
                 {0, 0},
                 {128, gMulTable[128][0x80]},
                 {300, 44u + gMulTable[255 - 44][0x80]}};
    for (const Case& c : cases) {
        ImageSurface s;
        Filled(s, 3, 1, 0x80112233);
        ASSERT_TRUE(s.AdjustAlpha(c.level, nullptr));
        EXPECT_EQ(s.GetPixel(2, 0), c.alpha << 24 | 0x112233) << c.level;
        EXPECT_TRUE(Untouched(s));
    }
    ImageSurface s;
    Filled(s, 3, 1, 0x80112233);
    // A factor of 128 is neutral here too: 0x80 * 64 / 128 + 10 = 74, or 0x4A. The next call
    // doubles that, adds 200 and is cut to 255.
    ASSERT_TRUE(s.AdjustAlphaLevels(64, 10, nullptr));
    EXPECT_EQ(s.GetPixel(0, 0), 0x4A112233u);
    ASSERT_TRUE(s.AdjustAlphaLevels(256, 200, nullptr));
    EXPECT_EQ(s.GetPixel(0, 0), 0xFF112233u);
    EXPECT_TRUE(Untouched(s));
    // 8-bit: the pixel bytes themselves.
    ImageSurface plane;
    Filled(plane, 2, 1, 0x40, 8);
    ASSERT_TRUE(plane.AdjustAlpha(0, nullptr));
    EXPECT_EQ(plane.GetPixel(1, 0), 0u);
    EXPECT_TRUE(Untouched(plane));
}

TEST_F(Filter, AlphaLevelsGiveThePlainPixelsInEveryRowPosition) {
    // Rects of every width and start, eight or four pixels a step or one at a
    // time, against the same surface with the plain path.
    std::mt19937 rng(41);
    const uint8_t had = gHasMmx;
    testsupport::ForEachKernelWidth([&] {
        for (int level : {0, 1, 128, 254, 257, 300, 511}) {
            for (int32_t width = 1; width <= 70; ++width) {
                for (int32_t left = 0; left < 4 && left + width <= 70; ++left) {
                    // Width 70 from the left is the whole surface: gapless rows.
                    ImageSurface fast, plain;
                    Filled(fast, 70, 2, 0);
                    for (int32_t y = 0; y < 2; ++y)
                        for (int32_t x = 0; x < 70; ++x) {
                            // Each fifth pixel is made fully opaque, so alpha 255 occurs regularly
                            // among the random values.
                            const uint32_t v = static_cast<uint32_t>(rng()) | (x % 5 == 0 ? 0xFF000000u : 0u);
                            std::memcpy(fast.GetRowPointer(y) + 4 * x, &v, 4);
                        }
                    Filled(plain, 70, 2, 0);
                    // Copies whole pitches, so any fill bytes also start equal and the final
                    // comparison can take in the full buffer.
                    std::memcpy(plain.GetBits(), fast.GetBits(), static_cast<size_t>(fast.GetPitch()) * 2);
                    const Rect rect{left, 0, left + width, 2};
                    // The switch is read at call time, so it is set just before each call and
                    // given its old value straight after.
                    gHasMmx = 1;
                    ASSERT_TRUE(fast.AdjustAlpha(level, &rect));
                    gHasMmx = 0;
                    ASSERT_TRUE(plain.AdjustAlpha(level, &rect));
                    gHasMmx = had;
                    // Covers the pixels left and right of the rectangle too, where a wide step
                    // running past the end would show.
                    ASSERT_EQ(std::memcmp(fast.GetBits(), plain.GetBits(), static_cast<size_t>(fast.GetPitch()) * 2), 0)
                        << "level " << level << " width " << width << " left " << left;
                }
            }
        }
    });
}

}  // namespace
}  // namespace pmk
