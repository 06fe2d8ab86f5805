/*
 * Checks how pictures are mapped onto four-cornered areas, through the ImageSurface blits, the raw
 * QuadMap functions and the matrix and parallelogram entries. Most tests draw a source whose
 * pixels encode their own position onto a plain background, then read back which pixels changed
 * and which texel each one came from. Others draw the same scene by two routes and require equal
 * pixels. The blits are also held to the dirty rectangle they record. Corners are given as
 * top-left, top-right, bottom-left, bottom-right, not in order around the outline.
 */
#include "graphics/QuadMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"
#include "tests/support/PixelFixtures.h"
#include "tests/support/SurfaceFixtures.h"

namespace pmk {
namespace {

using testsupport::MixedPixels;
using testsupport::MmxSwitch;

// Blend tables are built once for the suite, while the trig tables belong to each test object. The
// global pointer is set before each test and cleared after it, so it never outlives the tables it
// points to. Rotations depend on that pointer.
class QuadMapper : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override { gTrigTables = &trig_; }
    void TearDown() override { gTrigTables = nullptr; }

private:
    TrigTables trig_;
};

// Its top byte is 0x11 while named texels have 0xFF, so a copied texel can never be mistaken for
// untouched background.
constexpr uint32_t kBack = 0x11223344;

// A w x h 32-bit surface of kBack, recording from here on.
void Back(ImageSurface& s, int32_t w, int32_t h) {
    // The fill itself may mark the surface, so the dirty list and the modified flag are reset
    // afterwards. What a test then finds there comes from its own blit.
    ASSERT_EQ(s.Create(w, h, 32, ImageSurface::kDirtyList), 0);
    ASSERT_TRUE(s.FillArgbRect(kBack, nullptr));
    s.GetActiveDirtyList()->Clear();
    s.SetModified(false);
}
// Pixel (x, y) = 0xFF000000 | y << 12 | x: every texel names its place.
void Named(ImageSurface& s, int32_t w, int32_t h) {
    // Each coordinate has 12 bits, so both must stay below 4096 or x would run into y and y into
    // the alpha byte. Pixel (7, 5) becomes 0xFF005007.
    ASSERT_EQ(s.Create(w, h, 32, 0), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) s.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(y) << 12 | x);
}
// Reads row by row from the top, so pixel (x, y) is element y * width + x.
std::vector<uint32_t> Pixels(const ImageSurface& s) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < s.GetHeight(); ++y)
        for (int32_t x = 0; x < s.GetWidth(); ++x) out.push_back(s.GetPixel(x, y));
    return out;
}
// Needs a surface created with a dirty list, as Back does.
std::vector<Rect> Dirty(const ImageSurface& s) { return s.GetActiveDirtyList()->Rects(); }

TEST_F(QuadMapper, AxisAlignedQuadDrawsItsHalfOpenSquare) {
    ImageSurface dst, src;
    Back(dst, 32, 32);
    Named(src, 10, 10);
    // The far corners lie at 20, one past the last pixel drawn, so a 10 x 10 source lands on
    // exactly 10 x 10 pixels.
    const Point quad[4] = {{10, 10}, {20, 10}, {10, 20}, {20, 20}};
    ASSERT_EQ(dst.BltToQuad(&src, quad, nullptr, nullptr), 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            ASSERT_EQ(dst.GetPixel(x, y) != kBack, inside) << x << "," << y;
        }
    }
    // Columns map one to one; the first row and column read the source's first.
    EXPECT_EQ(dst.GetPixel(10, 10), 0xFF000000u);
    // Ten columns onto ten pixels: x = 19 is the tenth and reads source column 9 of row 0.
    EXPECT_EQ(dst.GetPixel(19, 10), 0xFF000009u);
    EXPECT_EQ(Dirty(dst), std::vector<Rect>{(Rect{10, 10, 20, 20})});
    EXPECT_TRUE(dst.IsModified());
}

TEST_F(QuadMapper, DegenerateQuadsDrawNothing) {
    struct Case {
        const char* name;
        Point quad[4];
    } cases[] = {
        // The second-highest corner is the top one's opposite: self-crossing.
        {"crossing", {{0, 0}, {10, 10}, {0, 10}, {10, 2}}},
        // Every edge has no height: nothing to divide by.
        {"flat", {{0, 5}, {10, 5}, {3, 5}, {12, 5}}},
        {"point", {{4, 4}, {4, 4}, {4, 4}, {4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSurface dst, src;
        Back(dst, 16, 16);
        Named(src, 8, 8);
        // A degenerate quad is not an error: the call returns 0 and simply leaves each pixel as it
        // was.
        ASSERT_EQ(dst.BltToQuad(&src, c.quad, nullptr, nullptr), 0);
        for (uint32_t v : Pixels(dst)) ASSERT_EQ(v, kBack);
    }
}

TEST_F(QuadMapper, ClipsTrimAndTexelsOutsideTheSourceClipLeaveTheDestination) {
    ImageSurface dst, src;
    Back(dst, 20, 20);
    Named(src, 10, 10);
    // Limits which texels may be read to columns 0 to 4. The source rect passed below still covers
    // the whole picture, so the mapping keeps its scale and only the drawing stops.
    const Rect sourceClip{0, 0, 5, 10};
    src.SetClipRect(&sourceClip);
    const Rect whole{0, 0, 10, 10};
    const Rect clip{2, 3, 30, 8};  // cut to the surface
    const Point quad[4] = {{-2, 0}, {8, 0}, {-2, 10}, {8, 10}};
    ASSERT_EQ(dst.BltToQuad(&src, quad, &whole, &clip), 0);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Destination column x reads source column x + 2; only 0..4 are inside its clip.
            const bool drawn = y >= 3 && y < 8 && x >= 2 && x + 2 < 5;
            ASSERT_EQ(dst.GetPixel(x, y) != kBack, drawn) << x << "," << y;
        }
    }
    // Column 2 is the only one drawn: it reads source column 4, and the next would read column 5,
    // outside the source clip.
    EXPECT_EQ(dst.GetPixel(2, 3) & 0xFFF, 4u);
    // The marked area is the quad's bounding box cut by the destination clip: x from -2..8 to
    // 2..8, y from 0..10 to 3..8. It ignores the source clip, so it is wider than the single
    // column really drawn.
    EXPECT_EQ(Dirty(dst), std::vector<Rect>{(Rect{2, 3, 8, 8})});
}

TEST_F(QuadMapper, FromQuadLeavesTheRectsLastColumnAndRow) {
    ImageSurface dst, src;
    Back(dst, 12, 12);
    Named(src, 8, 8);
    // Here the quad lies in the source and the rect in the destination. The corners name the last
    // texels, 7 and not 8.
    const Point from[4] = {{0, 0}, {7, 0}, {0, 7}, {7, 7}};
    const Rect to{2, 2, 10, 10};
    ASSERT_EQ(dst.BltFromQuad(&src, from, &to, nullptr), 0);
    // The rect ends at 10, so (8, 8) is the last pixel drawn, and column 9 and row 9 keep the
    // background.
    EXPECT_NE(dst.GetPixel(8, 8), kBack);
    EXPECT_EQ(dst.GetPixel(9, 5), kBack);
    EXPECT_EQ(dst.GetPixel(5, 9), kBack);
    // Row 2 is drawn with the edges one row on: source row 1.
    EXPECT_EQ(dst.GetPixel(2, 2), 0xFF001000u);
}

TEST_F(QuadMapper, RotationsAboutTheirPivot) {
    ImageSurface src;
    Named(src, 8, 6);
    // Angle 0 covers exactly the rect at x, y.
    ImageSurface flat;
    Back(flat, 20, 20);
    // The arguments after the source are the pivot mode, x, y, the angle and the scale. A full
    // turn is 512 angle units, so 128 is a quarter and 256 a half, and a scale of 0x10000 means 1.
    // Mode 4 below turns about the centre.
    ASSERT_EQ(flat.BltRotate(&src, 0, 5, 7, 0, 0x10000, nullptr, nullptr), 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(flat.GetPixel(x, y) != kBack, x >= 5 && x < 13 && y >= 7 && y < 13) << x << "," << y;
    EXPECT_EQ(flat.GetPixel(5, 7), 0xFF000000u);
    // At angle 0 the pivot changes nothing.
    ImageSurface centred;
    Back(centred, 20, 20);
    ASSERT_EQ(centred.BltRotate(&src, 4, 5, 7, 0, 0x10000, nullptr, nullptr), 0);
    EXPECT_EQ(Pixels(centred), Pixels(flat));
    // Half a turn about the centre: the same place, upside down.
    ImageSurface half;
    Back(half, 20, 20);
    ASSERT_EQ(half.BltRotate(&src, 4, 5, 7, 256, 0x10000, nullptr, nullptr), 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(half.GetPixel(x, y) != kBack, x >= 5 && x < 13 && y >= 7 && y < 13) << x << "," << y;
    EXPECT_EQ(half.GetPixel(12, 12) & 0xFFFFFF, 0u);  // the source's top-left at the bottom right
    EXPECT_EQ(half.GetPixel(5, 7) & 0xFFF, 7u);       // its right edge at the left
    // A quarter turn swaps width and height; scale 2 doubles them.
    ImageSurface quarter;
    Back(quarter, 40, 40);
    // The 8 x 6 source doubles to 16 x 12, and the quarter turn makes that 12 wide and 16 high.
    // Only the size of the marked box is checked, not its place.
    ASSERT_EQ(quarter.BltRotate(&src, 0, 20, 20, 128, 0x20000, nullptr, nullptr), 0);
    EXPECT_EQ(Dirty(quarter).size(), 1u);
    const Rect box = Dirty(quarter)[0];
    EXPECT_EQ(box.Width(), 12);
    EXPECT_EQ(box.Height(), 16);
    // Refusals.
    ImageSurface eight;
    ASSERT_EQ(eight.Create(4, 4, 8, 0), 0);
    EXPECT_EQ(flat.BltRotate(&eight, 0, 0, 0, 0, 0x10000, nullptr, nullptr), 2);
    EXPECT_EQ(flat.BltRotate(nullptr, 0, 0, 0, 0, 0x10000, nullptr, nullptr), 1);
    // Without trig tables even angle 0 is refused. This has to come last in the test, because no
    // rotation after it could succeed.
    gTrigTables = nullptr;
    EXPECT_EQ(flat.BltRotate(&src, 0, 0, 0, 0, 0x10000, nullptr, nullptr), 1);
    EXPECT_EQ(flat.BltRotateAlpha(&src, 0, 0, 0, 0, 0x10000, 255, nullptr, nullptr), 1);
}

TEST_F(QuadMapper, PositionsPast2048MapAsNearTheOrigin) {
    // The same quad and source rect, moved far along either axis on either
    // side, draws the same pixels: no position or slope wraps.
    struct Case {
        const char* name;
        int32_t dx, dy;      // destination offset
        int32_t srcW, srcH;  // source size; the rect read sits at its far end
    } cases[] = {
        {"tall source", 0, 0, 12, 3000},
        {"wide source", 0, 0, 5000, 12},
        {"far destination", 4900, 0, 12, 12},
        {"low destination", 0, 3100, 12, 12},
    };
    // No edge is horizontal or vertical, so each side has a slope that could go wrong at large
    // coordinates. The quad fits in the 14 x 14 area that is compared.
    const Point nearQuad[4] = {{1, 2}, {11, 0}, {0, 12}, {10, 11}};
    ImageSurface small;
    Named(small, 12, 12);
    ImageSurface reference;
    Back(reference, 14, 14);
    ASSERT_EQ(reference.BltToQuad(&small, nearQuad, nullptr, nullptr), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSurface src, dst;
        ASSERT_EQ(src.Create(c.srcW, c.srcH, 32, 0), 0);
        // Puts the 12 x 12 picture in the far corner of the source. For the 3000-row source that
        // is row 2988, for the 5000-column one column 4988.
        const int32_t ox = c.srcW - 12, oy = c.srcH - 12;
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x) src.SetPixel(ox + x, oy + y, small.GetPixel(x, y));
        Back(dst, c.dx + 14, c.dy + 14);
        Point quad[4];
        // Moves all four corners by the same offset, so the shape and its slopes match the
        // reference.
        for (int i = 0; i < 4; ++i) quad[i] = Point{nearQuad[i].x + c.dx, nearQuad[i].y + c.dy};
        const Rect read{ox, oy, ox + 12, oy + 12};
        ASSERT_EQ(dst.BltToQuad(&src, quad, &read, nullptr), 0);
        for (int32_t y = 0; y < 14; ++y)
            for (int32_t x = 0; x < 14; ++x)
                ASSERT_EQ(dst.GetPixel(c.dx + x, c.dy + y), reference.GetPixel(x, y)) << x << "," << y;
    }
    // A source 3000 rows tall onto its own size reads every row at or just
    // above its own, as a plain copy would place it.
    ImageSurface tall, out;
    Named(tall, 4, 3000);
    Back(out, 4, 3000);
    const Point same[4] = {{0, 0}, {4, 0}, {0, 3000}, {4, 3000}};
    ASSERT_EQ(out.BltToQuad(&tall, same, nullptr, nullptr), 0);
    for (int32_t y = 0; y < 3000; ++y) {
        // Takes the 12 bits that hold y. Rows go up to 2999, which fits. The texel may come from
        // the pixel's own row or up to two above it, but never from below.
        const int32_t row = static_cast<int32_t>(out.GetPixel(3, y) >> 12 & 0xFFF);
        ASSERT_TRUE(row == y || row == y - 1 || row == y - 2) << y << " reads " << row;
        ASSERT_EQ(out.GetPixel(3, y) & 0xFFF, 3u);
    }
}

TEST_F(QuadMapper, KeyedSourcesSkipTheKeyAndAlphaBlendsKeepDestinationAlpha) {
    ImageSurface src, dst;
    Named(src, 4, 4);
    // The key is taken from a pixel, so the odd colour is written at (1, 1) first. Its neighbour
    // at (2, 1) must still be copied.
    src.SetPixel(1, 1, 0x00ABCDEF);
    ASSERT_EQ(src.SetColorKeyFromPixel(1, 1), 0);
    Back(dst, 4, 4);
    const Point quad[4] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
    ASSERT_EQ(dst.BltToQuad(&src, quad, nullptr, nullptr), 0);
    EXPECT_EQ(dst.GetPixel(1, 1), kBack);
    EXPECT_EQ(dst.GetPixel(2, 1), 0xFF001002u);
    // Source points for the alpha blit name the last texel, 3 for a 4-pixel side, while the
    // destination quad uses the edge one past it, 4.
    const Point pts[4] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};
    for (uint8_t mmx : {0, 1}) {
        MmxSwitch use(mmx);
        ImageSurface a;
        Back(a, 4, 4);
        ImageSurface half;
        ASSERT_EQ(half.Create(4, 4, 32, 0), 0);
        ASSERT_TRUE(half.FillArgbRect(0x80FFFFFF, nullptr));
        ASSERT_EQ(a.BltQuadAlpha(&half, quad, pts, 255, nullptr, 0), 0);
        // Each colour byte moves toward 0xFF by weight 129 / 256; alpha kept.
        const auto toward = [](uint32_t c) { return c + ((0xFF - c) * 129 >> 8); };
        // For the background's 0x22 the step is (255 - 34) * 129 >> 8 = 111, giving 145 or 0x91.
        // The bytes 0x33 and 0x44 become 0x99 and 0xA2, so the whole pixel is 0x119199A2 with the
        // background's alpha.
        EXPECT_EQ(a.GetPixel(0, 0), 0x11000000u | toward(0x22) << 16 | toward(0x33) << 8 | toward(0x44)) << int{mmx};
        // Opacity 0 draws no change yet marks.
        ImageSurface b;
        Back(b, 4, 4);
        // The opacity passed is 0x100, whose low byte is 0, and it must act as opacity 0. Clamping
        // it to 255 would change the pixel checked next.
        ASSERT_EQ(b.BltQuadAlpha(&half, quad, pts, 0x100, nullptr, 1), 0);
        EXPECT_EQ(b.GetPixel(2, 2), kBack);
        EXPECT_EQ(Dirty(b), std::vector<Rect>{(Rect{0, 0, 4, 4})});
    }
}

TEST_F(QuadMapper, WideAlphaMapMatchesThePlainOne) {
    std::mt19937 rng(5);
    for (int round = 0; round < 256; ++round) {
        ImageSurface src;
        ASSERT_EQ(src.Create(37, 29, 32, 0), 0);
        // Fills whole rows by pitch, so bytes and not pixels are counted. The mixed values feed
        // both functions the same alpha and colour bytes.
        const std::vector<uint8_t> texels = MixedPixels(rng, static_cast<size_t>(src.GetPitch()) * 29);
        std::memcpy(src.GetBits(), texels.data(), texels.size());
        const std::vector<uint8_t> back = MixedPixels(rng, 64 * 64 * 4);
        ImageSurface plain, wide;
        ASSERT_EQ(plain.Create(64, 64, 32, 0), 0);
        ASSERT_EQ(wide.Create(64, 64, 32, 0), 0);
        // Both destinations start from the same bytes. The copy treats the surface as one block,
        // which relies on a 64-pixel row taking exactly 256 bytes.
        std::memcpy(plain.GetBits(), back.data(), back.size());
        std::memcpy(wide.GetBits(), back.data(), back.size());
        Point quad[4];
        // Corners run from -13 to 76, so quads often stick out of the 64 x 64 surface and may
        // cross themselves. Braces evaluate left to right, which keeps the random sequence the
        // same on each run.
        for (Point& p : quad) p = Point{static_cast<int32_t>(rng() % 90) - 13, static_cast<int32_t>(rng() % 90) - 13};
        // Some points lie outside the 37 x 29 source, such as x = -3 and x = 40, so both versions
        // must also agree on texels that do not exist.
        const Point pts[4] = {{-3, 0}, {40, 2}, {1, 30}, {36, 28}};
        // These functions are called directly with their clip, so it is kept inside the surface:
        // left and top are 0 to 9, right and bottom 60 and 64.
        const Rect clip{static_cast<int32_t>(rng() % 10), static_cast<int32_t>(rng() % 10), 60, 64};
        const uint8_t* row = gMulTable[round];  // every opacity
        const uint8_t direction = static_cast<uint8_t>(round & 1);
        ASSERT_EQ(QuadMapAlpha(&plain, &src, quad, pts, clip, direction, row), 0);
        ASSERT_EQ(QuadMapAlphaMmx(&wide, &src, quad, pts, clip, direction, row), 0);
        ASSERT_EQ(Pixels(plain), Pixels(wide)) << "round " << round;
    }
}

// Enlarging maps fill each texel's run of pixels at once; they must read the
// texels that the opaque alpha map, which reads pixel by pixel, reads.
TEST_F(QuadMapper, EnlargingMapsReadTheTexelsOfThePixelByPixelMap) {
    std::mt19937 rng(11);
    ImageSurface src;
    Named(src, 5, 4);
    constexpr uint32_t kKey = 0xFF0ABCDE;
    // One texel carries the key. No named texel of a 5 x 4 source can equal it, as the largest is
    // 0xFF003004.
    src.SetPixel(2, 1, kKey);
    const Point pts[4] = {{0, 0}, {5, 0}, {0, 4}, {5, 4}};
    const uint8_t* opaque = gMulTable[255];
    for (int round = 0; round < 200; ++round) {
        Point quad[4];
        for (Point& p : quad) p = Point{static_cast<int32_t>(rng() % 140) - 20, static_cast<int32_t>(rng() % 140) - 20};
        if (round % 4 == 0) {  // axis-aligned, where runs are whole rows of a texel
            const int32_t x = quad[0].x, y = quad[0].y, w = 20 + static_cast<int32_t>(rng() % 90);
            // The width is 20 to 109 and the height half of it, so each of the five source columns
            // is spread over at least four pixels.
            quad[1] = {x + w, y}, quad[2] = {x, y + w / 2}, quad[3] = {x + w, y + w / 2};
        }
        const Rect clip{static_cast<int32_t>(rng() % 10), static_cast<int32_t>(rng() % 10), 96, 100};
        const uint8_t direction = static_cast<uint8_t>(round & 1);
        ImageSurface copy, keyed, alpha;
        Back(copy, 100, 100);
        Back(keyed, 100, 100);
        Back(alpha, 100, 100);
        ASSERT_EQ(QuadMapCopy(&copy, &src, quad, pts, clip, direction), 0);
        ASSERT_EQ(QuadMapCopyKeyed(&keyed, &src, quad, pts, clip, direction, kKey), 0);
        ASSERT_EQ(QuadMapAlpha(&alpha, &src, quad, pts, clip, direction, opaque), 0);
        const std::vector<uint32_t> c = Pixels(copy), k = Pixels(keyed), a = Pixels(alpha);
        for (size_t i = 0; i < c.size(); ++i) {
            // The alpha map keeps the destination's alpha, so a drawn pixel has 0x11 on top where
            // the copy has 0xFF, and only the colour bits can be compared. No texel has the
            // background's colour 0x223344, so a changed value reliably means the pixel was drawn.
            const bool drawn = a[i] != kBack;
            ASSERT_EQ(c[i], drawn ? (a[i] & 0xFFFFFF) | 0xFF000000u : kBack) << "round " << round << " at " << i;
            // Uses the copy as the reference: where it shows the key colour the background must
            // remain, and elsewhere the two must be equal.
            ASSERT_EQ(k[i], c[i] == kKey ? kBack : c[i]) << "round " << round << " at " << i;
        }
    }
}

TEST_F(QuadMapper, LibraryEntriesMatchTheBlits) {
    ImageSurface src;
    Named(src, 9, 7);
    const Rect read{1, 1, 8, 6};
    // A parallelogram through the matrix equals BltToQuad onto its corners.
    const double m[6] = {1.0, 0.5, -0.25, 1.0, 10.0, 4.0};
    // The matrix holds two columns and then the offset. Point (1, 1) gives x = 1 - 0.25 + 10 =
    // 10.75 and y = 0.5 + 1 + 4 = 5.5.
    const auto at = [&](double x, double y) { return PointD{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]}; };
    const auto rounded = [](PointD p) {
        // Halves round up, also below zero. The corner (10.75, 5.5) becomes (11, 6).
        return Point{static_cast<int32_t>(std::floor(p.x + 0.5)), static_cast<int32_t>(std::floor(p.y + 0.5))};
    };
    const Point c0 = rounded(at(1, 1)), c1 = rounded(at(8, 1)), c2 = rounded(at(1, 6));
    // The fourth corner follows from the other three rounded ones: (18, 9) + (10, 11) - (11, 6) =
    // (17, 14).
    const Point quad[4] = {c0, c1, c2, {c1.x + c2.x - c0.x, c1.y + c2.y - c0.y}};
    ImageSurface viaBlit, viaMatrix;
    Back(viaBlit, 32, 32);
    Back(viaMatrix, 32, 32);
    ASSERT_EQ(viaBlit.BltToQuad(&src, quad, &read, nullptr), 0);
    Rect changed;
    ASSERT_EQ(MapRectByMatrix(&viaMatrix, &src, &read, m, QuadBlend::Copy, 255, nullptr, &changed), 0);
    EXPECT_EQ(Pixels(viaMatrix), Pixels(viaBlit));
    // The matrix entry reports its area through the out parameter, and it must equal what the blit
    // recorded for the same quad.
    EXPECT_EQ(std::vector<Rect>{changed}, Dirty(viaBlit));
    EXPECT_TRUE(Dirty(viaMatrix).empty());  // the caller marks
    // Alpha at an opacity equals BltQuadAlpha.
    Point pts[4] = {{1, 1}, {7, 1}, {1, 5}, {7, 5}};
    ImageSurface blended, mapped;
    Back(blended, 32, 32);
    Back(mapped, 32, 32);
    // The source points are the corners of the read rect with its far edges less one: 8 and 6
    // become 7 and 5.
    ASSERT_EQ(blended.BltQuadAlpha(&src, quad, pts, 100, nullptr, 0), 0);
    // Fractions from -0.5 to 0.49 all round back to the whole corners, so the result must match
    // the blit exactly.
    const PointD corners[3] = {{c0.x + 0.2, c0.y - 0.4}, {c1.x + 0.0, c1.y + 0.49}, {c2.x - 0.5, c2.y + 0.0}};
    ASSERT_EQ(MapRectToParallelogram(&mapped, &src, &read, corners, QuadBlend::Alpha, 100, nullptr, &changed), 0);
    EXPECT_EQ(Pixels(mapped), Pixels(blended));
    // Refusals.
    ImageSurface eight;
    ASSERT_EQ(eight.Create(4, 4, 8, 0), 0);
    EXPECT_EQ(MapRectByMatrix(&mapped, &eight, nullptr, m, QuadBlend::Copy, 255, nullptr, &changed), 2);
    EXPECT_EQ(MapRectByMatrix(&mapped, nullptr, nullptr, m, QuadBlend::Copy, 255, nullptr, &changed), 1);
    // The variable still held the area of the successful call above, so a refusal must clear it
    // rather than leave it alone.
    EXPECT_TRUE(changed.IsEmpty());
}

}  // namespace
}  // namespace pmk
