/*
 * Sends operations through TgsFrameOpsRouter and reads the outcome from the scene's records and
 * layers. RouteSceneOps() ties the router to the fixture's scene before a test starts, so an
 * argument passed on in the wrong order shows up as a wrong slot, side or value. Operations the
 * scene does not take over keep the router's default answer.
 */
#include <gtest/gtest.h>

#include "adv/tgs/TgsFrameOpsRouter.h"
#include "tests/adv/scene/SceneFixture.h"

namespace pmk {
namespace {

using testsupport::PartsAnchorOzgRecord;
using testsupport::SceneTest;

class SceneOps : public SceneTest {
protected:
    SceneOps() { RouteSceneOps(router, *scene); }
    TgsFrameOpsRouter router;
};

// The operations arrive with the arguments in the order the command handlers give them.
TEST_F(SceneOps, RoutedOperationsReachTheScene) {
    // The anchor entry is number 0 at (7, 9), which the slot's view must hand back as its parts
    // anchor.
    const std::string chr = Picture("CHR20M", 16, 16, 4, 4, {PartsAnchorOzgRecord({{0, 7, 9}})});
    EXPECT_EQ(router.SetSpriteImage(1, chr.c_str(), 0, 1, 0), 0);
    EXPECT_EQ(router.PlaceSprite(1, 1, 0, 0, 1), 0);
    EXPECT_EQ(scene->GetSpriteSlotRecord(1, 0, 1)->x, 256);
    const auto view = router.GetSpriteSlot(1, 0, 1);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->character, 8);
    EXPECT_TRUE(view->hasImage);
    ASSERT_TRUE(view->partsAnchor.has_value());
    EXPECT_EQ(view->partsAnchor->first, 7);
    EXPECT_EQ(view->partsAnchor->second, 9);
    // Group 1 has the indexes 0 to 2, so 3 yields no view at all rather than an empty one.
    EXPECT_FALSE(router.GetSpriteSlot(3, 0, 1).has_value());

    router.SetBgColour(0x123456, 1);
    EXPECT_EQ(scene->Bg(1).colour, 0x123456u);
    EXPECT_EQ(router.Noise(2, 1, 0, 1), 0);
    EXPECT_TRUE(router.IsScreenEffectInUse(2));
    EXPECT_EQ(router.StopScreenEffect(2, 1), 0);
    EXPECT_FALSE(router.IsScreenEffectInUse(2));

    EXPECT_EQ(router.Quake(1, 2, 3, 500, 4, 5, 0, 0, 0, 0), 0);
    EXPECT_TRUE(scene->Bg(0).secondEffect);
    EXPECT_EQ(router.BgRot(1, 128, "1.0", 512, 288, "linear", 500), 0);
    EXPECT_TRUE(scene->Bg(1).effect);
    // Slot 1 names the back side's background effect alone; the quake on side 0 has to survive.
    router.KillEffectSlot(1);
    EXPECT_FALSE(scene->Bg(1).effect) << "the back scene's background effect";
    EXPECT_TRUE(scene->Bg(0).secondEffect);

    scene->bgmNumber = 4;
    EXPECT_EQ(router.RememberedBgmNumber(), 4);
    EXPECT_EQ(router.StopSkip(), 0) << "not the scene's: the default answers";
}

TEST_F(SceneOps, FrozenBackgroundShowsTheCapturedPicture) {
    const std::string bg = Picture("BG20", 1024, 576);
    ASSERT_EQ(router.SetBgImage(bg.c_str(), 0), 0);
    // Freezing puts a captured picture in the background's place and hides the draw list
    // meanwhile. Thawing must give the layer the real image again before the captured one is gone.
    router.FreezeBg(1, 0, 1);
    EXPECT_EQ(scene->Bg(0).frozen, 1);
    EXPECT_EQ(ScreenLayer()->hideDrawList, 1);
    ImageBase* shown = nullptr;
    ScreenLayer()->GetBackground(&shown, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(shown, scene->Bg(0).frozenImage.get());
    router.FreezeBg(0, 0, 0);
    EXPECT_EQ(scene->Bg(0).frozen, 0);
    EXPECT_EQ(ScreenLayer()->hideDrawList, 0);
    ScreenLayer()->GetBackground(&shown, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(shown, scene->Bg(0).image.Get());
    EXPECT_FALSE(scene->Bg(0).frozenImage);
}

TEST_F(SceneOps, ViewRectangleIsKeptOnlyWhenTheLayerShowsIt) {
    const std::string bg = Picture("BG21", 1024, 576);
    ASSERT_EQ(router.SetBgImage(bg.c_str(), 0), 0);
    // The view is kept as edges: left 100 plus width 512 gives a right edge of 612.
    EXPECT_EQ(router.SetBgViewRect(100, 50, 512, 288, 0), 0);

    EXPECT_EQ(scene->Bg(0).view[2], 612);
    EXPECT_NE(ScreenLayer()->GetWorkImage(), nullptr);
    // An offset and a view rectangle exclude each other, so setting the offset drops the view.
    router.SetBgOffset(3, 4, 0);
    EXPECT_EQ(scene->Bg(0).view[0], -1);
    EXPECT_EQ(scene->Bg(0).offsetX, 3);
    // The whole picture at its own size is no view: the layer turns the stretch off.
    EXPECT_EQ(router.SetBgViewRect(0, 0, 1024, 576, 0), 1);
    EXPECT_EQ(scene->Bg(0).view[0], -1);
}

}  // namespace
}  // namespace pmk
