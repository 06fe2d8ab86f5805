/*
 * Runs the shared pattern library through the route a scene transition takes: an EffectItem
 * renders a device image onto the display's back surface through the global
 * gTransitionPatternDrawer. The fixture installs the library there, opens a 640 x 480 display on a
 * simulated desktop and prepares a blue 64 x 64 image over a cleared back surface. Tests then read
 * single pixels back, or call the library directly for the cases it refuses.
 */
#include "effects/patterns/TransitionPatternLibrary.h"

#include <gtest/gtest.h>

#include "display/device/DDrawImageSurface.h"
#include "display/device/Display.h"
#include "display/items/EffectItem.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/SurfacePixel.h"

namespace pmk {
namespace {

using namespace platform;

// The display's own device images, drawn through the effect item onto the
// display's back surface: the path every scene transition of a game takes.
class TransitionPatternLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The drawer is global, so the earlier one is kept and put back in TearDown; otherwise
        // later tests would run with this library installed.
        saved_ = gTransitionPatternDrawer;
        gTransitionPatternDrawer = &SharedTransitionPatternLibrary();
        desktop_.SetMonitors({testsupport::Monitor(0, 640, 480)});
        display_.SetScreenSize(640, 480);
        ASSERT_EQ(display_.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
        ASSERT_EQ(source_.Create(64, 64, false, false, nullptr), 0);
        ASSERT_EQ(source_.Clear(0, 0, 255), 0);
        ASSERT_EQ(display_.ClearBackSurface(), 0);
    }
    void TearDown() override { gTransitionPatternDrawer = saved_; }

    uint32_t BackPixel(int x, int y) { return testsupport::SurfacePixel(display_.GetBackSurface(), x, y); }

    TransitionPatternDrawer* saved_ = nullptr;
    // Declaration order matters: members are destroyed in reverse, so the image goes before the
    // display it points to, and the display before the desktop.
    testsupport::DesktopScope desktop_;
    Display display_;
    DDrawImageSurface source_{&display_};
    const Rect screen_{0, 0, 640, 480};
};

TEST_F(TransitionPatternLibraryTest, AFinishedPatternCopiesTheDeviceImageOntoTheScreen) {
    EffectItem item;
    ASSERT_EQ(item.Setup(nullptr, &source_, 11, 100, 50, 256, 0, 0), 0);
    ASSERT_EQ(item.Render(display_.GetBackSurface(), &screen_, &display_), 0);
    // At stage 256 the 64 x 64 image at (100, 50) reaches exactly to (163, 113). The pixels at x
    // 99 and 164 lie just outside and must keep the cleared black.
    EXPECT_EQ(BackPixel(100, 50), 0x0000FFu);
    EXPECT_EQ(BackPixel(163, 113), 0x0000FFu);
    EXPECT_EQ(BackPixel(164, 50), 0u);
    EXPECT_EQ(BackPixel(99, 50), 0u);
}

TEST_F(TransitionPatternLibraryTest, AGrowingSquareCoversOnlyPartOfTheImageHalfWay) {
    EffectItem item;
    ASSERT_EQ(item.Setup(nullptr, &source_, 11, 0, 0, 128, 0, 0), 0);
    ASSERT_EQ(item.Render(display_.GetBackSurface(), &screen_, &display_), 0);
    int covered = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) covered += BackPixel(x, y) == 0x0000FFu;
    // Only the two extremes are excluded, so the exact size of the square at stage 128 is left
    // open.
    EXPECT_GT(covered, 0);
    EXPECT_LT(covered, 64 * 64);
}

TEST_F(TransitionPatternLibraryTest, RefusesWhatThePatternsCannotDraw) {
    // 87 is the first index past the last pattern, 86. A bad index answers -1, while a valid index
    // without a source answers 1.
    EXPECT_EQ(SharedTransitionPatternLibrary().DrawTransitionPattern(87, nullptr, &source_, 100, 0, 0, 0, &display_),
              -1);
    EXPECT_EQ(SharedTransitionPatternLibrary().DrawTransitionPattern(-1, nullptr, &source_, 100, 0, 0, 0, &display_),
              -1);
    EXPECT_EQ(SharedTransitionPatternLibrary().DrawTransitionPattern(11, nullptr, nullptr, 100, 0, 0, 0, &display_), 1);
}

}  // namespace
}  // namespace pmk
