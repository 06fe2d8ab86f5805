// A layer handing its repainted bands to a drawing surface, by lock and by
// device context.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/scene/Layer.h"
#include "display/scene/RectItem.h"
#include "graphics/BlendTables.h"
#include "graphics/DevicePixelFormat.h"
#include "graphics/ImageSurface.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "platform/ddraw/DirectDraw.h"

namespace pmk {
namespace {

using platform::DirectDrawSurface;

// Sets up a 64 x 32 target with an 8 x 8 red item at (4, 4) over the background 0x102030. The
// whole target is invalidated, so the first present of a test has something to hand over.
class LayerPresent : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        ASSERT_EQ(platform::DirectDrawCreateEx(nullptr, &dd_, nullptr), platform::DD_OK);
        ASSERT_EQ(target.Create(64, 32, 32, ImageSurface::kDibSection), 0);
        ASSERT_EQ(layer.SetTarget(&target, false), 0);
        layer.SetBackgroundPixel(0xFF102030, false);
        item.Setup(8, 8, 0xFFFF0000, 4, 4);
        layer.GetDrawList()->Insert(&item, 0, 0);
        layer.InvalidateAll();
    }
    void TearDown() override {
        // The surfaces are released before the DirectDraw object that created them.
        for (DirectDrawSurface* s : surfaces_) s->Release();
        dd_->Release();
    }
    // Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns one. The fixture keeps the reference and releases it in TearDown.
    DirectDrawSurface* Make(int w, int h) {
        platform::DDSURFACEDESC2 desc;
        // DirectDraw reads just the descriptor fields named in these flags, so a field filled
        // below needs its flag here.
        desc.dwFlags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT | platform::DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<uint32_t>(w);
        desc.dwHeight = static_cast<uint32_t>(h);
        desc.ddsCaps.dwCaps = platform::DDSCAPS_OFFSCREENPLAIN;
        desc.ddpfPixelFormat = platform::PixelFormatOf(platform::SurfaceFormat::X8R8G8B8);
        DirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&desc, &s, nullptr), platform::DD_OK);
        surfaces_.push_back(s);
        return s;
    }
    // Rows are lPitch bytes apart, which may be more than width * 4, so the address is built from
    // the pitch. The mask drops the top byte, which carries no colour in X8R8G8B8.
    static uint32_t Pixel(DirectDrawSurface* s, int x, int y) {
        platform::DDSURFACEDESC2 desc;
        EXPECT_EQ(s->Lock(nullptr, &desc, 0, nullptr), platform::DD_OK);
        uint32_t v = 0;
        std::memcpy(&v, static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        s->Unlock(nullptr);
        return v & 0xFFFFFF;
    }

    platform::DirectDraw* dd_ = nullptr;
    std::vector<DirectDrawSurface*> surfaces_;
    ImageSurface target;
    Layer layer;
    // Declared after the layer, so it is destroyed first and leaves the draw list while that still
    // exists.
    RectItem item;
};

TEST_F(LayerPresent, SurfaceGetsTheRepaintedBandsConverted) {
    DirectDrawSurface* s = Make(40, 20);
    // Placed at (10, 2): the target's right part falls off the surface and is cut.
    ASSERT_EQ(layer.PresentToSurface(s, kPixelFormatX8R8G8B8, 10, 2), 0);
    // Surface point (x, y) shows target point (x - 10, y - 2). So (15, 7) is target (5, 5), inside
    // the item, and (39, 19), the last corner, is target (29, 17), which is background. Column 9
    // lies left of the placement and stays 0.
    EXPECT_EQ(Pixel(s, 10, 2), 0x102030u);
    EXPECT_EQ(Pixel(s, 15, 7), 0xFF0000u);
    EXPECT_EQ(Pixel(s, 39, 19), 0x102030u);
    EXPECT_EQ(Pixel(s, 9, 2), 0u);
    // The call above used up the dirty rects, including the parts that were cut off, so nothing is
    // left to present.
    EXPECT_EQ(layer.PresentToSurface(s, kPixelFormatX8R8G8B8, 10, 2), -1);

    // A surface that refuses the lock leaves the rects for the next call.
    item.SetPosition(20, 4);
    platform::SetSurfaceLost(s, true);
    // A refused lock gives 1, which a caller can tell from -1 for nothing to do.
    EXPECT_EQ(layer.PresentToSurface(s, kPixelFormatX8R8G8B8, 0, 0), 1);
    platform::SetSurfaceLost(s, false);
    ASSERT_EQ(layer.PresentToSurface(s, kPixelFormatX8R8G8B8, 0, 0), 0);
    EXPECT_EQ(Pixel(s, 22, 6), 0xFF0000u);
    // This is the item's old place. The surface still held 0 here, since the first present began
    // at column 10, so the background colour shows that the old rect was kept and handed over too.
    EXPECT_EQ(Pixel(s, 5, 5), 0x102030u);
}

TEST_F(LayerPresent, EightBitTargetWithoutPaletteGetsTheGrayRamp) {
    ImageSurface indexed;
    ASSERT_EQ(indexed.Create(16, 16, 8, 0), 0);
    Layer eight;
    ASSERT_EQ(eight.SetTarget(&indexed, false), 0);
    // SetTarget with false left nothing dirty; the true here marks the layer, so the present below
    // has work. Without a palette index 0x40 becomes the gray 0x404040.
    eight.SetBackgroundColor(0x40, 0, 0, true);  // the red byte is the index
    DirectDrawSurface* s = Make(16, 16);
    ASSERT_EQ(eight.PresentToSurface(s, kPixelFormatX8R8G8B8, 0, 0), 0);
    EXPECT_EQ(Pixel(s, 3, 3), 0x404040u);
}

TEST_F(LayerPresent, DeviceContextsOfSurfaceOrCaller) {
    DirectDrawSurface* s = Make(64, 32);
    platform::SetSurfaceGetDcFault(s, platform::DDERR_SURFACEBUSY);
    EXPECT_EQ(layer.PresentToWindow(nullptr, nullptr, s, 0, 0), 1);
    platform::SetSurfaceGetDcFault(s, platform::DD_OK);
    // Placed at x = 2, the item's corner (4, 4) lands on (6, 4), and column 1 stays untouched.
    ASSERT_EQ(layer.PresentToWindow(nullptr, nullptr, s, 2, 0), 0);  // the rects were kept
    EXPECT_EQ(Pixel(s, 6, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(s, 1, 4), 0u);
    EXPECT_EQ(layer.PresentToWindow(nullptr, nullptr, s, 2, 0), -1);

    item.SetPosition(30, 10);
    platform::HDC dc = nullptr;
    // Here the caller owns the device context and passes it instead of a surface. The layer must
    // draw into it without releasing it, which the checked ReleaseDC below confirms. It has to be
    // released before Pixel can lock the surface.
    ASSERT_EQ(s->GetDC(&dc), platform::DD_OK);
    EXPECT_EQ(layer.PresentToWindow(nullptr, dc, nullptr, 0, 0), 0);
    ASSERT_EQ(s->ReleaseDC(dc), platform::DD_OK);
    EXPECT_EQ(Pixel(s, 31, 11), 0xFF0000u);
    EXPECT_EQ(layer.PresentToWindow(nullptr, nullptr, nullptr, 0, 0), -1);
}

}  // namespace
}  // namespace pmk
