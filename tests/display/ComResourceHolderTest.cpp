/*
 * Takes one surface holder through creation, a change of display depth, surface loss and release.
 * The holder gets its DirectDraw object from a display, so Create answers 1 with no display, 2
 * while that display is not open, and 0 once it is. The steps share the holder and the display, so
 * each depends on the state left by the one before.
 */
#include "display/device/ComResourceHolder.h"

#include <gtest/gtest.h>

#include "display/device/Display.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "tests/support/DesktopFixtures.h"

namespace pmk {
namespace {

using namespace platform;
using testsupport::DesktopScope;
using testsupport::Monitor;

HWND const kWindow = reinterpret_cast<HWND>(uintptr_t{0x1000});

uint32_t SurfaceWidth(DirectDrawSurface* s) {
    DDSURFACEDESC2 desc;
    EXPECT_EQ(s->GetSurfaceDesc(&desc), DD_OK);
    return desc.dwWidth;
}

TEST(ComResourceHolder, CreateAndRestore) {
    DesktopScope desktop;
    desktop.SetMonitors({Monitor(0, 640, 480, "Card", {{640, 480, 24, 60}, {640, 480, 32, 60}})});
    Display display;
    gResourceDisplay = nullptr;
    ComResourceHolder unbound;  // no resource display yet
    EXPECT_EQ(unbound.Create(10, 10), 1);

    ComResourceHolder holder(&display);
    EXPECT_EQ(gResourceDisplay, &display);
    EXPECT_EQ(holder.GetKind(), 6);
    EXPECT_EQ(holder.Create(10, 10), 2);  // no DirectDraw object
    ASSERT_EQ(display.DirectDrawDevice::Open(false, false, nullptr, nullptr, 0, 0, 640, 480, false, false, false), 0);
    EXPECT_EQ(holder.Create(0, 10), 1);

    ASSERT_EQ(holder.Create(101, 20), 0);
    EXPECT_EQ(SurfaceWidth(holder.GetDirectDrawSurface()), 101u);
    EXPECT_EQ(holder.FormatCode(), 32u);

    ASSERT_EQ(display.SetFullscreenMode(kWindow, 640, 480, 24, false), 0);
    ASSERT_EQ(holder.Create(101, 20), 0);
    // In the 24-bit mode the odd width 101 is allocated as 102 columns, while GetWidth still
    // reports the 101 asked for.
    EXPECT_EQ(SurfaceWidth(holder.GetDirectDrawSurface()), 102u);  // even at 24 bits
    EXPECT_EQ(holder.GetWidth(), 101);
    EXPECT_EQ(holder.GetHeight(), 20);
    // The pitch follows the allocated width, so it is 102 * 4 = 408.
    EXPECT_EQ(holder.GetPitch(), 102 * 4);
    EXPECT_EQ(holder.GetColorKey(), kNoColorKey);

    DirectDrawSurface* before = holder.GetDirectDrawSurface();
    EXPECT_EQ(holder.Restore(1), 0);  // not lost: kept
    EXPECT_EQ(holder.GetDirectDrawSurface(), before);
    // The loss is simulated, and only a usable surface is required afterwards, not a different
    // pointer.
    SetSurfaceLost(before, true);
    EXPECT_EQ(holder.Restore(1), 0);
    EXPECT_NE(holder.GetDirectDrawSurface(), nullptr);
    EXPECT_EQ(holder.GetDirectDrawSurface()->IsLost(), DD_OK);
    EXPECT_EQ(holder.GetWidth(), 101);

    holder.ReleaseSurface();
    EXPECT_EQ(holder.Restore(0), 0);  // nothing to re-create
    EXPECT_EQ(holder.GetDirectDrawSurface(), nullptr);
}

}  // namespace
}  // namespace pmk
