/*
 * Tests that a HistorySnapshotCanvas stands in for the frame's canvas on the display while it is
 * open. Opening yields a picture, which is the background of the new canvas's layer, and a draw
 * list for items in front of it. Closing restores the frame's canvas and fills the caller's
 * surface with what was last drawn, so the layer has to be redrawn before Close.
 */
#include "adv/text/HistorySnapshotCanvas.h"

#include <gtest/gtest.h>

#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "graphics/BlendTables.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

class HistorySnapshotCanvasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        ASSERT_EQ(frame.Create(1024, 576, 32, 1), 0);
        display.SetScreenCanvas(&frame);
    }
    testsupport::RecordingTvpgl tvpgl;
    Display display;
    DcCanvas frame;
};

TEST_F(HistorySnapshotCanvasTest, ShowsThePictureBehindTheScreenAndGivesBackTheFramesCanvas) {
    HistorySnapshotCanvas snapshot(display, nullptr);
    ImageSurface* picture = nullptr;
    DrawList* list = snapshot.Open(&picture);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 1024);
    EXPECT_EQ(picture->GetHeight(), 576);
    Canvas* shown = display.GetScreenCanvas();
    ASSERT_NE(shown, &frame);
    ImageBase* background = nullptr;
    shown->GetLayer()->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(background, picture);
    ImageSurface* again = nullptr;
    EXPECT_EQ(snapshot.Open(&again), list) << "opened once";
    EXPECT_EQ(again, picture);

    // A picture of the past with an item of the screen in front of it.
    picture->FillArgbRect(0xFF123456, nullptr);
    ImageSurface item;
    ASSERT_EQ(item.Create(10, 10, 32, 0), 0);
    item.FillArgbRect(0xFF00FF00, nullptr);
    Sprite sprite;
    // The item covers 100 to 109 both ways, so (105, 105) lies on it and (5, 5) on the bare
    // picture.
    ASSERT_EQ(sprite.SetImage(&item, nullptr, 100, 100), 0);
    list->Insert(&sprite, 4000, 0);
    snapshot.Invalidate();
    // The frame presents it, then the screen takes its items out.
    ASSERT_EQ(shown->GetLayer()->Redraw(nullptr, nullptr, 0, 0), 0);
    // The sprite is out of the list before Close, so its green in the result can come only from
    // the earlier redraw.
    sprite.RemoveFromList();
    ImageSurface last;
    snapshot.Close(&last);
    EXPECT_EQ(display.GetScreenCanvas(), &frame);
    EXPECT_FALSE(snapshot.IsOpen());
    ASSERT_EQ(last.GetWidth(), 1024);
    EXPECT_EQ(last.GetPixel(5, 5) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(last.GetPixel(105, 105) & 0xFFFFFF, 0x00FF00u) << "scene and screen together";
}

}  // namespace
}  // namespace pmk
