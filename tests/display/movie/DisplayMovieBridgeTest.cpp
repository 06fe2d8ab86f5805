/*
 * Checks that the bridge reads the DirectDraw object and primary surface from the display at the
 * time of the call, so it answers null before Open and real objects after. It also checks that
 * frame holders are made and destroyed through the display. Each test gets a fresh, unopened 640 x
 * 480 display.
 */
#include "display/movie/DisplayMovieBridge.h"

#include <gtest/gtest.h>

#include "display/device/ComResourceHolder.h"
#include "display/device/Display.h"
#include "tests/support/DesktopFixtures.h"

namespace pmk {
namespace {

using namespace platform;

class DisplayMovieBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_.SetMonitors({testsupport::Monitor(0, 640, 480)});
        display_.SetScreenSize(640, 480);
    }
    testsupport::DesktopScope desktop_;
    Display display_;
    // Built from display_, so it is declared after it and destroyed before it.
    DisplayMovieBridge bridge_{display_};
};

TEST_F(DisplayMovieBridgeTest, TheWindowMovieSeesTheOpenDisplay) {
    EXPECT_EQ(bridge_.GetDirectDraw(), nullptr);
    EXPECT_EQ(bridge_.GetPrimarySurface(), nullptr);
    ASSERT_EQ(display_.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
    EXPECT_NE(bridge_.GetDirectDraw(), nullptr);
    EXPECT_EQ(bridge_.GetPrimarySurface(), display_.GetPrimarySurface());
    EXPECT_NE(bridge_.GetPrimarySurface(), nullptr);
    EXPECT_FALSE(bridge_.IsExclusiveFullscreen());  // windowed
}

TEST_F(DisplayMovieBridgeTest, FrameHoldersAreTheDisplaysToMakeAndDestroy) {
    ComResourceHolder* holder = nullptr;
    ASSERT_EQ(bridge_.CreateComResource(&holder), 0);
    ASSERT_NE(holder, nullptr);
    bridge_.DestroyObjectRef(&holder);
    EXPECT_EQ(holder, nullptr);

    ComResourceHolder foreign;  // not made by the display: not deleted, only forgotten
    ComResourceHolder* ref = &foreign;
    bridge_.DestroyObjectRef(&ref);
    EXPECT_EQ(ref, nullptr);
    // A null address of a reference has to be accepted too; returning at all is the check.
    bridge_.DestroyObjectRef(nullptr);
}

}  // namespace
}  // namespace pmk
