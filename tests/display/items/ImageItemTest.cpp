/*
 * Checks an item that draws part of a device image into the back surface and answers hit tests on
 * it. The fixture opens a 640 x 480 display and fills a 4 x 2 picture with one colour per column,
 * so a pixel read back tells which source column landed there. The drawing test combines
 * scrolling, stretching, screen clipping and a colour key. The others cover which images are
 * accepted and how a hit point is mapped back to a source pixel.
 */
#include "display/items/ImageItem.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/device/DDrawImageSurface.h"
#include "display/device/Display.h"
#include "graphics/ImageSurface.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/SurfacePixel.h"

namespace pmk {
namespace {

using namespace platform;
using testsupport::DesktopScope;
using testsupport::Monitor;

// This background differs from all four picture colours, so a pixel that was not drawn can't be
// mistaken for a drawn one.
constexpr uint32_t kBack = 0x123456;
// The picture's columns: red, green, blue, white on both rows.
constexpr uint32_t kColumns[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

class ImageItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_.SetMonitors({Monitor(0, 640, 480)});
        display_.SetScreenSize(640, 480);
        ASSERT_EQ(display_.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
        // The global is set before the first surface is created, and must point to an open display
        // while the tests create theirs.
        gResourceDisplay = &display_;
        ASSERT_EQ(image_.Create(4, 2, false, false, nullptr), 0);
        DDSURFACEDESC2 desc;
        ASSERT_EQ(image_.GetDirectDrawSurface()->Lock(nullptr, &desc, 0, nullptr), DD_OK);
        for (int y = 0; y < 2; ++y) {
            // The pitch is in bytes and may be larger than the width times four, so each row start
            // is computed from it.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch);
            for (int x = 0; x < 4; ++x) row[x] = kColumns[x];
        }
        image_.GetDirectDrawSurface()->Unlock(nullptr);
    }
    DirectDrawSurface* Back() { return display_.GetBackSurface(); }
    // Called before each drawing case, because pixels left by an earlier case could pass for the
    // expected ones.
    void FillBack() {
        DDBLTFX fx;
        fx.dwFillColor = kBack;
        ASSERT_EQ(Back()->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    }
    uint32_t Pixel(int x, int y) { return testsupport::SurfacePixel(Back(), x, y); }

    DesktopScope desktop_;
    Display display_;
    DDrawImageSurface image_{&display_};
};

TEST_F(ImageItemTest, DrawsTheClippedSourceIntoTheBackSurface) {
    const Rect screen{0, 0, 640, 480};
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t scrollX;
        int32_t stretchW, stretchH;
        bool keyRed;
        // Expected pixels of row y at x .. x + 3 (screen columns from max(x, 0)).
        uint32_t row[4];
    };
    // A scroll of 2 starts reading at column 2, and the two places past the picture's edge stay
    // background. With x = -2, screen column 0 shows picture column 2. Stretched to width 8, each
    // column covers two pixels; x = -4 hides the first four, leaving blue twice and white twice. A
    // stretch size of 0 means the natural size.
    const Case cases[] = {
        {"whole image", 10, 10, 0, 0, 0, false, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
        {"scrolled partly outside", 10, 10, 2, 0, 0, false, {0x0000FF, 0xFFFFFF, kBack, kBack}},
        {"partly off screen", -2, 0, 0, 0, 0, false, {0x0000FF, 0xFFFFFF, kBack, kBack}},
        {"stretched and clipped", -4, 0, 0, 8, 4, false, {0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF}},
        {"keyed", 10, 10, 0, 0, 0, true, {kBack, 0x00FF00, 0x0000FF, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        FillBack();
        ImageItem item;
        ASSERT_EQ(item.SetImage(&image_, nullptr, c.x, c.y), 0);
        EXPECT_EQ(item.SourceRect(), (Rect{0, 0, 4, 2}));
        ASSERT_TRUE(item.SetPlacement(c.scrollX, 0, nullptr));
        item.SetStretchSize(c.stretchW, c.stretchH);
        // The key belongs to the image, which all the cases share, so each case sets or clears it.
        // It is set after SetImage and still has to take effect in Render.
        if (c.keyRed) {
            ASSERT_EQ(image_.SetColorKey(255, 0, 0), 0);
        } else {
            ASSERT_EQ(image_.ClearColorKey(), 0);
        }
        EXPECT_EQ(item.Render(Back(), &screen, &display_), 0) << c.name;
        const int left = c.x < 0 ? 0 : c.x;
        const int top = c.y < 0 ? 0 : c.y;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel(left + i, top), c.row[i]) << c.name << " column " << i;
        // The pixel left of the item shows that drawing doesn't begin too early; it exists only
        // when x is above 0.
        if (c.x > 0) {
            EXPECT_EQ(Pixel(left - 1, top), kBack) << c.name;
        }
    }
    // Wholly off screen: nothing drawn, no failure.
    FillBack();
    ImageItem off;
    ASSERT_EQ(off.SetImage(&image_, nullptr, 700, 0), 0);
    EXPECT_EQ(off.Render(Back(), &screen, &display_), 0);
    // The picture is 4 wide, so at x = -4 its exclusive right edge lies exactly on screen column 0
    // and no column is visible.
    off.SetPosition(-4, 0);
    EXPECT_EQ(off.Render(Back(), &screen, &display_), 0);
    EXPECT_EQ(Pixel(0, 0), kBack);
    // Hidden, or missing what it draws with.
    off.SetPosition(0, 0);
    off.SetVisible(false);
    EXPECT_EQ(off.Render(Back(), &screen, &display_), 0);
    EXPECT_EQ(Pixel(0, 0), kBack);
    off.SetVisible(true);
    EXPECT_EQ(off.Render(nullptr, &screen, &display_), 1);
    EXPECT_EQ(off.Render(Back(), nullptr, &display_), 1);
}

TEST_F(ImageItemTest, AcceptsOnlyDeviceImages) {
    ImageItem item;
    ImageSurface memory;
    ASSERT_EQ(memory.Create(4, 4, 32, 0), 0);
    EXPECT_EQ(item.SetImage(&memory, nullptr, 0, 0), 1);
    EXPECT_EQ(item.SetImage(nullptr, nullptr, 0, 0), 1);
    // This one has the accepted type but was never created, so it holds no device surface to draw
    // from.
    DDrawImageSurface empty;
    EXPECT_EQ(item.SetImage(&empty, nullptr, 0, 0), 1);
    EXPECT_FALSE(item.SetPlacement(0, 0, nullptr));
    Rect bounds;
    EXPECT_FALSE(item.GetBounds(&bounds));
    // The rectangle is cut to the 4 x 2 picture, giving {2, 0, 4, 2}. That leaves a 2 x 2 part, so
    // the bounds at (5, 6) end at (7, 8).
    const Rect wide{2, -1, 9, 2};
    ASSERT_EQ(item.SetImage(&image_, &wide, 5, 6), 0);
    EXPECT_EQ(item.SourceRect(), (Rect{2, 0, 4, 2}));
    ASSERT_TRUE(item.GetBounds(&bounds));
    EXPECT_EQ(bounds, (Rect{5, 6, 7, 8}));
    // A refused swap must keep the earlier image in place.
    EXPECT_EQ(item.SwapImage(&memory), 1);
    EXPECT_EQ(item.GetImage(), &image_);
}

TEST_F(ImageItemTest, HitTestReadsTheKeyThroughTheStretch) {
    DDrawImageSurface big;
    ASSERT_EQ(big.Create(100, 100, false, false, nullptr), 0);
    ASSERT_EQ(big.Clear(0, 0, 0), 0);
    DDSURFACEDESC2 desc;
    ASSERT_EQ(big.GetDirectDrawSurface()->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    // One white pixel at (75, 75) on black; once black becomes the key, it is the only pixel that
    // can hit.
    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + 75 * desc.lPitch)[75] = 0xFFFFFF;
    big.GetDirectDrawSurface()->Unlock(nullptr);
    ImageItem item;
    ASSERT_EQ(item.SetImage(&big, nullptr, 0, 0), 0);
    item.SetStretchSize(200, 200);
    // Without a key every point inside hits.
    EXPECT_TRUE(item.HitTest(152, 150, true));
    ASSERT_EQ(big.SetColorKey(0, 0, 0), 0);
    struct Case {
        int32_t x, y;
        bool testPixel;
        bool hit;
    };
    // The stretch doubles the size, so 150 and 151 both divide down to pixel 75, while 152 reads
    // 76, a key pixel. Without the pixel test only the bounds count: 0 is inside, -1 and 200 are
    // outside.
    for (const Case c : {Case{150, 150, true, true}, Case{151, 151, true, true}, Case{152, 150, true, false},
                         Case{152, 150, false, true}, Case{200, 10, false, false}, Case{0, 0, false, true},
                         Case{-1, 0, false, false}}) {
        EXPECT_EQ(item.HitTest(c.x, c.y, c.testPixel), c.hit) << c.x << ", " << c.y;
    }
}

}  // namespace
}  // namespace pmk
