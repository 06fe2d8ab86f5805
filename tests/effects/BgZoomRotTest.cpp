// Zoom and rotation of a layer's background view, and their assists.
#include <gtest/gtest.h>

#include "effects/background/BgRotEffect.h"
#include "effects/background/BgZoomEffect.h"
#include "effects/background/ZoomView.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::EffectScene;

// These effects change which part of the background the layer shows, or its angle and zoom, so the
// tests read the layer's view values instead of pixels. The view outlives the effect that set it,
// which is why loops over several cases put it back between them.
class BgZoomRot : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override { scene.SetBackground(640, 480); }
    Rect Source() const { return scene.Current()->GetStretchSourceRect(); }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    TimerTaskList list;
    EffectScene scene{640, 480};
};

// The given centre keeps its place on the screen: at zoom 2 the view is 320 by 240 and its left
// edge is cx - cx/2, so 0, 320 and 160 for the three cases.
TEST_F(BgZoomRot, ZoomTwoEndsOnTheQuarterAtTheCentreGiven) {
    struct Case {
        int32_t cx, cy;
        Rect end;  // left, top, right, bottom
    } cases[] = {{0, 0, {0, 0, 320, 240}}, {640, 480, {320, 240, 640, 480}}, {320, 240, {160, 120, 480, 360}}};
    for (const Case& c : cases) {
        BgZoomEffect* e = static_cast<BgZoomEffect*>(BgZoomEffect::Create(0));
        ASSERT_EQ(e->Setup(&list, scene.Target(), {c.cx, c.cy, ToArgWord("2.0"), 0, 1000}), 0);
        int32_t x = -1, y = -1, w = -1, h = -1;
        // The effect writes its end view through the four pointers, as position and size, before
        // any update has run. The next line turns the size into right and bottom edges to match
        // the table.
        EXPECT_EQ(e->Query({ToArgWord(&x), ToArgWord(&y), ToArgWord(&w), ToArgWord(&h)}), 0);
        EXPECT_EQ((Rect{x, y, x + w, y + h}), c.end);
        // The first update starts the timeline, whatever its time: begun at 10, the 1000 ms end at
        // 1010.
        list.RunDue(10);
        list.RunDue(1010);
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_EQ(Source(), c.end) << c.cx;
        scene.Current()->SetBackgroundStretch(0, 0, 0, 0, nullptr);  // back to the whole view
    }
}

TEST_F(BgZoomRot, EasingCoversAQuarterOrThreeQuartersAtHalfTime) {
    struct Case {
        const char* easing;
        int32_t left;  // start 0, end 320 (centred at 640, 480 with zoom 2)
    } cases[] = {{nullptr, 160}, {"2", 80}, {"-2", 240}};
    // The left edge goes from 0 to 320, so at half time it is 320 times the eased fraction: 0.5
    // gives 160, 0.25 gives 80 and 0.75 gives 240.
    for (const Case& c : cases) {
        auto* e = BgZoomEffect::Create(0);
        ASSERT_EQ(e->Setup(&list, scene.Target(), {640, 480, ToArgWord("2"), ToArgWord(c.easing), 1000}), 0);
        list.RunDue(100);
        list.RunDue(600);
        EXPECT_EQ(Source().left, c.left) << (c.easing ? c.easing : "linear");
        // Only half the duration has passed, so the effect is still listed and has to go before
        // the next case starts another on the same layer.
        list.Kill(e);
        list.RunDue(601);
        scene.Current()->SetBackgroundStretch(0, 0, 0, 0, nullptr);
    }
}

TEST_F(BgZoomRot, ZoomRefusalsAndTheAtOnceEnd) {
    struct Case {
        bool withList;
        const char* zoom;
        uint32_t duration;
        int code;
    } cases[] = {{false, "2", 100, 1}, {true, "0", 100, 1},     {true, "nan", 100, 1}, {true, "1e300", 100, 1},
                 {true, "-2", 100, 2},   {true, "1e-300", 100, 1}, {true, "2", 0, -1}};  // no view for -2
    // Code 1 covers the absent list and zooms that are zero, not a number or out of range; -2 is
    // read as a number but refused with 2. A duration of 0 returns -1 without listing the effect,
    // so the test releases that one too. It must stay the last case, as the view it sets is
    // checked after the loop.
    for (const Case& c : cases) {
        auto* e = BgZoomEffect::Create(0);
        EXPECT_EQ(e->Setup(c.withList ? &list : nullptr, scene.Target(), {0, 0, ToArgWord(c.zoom), 0, c.duration}),
                  c.code);
        e->Release();
    }
    EXPECT_EQ(Source(), (Rect{0, 0, 320, 240}));  // the -1 case applied its end
    EXPECT_EQ(list.Count(), 0u);
    EffectScene bare(64, 48);
    auto* e = BgZoomEffect::Create(0);
    EXPECT_EQ(e->Setup(&list, bare.Target(), {0, 0, 0, 0, 100}), 2);  // no background
    e->Release();
}

TEST_F(BgZoomRot, RotationOfANeverTurnedLayerStartsAtAngleZero) {
    auto* e = BgRotEffect::Create(0);
    ASSERT_EQ(e->Setup(&list, scene.Target(), {100, 50, 128, ToArgWord("2.0"), 0, 1000}), 0);
    list.RunDue(0);
    EXPECT_EQ(scene.Current()->GetRotationAngle(), 0);
    list.RunDue(500);
    // Half of the way from 0 to 128, while the zoom is 1 + 0.5 * (2 - 1) = 1.5.
    EXPECT_EQ(scene.Current()->GetRotationAngle(), 64);
    EXPECT_DOUBLE_EQ(scene.Current()->GetRotationZoom(), 1.5);
    EXPECT_EQ(scene.Current()->GetTransformX(), 50);
    list.RunDue(1000);
    EXPECT_EQ(scene.Current()->GetRotationAngle(), 128);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(BgZoomRot, RotationRefusesWithoutBackground) {
    EffectScene bare(64, 48);
    auto* e = BgRotEffect::Create(0);
    // Neither refusal lists the effect, so one object serves both calls and is released once.
    EXPECT_EQ(e->Setup(&list, bare.Target(), {0, 0, 10, 0, 0, 100}), 2);
    EXPECT_EQ(e->Setup(&list, scene.Target(), {0, 0, 10, ToArgWord("0"), 0, 100}), 1);
    e->Release();
}

// A positive exponent is a plain power: 0.5 squared is 0.25 and cubed 0.125. A negative one
// mirrors the curve, 1 - 0.25 = 0.75, and is not a root, which would give about 0.71. Zero means
// linear.
TEST(ZoomView, EaseFractionFollowsTheExponentsSign) {
    struct Case {
        double e, expected;
    } cases[] = {{0, 0.5}, {2, 0.25}, {-2, 0.75}, {3, 0.125}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(EaseFraction(0.5, c.e), c.expected) << c.e;
}

// The result is the number of groups, -1 for a null text and -2 when there are fewer than two
// groups, since a path needs a start and an end.
TEST(ZoomView, PointListsCountTheirGroups) {
    std::vector<ZoomPoint> points;
    EXPECT_EQ(ParseZoomPointList(nullptr, &points), -1);
    EXPECT_EQ(ParseZoomPointList("", &points), -2);
    EXPECT_EQ(ParseZoomPointList("(10,20,2.0)", &points), -2);
    // The byte 0x28 after 0x82 has the value of an opening parenthesis, yet the count stays at 3.
    // The second group also shows that a space after the comma is accepted.
    ASSERT_EQ(ParseZoomPointList("(10,20,2.0)(30, 40)(\x82\x28, 5,6, 0.5)", &points), 3);
    EXPECT_DOUBLE_EQ(points[0].x, 10);
    EXPECT_DOUBLE_EQ(points[0].zoom, 2.0);
    EXPECT_DOUBLE_EQ(points[1].y, 40);
    EXPECT_DOUBLE_EQ(points[1].zoom, 1.0);  // no zoom word
}

TEST_F(BgZoomRot, AssistsSetTheViewAtOnce) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    // The word carries a bare address with no type, so the layer is cast to ImageBase first: a
    // base part may lie at another address than the whole object.
    const auto block = MakeArgWords(static_cast<ImageBase*>(&scene.current), 640, 480, "2", &x, &y, &w, &h);
    EXPECT_EQ(SetLayerZoomView(block.data()), 0);
    // Here the Rect only holds position and size for the comparison; Source gives edges, so the
    // same view reads 320, 240, 640, 480 there.
    EXPECT_EQ((Rect{x, y, w, h}), (Rect{320, 240, 320, 240}));
    EXPECT_EQ(Source(), (Rect{320, 240, 640, 480}));
    const ArgWord none = 0;
    EXPECT_EQ(SetLayerZoomViewVa(none, none, none, none, none, none, none, none), -1);  // no canvas

    ArgWord zoomLow, zoomHigh, turnLow, turnHigh;
    // This assist takes its zoom and turn as doubles, each split over two words with the low one
    // first, unlike the text zoom of the call above.
    DoubleToWords(2.0, &zoomLow, &zoomHigh);
    DoubleToWords(0.0, &turnLow, &turnHigh);
    const auto rotate = MakeArgWords(static_cast<ImageBase*>(&scene.current), 100, 100, zoomLow, zoomHigh, turnLow,
                                     turnHigh, &x, &y, &w, &h);
    EXPECT_EQ(SetLayerZoomRotateView(rotate.data()), 0);
    // The point (100, 100) stays fixed at zoom 2: 100 - 100/2 = 50 on both axes.
    EXPECT_EQ((Rect{x, y, w, h}), (Rect{50, 50, 320, 240}));
    // A view reaching outside the picture is refused before any stretch reads it.
    const auto outside = MakeArgWords(static_cast<ImageBase*>(&scene.current), 100, 1500000000, zoomLow, zoomHigh,
                                      turnLow, turnHigh, &x, &y, &w, &h);
    EXPECT_EQ(SetLayerZoomRotateView(outside.data()), 4);
    // Still the view of the accepted call, with edges 50 + 320 and 50 + 240: the refusal left the
    // layer as it was.
    EXPECT_EQ(Source(), (Rect{50, 50, 370, 290}));
}

}  // namespace
}  // namespace pmk
