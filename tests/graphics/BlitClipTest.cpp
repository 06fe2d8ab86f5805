/*
 * Checks the rectangle arithmetic of blits, comparing returned codes, rectangles and stepping
 * values rather than pixels. The ImageSurface tests create real surfaces, call a clipping method
 * and read the outcome back through ScratchSource and ScratchDestination, which hold the
 * rectangles of the latest call. The BlitClip tests pass rectangles straight to the free
 * functions, which write their results into the caller's own variables. Because those variables
 * are both input and output, a test must refill them before it reuses them. In the blit clipping
 * calls 0 means something is left to draw and -1 means nothing is.
 */
#include "graphics/BlitClip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

// One row of the table below. With hasRect false a null rect is passed, so the whole source is
// drawn, and s and t are the expected source and destination rectangles.
struct ClipCase {
    const char* label;
    Rect sourceClip;
    bool hasRect;
    Rect sourceRect;
    int32_t x, y;
    bool mirror;
    int result;
    Rect s, t;
};

TEST(ImageSurfaceClip, PlainBlitRectsAgainstBothClipRects) {
    // A cut on one side must move the other side equally. In the first row 10 columns fall off the
    // left of the source, so the destination starts at 100 + 10 = 110 and still ends at 160.
    // Mirroring swaps the ends: at x = -30 the 30 lost destination columns come from the right of
    // the source, leaving 0 to 70.
    const ClipCase cases[] = {
        {"source cut on the left moves the destination",
         {0, 0, 100, 20},
         true,
         {-10, 0, 50, 20},
         100,
         0,
         false,
         0,
         {0, 0, 50, 20},
         {110, 0, 160, 20}},
        {"source clip starting at 5",
         {5, 0, 100, 20},
         true,
         {-10, 0, 50, 20},
         100,
         0,
         false,
         0,
         {5, 0, 50, 20},
         {115, 0, 160, 20}},
        {"left of the destination", {0, 0, 100, 20}, false, {}, -30, 5, false, 0, {30, 0, 100, 20}, {0, 5, 70, 25}},
        {"left of the destination, mirrored",
         {0, 0, 100, 20},
         false,
         {},
         -30,
         5,
         true,
         0,
         {0, 0, 70, 20},
         {0, 5, 70, 25}},
        {"right and bottom overhang",
         {0, 0, 100, 20},
         false,
         {},
         600,
         470,
         false,
         0,
         {0, 0, 40, 10},
         {600, 470, 640, 480}},
        {"right overhang, mirrored", {0, 0, 100, 20}, false, {}, 600, 0, true, 0, {60, 0, 100, 20}, {600, 0, 640, 20}},
        {"source rect outside the source clip", {0, 0, 100, 20}, true, {100, 0, 120, 20}, 0, 0, false, -1, {}, {}},
        {"wholly outside the destination", {0, 0, 100, 20}, false, {}, 640, 0, false, -1, {}, {}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.label);
        ImageSurface dst, src;
        ASSERT_EQ(dst.Create(640, 480, 32, 0), 0);
        ASSERT_EQ(src.Create(100, 20, 32, 0), 0);
        src.SetClipRect(&c.sourceClip);
        const int r =
            c.mirror
                ? dst.ClipBlitMirror(&src, c.x, c.y, c.hasRect ? &c.sourceRect : nullptr, nullptr, nullptr, nullptr)
                : dst.ClipBlit(&src, c.x, c.y, c.hasRect ? &c.sourceRect : nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(r, c.result);
        // Rows expecting -1 carry empty rectangles as fillers, so the scratch rectangles are
        // compared only after a successful clip.
        if (r == 0) {
            EXPECT_EQ(dst.ScratchSource(), c.s);
            EXPECT_EQ(dst.ScratchDestination(), c.t);
        }
    }
}

TEST(ImageSurfaceClip, ArgumentErrorsAndCallerClip) {
    ImageSurface dst, src;
    ASSERT_EQ(dst.Create(64, 48, 32, 0), 0);
    ASSERT_EQ(src.Create(10, 10, 32, 0), 0);
    StretchSteps steps{};
    const Size size{20, 20}, flat{0, 20};
    // The codes tell the errors apart: 1 for neither a source nor a rect, 2 for a size without
    // steps to fill, and -1 for a size of zero width.
    EXPECT_EQ(dst.ClipBlit(nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(dst.ClipBlit(&src, 0, 0, nullptr, &size, nullptr, nullptr), 2);
    EXPECT_EQ(dst.ClipBlit(&src, 0, 0, nullptr, &flat, &steps, nullptr), -1);

    Rect clip{-10, 5, 30, 100};
    EXPECT_EQ(dst.ClipBlit(&src, 0, 0, nullptr, nullptr, nullptr, &clip), 0);
    EXPECT_EQ(clip, (Rect{0, 5, 30, 48}));  // the caller's rect is cut to ours
    EXPECT_EQ(dst.ScratchSource(), (Rect{0, 5, 10, 10}));
    EXPECT_EQ(dst.ScratchDestination(), (Rect{0, 5, 10, 10}));

    // Without a source the rect is taken as given.
    const Rect loose{-3, 0, 4, 4};
    EXPECT_EQ(dst.ClipBlit(nullptr, 10, 10, &loose, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(dst.ScratchSource(), loose);
}

// Each axis holds an error start of -(dst + 1), the remainder src % dst, the correction dst and
// the whole step src / dst. For 3 to 7 that gives -8, 3, 7, 0. Source and target are square, so
// the x and y halves are equal.
TEST(ImageSurfaceClip, StretchStepsOfAnUnclippedStretch) {
    struct Case {
        int32_t srcW, dstW;
        StretchSteps steps;
    } cases[] = {
        {2, 4, {-5, 2, 4, 0, -5, 2, 4, 0}},
        {4, 2, {-3, 0, 2, 2, -3, 0, 2, 2}},
        {3, 7, {-8, 3, 7, 0, -8, 3, 7, 0}},
    };
    for (const Case& c : cases) {
        ImageSurface dst, src;
        ASSERT_EQ(dst.Create(16, 16, 32, 0), 0);
        ASSERT_EQ(src.Create(c.srcW, c.srcW, 32, 0), 0);
        StretchSteps s{};
        const Size size{c.dstW, c.dstW};
        ASSERT_EQ(dst.ClipBlit(&src, 0, 0, nullptr, &size, &s, nullptr), 0);
        EXPECT_EQ(std::memcmp(&s, &c.steps, sizeof s), 0) << c.srcW << "->" << c.dstW << ": " << s.xError << " "
                                                          << s.xFraction << " " << s.xCorrection << " " << s.xWhole;
    }
}

TEST(ImageSurfaceClip, OneToOneStretchCutByOneColumnStartsOneColumnLater) {
    ImageSurface dst, src;
    ASSERT_EQ(dst.Create(16, 16, 32, 0), 0);
    ASSERT_EQ(src.Create(8, 8, 32, 0), 0);
    StretchSteps s{};
    const Size size{8, 8};
    ASSERT_EQ(dst.ClipBlit(&src, -1, -2, nullptr, &size, &s, nullptr), 0);
    EXPECT_EQ(dst.ScratchSource(), (Rect{1, 2, 8, 8}));
    EXPECT_EQ(dst.ScratchDestination(), (Rect{0, 0, 7, 6}));
    // Mirrored, the destination column cut at the left shows the last source column, so the source
    // loses its right edge instead of its left.
    ASSERT_EQ(dst.ClipBlitMirror(&src, -1, 0, nullptr, &size, &s, nullptr), 0);
    EXPECT_EQ(dst.ScratchSource(), (Rect{0, 0, 7, 8}));
}

TEST(ImageSurfaceClip, SmoothStretchSteps) {
    ImageSurface dst;
    ASSERT_EQ(dst.Create(20, 20, 32, 0), 0);
    SmoothSteps steps{};
    const Rect whole{0, 0, 10, 10};
    // A destination of zero width has no step to compute, so the call must report false.
    Rect d{0, 0, 0, 5}, s{0, 0, 1, 1};
    EXPECT_FALSE(dst.ClipStretchSmooth(&d, &s, &whole, &steps));

    const Rect clip{0, 5, 20, 20};
    dst.SetClipRect(&clip);
    d = {0, 0, 20, 20};
    s = {0, 0, 10, 10};
    ASSERT_TRUE(dst.ClipStretchSmooth(&d, &s, &whole, &steps));
    // Steps are fixed point with 32 fraction bits: 10 source pixels over 20 destination pixels is
    // one half, or 1 << 31.
    EXPECT_EQ(steps.yStep, uint64_t{1} << 31);
    EXPECT_EQ(steps.xStep, uint64_t{1} << 31);
    EXPECT_EQ(s.top, 2);  // 5 rows at half a source row each
    // The clip removes 5 rows, which is 2.5 source rows: the 2 goes into s.top and the remaining
    // half becomes the starting fraction.
    EXPECT_EQ(steps.yFractionStart, 0x80000000u);
    EXPECT_EQ(d, (Rect{0, 5, 20, 20}));
    EXPECT_EQ(steps.xFractionStart, 0u);

    // A source clip takes the matching part of the destination off.
    const Rect srcClip{2, 0, 10, 10};
    // The previous call trimmed both rectangles, so they are refilled. Here 2 source columns are
    // cut, and at double size they cover 4 destination columns.
    d = {0, 0, 20, 20};
    s = {0, 0, 10, 10};
    dst.SetClipRect(nullptr);
    ASSERT_TRUE(dst.ClipStretchSmooth(&d, &s, &srcClip, &steps));
    EXPECT_EQ(d.left, 4);
    EXPECT_EQ(s.left, 2);
}

TEST(BlitClip, FreeStandingClipping) {
    const Rect clip{0, 0, 100, 100};
    Rect src{0, 0, 40, 40}, dst;
    // Without a clip rect the result is 1, and src must stay whole because the next call starts
    // from it.
    EXPECT_EQ(ClipBlitRects(-10, 90, &src, &dst, nullptr, nullptr), 1);
    EXPECT_EQ(ClipBlitRects(-10, 90, &src, &dst, &clip, nullptr), 0);
    EXPECT_EQ(src, (Rect{10, 0, 40, 10}));
    EXPECT_EQ(dst, (Rect{0, 90, 30, 100}));

    // Stretched: each source edge moves in proportion to the cut.
    src = {0, 0, 40, 40};
    const Size size{80, 80};
    // The target spans -20 to 60 by 50 to 130. Cutting 20 columns and 30 rows at double size takes
    // 10 columns and 15 rows off the source.
    EXPECT_EQ(ClipBlitRects(-20, 50, &src, &dst, &clip, &size), 0);
    EXPECT_EQ(src, (Rect{10, 0, 40, 25}));
    EXPECT_EQ(dst, (Rect{0, 50, 60, 100}));
    const Size flat{0, 80};
    EXPECT_EQ(ClipBlitRects(0, 0, &src, &dst, &clip, &flat), -1);
    src = {0, 0, 40, 40};
    EXPECT_EQ(ClipBlitRects(200, 0, &src, &dst, &clip, nullptr), -1);

    Rect r{5, 5, 10, 10};
    EXPECT_FALSE(ClipRectTo(&r, nullptr));
    EXPECT_EQ(r, (Rect{5, 5, 10, 10}));
    const Rect beside{20, 0, 30, 30};
    EXPECT_FALSE(ClipRectTo(&r, &beside));
    // After a miss only top and bottom are checked; the test leaves open what left and right hold.
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.bottom, 10);
    const Rect part{7, 0, 20, 8};
    r = {5, 5, 10, 10};
    EXPECT_TRUE(ClipRectTo(&r, &part));
    EXPECT_EQ(r, (Rect{7, 5, 10, 8}));

    Rect out{1, 1, 1, 1};
    // Right and bottom edges are exclusive, so rectangles that merely touch at x = 5 share
    // nothing, and out keeps its old value.
    EXPECT_FALSE(IntersectRects(&out, {0, 0, 5, 5}, {5, 0, 9, 5}));
    EXPECT_EQ(out, (Rect{1, 1, 1, 1}));
    EXPECT_TRUE(IntersectRects(&out, {0, 0, 5, 5}, {3, -2, 9, 4}));
    EXPECT_EQ(out, (Rect{3, 0, 5, 4}));
    // A null output is allowed when only the yes or no answer is wanted.
    EXPECT_TRUE(IntersectRects(nullptr, {0, 0, 5, 5}, {3, -2, 9, 4}));
}

// Adding the 40 pixel width to INT32_MAX - 10 exceeds 32 bits, and so does negating INT32_MIN to
// get the size of the cut. A wrapped sum could look like a position inside the clip, so each case
// must give -1.
TEST(BlitClip, PositionsAtTheEndsOfTheIntRangeNeverWrap) {
    const Rect clip{0, 0, 100, 100};
    const Size size{80, 80};
    struct Case {
        const char* name;
        int32_t x, y;
        const Size* size;
    } cases[] = {
        {"far left", INT32_MIN, 0, nullptr},
        {"far up", 0, INT32_MIN + 5, nullptr},
        {"far right", INT32_MAX - 10, 0, nullptr},
        {"far down", 0, INT32_MAX, nullptr},
        {"stretched far left", INT32_MIN, 0, &size},
        {"stretched far right", INT32_MAX - 10, 0, &size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rect src{0, 0, 40, 40}, dst;
        EXPECT_EQ(ClipBlitRects(c.x, c.y, &src, &dst, &clip, c.size), -1);
    }
    // Just inside from far away still lands on the window it would without the clip.
    Rect src{0, 0, 40, 40}, dst;
    EXPECT_EQ(ClipBlitRects(-30, 0, &src, &dst, &clip, nullptr), 0);
    EXPECT_EQ(src, (Rect{30, 0, 40, 40}));
}

}  // namespace
}  // namespace pmk
