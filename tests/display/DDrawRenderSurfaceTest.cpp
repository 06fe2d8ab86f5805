// Render surfaces: an off-screen scene mirrored into a DirectDraw surface and
// blitted by its render item onto the back surface.
#include "display/device/DDrawRenderSurface.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/device/Display.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "display/items/RenderSurfaceItem.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "graphics/BlendTables.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/SurfacePixel.h"

namespace pmk {
namespace {

using namespace platform;
using testsupport::SurfacePixel;

// Opens a windowed 640 x 480 display with a cleared back surface for each test, so pixels that
// nothing was drawn on read as 0.
class RenderSurfaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        // Stops a test at once if the recording library is not in place.
        ASSERT_TRUE(library.Installed());
        desktop.SetMonitors({testsupport::Monitor(0, 640, 480)});
        display.SetScreenSize(640, 480);
        ASSERT_EQ(display.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
        ASSERT_EQ(display.ClearBackSurface(), 0);
        // The resource display is global, so the earlier value is kept and put back in TearDown.
        saved = gResourceDisplay;
        gResourceDisplay = &display;  // the application names it at start-up
    }
    void TearDown() override { gResourceDisplay = saved; }
    // A 10 x 10 sprite of one colour in the render surface's layer at (x, y).
    Sprite* AddSprite(DDrawRenderSurface& target, int32_t x, int32_t y, uint32_t argb) {
        // Pictures and sprites are held by pointer so that their addresses, which the draw list
        // and the sprites use, stay the same when the vectors grow. The fixture declares sprites
        // after pictures, so sprites are destroyed before the pictures they show.
        pictures.push_back(std::make_unique<ImageSurface>());
        pictures.back()->Create(10, 10, 32, 0);
        pictures.back()->FillArgbRect(argb, nullptr);
        sprites.push_back(std::make_unique<Sprite>());
        sprites.back()->SetImage(pictures.back().get(), nullptr, x, y);
        target.GetLayer()->GetDrawList()->Insert(sprites.back().get(), 10, 0);
        return sprites.back().get();
    }

    testsupport::RecordingTvpgl library;
    testsupport::DesktopScope desktop;
    Display display;
    std::vector<std::unique_ptr<ImageSurface>> pictures;
    std::vector<std::unique_ptr<Sprite>> sprites;
    const Rect screen{0, 0, 640, 480};
    Display* saved = nullptr;
};

TEST_F(RenderSurfaceTest, ItsItemShowsTheSceneAndFollowsItsChanges) {
    DDrawRenderSurface* target = nullptr;
    ASSERT_EQ(display.CreateRenderSurface(&target, 64, 32, 32, 1), 0);
    EXPECT_EQ(target->GetKind(), 7);
    Sprite* sprite = AddSprite(*target, 5, 5, 0xFF00FF00);
    RenderSurfaceItem* item = nullptr;
    ASSERT_EQ(display.CreateRenderSurfaceItem(&item, target, nullptr, 100, 50), 0);
    ASSERT_EQ(item->Render(display.GetBackSurface(), &screen, &display), 0);
    // Item and sprite positions add up: 100 + 5 and 50 + 5 give (105, 55). The surface's own
    // corner at (100, 50) is not covered by the sprite.
    EXPECT_EQ(SurfacePixel(display.GetBackSurface(), 105, 55), 0x00FF00u);
    EXPECT_EQ(SurfacePixel(display.GetBackSurface(), 100, 50), 0u);

    // Only the sprite moves. The next Render has to notice the change in the layer, draw the
    // sprite at 100 + 40 = 140 and repaint the place it left.
    sprite->SetPosition(40, 5);
    ASSERT_EQ(item->Render(display.GetBackSurface(), &screen, &display), 0);
    EXPECT_EQ(SurfacePixel(display.GetBackSurface(), 140, 55), 0x00FF00u);
    EXPECT_EQ(SurfacePixel(display.GetBackSurface(), 105, 55), 0u);  // the old place repainted
    // A surface with a layer answers 0 here, whereas one without a layer answers -1 when there is
    // nothing to copy.
    EXPECT_EQ(target->Present(true), 0);  // nothing dirty now
}

TEST_F(RenderSurfaceTest, WithoutALayerOnlyWhatWasDrawnIntoThePictureIsCopied) {
    for (uint8_t dcTransfer : {1, 0}) {  // through device contexts, or by locking the mirror
        SCOPED_TRACE(dcTransfer);
        // Set before the surface is created, because DcBacked shows that the choice is made at
        // creation.
        display.dcTransfer = dcTransfer;
        DDrawRenderSurface* target = nullptr;
        ASSERT_EQ(display.CreateRenderSurface(&target, 64, 32, 32, 0), 0);
        EXPECT_EQ(target->DcBacked(), dcTransfer != 0);
        // Nothing has been drawn into the picture yet, so there is nothing to copy.
        EXPECT_EQ(target->Present(true), -1);
        const Rect r{2, 2, 6, 6};
        // Filling the image is enough to mark it as changed, with no separate call. The next
        // Present copies it and uses up the mark, so the one after that returns -1 again.
        target->GetImage()->FillArgbRect(0xFFFF0000, &r);
        EXPECT_EQ(target->Present(true), 0);
        EXPECT_EQ(SurfacePixel(target->GetDirectDrawSurface(), 3, 3), 0xFF0000u);
        EXPECT_EQ(SurfacePixel(target->GetDirectDrawSurface(), 10, 10), 0u);
        EXPECT_EQ(target->Present(true), -1);
    }
}

TEST_F(RenderSurfaceTest, RestoreMakesTheSurfaceAgainWithItsPictureAndKey) {
    DDrawRenderSurface* target = nullptr;
    ASSERT_EQ(display.CreateRenderSurface(&target, 32, 32, 32, 1), 0);
    AddSprite(*target, 0, 0, 0xFF0000FF);
    ASSERT_EQ(target->SetColorKey(0, 0, 0), 0);
    // Brings the blue sprite into the surface before the loss is simulated.
    ASSERT_EQ(target->Present(false), 0);
    EXPECT_EQ(target->Restore(1), 0);  // nothing lost: nothing done
    platform::SetSurfaceLost(target->GetDirectDrawSurface(), true);
    ASSERT_EQ(target->Restore(1), 0);
    EXPECT_EQ(SurfacePixel(target->GetDirectDrawSurface(), 2, 2), 0x0000FFu);
    DDCOLORKEY key{};
    // DirectDraw keeps the key with the surface, so Restore has to set it again on the surface it
    // makes. DD_OK confirms that a key is present, and the value must still be black.
    ASSERT_EQ(target->GetDirectDrawSurface()->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
    EXPECT_EQ(target->GetColorKey(), 0u);
    // Pixel (2, 2) lies on the blue sprite, so the key changes from black to blue. Column 40 is
    // outside the 32-pixel surface and leaves a result of 1.
    ASSERT_EQ(target->SetColorKeyFromPixel(2, 2), 0);
    EXPECT_EQ(target->GetColorKey(), 0x0000FFu);
    EXPECT_EQ(target->SetColorKeyFromPixel(40, 2), 1);
}

TEST_F(RenderSurfaceTest, Refusals) {
    gResourceDisplay = nullptr;
    DDrawRenderSurface none;
    EXPECT_EQ(none.Create(16, 16, 32, 1), 1);
    gResourceDisplay = &display;
    // Its Create was refused, so there is still no surface to present to, even though a display is
    // available now.
    EXPECT_EQ(none.Present(true), 1);

    ImageSurface plain;
    plain.Create(8, 8, 32, 0);
    RenderSurfaceItem* item = nullptr;
    // A plain image has no scene to show, so the item is refused and the caller's pointer stays
    // null.
    EXPECT_EQ(display.CreateRenderSurfaceItem(&item, &plain, nullptr, 0, 0), 1);
    EXPECT_EQ(item, nullptr);
}

}  // namespace
}  // namespace pmk
