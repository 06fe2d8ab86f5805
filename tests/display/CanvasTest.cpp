/*
 * Checks how a canvas is created, how it crosses over from one scene to the next, and what reaches
 * a DC or a window when it is presented. The usual path is two canvases with solid backgrounds, a
 * FakeTransition handed to BeginTransition, then one presentation per frame. Results are read back
 * as pixels, as status codes, or from the records FakeTransition keeps of its updates and draws.
 * Time comes from a manual clock that moves when a test advances it. Some tests swap process-wide
 * settings (banding, the transition registry, the priority callbacks), which later tests share, so
 * these are put back at the end.
 */
#include "display/device/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "display/scene/Layer.h"
#include "display/scene/RectItem.h"
#include "graphics/BlendTables.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Clock.h"
#include "platform/gdi/Screen.h"
#include "platform/win/WindowGeometry.h"
#include "resources/TcpObjectManager.h"
#include "tests/support/FakeTransition.h"
#include "tests/support/PageFaults.h"
#include "tests/support/PlainWindow.h"

namespace pmk {
namespace {

using testsupport::FakeTransition;

uint32_t PixelAt(const ImageSurface& image, int32_t x, int32_t y) { return image.GetPixel(x, y); }

class CanvasTest : public ::testing::Test {
protected:
    // The blend tables are shared by the whole process, so filling them once before the first test
    // is enough.
    static void SetUpTestSuite() { InitBlendTables(); }
    // Two layered canvases of one size, the screen and its next scene, with solid backgrounds.
    void MakeScenes(int32_t w, int32_t h, int layerMode = 1) {
        // An ASSERT in this helper returns from the helper alone; the calling test still runs on
        // after a failure here.
        ASSERT_EQ(screen_.Create(w, h, 32, layerMode), 0);
        ASSERT_EQ(next_.Create(w, h, 32, layerMode), 0);
        ASSERT_EQ(backA_.Create(w, h, 32, 0), 0);
        ASSERT_EQ(backB_.Create(w, h, 32, 0), 0);
        // The current scene is blue and the next one green, so a single pixel read later tells
        // which of the two was shown.
        backA_.FillArgb(0, 0, w, h, 0xFF0000AA);
        backB_.FillArgb(0, 0, w, h, 0xFF00BB00);
        ASSERT_TRUE(screen_.GetLayer()->SetBackgroundImage(&backA_, 0, 0, true));
        ASSERT_TRUE(next_.GetLayer()->SetBackgroundImage(&backB_, 0, 0, true));
        // This comes after both Create calls, because a next scene is accepted only when its size
        // and depth equal those of the screen.
        ASSERT_EQ(screen_.SetNextScene(&next_), 0);
        ASSERT_EQ(output_.Create(w, h, 32, ImageSurface::kDibSection), 0);
    }
    // With no window given, the frame goes to the DC of output_, where PixelAt can read it. The
    // status is passed through: 0 when a frame was presented, other values when there was nothing
    // to do or something failed.
    int Present(bool dirtyOnly = true) {
        return screen_.PresentWithTransition(nullptr, output_.GetDC(), nullptr, 0, dirtyOnly);
    }

    // Declared before scoped_, which holds its address, so the clock is still alive when scoped_
    // is destroyed.
    platform::ManualClock clock_{5000};
    platform::ScopedClock scoped_{&clock_};
    // Layers refer to the backgrounds by pointer. Members are destroyed in reverse order, so the
    // canvases below, with their layers, go before these pictures.
    ImageSurface backA_, backB_, output_;
    DcCanvas next_;
    DcCanvas screen_;
};

// Layer mode 0 gives a plain canvas, 1 adds a layer, and 2 adds an overlay list on top of the
// layer.
TEST_F(CanvasTest, CreateFillsBlackAndSetsUpTheLayer) {
    struct Case {
        int layerMode;
        bool layer, overlay;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layerMode);
        DcCanvas canvas;
        ASSERT_EQ(canvas.Create(40, 30, 32, c.layerMode), 0);
        EXPECT_EQ(canvas.GetLayer() != nullptr, c.layer);
        EXPECT_EQ(canvas.GetOverlayList() != nullptr, c.overlay);
        EXPECT_EQ(canvas.IsLayerMode(), c.layer);
        // The picture has an active dirty list exactly when there is no layer; in the layered
        // modes this pointer is null.
        EXPECT_EQ(canvas.GetImage()->GetActiveDirtyList() == nullptr, c.layer);
        EXPECT_EQ(canvas.GetKind(), 9);
        EXPECT_EQ(canvas.GetWidth(), 40);
        // The last pixel, 39, 29 in a 40 by 30 picture, shows that clearing reached the far
        // corner. The value is 0 in all four bytes, alpha included.
        EXPECT_EQ(PixelAt(*canvas.GetImage(), 39, 29), 0u);
    }
    DcCanvas bad;
    // A zero width makes the picture fail, and no layer is left behind on the failed canvas.
    EXPECT_EQ(bad.Create(0, 30, 32, 1), Canvas::kImageFailed);
    EXPECT_EQ(bad.GetLayer(), nullptr);
    MemoryCanvas memory;
    ASSERT_EQ(memory.Create(16, 16, 32, true), 0);
    EXPECT_EQ(memory.GetKind(), 10);
    EXPECT_EQ(memory.GetImage()->GetDC(), nullptr);
}

// Handles and the factory keep their words on the canvas itself: the embedded
// picture, which loaders and copies fill, must not see them.
TEST_F(CanvasTest, SpareWordsAndOwnerTagAreTheCanvasOwn) {
    DcCanvas dc;
    ASSERT_EQ(dc.Create(8, 8, 32, 1), 0);
    MemoryCanvas memory;
    ASSERT_EQ(memory.Create(8, 8, 32, true), 0);
    const struct {
        const char* name;
        ImageBase* canvas;
        ImageSurface* picture;
    } cases[] = {{"dc", &dc, dc.GetImage()}, {"memory", &memory, memory.GetImage()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.canvas->GetSpareWord1(), 0);
        EXPECT_EQ(c.canvas->GetSpareWord2(), 0);
        // A negative value and the largest signed 32-bit value must both come back unchanged.
        c.canvas->SetSpareWord1(-7);
        c.canvas->SetSpareWord2(0x7FFFFFFF);
        c.canvas->SetOwnerTag(0xC0FFEE);
        EXPECT_EQ(c.canvas->GetSpareWord1(), -7);
        EXPECT_EQ(c.canvas->GetSpareWord2(), 0x7FFFFFFF);
        EXPECT_EQ(c.canvas->GetOwnerTag(), 0xC0FFEEu);
        EXPECT_EQ(c.picture->GetSpareWord1(), 0);
        EXPECT_EQ(c.picture->GetSpareWord2(), 0);
        EXPECT_EQ(c.picture->GetOwnerTag(), 0u);
    }
}

TEST_F(CanvasTest, NextSceneMustMatchSizeAndDepth) {
    MakeScenes(64, 48);
    // Each candidate differs from the screen in one property: this one in depth (8 instead of 32
    // bits), the next one in width by a single pixel.
    DcCanvas deeper;
    ASSERT_EQ(deeper.Create(64, 48, 8, 1), 0);
    DcCanvas wider;
    ASSERT_EQ(wider.Create(65, 48, 32, 1), 0);
    EXPECT_EQ(screen_.SetNextScene(&deeper), 1);
    EXPECT_EQ(screen_.SetNextScene(&wider), 1);
    // A refused candidate leaves the earlier next scene in place, while a null one is accepted and
    // clears it.
    EXPECT_EQ(screen_.GetNextScene(), &next_);
    EXPECT_EQ(screen_.SetNextScene(nullptr), 0);
    EXPECT_EQ(screen_.GetNextScene(), nullptr);
}

// Each refusal has its own code: 1 when the canvas has no layer, 2 when there is no next scene, 3
// when mode 1 meets a next scene without a layer, 4 when mode 2 meets one without a background.
TEST_F(CanvasTest, BeginTransitionRefusals) {
    MakeScenes(32, 32);
    DcCanvas bare;  // no layer
    ASSERT_EQ(bare.Create(32, 32, 32, 0), 0);
    DcCanvas unlayeredNext;
    ASSERT_EQ(unlayeredNext.Create(32, 32, 32, 0), 0);
    DcCanvas noBackground;
    ASSERT_EQ(noBackground.Create(32, 32, 32, 1), 0);

    // The same object serves several calls in turn, because a refused BeginTransition does not
    // take it over. The first accepted call does, so a new one is made after that transition ends.
    auto* t = new FakeTransition(0, 3);
    EXPECT_EQ(bare.BeginTransition(t, 0, false, false), 1);
    screen_.SetNextScene(nullptr);
    EXPECT_EQ(screen_.BeginTransition(t, 0, false, false), 2);
    screen_.SetNextScene(&unlayeredNext);
    EXPECT_EQ(screen_.BeginTransition(t, 1, false, false), 3);
    EXPECT_EQ(screen_.BeginTransition(t, 0, false, false), 0);  // images need no layer there
    screen_.EndTransition(false);
    t = new FakeTransition(0, 3);
    screen_.SetNextScene(&noBackground);
    EXPECT_EQ(screen_.BeginTransition(t, 2, false, false), 4);
    EXPECT_FALSE(screen_.IsTransitioning());
    // The last call was refused, so this reference still belongs to the test and has to be
    // released here.
    t->Release();

    MemoryCanvas memory;
    ASSERT_EQ(memory.Create(32, 32, 32, true), 0);
    // A memory canvas answers -1 to the request itself, even with a null transition.
    EXPECT_EQ(memory.BeginTransition(nullptr, 0, false, false), -1);
}

TEST_F(CanvasTest, TransitionRegionsAreBandsByWidthOrTheWholeFrame) {
    // Narrower frames get taller bands: 8 rows at width 640, 32 at 100 and 128 at 30. The last
    // band takes what is left, so 20 rows at width 640 become 8, 8 and 4, and 70 rows at width 100
    // become 32, 32 and 6.
    struct Case {
        int32_t width, height;
        int kind;
        uint8_t banded;
        std::vector<int32_t> heights;
    } cases[] = {
        {640, 20, 0, 1, {8, 8, 4}}, {100, 70, 0, 1, {32, 32, 6}},
        {30, 130, 0, 1, {128, 2}},  {640, 20, 1, 1, {20}},  // kind bit 0: at once
        {640, 20, 0, 0, {20}},                              // banding switched off
    };
    const uint8_t saved = gBandedRedraw;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        DcCanvas screen, next;
        ASSERT_EQ(screen.Create(c.width, c.height, 32, 1), 0);
        ASSERT_EQ(next.Create(c.width, c.height, 32, 1), 0);
        ImageSurface out;
        ASSERT_EQ(out.Create(c.width, c.height, 32, ImageSurface::kDibSection), 0);
        ASSERT_EQ(screen.SetNextScene(&next), 0);
        auto* t = new FakeTransition(c.kind, 5);
        ASSERT_EQ(screen.BeginTransition(t, 0, false, false), 0);
        // Only EXPECT checks stand between this line and the restore at the end of the pass, so a
        // failed check cannot leave the setting changed for other tests.
        gBandedRedraw = c.banded;
        EXPECT_EQ(screen.PresentWithTransition(nullptr, out.GetDC(), nullptr, 0, true), 0);
        std::vector<int32_t> heights;
        int32_t y = 0;
        for (const TransitionDrawRecord& r : t->draws) {
            // Each band must start where the previous one ended, with neither gap nor overlap; y
            // carries the sum of the heights so far.
            EXPECT_EQ(r.y, y);
            EXPECT_EQ(r.width, c.width);
            y += r.height;
            heights.push_back(r.height);
        }
        EXPECT_EQ(heights, c.heights);
        gBandedRedraw = saved;
    }
}

// Mode 0 mixes the canvases' pictures as they are, mode 1 the pictures of both scenes after a
// redraw, and mode 2 the two background images directly.
TEST_F(CanvasTest, EachModeHandsItsPicturesToTheTransition) {
    struct Case {
        int mode, kind;
        bool currentIsBackground, nextGiven;
    } cases[] = {
        {0, 0, false, true}, {1, 0, false, true},
        {2, 0, true, true},  {0, 2, false, false},  // kinds 2 and up take no next picture
        {2, 3, true, false},
    };
    for (const Case& c : cases) {
        // Packs both values into one number for the failure message: mode 2 with kind 3 shows as
        // 23.
        SCOPED_TRACE(c.mode * 10 + c.kind);
        MakeScenes(32, 16);
        auto* t = new FakeTransition(c.kind, 2);
        ASSERT_EQ(screen_.BeginTransition(t, c.mode, false, false), 0);
        clock_.AdvanceMs(16);
        ASSERT_EQ(Present(), 0);
        ASSERT_FALSE(t->draws.empty());
        const TransitionDrawRecord& r = t->draws.front();
        EXPECT_EQ(r.destination, screen_.GetWorkImage());
        EXPECT_EQ(r.current, c.currentIsBackground ? static_cast<const ImageBase*>(&backA_) : screen_.GetImage());
        const ImageBase* wantNext = nullptr;
        if (c.nextGiven) wantNext = c.mode == 2 ? static_cast<const ImageBase*>(&backB_) : next_.GetImage();
        EXPECT_EQ(r.next, wantNext);
        // The transition is updated with the clock's own time. The clock runs on across the cases,
        // so the comparison reads it again instead of using a fixed number.
        EXPECT_EQ(t->updates.front(), platform::timeGetTime());
        if (c.nextGiven) {
            // The mixed picture (here: the next one) reached the DC.
            EXPECT_EQ(PixelAt(output_, 5, 5), c.mode == 2 ? 0xFF00BB00u : PixelAt(*next_.GetImage(), 5, 5));
        }
        // The transition object goes away here, and r refers into its records, so nothing may read
        // r after this call. Both canvases are then released so that MakeScenes can create them
        // again.
        screen_.EndTransition(false);
        screen_.Release();
        next_.Release();
    }
}

TEST_F(CanvasTest, ScenesModeRedrawsBothScenesAndAppliesByExchangingLayers) {
    MakeScenes(32, 16);
    // Both layer pointers are noted before the cross, since afterwards each is expected on the
    // other canvas.
    Layer* mine = screen_.GetLayer();
    Layer* theirs = next_.GetLayer();
    bool destroyed = false;
    // Two frames long: the first presentation leaves it running, the second draws the last frame
    // and ends it.
    auto* t = new FakeTransition(0, 2, &destroyed);
    ASSERT_EQ(screen_.BeginTransition(t, 1, true, false), 0);
    EXPECT_EQ(Present(), 0);
    // Both layers were repainted before mixing: the next scene shows its background.
    EXPECT_EQ(PixelAt(*next_.GetImage(), 3, 3), 0xFF00BB00u);
    EXPECT_EQ(PixelAt(*screen_.GetImage(), 3, 3), 0xFF0000AAu);
    EXPECT_TRUE(screen_.IsTransitioning());
    EXPECT_EQ(Present(), 0);  // the last frame drew and ends it
    EXPECT_FALSE(screen_.IsTransitioning());
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(screen_.GetLayer(), theirs);
    EXPECT_EQ(next_.GetLayer(), mine);
    // An exchanged layer must also be pointed at its new canvas's picture, or it would go on
    // painting into the other one.
    EXPECT_EQ(screen_.GetLayer()->GetTarget(), screen_.GetImage());
    EXPECT_EQ(Present(), 0);  // invalidated whole: the new scene comes out
    EXPECT_EQ(PixelAt(output_, 3, 3), 0xFF00BB00u);
}

TEST_F(CanvasTest, OverlaysStillRepaintTheirChangesAfterTheLayersAreExchanged) {
    MakeScenes(32, 16, 2);
    DrawList* overlay = screen_.GetOverlayList();
    DrawList* nextOverlay = next_.GetOverlayList();
    ASSERT_EQ(screen_.BeginTransition(new FakeTransition(0, 1), 1, true, false), 0);
    EXPECT_EQ(Present(), 0);
    ASSERT_FALSE(screen_.IsTransitioning());
    // This presentation uses up the full repaint that follows the exchange. Without it, the check
    // at the end would pass even if the overlay's rectangle were lost.
    EXPECT_EQ(Present(), 0);
    // The overlay lists stay with their canvases while the layers change places, so each list must
    // now name the layer that has arrived.
    EXPECT_EQ(overlay->GetOwnerLayer(), screen_.GetLayer());
    EXPECT_EQ(nextOverlay->GetOwnerLayer(), next_.GetLayer());
    // An overlay item tells a change by its rectangle alone (as text being revealed does).
    backB_.FillArgb(2, 2, 4, 4, 0xFFEEEEEE);
    EXPECT_TRUE(overlay->InvalidateRect(Rect{2, 2, 6, 6}));
    EXPECT_EQ(Present(), 0);
    EXPECT_EQ(PixelAt(output_, 3, 3), 0xFFEEEEEEu);
}

TEST_F(CanvasTest, AnOverlayItemShownAfterTheScenesCrossReachesThePresentedPicture) {
    MakeScenes(32, 16, 2);
    ASSERT_EQ(screen_.BeginTransition(new FakeTransition(0, 2), 1, true, false), 0);
    EXPECT_EQ(Present(), 0);
    EXPECT_EQ(Present(), 0);  // the last frame ends the cross
    ASSERT_FALSE(screen_.IsTransitioning());
    // Shown after the cross ended but before the next presentation, as a page's window is.
    RectItem box;
    // The box covers columns 20 to 25 and rows 8 to 11, so 22, 10 lies inside it and 3, 3 outside.
    ASSERT_EQ(box.Setup(6, 4, 0xFFEEEEEE, 20, 8), 0);
    ASSERT_EQ(screen_.GetOverlayList()->Insert(&box, 10, 0), 0);
    EXPECT_EQ(Present(), 0);
    EXPECT_EQ(PixelAt(output_, 22, 10), 0xFFEEEEEEu);
    EXPECT_EQ(PixelAt(output_, 3, 3), 0xFF00BB00u);
    // A later change of the item comes out through its rectangle alone.
    box.SetPosition(2, 2);
    // After the move the box covers 3, 3, and the place it left must show the background again, so
    // both the old and the new area have to be repainted.
    EXPECT_EQ(Present(), 0);
    EXPECT_EQ(PixelAt(output_, 3, 3), 0xFFEEEEEEu);
    EXPECT_EQ(PixelAt(output_, 22, 10), 0xFF00BB00u);
    // The box is local and is destroyed before the canvas that owns the list, so it has to leave
    // the list first.
    box.RemoveFromList();
}

TEST_F(CanvasTest, ApplyAtEndByMode) {
    struct Case {
        int mode;
        bool apply;
        bool layersSwapped, backgroundsSwapped;
    } cases[] = {
        {0, true, false, false},  // images: both canvases stay as they are
        {1, true, true, false},
        {1, false, false, false},
        {2, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MakeScenes(16, 16);
        Layer* mine = screen_.GetLayer();
        auto* t = new FakeTransition(0, 1);
        ASSERT_EQ(screen_.BeginTransition(t, c.mode, c.apply, false), 0);
        EXPECT_EQ(Present(), 0);
        EXPECT_FALSE(screen_.IsTransitioning());
        EXPECT_EQ(screen_.GetLayer() != mine, c.layersSwapped);
        ImageBase* background = nullptr;
        screen_.GetLayer()->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Both kinds of exchange end with the second background on the screen: a swapped layer
        // brings its own along, while swapped backgrounds change places under layers that stay.
        const ImageBase* expected = c.layersSwapped || c.backgroundsSwapped ? &backB_ : &backA_;
        EXPECT_EQ(background, expected);
        screen_.Release();
        next_.Release();
    }
}

// A frame presented to a window goes to the screen lent from the work image's own pixels: the
// next frame, a caller handed the work image and its freeing take them back before they change.
// A built-in transition that draws every pixel draws each frame into the image the screen is not
// reading, with nothing taken back; while the screen is held (a frame copied, not lent) the
// image lent before is taken back before it is drawn over.
TEST_F(CanvasTest, FramesLentToTheScreenAreTakenBackBeforeTheWorkImageChanges) {
    struct Case {
        const char* name;
        bool everyPixel;
    } cases[] = {{"one work image", false}, {"two work images in turn", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TcpObjectManager registry;
        // The transition is passed to BeginTransition directly, so the factory of this entry may
        // return null. The entry is there to carry the mark set below.
        ASSERT_EQ(registry.RegisterBuiltIn([](int32_t) -> TransitionObject* { return nullptr; }, "fake", 0, 0, nullptr,
                                           nullptr),
                  0);
        if (c.everyPixel) registry.MarkDrawsEveryPixel("fake");
        TcpObjectManager* const saved = std::exchange(gTransitionRegistry, &registry);
        MakeScenes(32, 16);
        platform::HWND window =
            testsupport::OpenPlainWindow("Canvas Lend", "", platform::WS_POPUP | platform::WS_VISIBLE, 0, 0, 32, 16);
        ASSERT_NE(window, nullptr);
        // A hundred frames is far more than the eleven presented here, so the transition does not
        // end by itself during the test.
        ASSERT_EQ(screen_.BeginTransition(new FakeTransition(0, 100), 2, false, false), 0);
        // Counts lent pictures whose pixels changed while the screen still had them. It is
        // compared again after both canvases are released, so freeing the work images is covered
        // too.
        const int changedBefore = platform::LentPicturesChanged();
        auto frame = [&](uint32_t colour) {
            // In mode 2 the fake transition shows the next background, so repainting that
            // background sets the colour of the coming frame.
            backB_.FillArgb(0, 0, 32, 16, colour);
            clock_.AdvanceMs(16);
            ASSERT_EQ(screen_.PresentWithTransition(window, nullptr, nullptr, 0, true), 0);
        };
        auto shows = [&](uint32_t colour) {
            platform::HeadlessFrame shown;
            ASSERT_TRUE(platform::GetPresentedFrame(window, &shown));
            // Rows are 32 pixels wide, so index 5 * 32 + 5 = 165 is the pixel at 5, 5. The mask
            // leaves alpha out of the comparison.
            EXPECT_EQ(shown.pixels.at(5 * 32 + 5) & 0xFFFFFF, colour & 0xFFFFFF) << std::hex << colour;
        };
        // The first picture of a window is copied; the later ones are lent.
        for (uint32_t colour : {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu}) {
            frame(colour);
            shows(colour);
        }
        // Two frames are presented while the screen is held, and after the release the later one
        // must be showing.
        platform::HoldScreen(window);
        frame(0xFF102030u);
        frame(0xFF203040u);
        platform::ReleaseScreen(window);
        shows(0xFF203040u);
        for (uint32_t colour : {0xFF304050u, 0xFF405060u, 0xFF506070u}) {
            frame(colour);
            shows(colour);
        }
        // Writes to the work image from outside, between two frames. Asking for the image must
        // already have taken its pixels back from the screen.
        screen_.GetWorkImage()->FillArgb(0, 0, 32, 16, 0xFF000000);
        frame(0xFF607080u);
        frame(0xFFFFFFFFu);
        shows(0xFFFFFFFFu);
        screen_.Release();
        next_.Release();
        EXPECT_EQ(platform::LentPicturesChanged(), changedBefore);
        testsupport::ClosePlainWindow(window, "Canvas Lend");
        gTransitionRegistry = saved;
    }
}

// Each scene makes its canvases anew at the screen's size and crosses over into the window, the
// frames lent to it in turn from two work images. From the second scene on, nothing the crossing
// needs is fresh memory (a fault a page, just as the fade starts), every frame shows only that
// scene's pictures, and no lent frame changes before the screen gives it back.
TEST_F(CanvasTest, ScenesMadeAgainAtTheScreensSizeCrossOverWithoutFreshMemory) {
    constexpr int32_t kW = 1024, kH = 576;
    // 1024 * 576 pixels of 4 bytes make 2359296 bytes, or 576 pages of 4096. The limit used below
    // is a quarter of that, 144 pages.
    constexpr long kPicturePages = long{kW} * kH * 4 / 4096;
    TcpObjectManager registry;
    ASSERT_EQ(registry.RegisterBuiltIn([](int32_t) -> TransitionObject* { return nullptr; }, "fake", 0, 0, nullptr,
                                       nullptr),
              0);
    registry.MarkDrawsEveryPixel("fake");
    TcpObjectManager* const saved = std::exchange(gTransitionRegistry, &registry);
    platform::HWND window =
        testsupport::OpenPlainWindow("Canvas Scenes", "", platform::WS_POPUP | platform::WS_VISIBLE, 0, 0, kW, kH);
    ASSERT_NE(window, nullptr);
    const int changedBefore = platform::LentPicturesChanged();
    platform::HeadlessFrame shown;  // read into the same memory each time: the test's own is not counted
    // The first scene is allowed its fresh memory; the two after it must manage with what it gave
    // back.
    for (uint32_t scene = 0; scene < 3; ++scene) {
        SCOPED_TRACE(scene);
        const long faults = testsupport::MinorFaultsOfThisThread();
        {
            DcCanvas screen, next;
            ImageSurface from, to;
            ASSERT_EQ(screen.Create(kW, kH, 32, 1), 0);
            ASSERT_EQ(next.Create(kW, kH, 32, 1), 0);
            ASSERT_EQ(from.Create(kW, kH, 32, 0), 0);
            ASSERT_EQ(to.Create(kW, kH, 32, 0), 0);
            EXPECT_EQ(PixelAt(*screen.GetImage(), kW - 1, kH - 1), 0u) << "a canvas made again holds an old picture";
            from.FillArgb(0, 0, kW, kH, 0xFF202020u);
            ASSERT_TRUE(screen.GetLayer()->SetBackgroundImage(&from, 0, 0, true));
            ASSERT_TRUE(next.GetLayer()->SetBackgroundImage(&to, 0, 0, true));
            ASSERT_EQ(screen.SetNextScene(&next), 0);
            ASSERT_EQ(screen.BeginTransition(new FakeTransition(0, 100), 2, false, false), 0);
            for (uint32_t frame = 0; frame < 4; ++frame) {
                // Every scene and frame gets its own colour, for example 0xFF020340 for scene 2,
                // frame 3, so a picture left over from an earlier frame or scene cannot pass.
                const uint32_t colour = 0xFF000000u | (scene << 16) | (frame << 8) | 0x40;
                to.FillArgb(0, 0, kW, kH, colour);
                clock_.AdvanceMs(16);
                ASSERT_EQ(screen.PresentWithTransition(window, nullptr, nullptr, 0, true), 0);
                ASSERT_TRUE(platform::GetPresentedFrame(window, &shown));
                // The size is checked first because all_of is true for an empty range.
                ASSERT_EQ(shown.pixels.size(), size_t{kW} * kH);
                EXPECT_TRUE(std::all_of(shown.pixels.begin(), shown.pixels.end(),
                                        [&](uint32_t p) { return (p & 0xFFFFFF) == (colour & 0xFFFFFF); }))
                    << "frame " << frame;
            }
        }
        // Taken after the inner block has closed, so the cost of destroying the canvases and
        // pictures is included.
        const long made = testsupport::MinorFaultsOfThisThread() - faults;
        // A single fresh picture would be kPicturePages.
        if (scene > 0 && testsupport::kHeapFaultsCounted) EXPECT_LT(made, kPicturePages / 4) << "fresh pages for a scene made again at its size";
    }
    EXPECT_EQ(platform::LentPicturesChanged(), changedBefore);
    testsupport::ClosePlainWindow(window, "Canvas Scenes");
    gTransitionRegistry = saved;
}

TEST_F(CanvasTest, FailingUpdateEndsTheTransitionWithoutDrawing) {
    MakeScenes(16, 16);
    auto* t = new FakeTransition(0, 5);
    // Updates count from 0: the first presentation succeeds, and the second one meets the failure
    // and returns its code, 7.
    t->failUpdateAt = 1;
    t->AddRef();  // the test keeps a reference to read it afterwards
    ASSERT_EQ(screen_.BeginTransition(t, 0, false, false), 0);
    EXPECT_EQ(Present(), 0);
    size_t drawn = t->draws.size();
    EXPECT_EQ(Present(), 7);
    EXPECT_EQ(t->draws.size(), drawn);
    EXPECT_FALSE(screen_.IsTransitioning());
    // The count excludes the last holder: 0 means that the canvas has dropped its reference and
    // only the test's is left, which the Release below gives up.
    EXPECT_EQ(t->RefCount(), 0);
    t->Release();
}

TEST_F(CanvasTest, DestroyingTheNextSceneEndsTheTransitionNamingIt) {
    ASSERT_EQ(screen_.Create(16, 16, 32, 1), 0);
    bool destroyed = false;
    {
        DcCanvas scene;
        ASSERT_EQ(scene.Create(16, 16, 32, 1), 0);
        ASSERT_EQ(screen_.SetNextScene(&scene), 0);
        // Asks for the result to be applied at the end, yet the scene it would come from is
        // destroyed first. The transition must end at that moment and the screen must forget the
        // scene.
        ASSERT_EQ(screen_.BeginTransition(new FakeTransition(0, 9, &destroyed), 0, true, false), 0);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(screen_.IsTransitioning());
    EXPECT_EQ(screen_.GetNextScene(), nullptr);
}

// The counters stand at namespace scope so that the callbacks, lambdas without captures, can reach
// them.
int gRaised = 0;
int gLowered = 0;

TEST_F(CanvasTest, BoostCallsThePriorityCallbacks) {
    MakeScenes(16, 16);
    gRaisePriorityCallback = [] { ++gRaised; };
    gLowerPriorityCallback = [] { ++gLowered; };
    ASSERT_EQ(screen_.BeginTransition(new FakeTransition(0, 9), 0, false, true), 0);
    EXPECT_EQ(gRaised, 1);
    // A new transition ends the running one first.
    ASSERT_EQ(screen_.BeginTransition(new FakeTransition(0, 9), 0, false, false), 0);
    EXPECT_EQ(gLowered, 1);
    screen_.EndTransition(false);
    // The second transition was started without the boost, so ending it must not lower the
    // priority again.
    EXPECT_EQ(gLowered, 1);
    gRaisePriorityCallback = nullptr;
    gLowerPriorityCallback = nullptr;
}

TEST_F(CanvasTest, UnlayeredCanvasCopiesDirtyRectsOrTheWholePicture) {
    DcCanvas canvas;
    ASSERT_EQ(canvas.Create(32, 32, 32, 0), 0);
    ImageSurface out;
    ASSERT_EQ(out.Create(32, 32, 32, ImageSurface::kDibSection), 0);
    // Clears both signs of change, the modified flag and the dirty list, so that a dirty-only
    // presentation has nothing to do and returns -1.
    canvas.GetImage()->SetModified(false);
    canvas.GetImage()->GetActiveDirtyList()->Clear();
    EXPECT_EQ(canvas.PresentWithTransition(nullptr, out.GetDC(), nullptr, 0, true), -1);
    canvas.GetImage()->FillArgb(0, 0, 32, 32, 0xFF123456);  // marks the whole picture
    canvas.GetImage()->SetModified(false);
    EXPECT_EQ(canvas.PresentWithTransition(nullptr, out.GetDC(), nullptr, 0, true), -1);  // not modified
    EXPECT_EQ(PixelAt(out, 1, 1), 0u);
    // Drops the mark for the whole picture; otherwise the small rectangle added next would not be
    // the only area copied.
    canvas.GetImage()->GetActiveDirtyList()->Clear();
    Rect part{4, 4, 8, 8};
    // Also sets the modified flag again, which was cleared above; without it the next presentation
    // would return -1.
    canvas.Invalidate(&part);
    EXPECT_EQ(canvas.PresentWithTransition(nullptr, out.GetDC(), nullptr, 0, true), 0);
    EXPECT_EQ(PixelAt(out, 5, 5), 0xFF123456u);
    EXPECT_EQ(PixelAt(out, 1, 1), 0u);
    EXPECT_FALSE(canvas.GetImage()->IsModified());
    // With dirtyOnly off, the whole picture is copied even though it is no longer marked as
    // modified.
    EXPECT_EQ(canvas.PresentWithTransition(nullptr, out.GetDC(), nullptr, 0, false), 0);
    EXPECT_EQ(PixelAt(out, 1, 1), 0xFF123456u);
    // With neither a window nor a DC there is no target, and the result is 1.
    EXPECT_EQ(canvas.PresentWithTransition(nullptr, nullptr, nullptr, 0, false), 1);
}

TEST_F(CanvasTest, LayerModeTogglesTheImagesOwnDirtyList) {
    DcCanvas canvas;
    ASSERT_EQ(canvas.Create(16, 16, 32, 1), 0);
    // SetLayerMode returns the mode that was in force before the call: true here, then false when
    // the mode is switched back on.
    EXPECT_TRUE(canvas.SetLayerMode(false));
    EXPECT_NE(canvas.GetImage()->GetActiveDirtyList(), nullptr);
    EXPECT_FALSE(canvas.SetLayerMode(true));
    EXPECT_EQ(canvas.GetImage()->GetActiveDirtyList(), nullptr);
    // Recreating the picture at another depth must keep the layer mode, so the new picture has no
    // active dirty list either.
    EXPECT_EQ(canvas.Recreate(8), 0);
    EXPECT_EQ(canvas.GetBitsPerPixel(), 8);
    EXPECT_EQ(canvas.GetImage()->GetActiveDirtyList(), nullptr);
}

}  // namespace
}  // namespace pmk
