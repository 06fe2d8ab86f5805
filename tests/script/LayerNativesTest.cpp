// Layer and draw-list natives: a canvas's own list and overlay addressed as
// one scene, the background calls, and the answers for objects without a layer.
#include "script/natives/LayerNatives.h"

#include <gtest/gtest.h>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "display/scene/RectItem.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/DrawingTables.h"

namespace pmk {
namespace {

// A handle value written by hand instead of obtained from HandleOf; the natives have to answer it
// the way they answer 0.
constexpr int32_t kForged = 0x40012345;

// Gives each test two canvases, one whose layer has an overlay list and one whose layer has only
// its own list, plus three identical items that start in no list. The tests pass handles to the
// natives and then look at the same objects through pointers.
class LayerNatives : public testsupport::NativeCall {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        NativeCall::SetUp();
        // The last argument of 2 gives this canvas an overlay list. The plain canvas below has a
        // layer but no overlay, which is what the answer 4 of native 409 needs.
        ASSERT_EQ(withOverlay.Create(64, 48, 32, 2), 0);
        ASSERT_EQ(plain.Create(64, 48, 32, true), 0);
        // Canvases get their handles as ImageBase and items as Drawable. Tests pass an item handle
        // where a canvas or an image is expected to reach the wrong-object answers.
        overlayCanvas = ScriptHandles().HandleOf<ImageBase>(&withOverlay);
        plainCanvas = ScriptHandles().HandleOf<ImageBase>(&plain);
        for (RectItem& r : items) r.Setup(8, 8, 0xFF00FF00, 0, 0);
        for (int i = 0; i < 3; ++i) item[i] = ScriptHandles().HandleOf<Drawable>(&items[i]);
    }
    Layer* L() { return withOverlay.GetLayer(); }
    DrawList* Own() { return L()->GetDrawList(); }
    DrawList* Overlay() { return L()->GetOverlayList(); }

    // The canvases are declared before the items, so the items are destroyed first, while the
    // lists that may still hold them exist.
    DcCanvas withOverlay;
    MemoryCanvas plain;
    int32_t overlayCanvas = 0, plainCanvas = 0;
    RectItem items[3];
    int32_t item[3] = {};
};

// Slots of 409 as used here: canvas, item, priority, group, then 1 for the overlay or 0 for the
// own list.
TEST_F(LayerNatives, InsertGoesToTheAskedListOrSaysWhyNot) {
    ASSERT_NE(Overlay(), nullptr);
    // -1 as the priority: the own list at 0, group 0, whatever the overlay slot says.
    EXPECT_EQ(Call(409, {overlayCanvas, item[0], -1, 5, 1}), 0);
    EXPECT_NE(Own()->Find(&items[0]), nullptr);
    EXPECT_EQ(Own()->Find(&items[0])->group, 0);
    EXPECT_EQ(Call(409, {overlayCanvas, item[1], 3, 5, 1}), 0);
    ASSERT_NE(Overlay()->Find(&items[1]), nullptr);
    EXPECT_EQ(Overlay()->Find(&items[1])->priority, 3u);
    EXPECT_EQ(Call(410, {overlayCanvas, item[2], 3, 6, 0}), 0);
    EXPECT_EQ(Own()->Find(&items[2])->group, 6);

    // The item sits in the overlay while this call asks for the own list, so being in either list
    // is enough for the refusal.
    EXPECT_EQ(Call(409, {overlayCanvas, item[1], 1, 0, 0}), 2);  // already listed
    EXPECT_EQ(Call(409, {overlayCanvas, 0, 1, 0, 0}), 1);
    EXPECT_EQ(Call(409, {plainCanvas, item[0], 1, 0, 1}), 4);  // no overlay: nothing inserted
    // A missing overlay must not make the item fall back into the canvas's own list.
    EXPECT_EQ(plain.GetLayer()->GetDrawList()->Find(&items[0]), nullptr);
}

// One item goes into each list and the third into neither, so the calls, which carry no list slot,
// must search both.
TEST_F(LayerNatives, RemoveAndPriorityLookInTheOwnListThenTheOverlay) {
    Call(409, {overlayCanvas, item[0], 2, 0, 0});
    Call(409, {overlayCanvas, item[1], 2, 0, 1});
    // 414 answers 1 when it found the item and 0 when neither list holds it, as for the third item
    // below.
    EXPECT_EQ(Call(414, {overlayCanvas, item[1], 9, 0}), 1);
    EXPECT_EQ(Overlay()->Find(&items[1])->priority, 9u);
    EXPECT_EQ(Call(414, {overlayCanvas, item[2], 9, 0}), 0);
    EXPECT_EQ(Call(411, {overlayCanvas, item[1]}), 1);
    EXPECT_EQ(Overlay()->Find(&items[1]), nullptr);
    // The second removal finds nothing, so 411 answers 0 and not an error code.
    EXPECT_EQ(Call(411, {overlayCanvas, item[1]}), 0);
    EXPECT_EQ(Call(411, {overlayCanvas, item[0]}), 1);
}

// Both items are in group 1, one per list, and only the first carries tag 4, so the tag tells them
// apart while the group matches both.
TEST_F(LayerNatives, KeyedCallsCoverBothLists) {
    items[0].SetOwnerTag(4);
    Call(409, {overlayCanvas, item[0], 2, 1, 0});
    Call(409, {overlayCanvas, item[1], 2, 1, 1});
    // Group 0xffff: every group and tag, without inversion, whatever the last slots say.
    EXPECT_EQ(Call(417, {overlayCanvas, 0, -1, 0xFFFF, 77, 1}), 0);
    EXPECT_FALSE(items[0].IsVisible());
    EXPECT_FALSE(items[1].IsVisible());
    // Group 1 with tag 4, not inverted, shows the first item again; the second matches the group
    // but not the tag and stays hidden.
    EXPECT_EQ(Call(417, {overlayCanvas, 1, -1, 1, 4, 0}), 0);
    EXPECT_TRUE(items[0].IsVisible());
    EXPECT_FALSE(items[1].IsVisible());

    EXPECT_EQ(Call(413, {overlayCanvas, -1, 4, 1}), 0);  // all but tag 4
    EXPECT_EQ(Overlay()->Find(&items[1]), nullptr);
    EXPECT_NE(Own()->Find(&items[0]), nullptr);
    // Put back so that 416 has an item to clear in each list.
    Call(409, {overlayCanvas, item[1], 2, 1, 1});
    EXPECT_EQ(Call(416, {overlayCanvas}), 0);
    EXPECT_TRUE(Own()->IsEmpty());
    EXPECT_TRUE(Overlay()->IsEmpty());
}

TEST_F(LayerNatives, BackgroundColourModesAndOffset) {
    ImageSurface back;
    ASSERT_EQ(back.Create(64, 48, 32, 0), 0);
    const int32_t backHandle = ScriptHandles().HandleOf<ImageBase>(&back);
    EXPECT_EQ(Call(418, {overlayCanvas, backHandle, 0, 0, 0}), 1);
    // The refused call leaves the earlier background in place: the query further down still
    // returns backHandle.
    EXPECT_EQ(Call(418, {overlayCanvas, item[0], 0, 0, 0}), 0);  // an object without an image

    // Mode 2 stores the word; the image stays shown.
    EXPECT_EQ(Call(419, {overlayCanvas, 0x112233, 2}), 1);
    // Words in script memory for the results of 424, which takes their addresses; the slots for
    // the other results are passed as 0.
    const uint32_t image = Int(), r = Int();
    EXPECT_EQ(Call(424, {overlayCanvas, A(image), 0, 0, A(r), 0, 0}), 1);
    EXPECT_EQ(Word(image), backHandle);
    // The red byte is the highest of the three: 0x112233 gives 0x11, and 0x445566 below gives
    // 0x44.
    EXPECT_EQ(Word(r), 0x11);
    // Mode 0 shows the colour.
    EXPECT_EQ(Call(419, {overlayCanvas, 0x445566, 0}), 1);
    Call(424, {overlayCanvas, A(image), 0, 0, A(r), 0, 0});
    // The word held backHandle from the first query, so reading 0 proves that the native wrote it
    // and did not just skip it.
    EXPECT_EQ(Word(image), 0);
    EXPECT_EQ(Word(r), 0x44);

    // The background calls above may have left dirty rectangles; clearing them makes the counts
    // below depend on 420 alone.
    L()->ClearDirty();
    EXPECT_EQ(Call(420, {overlayCanvas, 0, 0}), 0);  // unchanged: nothing dirty
    EXPECT_EQ(L()->GetDirtyRects().Count(), 0);
    EXPECT_EQ(Call(420, {overlayCanvas, 5, 0}), 0);
    EXPECT_GT(L()->GetDirtyRects().Count(), 0);
}

TEST_F(LayerNatives, BackgroundViewCallsReadTheirSlots) {
    ImageSurface back;
    ASSERT_EQ(back.Create(64, 48, 32, 0), 0);
    ASSERT_EQ(Call(418, {overlayCanvas, ScriptHandles().HandleOf<ImageBase>(&back), 0, 0, 0}), 1);
    // 0xffff first: the whole background; the rest of the rectangle is not read.
    EXPECT_EQ(Call(421, {overlayCanvas, 0, 0, 32, 24, 0xFFFF, 9, 9, 9}), 1);
    EXPECT_EQ(L()->GetStretchSourceRect(), (Rect{0, 0, 64, 48}));
    EXPECT_EQ(Call(421, {overlayCanvas, 0, 0, 32, 24, 8, 8, 40, 32}), 1);
    EXPECT_EQ(L()->GetStretchSourceRect(), (Rect{8, 8, 40, 32}));
    EXPECT_EQ(L()->GetStretchWidth(), 32);
    EXPECT_EQ(Call(421, {overlayCanvas, 0, 0, 32, 24, 8, 8, 40, 32}), 0);  // the same view

    EXPECT_EQ(Call(422, {overlayCanvas, 7, 5, 6}), 1);
    EXPECT_EQ(L()->GetPivotX(), 5);
    // A script slot is a 32-bit integer, so the zoom travels as the bit pattern of a float, while
    // the angle 128 is a plain integer.
    EXPECT_EQ(Call(423, {overlayCanvas, 0, 0, 128, F(1.5f)}), 1);
    EXPECT_EQ(L()->GetRotationAngle(), 128);
    EXPECT_DOUBLE_EQ(L()->GetRotationZoom(), 1.5);

    L()->ClearDirty();
    // The rectangle starts outside the canvas at -10, -10 and still leaves one dirty rectangle.
    EXPECT_EQ(Call(426, {overlayCanvas, -10, -10, 8, 8}), 1);
    ASSERT_EQ(L()->GetDirtyRects().Count(), 1);
    // 425 leaves the dirty rectangles alone, since the first 428 still has work to do and only the
    // second answers -1.
    EXPECT_EQ(Call(425, {overlayCanvas}), 0);
    EXPECT_EQ(Call(428, {overlayCanvas}), 0);
    EXPECT_EQ(Call(428, {overlayCanvas}), -1);  // nothing dirty any more
}

// Runs 20 natives against 5 unsuitable handles, 100 calls in all. The answer depends on the native
// and not on why the handle is unsuitable, so a change to one row changes what scripts see.
TEST_F(LayerNatives, ObjectsWithoutALayerGetEachRowsAnswer) {
    // A real canvas created without a layer, unlike the surface and the font, which are not
    // canvases at all.
    MemoryCanvas layerless;
    ASSERT_EQ(layerless.Create(16, 16, 32, false), 0);
    ImageSurface surface;
    ASSERT_EQ(surface.Create(16, 16, 32, 0), 0);
    testsupport::BoxGlyphFont font(16);
    const int32_t bad[] = {0, ScriptHandles().HandleOf<ImageBase>(&layerless),
                           ScriptHandles().HandleOf<ImageBase>(&surface), ScriptHandles().HandleOf<FontBase>(&font),
                           kForged};
    struct Row {
        uint32_t native;
        std::vector<int32_t> rest;
        int32_t answer;
    };
    const std::vector<Row> rows = {
        {409, {item[0], 0, 0, 0}, -1},
        {410, {item[0], 0, 0, 0}, -1},
        {411, {item[0]}, 0},
        {412, {0, 0}, 0},
        {414, {item[0], 1, 0}, 0},
        {416, {}, 0},
        {417, {1, -1, 0xFFFF}, 0},
        {418, {0, 0, 0, 0}, 0},
        {419, {0, 0}, 0},
        {420, {1, 1}, -1},
        {421, {0, 0, 8, 8, 0xFFFF}, -1},
        {422, {4, 0, 0}, -1},
        {423, {0, 0, 0, F(1.0f)}, -1},
        {424, {0, 0, 0, 0, 0, 0}, 0},
        {425, {}, -1},
        {426, {0, 0, 4, 4}, 0},
        {428, {}, -1},
        {429, {0, 0, 0, 0}, -2},
        {430, {1, 1}, -1},
        {431, {1}, -1},
    };
    for (const Row& r : rows) {
        for (int32_t object : bad) {
            // The object under test is always slot 0; the row supplies the slots after it.
            std::vector<int32_t> slots{object};
            slots.insert(slots.end(), r.rest.begin(), r.rest.end());
            EXPECT_EQ(Call(r.native, slots), r.answer) << r.native << " with " << object;
        }
    }
    EXPECT_FALSE(faulted);
    // The insert rows named this item, so it must still belong to no list.
    EXPECT_EQ(items[0].GetOwnerList(), nullptr);
}

TEST_F(LayerNatives, RenderAndSwitches) {
    ImageSurface snapshot;
    ASSERT_EQ(snapshot.Create(64, 48, 32, 0), 0);
    const int32_t snap = ScriptHandles().HandleOf<ImageBase>(&snapshot);
    EXPECT_EQ(Call(429, {overlayCanvas, snap, 0, 0, 1}), 0);
    // A handle that is no image is refused as the target with -1; an object without a layer as the
    // source gives -2 in the table above.
    EXPECT_EQ(Call(429, {overlayCanvas, item[0], 0, 0, 1}), -1);
    EXPECT_EQ(Call(430, {overlayCanvas, 1, 0}), 0);
    EXPECT_EQ(L()->hideDrawList, 1);
    EXPECT_EQ(L()->hideOverlayList, 0);
    // Any nonzero value counts as on: 5 is stored as 1.
    EXPECT_EQ(Call(431, {overlayCanvas, 5}), 0);
    EXPECT_EQ(L()->hideBackground, 1);

    // The flag is a global shared with other tests, so its value is saved here and restored after
    // the check.
    const uint8_t banded = gBandedRedraw;
    EXPECT_EQ(Call(432, {0}), 0);
    EXPECT_EQ(gBandedRedraw, 0);
    gBandedRedraw = banded;

    EXPECT_EQ(Call(427, {plainCanvas, 0}), 1);  // the previous mode
    // Answers the 0 set by the call before it and puts mode 1 back.
    EXPECT_EQ(Call(427, {plainCanvas, 1}), 0);
    EXPECT_EQ(Call(427, {item[0], 1}), 0);
}

}  // namespace
}  // namespace pmk
