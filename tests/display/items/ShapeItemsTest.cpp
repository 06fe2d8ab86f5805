// Triangle and vertex-list items, and the state items between render items.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "display/items/GradientQuadItem.h"
#include "display/items/StateItems.h"
#include "display/items/TriangleItem.h"
#include "display/items/VertexListItem.h"
#include "graphics/TrigTables.h"
#include "tests/support/FakeDirect3D.h"

namespace pmk {
namespace {

using namespace platform;
using Point = std::pair<float, float>;

// Works for any item whose Vertices() entries have x and y. It does not ask the item for its
// count, so n must not exceed the vertices held.
template <class Item>
std::vector<Point> Points(const Item& item, int n) {
    std::vector<Point> p;
    for (int i = 0; i < n; ++i) p.emplace_back(item.Vertices()[i].x, item.Vertices()[i].y);
    return p;
}

class ShapeItemsTest : public ::testing::Test {
protected:
    // The tables are a local static, so the global pointer stays valid after this function returns
    // and for every test of the suite.
    static void SetUpTestSuite() {
        static TrigTables tables;
        gTrigTables = &tables;
    }
    testsupport::DesktopScope desktop_;
    Display display_;
};

TEST_F(ShapeItemsTest, OffsetsArePlacedAndScaledFromTheirMinimum) {
    struct Case {
        int32_t scale;
        std::vector<Point> points;
    };
    // At 0x10000, which is scale 1, offsets are added to the position unchanged: x 10 gives 110.
    // At 0x20000 the smallest offset is taken off before scaling: x 20 gives 100 + (20 - 10) * 2 =
    // 120, and x 10 lands on 100. Both item types must agree.
    for (const Case& c :
         {Case{0x10000, {{110, 100}, {120, 110}, {110, 120}}}, Case{0x20000, {{100, 100}, {120, 120}, {100, 140}}}}) {
        TriangleItem t;
        ASSERT_EQ(t.Setup(10, 0, 20, 10, 10, 20, 0xFF102030u, 0, 0), 0);
        t.SetStretchSizeAndPosition(c.scale, 0, 100, 100);
        EXPECT_EQ(Points(t, 3), c.points) << c.scale;
        int32_t xs[3] = {10, 20, 10}, ys[3] = {0, 10, 20};
        VertexListItem list;
        ASSERT_EQ(list.Build(3, xs, ys, 0xFF102030u, kPrimitiveTriangleList, false), 0);
        list.SetStretchSizeAndPosition(c.scale, 0, 100, 100);
        EXPECT_EQ(Points(list, 3), c.points) << c.scale;
    }
}

TEST_F(ShapeItemsTest, IndicesOutsideTheShapeAreRefused) {
    TriangleItem t;
    // An alpha of 0x80 in the colour is enough to switch blending on.
    ASSERT_EQ(t.Setup(0, 0, 10, 0, 0, 10, 0x80FFFFFFu, 0, 0), 0);
    EXPECT_EQ(t.Blend().enable, 1);
    for (int32_t index : {3, -1}) {
        EXPECT_FALSE(t.SetVertex(index, 5, 5)) << index;
        EXPECT_FALSE(t.SetVertexColor(index, 0)) << index;
        EXPECT_FALSE(t.SetVertexAlpha(index, 0)) << index;
    }
    EXPECT_TRUE(t.SetVertex(2, 5, 5));
    // Alpha is limited to 255. Cut to its low byte instead, 300 would become 44.
    t.SetAlpha(300);
    EXPECT_EQ(t.Vertices()[0].diffuse >> 24, 255u);

    int32_t one[1] = {0};
    VertexListItem list;
    // Before Build there are no vertices to colour, so the call is refused.
    EXPECT_FALSE(list.SetColor(0));
    ASSERT_EQ(list.Build(1, one, one, 0xFFFFFFFFu, 1, false), 0);
    // A line sets two points, and this list holds one vertex.
    EXPECT_FALSE(list.SetLine(0, 0, 1, 1));
    EXPECT_FALSE(list.SetVertex(1, 0, 0));
    EXPECT_TRUE(list.SetVertex(0, 3, 4));
}

TEST_F(ShapeItemsTest, BuildRefusesBadCountsAndTypes) {
    int32_t xs[2] = {0, 1}, ys[2] = {0, 1};
    struct Case {
        int32_t count;
        uint8_t type;
        int result;
    };
    // Types 1 to 6 are accepted, so 0 and 7 are the nearest values outside. A refused Build leaves
    // a count of 0.
    for (const Case c : {Case{0, 1, 1}, Case{-4, 1, 1}, Case{2, 0, 1}, Case{2, 7, 1}, Case{2, 6, 0}, Case{2, 1, 0}}) {
        VertexListItem list;
        EXPECT_EQ(list.Build(c.count, xs, ys, 0xFFFFFFFFu, c.type, false), c.result) << c.count << " " << int(c.type);
        EXPECT_EQ(list.Count(), c.result == 0 ? c.count : 0);
    }
    // Handed-over arrays belong to the item, refused or built (a leak shows under the sanitiser).
    VertexListItem adopted;
    // The last argument hands the arrays over, so they must come from new[]. The refused call
    // still has to free them, and the third call must also release what the second one left. The
    // arrays in the loop above are on the stack and therefore pass false.
    EXPECT_EQ(adopted.Build(0, new int32_t[2], new int32_t[2], 0, 1, true), 1);
    EXPECT_EQ(adopted.Build(2, new int32_t[2]{1, 2}, new int32_t[2]{3, 4}, 0, 1, true), 0);
    EXPECT_EQ(adopted.Build(2, new int32_t[2]{1, 2}, new int32_t[2]{3, 4}, 0, 1, true), 0);
}

TEST_F(ShapeItemsTest, TriangleTurnsAboutTheMeanOfItsOffsets) {
    TriangleItem t;
    ASSERT_EQ(t.Setup(0, 0, 30, 0, 0, 30, 0xFFFFFFFFu, 100, 100), 0);
    // The offsets average to (10, 10), and 128 is a quarter turn that takes an offset (x, y) from
    // that centre to (y, -x). The first corner lies at (-10, -10), turns to (-10, 10) and ends at
    // (100, 120).
    t.SetRotation(128, 4);  // about (110, 110)
    EXPECT_EQ(Points(t, 3), (std::vector<Point>{{100, 120}, {100, 90}, {130, 120}}));
    // Moving places the corners upright again, even by a distance of zero; the rotation is not
    // kept.
    t.MoveBy(0, 0);
    EXPECT_EQ(Points(t, 3), (std::vector<Point>{{100, 100}, {130, 100}, {100, 130}}));
}

TEST_F(ShapeItemsTest, StateItemsSendOnlyWhatTheySet) {
    ASSERT_EQ(testsupport::OpenWithFakeDirect3D(desktop_, display_, {}), 0);
    platform::Direct3DDevice* device = display_.GetDevice();
    RenderStateItem* states = nullptr;
    ASSERT_EQ(display_.CreateRenderStateItem(&states), 0);
    // Clears what opening the display and creating the item may have logged, so that the checks
    // see this item's calls alone.
    device->ClearCalls();
    EXPECT_EQ(states->Render(nullptr, nullptr, &display_), 0);
    EXPECT_TRUE(device->Calls().empty());
    // A missing display is an error even when there is nothing to send.
    EXPECT_EQ(states->Render(nullptr, nullptr, nullptr), 1);
    states->Set(RenderStateItem::kCull, 1);
    states->Set(RenderStateItem::kAlphaFunc, 7);
    EXPECT_EQ(states->Render(nullptr, nullptr, &display_), 0);
    std::vector<uint32_t> sent;
    for (const auto& c : device->Calls()) sent.push_back(c.state);
    EXPECT_EQ(sent, (std::vector<uint32_t>{D3DRENDERSTATE_CULLMODE, D3DRENDERSTATE_ALPHAFUNC}));

    BlendStageItem* stage = nullptr;
    ASSERT_EQ(display_.CreateBlendStageItem(&stage), 0);
    stage->Set(BlendStageItem::kColorOp, 4);
    stage->SetTextureFactor(0x11223344);
    // Hiding holds back the values but keeps them: they are sent once the item is visible again.
    stage->SetVisible(false);
    device->ClearCalls();
    EXPECT_EQ(stage->Render(nullptr, nullptr, &display_), 0);
    EXPECT_TRUE(device->Calls().empty());
    stage->SetVisible(true);
    EXPECT_EQ(stage->Render(nullptr, nullptr, &display_), 0);
    sent.clear();
    for (const auto& c : device->Calls()) sent.push_back(c.state);
    // The texture factor is a render state, while the colour operation belongs to a texture stage.
    // The list compares only the state numbers, in the order sent.
    EXPECT_EQ(sent, (std::vector<uint32_t>{D3DTSS_COLOROP, D3DRENDERSTATE_TEXTUREFACTOR}));
    Rect bounds;
    EXPECT_FALSE(stage->GetBounds(&bounds));

    // Shapes draw untextured: the stage texture is unbound; the test device refuses the draw.
    TriangleItem* triangle = nullptr;
    ASSERT_EQ(display_.CreateTriangleItem(&triangle, 0, 0, 10, 0, 0, 10, 0xFFFFFFFFu, 0, 0), 0);
    // Code 4 is the expected answer here, since it means that Render got as far as the draw call.
    EXPECT_EQ(triangle->Render(nullptr, nullptr, &display_), 4);
    VertexListItem* list = nullptr;
    // A count of 0 makes Build fail, and the display then passes the code on and leaves the
    // pointer null.
    EXPECT_EQ(display_.CreateVertexListItem(&list, 0, new int32_t[1], new int32_t[1], 0, 1, true), 1);
    EXPECT_EQ(list, nullptr);
    Display noDevice;
    // This display was never opened, and a missing device has its own code, 2.
    EXPECT_EQ(triangle->Render(nullptr, nullptr, &noDevice), 2);
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

TEST_F(ShapeItemsTest, GradientCornersAndBlending) {
    GradientQuadItem g;
    // Set before Setup on purpose: Setup must overwrite it with the colour's own alpha, 0xFF,
    // which leaves blending off.
    g.SetCornerAlpha(0, 10);
    ASSERT_EQ(g.Setup(100, 50, 0xFFFF0000u, 5, 5), 0);
    EXPECT_EQ(g.Blend().enable, 0);  // opaque, whatever a corner said before
    g.SetCornerColors(0xFF0000, 0xFF0000, 0, 0);
    EXPECT_EQ(g.Vertices()[0].diffuse & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(g.Vertices()[3].diffuse & 0xFFFFFF, 0u);
    // Corners are numbered 0 to 3, so both calls with 7 change nothing and corner 3 stays black.
    g.SetCornerAlpha(7, 3);
    g.SetCornerColor(7, 0x123456);
    EXPECT_EQ(g.Vertices()[3].diffuse & 0xFFFFFF, 0u);
    ASSERT_EQ(g.Setup(100, 50, 0x40FFFFFFu, 0, 0), 0);
    EXPECT_EQ(g.Blend().src, kBlendSrcAlpha);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.Vertices()[i].diffuse >> 24, 0x40u);
    // Anchor 4 is the centre, (50, 25) for this 100 x 50 quad. The top left corner is (-50, -25)
    // away from it, turns to (-25, 50) and lands on (25, 75).
    g.SetRotation(128, 4);
    EXPECT_EQ(Points(g, 4), (std::vector<Point>{{25, 75}, {25, -25}, {75, 75}, {75, -25}}));
    g.MoveBy(0, 0);
    EXPECT_EQ(Points(g, 4), (std::vector<Point>{{0, 0}, {100, 0}, {0, 50}, {100, 50}}));
    EXPECT_TRUE(g.HitTest(0, 0, true));
    // The right edge is exclusive: a width of 100 covers x from 0 to 99.
    EXPECT_FALSE(g.HitTest(100, 0, false));
}

}  // namespace
}  // namespace pmk
