/*
 * Exercises a filled rectangle item: how size, stretch and position make its bounds, how blend
 * modes change pixels, and how it answers hit tests and invalidation. Before each test the fixture
 * fills a 32-bit target with grey 0x404040, so a pixel read shows whether a draw touched it. Some
 * tests call Draw on that target directly; those about dirty rects or banded redraw first put the
 * item in the draw list of a Layer bound to the target.
 */
#include "display/scene/RectItem.h"

#include <gtest/gtest.h>

#include "display/scene/Layer.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

class RectItemTest : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override { Target(0xFF404040); }
    void Target(uint32_t pixel, int w = 64, int h = 64) {
        // A fatal assertion leaves just the function it stands in: if Create fails the fill is
        // skipped, but a test that called Target itself runs on.
        ASSERT_EQ(target.Create(w, h, 32, 0), 0);
        target.FillArgbRect(pixel, nullptr);
    }
    // Drops the top byte, so expectations hold whatever alpha a draw leaves behind.
    uint32_t Rgb(int x, int y) const { return target.GetPixel(x, y) & 0xFFFFFF; }
    ImageSurface target;
};

TEST_F(RectItemTest, SetupTakesOpacityFromTheTopByte) {
    RectItem item;
    EXPECT_EQ(item.Setup(10, 10, 0x80FF0000, 2, 3), 0);
    EXPECT_EQ(item.GetAlpha(), 128);
    EXPECT_EQ(item.GetColor(), 0xFF0000u);
    EXPECT_EQ(*item.GetBoundsPtr(), (Rect{2, 3, 12, 13}));
    EXPECT_TRUE(item.IsDirty());
    Target(0xFF000000);
    Rect out{};
    EXPECT_EQ(item.Draw(&target, &out), 0);
    EXPECT_EQ(out, (Rect{2, 3, 12, 13}));
    EXPECT_EQ(Rgb(2, 3), 0x800000u);  // red at 128 over black
    // The right edge is exclusive: 2 + 10 = 12 is the first column left untouched.
    EXPECT_EQ(Rgb(12, 3), 0u);
}

TEST_F(RectItemTest, SetSizeDropsTheStretch) {
    RectItem item;
    item.Setup(100, 100, 0xFF000000, 5, 6);
    EXPECT_TRUE(item.SetStretchSize(200, 50));
    EXPECT_EQ(*item.GetBoundsPtr(), (Rect{5, 6, 205, 56}));
    // A new natural size cancels the stretch, so the bounds become 5 + 30 and 6 + 40.
    EXPECT_TRUE(item.SetSize(30, 40));
    EXPECT_EQ(*item.GetBoundsPtr(), (Rect{5, 6, 35, 46}));
    EXPECT_EQ(item.GetStretchWidth(), 0);
    // False means nothing changed: this call repeats the current size, the next has a negative
    // width.
    EXPECT_FALSE(item.SetSize(30, 40));
    EXPECT_FALSE(item.SetSize(-1, 40));
    EXPECT_TRUE(item.SetStretchSize(0, 70));  // 0 keeps the natural width
    EXPECT_EQ(*item.GetBoundsPtr(), (Rect{5, 6, 35, 76}));
}

TEST_F(RectItemTest, BlendModesDrawOrRefuse) {
    struct Case {
        int mode;
        uint32_t argb;
        int setResult, drawResult;
        uint32_t after;  // over 0x404040
    };
    // For 0x80 this gives (128 x 128 + 127) / 255 = 64, so addHalf is 0x40 + 64 = 0x80.
    const auto half = [](uint32_t c) { return (c * 128 + 127) / 255; };
    const uint32_t addHalf = 0x40 + half(0x80);
    const Case cases[] = {
        {0, 0xFF102030, 0, 0, 0x102030},
        {1, 0xFFFFFFFF, 0, 2, 0x404040},
        {2, 0x00808080, 0, 0, 0x404040},                                // add at opacity 0: nothing
        {2, 0x80808080, 0, 0, addHalf << 16 | addHalf << 8 | addHalf},  // (c x 128 + 127) / 255
        {2, 0xFFF0F0F0, 0, 0, 0xFFFFFF},
        {3, 0xFF102030, 0, 0, 0x302010},
        {4, 0xFF102030, 1, 0, 0x102030},  // refused: stays at blend
    };
    // Add clamps per channel (0x40 + 0xF0 stops at 0xFF) and subtract works per channel (0x40 -
    // 0x10 = 0x30 in red). Mode 1 can be set, but Draw then returns 2 and leaves the target alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " argb " << std::hex << c.argb);
        Target(0xFF404040);
        RectItem item;
        item.Setup(8, 8, c.argb, 0, 0);
        EXPECT_EQ(item.SetBlendMode(c.mode), c.setResult);
        EXPECT_EQ(item.Draw(&target, nullptr), c.drawResult);
        EXPECT_EQ(Rgb(3, 3), c.after);
        EXPECT_EQ(Rgb(8, 8), 0x404040u);
    }
}

TEST_F(RectItemTest, HitTestAndIntersectNeedAWidth) {
    RectItem item, other;
    item.Setup(10, 10, 0xFF000000, 10, 10);
    // Shares exactly one pixel with item, the one at (19, 19).
    other.Setup(5, 5, 0xFF000000, 19, 19);
    struct Case {
        int32_t x, y;
        bool hit;
    };
    for (const Case& c : {Case{10, 10, true}, Case{19, 19, true}, Case{20, 15, false}, Case{9, 15, false}})
        EXPECT_EQ(item.HitTest(c.x, c.y, true), c.hit) << c.x << "," << c.y;
    EXPECT_TRUE(item.Intersects(&other));
    other.SetPosition(20, 19);
    EXPECT_FALSE(item.Intersects(&other));  // touching edges have no area
    EXPECT_FALSE(item.Intersects(nullptr));
    // The point (12, 12) lies inside the stretched 10 x 10 area, yet a natural width of 0 still
    // rules out hits and overlaps.
    RectItem empty;
    empty.Setup(0, 10, 0xFF000000, 10, 10);
    empty.SetStretchSize(10, 10);
    EXPECT_FALSE(empty.HitTest(12, 12, false));
    EXPECT_FALSE(empty.Intersects(&item));
}

TEST_F(RectItemTest, SubtractAcrossBandsSubtractsOnce) {
    // 30 x 300 dirty area: bands of 128, 128 and 44 rows cut the rectangle.
    Target(0xFF808080, 30, 300);
    Layer layer;
    layer.SetTarget(&target, false);
    layer.SetBackgroundPixel(0xFF808080, false);
    RectItem item;
    item.Setup(30, 300, 0xFF101010, 0, 0);
    item.SetBlendMode(RectItem::kSubtract);
    layer.GetDrawList()->Insert(&item, 0, 0);
    ASSERT_EQ(layer.Redraw(nullptr, nullptr, 0, 0), 0);
    // Rows on both sides of each band cut: 0x80 - 0x10 = 0x70, while a row subtracted twice would
    // read 0x60.
    for (int y : {0, 127, 128, 255, 256, 299}) EXPECT_EQ(Rgb(5, y), 0x707070u) << y;
}

TEST_F(RectItemTest, InvalidateImageRectClampsToTheItem) {
    Layer layer;
    layer.SetTarget(&target, false);
    RectItem item;
    item.Setup(10, 10, 0xFF000000, 20, 30);
    // Cut to the 10 x 10 item this is {0, 2, 10, 4}, written back to r; moved by (20, 30) it is
    // the dirty rect {20, 32, 30, 34}.
    Rect r{-5, 2, 50, 4};
    EXPECT_FALSE(item.InvalidateImageRect(&r));  // in no list
    layer.GetDrawList()->Insert(&item, 0, 0);
    EXPECT_TRUE(item.InvalidateImageRect(&r));
    EXPECT_EQ(r, (Rect{0, 2, 10, 4}));
    EXPECT_EQ(layer.GetDirtyRects().Rects(), (std::vector<Rect>{{20, 32, 30, 34}}));
    // Starts at x = 10, the exclusive right edge, so nothing is left after clamping.
    Rect outside{10, 0, 20, 5};
    EXPECT_FALSE(item.InvalidateImageRect(&outside));
}

// Scripts place rectangles anywhere in the 32-bit range: the far edge stops at
// the range's end, moves stop there too, and nothing lands on the target.
TEST_F(RectItemTest, PlacesAtTheEndsOfTheRangeHoldThere) {
    struct Case {
        int32_t x, y, dx, dy;
        Rect setUp, moved;
    } cases[] = {
        {INT32_MAX - 5,
         INT32_MIN,
         100,
         -100,
         {INT32_MAX - 5, INT32_MIN, INT32_MAX, INT32_MIN + 10},
         {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN + 10}},
        {INT32_MIN,
         INT32_MAX,
         INT32_MIN,
         INT32_MAX,
         {INT32_MIN, INT32_MAX, INT32_MIN + 10, INT32_MAX},
         {INT32_MIN, INT32_MAX, INT32_MIN + 10, INT32_MAX}},
    };
    for (const Case& c : cases) {
        Layer layer;
        layer.SetTarget(&target, false);
        RectItem item;
        item.Setup(10, 10, 0xFFFF0000, c.x, c.y);
        EXPECT_EQ(*item.GetBoundsPtr(), c.setUp);
        layer.GetDrawList()->Insert(&item, 0, 0);
        item.MoveBy(c.dx, c.dy);
        EXPECT_EQ(*item.GetBoundsPtr(), c.moved);
        Rect r{0, 0, 10, 10};
        item.InvalidateImageRect(&r);
        item.SetStretchSize(INT32_MAX, INT32_MAX);
        // The second case starts at INT32_MIN, and INT32_MIN + INT32_MAX is -1, still left of the
        // target; the first would overflow and stops at INT32_MAX.
        EXPECT_EQ(item.GetBoundsPtr()->right, c.dx > 0 ? INT32_MAX : -1);
        Rect out{};
        item.Draw(&target, &out);
        EXPECT_EQ(Rgb(0, 0), 0x404040u);
    }
}

}  // namespace
}  // namespace pmk
