// A layer's background moved along a motion text, by offset, through the
// work image and as a snapshot.
#include "effects/background/BgPanimeEffect.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/device/Canvas.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::CoordinatePixel;
using testsupport::EffectScene;
using testsupport::PixelAt;

constexpr uint32_t kColour = 0xFF123456u;

// The background is 160 pixels wider and 120 higher than the 640 by 480 layer, which gives the
// texts their numbers: r ends at x 160, d at y 120, and c in the middle at 80, 60.
class BgPanime : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        layer()->SetBackgroundPixel(kColour, false);
        background = scene.SetBackground(800, 600);
    }
    void TearDown() override { list.Clear(); }

    // {text, duration, work, snapshot, overlay, looping, boost}.
    BgPanimeEffect* Start(std::initializer_list<ArgWord> args, int expected = 0) {
        auto* e = static_cast<BgPanimeEffect*>(BgPanimeEffect::Create(0));
        const int r = e->Setup(&list, scene.Target(), args);
        EXPECT_EQ(r, expected);
        // Anything but 0 means the effect is not on the list, even -1, which says that the move
        // was finished within Setup.
        if (r != 0) {
            e->Release();
            return nullptr;
        }
        return e;
    }
    Layer* layer() const { return scene.Current(); }
    std::pair<int32_t, int32_t> Offset() const {
        int32_t x = 0, y = 0;
        layer()->GetBackground(nullptr, &x, &y, nullptr, nullptr, nullptr);
        return {x, y};
    }
    ImageBase* Background() const {
        ImageBase* image = nullptr;
        layer()->GetBackground(&image, nullptr, nullptr, nullptr, nullptr, nullptr);
        return image;
    }
    uint32_t Work(int32_t x, int32_t y) const { return PixelAt(layer()->GetWorkImage(), x, y); }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    TimerTaskList list;
    EffectScene scene{640, 480};
    ImageSurface* background = nullptr;
};

TEST_F(BgPanime, OffsetFollowsTheKeysAndStopsOnTheLast) {
    // Each key takes the 100 ms given: r runs from 0 to 100 and d from 100 to 200, so 150 is
    // halfway down, at y 60.
    ASSERT_NE(Start({ToArgWord("r d"), 100, 0, 0, 0, 0, 0}), nullptr);
    list.RunDue(0);
    list.RunDue(50);
    EXPECT_EQ(Offset(), std::make_pair(80, 0));  // halfway to x 160
    list.RunDue(150);
    EXPECT_EQ(Offset(), std::make_pair(160, 60));
    list.RunDue(200);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(Offset(), std::make_pair(160, 120));
}

TEST_F(BgPanime, ALayerDestroyedUnderTheEffectEndsIt) {
    const std::unique_ptr<ImageSurface> picture = testsupport::MakeCoordinateImage(800, 600);
    auto canvas = std::make_unique<MemoryCanvas>();
    ASSERT_EQ(canvas->Create(640, 480, 32, true), 0);
    canvas->GetLayer()->SetBackgroundImage(picture.get(), 0, 0, false);
    auto* e = static_cast<BgPanimeEffect*>(BgPanimeEffect::Create(0));
    ASSERT_EQ(e->Setup(&list, static_cast<Canvas*>(canvas.get()), {ToArgWord("r d"), 100, 0, 0, 0, 0, 0}), 0);
    list.RunDue(0);
    // The picture is declared first and so outlives the canvas. Only the layer goes, and the run
    // at 50 must end the effect.
    canvas.reset();
    list.RunDue(50);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(BgPanime, PlainOffsetModeNeverLoops) {
    // Snapshot, overlay and looping are all asked for, yet this mode ignores them: the background
    // stays the layer's own, and the effect ends at 100 on its key.
    BgPanimeEffect* e = Start({ToArgWord("P100"), 100, BgPanimeEffect::kPlainOffset, 1, 1, 1, 0});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Background(), background);  // no snapshot either
    list.RunDue(0);
    list.RunDue(100);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(Offset(), std::make_pair(100, 0));
}

TEST_F(BgPanime, AtOnceUndoesSnapshotAndWorkImage) {
    // A duration of 0 applies the last key within Setup, which returns -1. What was put in place
    // for the move must be gone by then: snapshot, work image and both hide counts.
    ASSERT_EQ(Start({ToArgWord("P10,20"), 0, 1, 1, 1, 0, 0}, -1), nullptr);
    EXPECT_EQ(Offset(), std::make_pair(10, 20));
    EXPECT_EQ(Background(), background);
    EXPECT_EQ(layer()->GetWorkImage(), nullptr);
    EXPECT_EQ(layer()->hideDrawList, 0);
    EXPECT_EQ(layer()->hideOverlayList, 0);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(BgPanime, SnapshotStandsInUntilKilled) {
    BgPanimeEffect* e = Start({ToArgWord("P100 P0"), 1000, 0, 1, 0, 1, 0});
    ASSERT_NE(e, nullptr);
    EXPECT_NE(Background(), background);
    // The overlay argument is 0, so only the draw list is hidden. Kill must lower the count again,
    // restore the background and jump to the last key, not stay at 50.
    EXPECT_EQ(layer()->hideDrawList, 1);
    EXPECT_EQ(layer()->hideOverlayList, 0);
    list.RunDue(0);
    list.RunDue(500);
    EXPECT_EQ(Offset(), std::make_pair(50, 0));
    list.Kill(e);
    EXPECT_EQ(Background(), background);
    EXPECT_EQ(layer()->hideDrawList, 0);
    EXPECT_EQ(Offset(), std::make_pair(0, 0));  // the last key
}

TEST_F(BgPanime, WorkImageFillsEveryMarginOfASmallPicture) {
    scene.SetBackground(200, 100);
    ASSERT_NE(Start({ToArgWord("P-20,-20 P0,0"), 1000, 1, 0, 0, 0, 0}), nullptr);
    list.RunDue(0);
    // Half of the first key gives the offset -10, -10, and a negative offset shifts the picture
    // right and down. It covers x 10 to 209 and y 10 to 109, so 207, 50 holds picture pixel 197,
    // 40.
    list.RunDue(500);  // the picture at (10, 10)
    EXPECT_EQ(Work(10, 10), CoordinatePixel(0, 0));
    EXPECT_EQ(Work(207, 50), CoordinatePixel(197, 40));
    EXPECT_EQ(Work(50, 107), CoordinatePixel(40, 97));
    // Three quarters into the second key the offset is -5, -5, and the picture now ends at x 204
    // and y 104. Unless the strip up to 209 is filled, pixels of the earlier position stay there.
    list.RunDue(1750);  // back to (5, 5): the far margins it left are filled too
    EXPECT_EQ(Work(5, 5), CoordinatePixel(0, 0));
    EXPECT_EQ(Work(2, 50), kColour);
    EXPECT_EQ(Work(50, 2), kColour);
    EXPECT_EQ(Work(207, 50), kColour);
    EXPECT_EQ(Work(50, 107), kColour);
}

TEST_F(BgPanime, APictureWhollyOffFillsTheWholeWorkImage) {
    ASSERT_NE(Start({ToArgWord("P-1400"), 1000, 1, 0, 0, 0, 0}), nullptr);
    list.RunDue(0);
    EXPECT_EQ(Work(0, 0), CoordinatePixel(0, 0));
    // Halfway to -1400 the offset is -700, which puts the picture's left edge at x 700, past the
    // 640 of the work image.
    list.RunDue(500);
    EXPECT_EQ(Work(0, 0), kColour);
    EXPECT_EQ(Work(639, 479), kColour);
}

TEST_F(BgPanime, RefusalsAndQueries) {
    auto* e = BgPanimeEffect::Create(0);
    int32_t x = -1, y = -1;
    EXPECT_EQ(e->Query({ToArgWord(&x), ToArgWord(&y)}), 1);
    EXPECT_EQ(e->Setup(nullptr, scene.Target(), {ToArgWord("c"), 100, 0, 0, 0, 0, 0}), 1);
    EXPECT_EQ(e->Setup(&list, nullptr, {ToArgWord("c"), 100, 0, 0, 0, 0, 0}), 1);
    EXPECT_EQ(e->Setup(&list, scene.Target(), {ToArgWord("c#"), 100, 0, 0, 0, 0, 0}), 2);
    EXPECT_EQ(e->Setup(&list, scene.Target(), {ToArgWord("100 S"), 100, 0, 0, 0, 1, 0}), 2);
    EXPECT_EQ(list.Count(), 0u);
    e->Release();

    BgPanimeEffect* running = Start({ToArgWord("c 500"), 100, 0, 0, 0, 0, 0});
    ASSERT_NE(running, nullptr);
    // The list has not run yet, so the answer is where the path will end, not where the picture
    // is. A text without a key has no such point and gives 2.
    EXPECT_EQ(running->Query({ToArgWord(&x), ToArgWord(&y)}), 0);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 60);
    BgPanimeEffect* keyless = Start({ToArgWord("500"), 100, 0, 0, 0, 0, 0});
    ASSERT_NE(keyless, nullptr);
    EXPECT_EQ(keyless->Query({0, 0}), 2);
}

TEST_F(BgPanime, PathEndAtOnce) {
    int32_t x = 0, y = 0;
    // An argument word carries an address without its type, so each image is turned to ImageBase*
    // first. A plain ImageSurface gives -1, a text that cannot be read 4.
    EXPECT_EQ(SetLayerPathEnd(MakeArgWords(static_cast<ImageBase*>(&scene.current), "r d", &x, &y).data()), 0);
    EXPECT_EQ(Offset(), std::make_pair(160, 120));
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 120);
    EXPECT_EQ(SetLayerPathEnd(MakeArgWords(static_cast<ImageBase*>(background), "c", &x, &y).data()), -1);
    const ArgWord none = 0;
    EXPECT_EQ(SetLayerPathEndVa(ToArgWord(static_cast<ImageBase*>(&scene.current)), ToArgWord("c #"), none, none), 4);
}

}  // namespace
}  // namespace pmk
