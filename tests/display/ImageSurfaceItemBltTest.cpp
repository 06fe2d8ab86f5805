// Memory surfaces copying from whatever image the display holds.
#include <gtest/gtest.h>

#include <memory>

#include "display/device/Canvas.h"
#include "display/device/DDrawImageSurface.h"
#include "display/device/Display.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/PixelBuffer.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "tests/support/DesktopFixtures.h"

namespace pmk {
namespace {

using namespace platform;

// Gives the tests a two-coloured device image as source and a blue 8 x 8 memory surface as target.
// A pixel that is still 0xFF0000FF was not drawn on.
class ItemBltTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        desktop_.SetMonitors({testsupport::Monitor(0, 640, 480)});
        display_.SetScreenSize(640, 480);
        ASSERT_EQ(display_.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
        // A 4 x 4 device image: left half red, right half green.
        ASSERT_EQ(device_.Create(4, 4, false, false, nullptr), 0);
        ASSERT_EQ(device_.Clear(255, 0, 0), 0);
        DDSURFACEDESC2 desc;
        ASSERT_EQ(device_.GetDirectDrawSurface()->Lock(nullptr, &desc, 0, nullptr), DD_OK);
        for (int y = 0; y < 4; ++y) {
            // The row offset is counted in bytes, since lPitch may be larger than the 16 bytes of
            // four pixels. The cast to 32-bit pixels comes only after that offset is added.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch);
            row[2] = row[3] = 0x00FF00;
        }
        // A locked DirectDraw surface cannot hand out a device context, so the lock has to end
        // before a test copies from the image.
        device_.GetDirectDrawSurface()->Unlock(nullptr);
        // kDibSection matters: a target created with flags 0 refuses these copies with result 1,
        // as the heap surface below does.
        ASSERT_EQ(target_.Create(8, 8, 32, ImageSurface::kDibSection), 0);
        target_.FillArgbRect(0xFF0000FFu, nullptr);
    }
    uint32_t At(int x, int y) const { return reinterpret_cast<const uint32_t*>(target_.GetRowPointer(y))[x]; }

    // Members are destroyed in reverse order, so device_ goes before the display_ it was given a
    // pointer to. Keep display_ declared first.
    testsupport::DesktopScope desktop_;
    Display display_;
    DDrawImageSurface device_{&display_};
    ImageSurface target_;
};

TEST_F(ItemBltTest, EachKindTakesItsPath) {
    ImageSurface memory;
    ASSERT_EQ(memory.Create(2, 2, 32, 0), 0);
    memory.FillArgbRect(0xFF112233u, nullptr);
    PixelBuffer buffer;
    ASSERT_EQ(buffer.Create(2, 2, 32), 0);
    // Only pixel (0, 0) needs a value, because the copy to (1, 1) puts exactly that one where
    // At(1, 1) looks.
    reinterpret_cast<uint32_t*>(buffer.GetRowPointer(0))[0] = 0xFF445566u;
    MemoryCanvas canvas;
    ASSERT_EQ(canvas.Create(2, 2, 32, false), 0);
    DDrawImageSurface empty{&display_};
    struct Case {
        const char* name;
        const ImageBase* source;
        int result;
        uint32_t pixel;  // at (1, 1) after a copy to (1, 1)
    };
    // The device copy expects 0 in the top byte, while the memory kinds bring their 0xFF along.
    // Rows with result 1 expect the blue fill, which shows that a refused source leaves the target
    // alone.
    const Case cases[] = {
        {"memory image", &memory, 0, 0xFF112233u},
        {"pixel buffer", &buffer, 0, 0xFF445566u},
        {"device image", &device_, 0, 0x00FF0000u},
        {"device image without surface", &empty, 1, 0xFF0000FFu},
        {"canvas", dynamic_cast<const ImageBase*>(&canvas), 1, 0xFF0000FFu},
        {"nothing", nullptr, 1, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        // Refilled for each case, so a pixel left by the case before cannot pass for a fresh copy.
        target_.FillArgbRect(0xFF0000FFu, nullptr);
        EXPECT_EQ(target_.BltFromItem(c.source, 1, 1, nullptr), c.result) << c.name;
        EXPECT_EQ(At(1, 1), c.pixel) << c.name;
    }
    // The device copy covers the whole image, clipped only by this surface.
    target_.FillArgbRect(0xFF0000FFu, nullptr);
    // The rectangle starts at source column 1 and runs past the 4-pixel image. Columns 1 and 2
    // land at x = 6 and 7, red then green, and the target ends there.
    const Rect past{1, 0, 9, 4};
    ASSERT_EQ(target_.BltFromItem(&device_, 6, 0, &past), 0);
    EXPECT_EQ(At(6, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(At(7, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(At(5, 0), 0xFF0000FFu);
}

TEST_F(ItemBltTest, HeapSurfacesAndBusyDeviceSurfacesDrawNothing) {
    ImageSurface heap;
    ASSERT_EQ(heap.Create(8, 8, 32, 0), 0);
    ImageSurface memory;
    ASSERT_EQ(memory.Create(2, 2, 32, 0), 0);
    EXPECT_EQ(heap.BltFromItem(&memory, 0, 0, nullptr), 1);
    EXPECT_EQ(heap.StretchBltFromItem(&device_, nullptr, 0, 0, nullptr), 1);
    // With the device context refused as busy, both copies return 2, which callers can tell from
    // the 1 of an unusable source or target.
    SetSurfaceGetDcFault(device_.GetDirectDrawSurface(), DDERR_SURFACEBUSY);
    EXPECT_EQ(target_.BltFromItem(&device_, 0, 0, nullptr), 2);
    EXPECT_EQ(target_.StretchBltFromItem(&device_, nullptr, 0, 0, nullptr), 2);
    EXPECT_EQ(At(0, 0), 0xFF0000FFu);
    SetSurfaceGetDcFault(device_.GetDirectDrawSurface(), DD_OK);
}

TEST_F(ItemBltTest, StretchedDeviceCopyIsTrimmedWithTheDestination) {
    // 4 x 4 shown at 8 x 8 from (4, 0): only the left half shows, red, twice as wide.
    const Size size{8, 8};
    // The scale is 2, and only target columns 4 to 7 of 4 to 11 are visible, so the source shrinks
    // to columns 0 and 1. Without that trim, all four columns would be squeezed in and green would
    // show.
    ASSERT_EQ(target_.StretchBltFromItem(&device_, &size, 4, 0, nullptr), 0);
    for (int x = 4; x < 8; ++x) EXPECT_EQ(At(x, 3) & 0xFFFFFF, 0xFF0000u) << x;
    // Shown from (-4, 0): the right half, green.
    target_.FillArgbRect(0xFF0000FFu, nullptr);
    // Now target columns -4 to -1 are cut off, which removes source columns 0 and 1. The copy ends
    // before x = 4, so that pixel stays blue.
    ASSERT_EQ(target_.StretchBltFromItem(&device_, &size, -4, 0, nullptr), 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(x, 3) & 0xFFFFFF, 0x00FF00u) << x;
    EXPECT_EQ(At(4, 3), 0xFF0000FFu);
}

}  // namespace
}  // namespace pmk
