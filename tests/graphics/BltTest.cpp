/*
 * Checks the blits of ImageSurface by drawing small surfaces and reading the result back. The
 * early tests compare with rows written out by hand. Two later ones draw random shapes from a
 * fixed seed and compare with a second draw or with a formula. The last makes the same call from
 * two source types and compares bytes, dirty rects and flags. Pattern gives pixels values that
 * tell their position, and many destinations start out filled with 0xEE so that an undrawn pixel
 * stands out. In the results checked here 0 is success, 1 a null or empty surface and 2 a depth
 * that is not taken.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "graphics/PixelBuffer.h"
#include "tests/support/SurfaceFixtures.h"

namespace pmk {
namespace {

using testsupport::MmxSwitch;

// A surface whose pixel (x, y) is base + y * 16 + x (32-bit) or y * 16 + x (8-bit).
void Pattern(ImageSurface& s, int w, int h, int bpp, uint32_t base = 0xFF000000) {
    // A failed ASSERT leaves this helper only, not the test that called it; the test goes on and
    // fails at its own checks.
    ASSERT_EQ(s.Create(w, h, bpp, 0), 0);
    if (bpp == 8) {
        ASSERT_EQ(s.SetPalette(nullptr, 256, 0), 0);
    }
    // Values stay distinct along a row and between rows while the width is at most 16: pixel (2,
    // 1) is 18, and a width of 17 would give (16, 0) and (0, 1) the same value.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, (bpp == 32 ? base : 0) + static_cast<uint32_t>(y * 16 + x));
}

// Reads columns from up to, but not including, to. The mask keeps the low byte, so one expected
// list serves both depths: 0xFF000012 and index 0x12 both read as 18. Alpha and the two upper
// colour bytes go unchecked here, so tests that care about them call GetPixel.
std::vector<uint32_t> Row(const ImageSurface& s, int y, int from, int to) {
    std::vector<uint32_t> out;
    for (int x = from; x < to; ++x) out.push_back(s.GetPixel(x, y) & 0xFF);
    return out;
}

// Column i of D shows source column i * q + max(0, ceil(i * rem / D) - 1), with q and rem the
// quotient and remainder of source width by D. For 2 onto 4, q is 0 and rem is 2: column 2 gives
// ceil(4 / 4) - 1 = 0 and column 3 gives ceil(6 / 4) - 1 = 1, hence 0 0 0 1 and not an even 0 0 1
// 1.
TEST(Blt, StretchShowsTheNearestColumns) {
    struct Case {
        int srcW, dstW;
        std::vector<uint32_t> columns;
    } cases[] = {
        {2, 4, {0, 0, 0, 1}},
        {4, 2, {0, 2}},
        {3, 7, {0, 0, 0, 1, 1, 2, 2}},
        {5, 5, {0, 1, 2, 3, 4}},
    };
    for (uint8_t mmx : {0, 1}) {
        // The switch needs a name: an unnamed temporary would be destroyed at the end of this
        // statement, before the first blit runs.
        MmxSwitch use(mmx);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.srcW << "->" << c.dstW << " mmx " << int{mmx});
            for (int bpp : {32, 8}) {
                ImageSurface src, dst;
                Pattern(src, c.srcW, 1, bpp);
                ASSERT_EQ(dst.Create(c.dstW, 1, bpp, 0), 0);
                const Size size{c.dstW, 1};
                ASSERT_EQ(dst.BltStretch(&src, &size, 0, 0, nullptr, 0), 0);
                EXPECT_EQ(Row(dst, 0, 0, c.dstW), c.columns);
            }
        }
    }
    // A null size fills the whole destination.
    ImageSurface src, dst;
    // Rows follow the same rule as columns: row 3 of 4 shows source row 1, whose pixels are 16 and
    // 17.
    Pattern(src, 2, 2, 32);
    ASSERT_EQ(dst.Create(4, 4, 32, 0), 0);
    ASSERT_EQ(dst.BltStretch(&src, nullptr, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(Row(dst, 3, 0, 4), (std::vector<uint32_t>{16, 16, 16, 17}));
}

// Runs with the switch in both states and at both depths, since the picture may depend on neither.
TEST(Blt, MirrorWritesTheRowBackwards) {
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        for (int bpp : {32, 8}) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " mmx " << int{mmx});
            ImageSurface src, dst;
            Pattern(src, 3, 1, bpp);
            ASSERT_EQ(dst.Create(3, 1, bpp, 0), 0);
            ASSERT_EQ(dst.BltMirror(&src, 0, 0, 0, nullptr), 0);
            EXPECT_EQ(Row(dst, 0, 0, 3), (std::vector<uint32_t>{2, 1, 0}));
            // Only the first two columns visible: they show C then B.
            ImageSurface clipped;
            ASSERT_EQ(clipped.Create(3, 1, bpp, 0), 0);
            // Filled before the clip rect is set, so column 2 holds the marker whether or not Fill
            // heeds a clip rect.
            clipped.Fill(0xEE, 0xEE, 0xEE, nullptr);
            const Rect two{0, 0, 2, 1};
            clipped.SetClipRect(&two);
            // The clip rect hides destination column 2 and does not move the mirror axis. Cutting
            // the source to two columns before mirroring would give 1 0 instead of 2 1.
            ASSERT_EQ(clipped.BltMirror(&src, 0, 0, 0, nullptr), 0);
            EXPECT_EQ(Row(clipped, 0, 0, 3), (std::vector<uint32_t>{2, 1, 0xEE}));
        }
    }
}

// The mode picks the axes: 0 reverses columns, 1 reverses rows, 2 and 255 reverse both. Mode 1
// therefore has to match a plain Blt with its last argument set to 1. With source rows 0 1 2 and
// 16 17 18, mode 2 puts 18 17 16 on top.
TEST(Blt, MirrorModesAndFlips) {
    for (int bpp : {32, 8}) {
        SCOPED_TRACE(bpp);
        ImageSurface src;
        Pattern(src, 3, 2, bpp);
        ImageSurface flipped, mode1, both2, both255;
        for (ImageSurface* d : {&flipped, &mode1, &both2, &both255}) ASSERT_EQ(d->Create(3, 2, bpp, 0), 0);
        ASSERT_EQ(flipped.Blt(&src, 0, 0, nullptr, 1), 0);
        ASSERT_EQ(mode1.BltMirror(&src, 1, 0, 0, nullptr), 0);
        ASSERT_EQ(both2.BltMirror(&src, 2, 0, 0, nullptr), 0);
        ASSERT_EQ(both255.BltMirror(&src, 255, 0, 0, nullptr), 0);
        EXPECT_EQ(Row(flipped, 0, 0, 3), (std::vector<uint32_t>{16, 17, 18}));
        EXPECT_EQ(Row(mode1, 0, 0, 3), Row(flipped, 0, 0, 3));
        EXPECT_EQ(Row(mode1, 1, 0, 3), (std::vector<uint32_t>{0, 1, 2}));
        EXPECT_EQ(Row(both2, 0, 0, 3), (std::vector<uint32_t>{18, 17, 16}));
        EXPECT_EQ(Row(both2, 1, 0, 3), (std::vector<uint32_t>{2, 1, 0}));
        EXPECT_EQ(Row(both255, 0, 0, 3), Row(both2, 0, 0, 3));
        EXPECT_EQ(Row(both255, 1, 0, 3), Row(both2, 1, 0, 3));
    }
}

TEST(Blt, FlippedReadShowsExactlyTheRequestedRows) {
    ImageSurface src, dst;
    Pattern(src, 4, 6, 32);
    ASSERT_EQ(dst.Create(4, 3, 32, 0), 0);
    // The bottom edge 5 is exclusive, so the read starts at row 4. A read starting at the edge
    // itself would show 80 on top instead of 64, and one that flipped about the whole source would
    // start from another row again.
    const Rect rows2to4{0, 2, 4, 5};
    ASSERT_EQ(dst.Blt(&src, 0, 0, &rows2to4, 1), 0);
    EXPECT_EQ(Row(dst, 0, 0, 1), (std::vector<uint32_t>{4 * 16}));
    EXPECT_EQ(Row(dst, 1, 0, 1), (std::vector<uint32_t>{3 * 16}));
    EXPECT_EQ(Row(dst, 2, 0, 1), (std::vector<uint32_t>{2 * 16}));
}

// A pixel's place follows from the requested rect before any cut. Unmirrored, source column c
// lands at c - left; mirrored, it lands at right - 1 - c. With the left column cut off a mirrored
// read of 0..4, column 1 still lands at 2 and destination column 3, where column 0 belonged, stays
// untouched. In the far right mirrored case column 3 belongs at INT32_MAX - 4, well off the
// surface.
TEST(Blt, SourceCutsKeepEveryVisiblePixelWhereTheWholeReadPutsIt) {
    // Source row 0 1 2 3; the source clip or the requested rect cuts one end.
    // A cut of nearly 2^31 pixels moves the destination that far: off the
    // surface, not round onto it.
    const Rect all{0, 0, 4, 1};
    struct Case {
        const char* label;
        Rect sourceClip;
        Rect sourceRect;
        bool mirror;
        std::vector<uint32_t> row;  // 0xEE: untouched
    } cases[] = {
        {"plain, left cut", {1, 0, 4, 1}, all, false, {0xEE, 1, 2, 3}},
        {"plain, right cut", {0, 0, 3, 1}, all, false, {0, 1, 2, 0xEE}},
        {"mirrored, left cut", {1, 0, 4, 1}, all, true, {3, 2, 1, 0xEE}},
        {"mirrored, right cut", {0, 0, 3, 1}, all, true, {0xEE, 2, 1, 0}},
        {"plain, far left", all, {INT32_MIN, 0, 4, 1}, false, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"plain, far right", all, {0, 0, INT32_MAX, 1}, false, {0, 1, 2, 3}},
        {"mirrored, far left", all, {INT32_MIN, 0, 4, 1}, true, {3, 2, 1, 0}},
        {"mirrored, far right", all, {0, 0, INT32_MAX, 1}, true, {0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImageSurface src, dst;
        Pattern(src, 4, 1, 8);
        src.SetClipRect(&c.sourceClip);
        ASSERT_EQ(dst.Create(4, 1, 8, 0), 0);
        // On an 8-bit surface the first value is what ends up in the pixels, as the 0xEE expected
        // in the untouched cells shows.
        dst.Fill(0xEE, 0, 0, nullptr);
        // Both calls draw at (0, 0) and must return 0 even where the cut leaves nothing to draw.
        EXPECT_EQ(c.mirror ? dst.BltMirror(&src, 0, 0, 0, &c.sourceRect) : dst.Blt(&src, 0, 0, &c.sourceRect, 0), 0);
        EXPECT_EQ(Row(dst, 0, 0, 4), c.row);
    }
    // The same vertically: a flipped read with its top row cut off the source.
    ImageSurface src, dst;
    // The column holds 0 16 32 48 from top to bottom. Flipped, row 0 would land in the last
    // destination row, so cutting it off leaves that row at 0xEE while the other three keep their
    // places.
    Pattern(src, 1, 4, 8);
    const Rect lower{0, 1, 1, 4};
    src.SetClipRect(&lower);
    ASSERT_EQ(dst.Create(1, 4, 8, 0), 0);
    dst.Fill(0xEE, 0, 0, nullptr);
    const Rect column{0, 0, 1, 4};
    ASSERT_EQ(dst.Blt(&src, 0, 0, &column, 1), 0);
    // Row reads across, so this one-pixel-wide column is collected by hand.
    EXPECT_EQ((std::vector<uint32_t>{dst.GetPixel(0, 0), dst.GetPixel(0, 1), dst.GetPixel(0, 2), dst.GetPixel(0, 3)}),
              (std::vector<uint32_t>{48, 32, 16, 0xEE}));
}

TEST(Blt, DepthPairsAndSourceKinds) {
    ImageSurface deep, indexed;
    Pattern(deep, 4, 4, 32);
    // The dirty list is asked for at creation so that the checks below can show a refused blit
    // leaves no rect in it.
    ASSERT_EQ(indexed.Create(4, 4, 8, ImageSurface::kDirtyList), 0);
    // A 32-bit source does not go into an 8-bit surface by any of the three calls, and the refusal
    // comes before the dirty list or the modified flag is touched.
    EXPECT_EQ(indexed.Blt(&deep, 0, 0, nullptr, 0), 2);
    EXPECT_EQ(indexed.BltStretch(&deep, nullptr, 0, 0, nullptr, 0), 2);
    EXPECT_EQ(indexed.BltMirror(&deep, 0, 0, 0, nullptr), 2);
    EXPECT_EQ(indexed.GetActiveDirtyList()->Count(), 0);
    EXPECT_FALSE(indexed.IsModified());

    ImageSurface target, empty;
    ASSERT_EQ(target.Create(4, 4, 32, 0), 0);
    EXPECT_EQ(target.Blt(nullptr, 0, 0, nullptr, 0), 1);
    // A surface on which Create was never called counts as missing, both as source and as
    // destination.
    EXPECT_EQ(target.Blt(&empty, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(empty.Blt(&deep, 0, 0, nullptr, 0), 1);

    // An 8-bit PixelBuffer without a palette is refused by a 32-bit target, because its bytes have
    // no colours to turn into. An ImageSurface in the same state is drawn as gray instead, as
    // PaletteAndColourKeys shows.
    struct Kind {
        const char* label;
        int bpp;
        int result;
    } buffers[] = {{"32-bit buffer", 32, 0}, {"16-bit buffer", 16, 2}, {"8-bit buffer without palette", 8, 2}};
    for (const Kind& k : buffers) {
        SCOPED_TRACE(k.label);
        PixelBuffer buffer;
        ASSERT_EQ(buffer.Create(2, 2, k.bpp), 0);
        EXPECT_EQ(target.Blt(&buffer, 0, 0, nullptr, 0), k.result);
    }
    DibSurface rgb24;
    ASSERT_EQ(rgb24.Create(2, 2, 24, 0), 0);
    EXPECT_EQ(target.Blt(&rgb24, 0, 0, nullptr, 0), 2);
}

TEST(Blt, EightBitBufferIntoEightBitSurface) {
    // Bytes need no palette: an 8-bit buffer copies into an 8-bit surface by
    // every read direction, keyed or not.
    PixelBuffer buffer;
    ASSERT_EQ(buffer.Create(3, 1, 8), 0);
    // The bytes run 1 2 3, so no drawn pixel can be taken for a zero or for the 0xEE fill.
    for (int x = 0; x < 3; ++x) buffer.GetBits()[x] = static_cast<uint8_t>(x + 1);
    const Size size{6, 1};
    struct Case {
        const char* label;
        bool keyed;
        // The lambdas capture nothing and so convert to this plain function pointer. Each takes
        // the size, though the stretch alone uses it. Stretching 3 bytes onto 6 shows columns 0 0
        // 0 1 1 2, which is 1 1 1 2 2 3 in values.
        int (*draw)(ImageSurface&, const PixelBuffer&, const Size&);
        std::vector<uint32_t> row;
    } cases[] = {
        {"Blt",
         false,
         [](ImageSurface& d, const PixelBuffer& b, const Size&) { return d.Blt(&b, 0, 0, nullptr, 0); },
         {1, 2, 3, 0xEE, 0xEE, 0xEE}},
        {"BltMirror",
         false,
         [](ImageSurface& d, const PixelBuffer& b, const Size&) { return d.BltMirror(&b, 0, 0, 0, nullptr); },
         {3, 2, 1, 0xEE, 0xEE, 0xEE}},
        {"BltStretch",
         false,
         [](ImageSurface& d, const PixelBuffer& b, const Size& s) { return d.BltStretch(&b, &s, 0, 0, nullptr, 0); },
         {1, 1, 1, 2, 2, 3}},
        {"Blt keyed",
         true,
         [](ImageSurface& d, const PixelBuffer& b, const Size&) { return d.Blt(&b, 0, 0, nullptr, 0); },
         {1, 0xEE, 3, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One buffer serves all the cases, so the key has to be cleared as well as set; otherwise
        // the result would depend on the order of the table.
        if (c.keyed)
            buffer.SetColorKey(2, 0, 0);
        else
            buffer.ClearColorKey();
        ImageSurface dst;
        ASSERT_EQ(dst.Create(6, 1, 8, 0), 0);
        dst.Fill(0xEE, 0, 0, nullptr);
        ASSERT_EQ(c.draw(dst, buffer, size), 0);
        EXPECT_EQ(Row(dst, 0, 0, 6), c.row);
    }
}

TEST(Blt, PaletteAndColourKeys) {
    // An 8-bit source without a palette reads as its gray ramp.
    ImageSurface gray, dst;
    ASSERT_EQ(gray.Create(2, 1, 8, 0), 0);
    gray.SetPixel(0, 0, 0x40);
    gray.SetPixel(1, 0, 0xC3);
    ASSERT_EQ(dst.Create(2, 1, 32, 0), 0);
    // The full pixel is compared, which shows that the ramp entries carry alpha 0: index 0x40
    // becomes 0x00404040.
    ASSERT_EQ(dst.Blt(&gray, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(dst.GetPixel(0, 0), 0x00404040u);
    EXPECT_EQ(dst.GetPixel(1, 0), 0x00C3C3C3u);

    // Magenta key with alpha 0 is skipped; the same colour with alpha 255 is drawn.
    ImageSurface keyed;
    ASSERT_EQ(keyed.Create(3, 1, 32, 0), 0);
    keyed.SetPixel(0, 0, 0x00FF00FF);
    keyed.SetPixel(1, 0, 0xFFFF00FF);
    keyed.SetPixel(2, 0, 0x00123456);
    // The key compares as the whole 32-bit value 0x00FF00FF. Column 1 differs from it in the alpha
    // byte alone and is drawn.
    keyed.SetColorKey(255, 0, 255);
    for (bool stretch : {false, true}) {
        for (bool mirror : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stretch " << stretch << " mirror " << mirror);
            ImageSurface target;
            ASSERT_EQ(target.Create(3, 1, 32, 0), 0);
            // The background has a nonzero alpha and differs from the three source pixels, so a
            // skipped pixel can be told from a drawn one.
            target.FillArgb(0, 0, 3, 1, 0x11111111);
            // The stretch keeps the size at 3 x 1, so the stretching calls must give the same
            // columns as the plain ones.
            const Size size{3, 1};
            int result;
            if (stretch)
                result = mirror ? target.BltMirrorStretch(&keyed, 0, &size, 0, 0, nullptr)
                                : target.BltStretch(&keyed, &size, 0, 0, nullptr, 0);
            else
                result = mirror ? target.BltMirror(&keyed, 0, 0, 0, nullptr) : target.Blt(&keyed, 0, 0, nullptr, 0);
            ASSERT_EQ(result, 0);
            // Mirroring moves the key pixel from column 0 to column 2. The opaque magenta sits in
            // the middle and stays at column 1 either way.
            const int keyColumn = mirror ? 2 : 0;
            EXPECT_EQ(target.GetPixel(keyColumn, 0), 0x11111111u);
            EXPECT_EQ(target.GetPixel(1, 0), 0xFFFF00FFu);
        }
    }

    // An 8-bit key skips that index only, into 8-bit and 32-bit destinations.
    ImageSurface idx;
    // Indexes run from 0 to 7. Into 32 bits they pass through the palette Pattern has set, whose
    // entry i has i as its low byte, so the expected row is the same for both depths.
    Pattern(idx, 8, 1, 8);
    idx.SetColorKey(5, 5, 5);
    for (int bpp : {8, 32}) {
        ImageSurface target;
        ASSERT_EQ(target.Create(8, 1, bpp, 0), 0);
        target.Fill(0xEE, 0xEE, 0xEE, nullptr);
        ASSERT_EQ(target.Blt(&idx, 0, 0, nullptr, 0), 0);
        EXPECT_EQ(Row(target, 0, 0, 8), (std::vector<uint32_t>{0, 1, 2, 3, 4, 0xEE, 6, 7})) << bpp;
    }
}

TEST(Blt, DirtyListGetsTheClippedDestination) {
    ImageSurface src, dst;
    Pattern(src, 10, 10, 32);
    ASSERT_EQ(dst.Create(20, 20, 32, ImageSurface::kDirtyList), 0);
    // Placed at (15, -5), the 10 x 10 source covers 15..25 by -5..5, and what lies on the 20 x 20
    // surface is 15..20 by 0..5. Five source rows are cut off the top, so pixel (15, 0) shows
    // source row 5.
    ASSERT_EQ(dst.Blt(&src, 15, -5, nullptr, 0), 0);
    EXPECT_EQ(dst.GetActiveDirtyList()->Rects(), (std::vector<Rect>{{15, 0, 20, 5}}));
    EXPECT_EQ(dst.GetPixel(15, 0), 0xFF000000u + 5 * 16);
    // The first blit has filled the list and set the flag. Both are reset so that the two empty
    // blits below are judged alone.
    dst.GetActiveDirtyList()->Clear();
    dst.SetModified(false);
    // One blit starts just past the right edge, the other asks for a rect just past the 10 x 10
    // source. Both succeed, draw nothing and must mark nothing.
    EXPECT_EQ(dst.Blt(&src, 20, 0, nullptr, 0), 0);
    const Rect outside{10, 10, 20, 20};
    EXPECT_EQ(dst.Blt(&src, 0, 0, &outside, 0), 0);
    EXPECT_EQ(dst.GetActiveDirtyList()->Count(), 0);
    EXPECT_FALSE(dst.IsModified());
}

// Draws the same blit unclipped and with a destination clip rect: inside the
// clip rect both must agree, outside it nothing may change.
struct BlitShape {
    bool stretch, mirror, flip, keyed;
    int srcBpp, dstBpp;
    // The destination size is passed on for stretched blits alone; otherwise it equals the size of
    // srcRect. Draw does not read clip, which the test sets on the surface itself.
    int32_t srcW, srcH, dstW, dstH, x, y;
    Rect srcRect, clip;
};

// Chooses one of the four blit calls from the flags of the shape. The same shape drawn on two
// surfaces thus makes the same call on both.
int Draw(ImageSurface& dst, const ImageSurface& src, const BlitShape& b) {
    const Size size{b.dstW, b.dstH};
    // For mirrored calls the flip is folded into the mode, 2 for both axes and 0 for columns
    // alone. The unmirrored calls take the flip as their last argument and never use this value.
    const int mode = b.mirror ? (b.flip ? 2 : 0) : 1;
    if (b.stretch) {
        if (b.mirror) return dst.BltMirrorStretch(&src, mode, &size, b.x, b.y, &b.srcRect);
        return dst.BltStretch(&src, &size, b.x, b.y, &b.srcRect, b.flip);
    }
    if (b.mirror) return dst.BltMirror(&src, mode, b.x, b.y, &b.srcRect);
    return dst.Blt(&src, b.x, b.y, &b.srcRect, b.flip);
}

TEST(Blt, ClippedBlitEqualsThatPartOfTheUnclippedOne) {
    // The fixed seed makes a failing round number reproducible. Adding, removing or moving a draw
    // from rng changes the shapes of the rounds after it.
    std::mt19937 rng(77);
    // Both ends are included: pick(1, 12) is 1 + rng() % 12. The caller must keep hi at or above
    // lo.
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
    constexpr int kCanvas = 48;
    for (int round = 0; round < 3000; ++round) {
        BlitShape b{};
        b.stretch = rng() & 1;
        b.mirror = rng() & 1;
        b.flip = rng() & 1;
        b.keyed = (rng() % 4) == 0;
        b.dstBpp = rng() & 1 ? 32 : 8;
        // An 8-bit destination gets an 8-bit source because a 32-bit one would be refused with 2.
        b.srcBpp = b.dstBpp == 8 ? 8 : (rng() & 1 ? 32 : 8);
        b.srcW = pick(1, 12);
        b.srcH = pick(1, 12);
        const int sl = pick(0, b.srcW - 1), st = pick(0, b.srcH - 1);
        // Left is at most srcW - 1 and right at least left + 1, so the rect holds at least one
        // pixel and stays inside the source.
        b.srcRect = {sl, st, pick(sl + 1, b.srcW), pick(st + 1, b.srcH)};
        b.dstW = b.stretch ? pick(1, 30) : b.srcRect.Width();
        b.dstH = b.stretch ? pick(1, 30) : b.srcRect.Height();
        // The stretched size is at most 30 and the canvas is 48, so the drawn picture always fits.
        // The uncut draw therefore really is whole and can serve as the reference.
        b.x = pick(0, kCanvas - b.dstW);
        b.y = pick(0, kCanvas - b.dstH);
        const int cl = pick(0, kCanvas - 1), ct = pick(0, kCanvas - 1);
        b.clip = {cl, ct, pick(cl + 1, kCanvas), pick(ct + 1, kCanvas)};
        SCOPED_TRACE(testing::Message() << "round " << round << " stretch " << b.stretch << " mirror " << b.mirror
                                        << " flip " << b.flip << " keyed " << b.keyed << " " << b.srcBpp << "->"
                                        << b.dstBpp);

        ImageSurface src;
        ASSERT_EQ(src.Create(b.srcW, b.srcH, b.srcBpp, 0), 0);
        if (b.srcBpp == 8) {
            ASSERT_EQ(src.SetPalette(nullptr, 256, 0), 0);
        }
        // No source pixel can equal the fill. In 8 bits the largest value is 11 * 16 + 11 = 187,
        // below 0xEE; in 32 bits the low bit is set, while 0x00EEEEEE is even.
        for (int y = 0; y < b.srcH; ++y)
            for (int x = 0; x < b.srcW; ++x)
                src.SetPixel(x, y, b.srcBpp == 8 ? static_cast<uint32_t>(y * 16 + x) : rng() | 1);
        if (b.keyed) src.SetColorKeyFromPixel(0, 0);

        ImageSurface whole, cut;
        for (ImageSurface* d : {&whole, &cut}) {
            ASSERT_EQ(d->Create(kCanvas, kCanvas, b.dstBpp, 0), 0);
            d->Fill(0xEE, 0xEE, 0xEE, nullptr);
        }
        // Set after the fill, so the pixels outside the clip rect hold the known value that is
        // checked below.
        cut.SetClipRect(&b.clip);
        // Drawn once for the round, so both blits run with the same setting and differ in the clip
        // rect alone.
        MmxSwitch use(rng() & 1);
        ASSERT_EQ(Draw(whole, src, b), 0);
        ASSERT_EQ(Draw(cut, src, b), 0);
        for (int y = 0; y < kCanvas; ++y) {
            for (int x = 0; x < kCanvas; ++x) {
                const bool inside = x >= b.clip.left && x < b.clip.right && y >= b.clip.top && y < b.clip.bottom;
                const uint32_t expected = inside ? whole.GetPixel(x, y) : (b.dstBpp == 8 ? 0xEEu : 0x00EEEEEEu);
                ASSERT_EQ(cut.GetPixel(x, y), expected) << "at " << x << "," << y;
            }
        }
    }
}

TEST(Blt, UnclippedReadsShowTheRequestedRectangle) {
    // Every kind of read (depth pair, key, mirror, flip, stretch) of a
    // sub-rectangle against the picture it should make, with either kernel set.
    std::mt19937 rng(5);
    // The pair 32 into 8 is left out because it is refused. Taking round % 3 gives each of the
    // three pairs 500 of the 1500 rounds.
    const int depths[][2] = {{32, 32}, {8, 32}, {8, 8}};  // source, destination
    for (int round = 0; round < 1500; ++round) {
        const int srcBpp = depths[round % 3][0], dstBpp = depths[round % 3][1];
        const bool mirror = rng() & 1, flip = rng() & 1, stretch = rng() & 1, keyed = rng() & 1;
        MmxSwitch use(rng() & 1);
        const int srcW = 1 + static_cast<int>(rng() % 10), srcH = 1 + static_cast<int>(rng() % 10);
        ImageSurface src;
        Pattern(src, srcW, srcH, srcBpp);
        const int sl = static_cast<int>(rng() % srcW), st = static_cast<int>(rng() % srcH);
        // With left sl the width is 1 + rng() % (srcW - sl), so right never passes srcW. The same
        // holds for the rows.
        const Rect r{sl, st, sl + 1 + static_cast<int>(rng() % (srcW - sl)),
                     st + 1 + static_cast<int>(rng() % (srcH - st))};
        // The key is taken from inside the requested rect, so an unstretched keyed blit has at
        // least one pixel to skip. A shrinking one may pass over it.
        if (keyed) {
            ASSERT_EQ(src.SetColorKeyFromPixel(r.left + static_cast<int>(rng() % r.Width()),
                                               r.top + static_cast<int>(rng() % r.Height())),
                      0);
        }
        const int dw = stretch ? 1 + static_cast<int>(rng() % 20) : r.Width();
        const int dh = stretch ? 1 + static_cast<int>(rng() % 20) : r.Height();
        SCOPED_TRACE(testing::Message() << "round " << round << " " << srcBpp << "->" << dstBpp << " mirror " << mirror
                                        << " flip " << flip << " stretch " << stretch << " keyed " << keyed);
        ImageSurface dst;
        ASSERT_EQ(dst.Create(dw, dh, dstBpp, 0), 0);
        dst.Fill(0xEE, 0xEE, 0xEE, nullptr);
        // Read back rather than written out, because the fill reads as 0xEE in 8 bits and
        // 0x00EEEEEE in 32.
        const uint32_t untouched = dst.GetPixel(0, 0);
        const Size size{dw, dh};
        const int mode = mirror ? (flip ? 2 : 0) : 1;
        int result;
        if (stretch)
            result = mirror ? dst.BltMirrorStretch(&src, mode, &size, 0, 0, &r)
                            : dst.BltStretch(&src, &size, 0, 0, &r, flip);
        else
            result = mirror ? dst.BltMirror(&src, mode, 0, 0, &r) : dst.Blt(&src, 0, 0, &r, flip);
        ASSERT_EQ(result, 0);
        for (int y = 0; y < dh; ++y) {
            for (int x = 0; x < dw; ++x) {
                // Nearest column: i * q + max(0, ceil(i * rem / D) - 1).
                auto nearest = [](int i, int s, int d) {
                    const int q = s / d, rem = s % d;
                    const int c = (i * rem + d - 1) / d - 1;
                    return i * q + (c > 0 ? c : 0);
                };
                const int cx = nearest(x, r.Width(), dw), cy = nearest(y, r.Height(), dh);
                // The nearest column is found first and then counted from the right edge. A
                // mirrored 2 onto 4 is therefore 1 1 1 0, the exact reverse of the unmirrored row.
                const int sx = mirror ? r.right - 1 - cx : r.left + cx;
                const int sy = flip ? r.bottom - 1 - cy : r.top + cy;
                const uint32_t read = src.GetPixel(sx, sy);
                // With equal depths the value passes unchanged; from 8 into 32 bits it is the
                // palette entry as stored.
                uint32_t expected = srcBpp == dstBpp ? read : src.GetPalette()[read];
                // The key is compared with the source value before the palette is applied, so in 8
                // bits it is an index and not a colour.
                if (keyed && read == src.GetColorKey()) expected = untouched;
                ASSERT_EQ(dst.GetPixel(x, y), expected) << "at " << x << "," << y;
            }
        }
    }
}

// A surface of another type: blits read it through its virtual accessors and
// cut every blit in full, so it shows what the quicker path for the usual
// surfaces must give.
class OtherSurface : public ImageSurface {};

// Fills a surface with random pixels, alpha included in 32 bits. The dirty list and the modified
// flag are reset at the end so that traces of the filling cannot pass for traces of a blit.
void Noise(ImageSurface& s, int w, int h, int bpp, std::mt19937& rng) {
    ASSERT_EQ(s.Create(w, h, bpp, ImageSurface::kDirtyList), 0);
    if (bpp == 8) {
        ASSERT_EQ(s.SetPalette(nullptr, 256, 0), 0);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, bpp == 8 ? rng() & 0xFF : rng());
    s.GetActiveDirtyList()->Clear();
    s.SetModified(false);
}

// Makes each call twice, once from an ImageSurface and once from an OtherSurface with the same
// pixels, palette, key and clip rect, onto destinations that start out identical. The two must
// agree in result and in traces left behind. No expected picture is written down, so an error
// common to both paths would not show here.
TEST(Blt, SurfacesFittingTheirClipRectsDrawAsAnyOtherSourceWould) {
    InitBlendTables();
    using Call = std::function<int(ImageSurface&, const ImageBase&, int32_t, int32_t, const Rect*)>;
    struct Op {
        const char* name;
        int srcBpp, dstBpp;
        bool keyed;
        Call call;
    };
    // The source reaches each lambda as a const ImageBase&, whichever type it has, so the same
    // overload is called both times. Blt 32 into 8 is a refused pair: its two results must agree
    // and neither may draw or mark.
    const Op ops[] = {
        {"Blt", 32, 32, false, [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.Blt(&s, x, y, r, 0); }},
        {"Blt keyed", 32, 32, true,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.Blt(&s, x, y, r, 0); }},
        {"Blt 8 into 32", 8, 32, false,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.Blt(&s, x, y, r, 0); }},
        {"Blt 8 into 8", 8, 8, true,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.Blt(&s, x, y, r, 0); }},
        {"Blt 32 into 8", 32, 8, false,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.Blt(&s, x, y, r, 0); }},
        {"BltRgbOnly keyed", 32, 32, true,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.BltRgbOnly(&s, x, y, r); }},
        {"BltAlphaOnly", 32, 32, false,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.BltAlphaOnly(&s, x, y, r); }},
        // A key the blit does not use still sends the plain source the long way.
        {"BltAlphaOnly, source keyed", 32, 32, true,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.BltAlphaOnly(&s, x, y, r); }},
        {"BltAlphaChannel 8 into 32", 8, 32, false,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.BltAlphaChannel(&s, x, y, r, 0); }},
        {"BltAlphaChannel 8 into 32, source keyed", 8, 32, true,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.BltAlphaChannel(&s, x, y, r, 0); }},
        {"BltAlphaChannel flipped", 8, 32, false,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.BltAlphaChannel(&s, x, y, r, 1); }},
        {"BltAlphaChannel 32 into 8", 32, 8, false,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.BltAlphaChannel(&s, x, y, r, 0); }},
        {"BltAlpha", 32, 32, false,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.BltAlpha(&s, x, y, r, 0); }},
        {"BltOpacity keyed", 32, 32, true,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) { return d.BltOpacity(&s, 128, x, y, r); }},
        {"BltColorMask", 8, 32, false,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) {
             return d.BltColorMask(0, &s, 200, 9, 99, 199, x, y, r);
         }},
        {"BltColorMask marking only", 8, 32, false,
         [](auto& d, auto& s, int32_t x, int32_t y, auto r) {
             return d.BltColorMask(7, &s, 200, 9, 99, 199, x, y, r);
         }},
    };
    constexpr int kW = 16, kH = 12;
    struct Place {
        int32_t x, y;
        std::optional<Rect> sourceRect, sourceClip, clip;
    };
    // The places sit on or one step past an edge. An 8 x 6 rect at (8, 6) ends exactly at 16 x 12,
    // and at (9, 6) it sticks out by one column. The rects 3,3,3,8 and 5,5,2,2 are empty and
    // inverted, and INT32_MAX - 3 plus a width of 16 does not fit in 32 bits. The last three put a
    // 10 x 9 rect on a 10 x 9 clip rect: exactly, one too far right, one too far down.
    const Place places[] = {
        {0, 0, {}, {}, {}},  // exactly filling the destination
        {1, 0, {}, {}, {}},
        {-1, 0, {}, {}, {}},
        {0, 1, {}, {}, {}},
        {0, -1, {}, {}, {}},
        {-5, -7, {}, {}, {}},
        {0, 0, Rect{2, 3, 10, 9}, {}, {}},
        {8, 6, Rect{2, 3, 10, 9}, {}, {}},  // to the bottom-right corner
        {9, 6, Rect{2, 3, 10, 9}, {}, {}},
        {8, 7, Rect{2, 3, 10, 9}, {}, {}},
        {3, 3, Rect{-1, 0, 5, 5}, {}, {}},
        {3, 3, Rect{12, 8, 17, 12}, {}, {}},
        {3, 3, Rect{0, 0, 16, 12}, {}, {}},
        {3, 3, Rect{3, 3, 3, 8}, {}, {}},
        {3, 3, Rect{5, 5, 2, 2}, {}, {}},
        {INT32_MAX - 3, 0, {}, {}, {}},
        {0, INT32_MIN + 1, Rect{0, 0, 4, 4}, {}, {}},
        {2, 2, {}, Rect{2, 2, 14, 10}, {}},
        {0, 0, Rect{1, 1, 8, 8}, Rect{2, 2, 14, 10}, {}},
        {3, 2, Rect{0, 0, 10, 9}, {}, Rect{3, 2, 13, 11}},
        {4, 2, Rect{0, 0, 10, 9}, {}, Rect{3, 2, 13, 11}},
        {3, 3, Rect{0, 0, 10, 9}, {}, Rect{3, 2, 13, 11}},
    };
    std::mt19937 rng(16);
    for (const uint8_t simd : {0, 1}) {
        MmxSwitch use(simd);
        for (const Op& op : ops) {
            for (const Place& p : places) {
                SCOPED_TRACE(testing::Message() << op.name << " at " << p.x << "," << p.y << " simd " << int{simd});
                ImageSurface plain;
                OtherSurface other;
                Noise(plain, kW, kH, op.srcBpp, rng);
                ASSERT_EQ(other.Create(kW, kH, op.srcBpp, 0), 0);
                if (op.srcBpp == 8) {
                    // The palette and then the pixels are copied from plain. Drawing fresh random
                    // pixels for the second source would make the two pictures differ for no
                    // reason.
                    ASSERT_EQ(other.SetPalette(plain.GetPalette(), 256, 0), 0);
                }
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) other.SetPixel(x, y, plain.GetPixel(x, y));
                for (ImageSurface* s : {static_cast<ImageSurface*>(&plain), static_cast<ImageSurface*>(&other)}) {
                    if (op.keyed) {
                        ASSERT_EQ(s->SetColorKeyFromPixel(5, 4), 0);
                    }
                    if (p.sourceClip) s->SetClipRect(&*p.sourceClip);
                }
                ImageSurface viaPlain, viaOther;
                Noise(viaPlain, kW, kH, op.dstBpp, rng);
                ASSERT_EQ(viaOther.Create(kW, kH, op.dstBpp, ImageSurface::kDirtyList), 0);
                // The copy and the comparison below run over pitch times height in one piece,
                // which is valid only if both surfaces have the same row length.
                ASSERT_EQ(viaOther.GetPitch(), viaPlain.GetPitch());
                // Copies any row padding too, so the later memcmp cannot fail on bytes no blit has
                // written. Blends read the destination, which is another reason for equal starts.
                std::memcpy(viaOther.GetBits(), viaPlain.GetBits(), static_cast<size_t>(viaPlain.GetPitch()) * kH);
                for (ImageSurface* d : {&viaPlain, &viaOther}) {
                    d->GetActiveDirtyList()->Clear();
                    d->SetModified(false);
                    if (p.clip) d->SetClipRect(&*p.clip);
                }
                const Rect* r = p.sourceRect ? &*p.sourceRect : nullptr;
                // The results are compared with each other and not with 0, since some ops and
                // places may be refused.
                EXPECT_EQ(op.call(viaPlain, plain, p.x, p.y, r), op.call(viaOther, other, p.x, p.y, r));
                EXPECT_EQ(0, std::memcmp(viaPlain.GetBits(), viaOther.GetBits(),
                                         static_cast<size_t>(viaPlain.GetPitch()) * kH));
                EXPECT_EQ(viaPlain.GetActiveDirtyList()->Rects(), viaOther.GetActiveDirtyList()->Rects());
                EXPECT_EQ(viaPlain.IsModified(), viaOther.IsModified());
                // State the blit leaves in the destination beyond its pixels must match as well.
                EXPECT_EQ(viaPlain.ScratchSource(), viaOther.ScratchSource());
                EXPECT_EQ(viaPlain.ScratchDestination(), viaOther.ScratchDestination());
            }
        }
    }
}

}  // namespace
}  // namespace pmk
