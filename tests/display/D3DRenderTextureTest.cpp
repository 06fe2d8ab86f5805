// Render textures: an off-screen scene mirrored into a Direct3D texture sized
// by the device's rules, drawn on a quad by its render item.
#include "display/device/D3DRenderTexture.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/device/Display.h"
#include "display/items/RenderTextureQuadItem.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "graphics/BlendTables.h"
#include "tests/support/FakeDirect3D.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/SurfacePixel.h"

namespace pmk {
namespace {

using namespace platform;
using testsupport::FakeDirect3DCaps;
using testsupport::SurfacePixel;


class RenderTextureTest : public ::testing::Test {
protected:
    // The blend tables are filled once, before the first test of the suite draws anything.
    static void SetUpTestSuite() { InitBlendTables(); }
    // Each call puts a new display in place of the old one, so textures taken from an earlier
    // display must not be used after it.
    void Open(const FakeDirect3DCaps& caps) {
        display = std::make_unique<Display>();
        ASSERT_EQ(testsupport::OpenWithFakeDirect3D(desktop, *display, caps), 0);
    }
    // Members are destroyed in reverse order, so the display goes first, while the desktop and the
    // library it was opened on still exist.
    testsupport::RecordingTvpgl library;
    testsupport::DesktopScope desktop;
    std::unique_ptr<Display> display;
};

TEST_F(RenderTextureTest, TheTextureFollowsTheDeviceRules) {
    // Each row asks for 300 x 200. Powers of two give 512 x 256, and the square rule then raises
    // that to 512 x 512. A minimum of 256 lifts only the height, and a maximum of 256 is below
    // 300, so creation fails with 3.
    struct Case {
        const char* name;
        uint32_t caps, minSize, maxSize;
        int code;
        int32_t w, h;
    } cases[] = {
        {"square powers of two", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 1, 4096, 0, 512, 512},
        {"any size", 0, 1, 4096, 0, 300, 200},
        {"raised to the minimum", 0, 256, 4096, 0, 300, 256},
        {"beyond the maximum", 0, 1, 256, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDirect3DCaps caps;
        caps.textureCaps = c.caps;
        caps.minWidth = caps.minHeight = c.minSize;
        caps.maxWidth = caps.maxHeight = c.maxSize;
        Open(caps);
        D3DRenderTexture* t = nullptr;
        ASSERT_EQ(display->CreateRenderTexture(&t, kPixelFormatX8R8G8B8, 300, 200, 32, 1, false), c.code);
        if (c.code != 0) continue;
        EXPECT_EQ(t->GetKind(), 8);
        EXPECT_EQ(t->GetWidth(), c.w);
        EXPECT_EQ(t->GetHeight(), c.h);
        EXPECT_EQ(t->GetImageWidth(), 300);
        // Texture coordinates address the pixel centre and divide by the texture width, not the
        // image width. In the 512-wide case pixel 150 lies at 150.5 / 512, about 0.294.
        EXPECT_EQ(t->GetU(150), (150 + 0.5L) / c.w);
    }
    Open({});
    D3DRenderTexture* t = nullptr;
    EXPECT_EQ(display->CreateRenderTexture(&t, 12345, 64, 64, 32, 1, false), 2);  // no such format
}

TEST_F(RenderTextureTest, ItsQuadShowsTheSceneDrawnIntoTheTexture) {
    Open({});
    D3DRenderTexture* t = nullptr;
    ASSERT_EQ(display->CreateRenderTexture(&t, kPixelFormatX8R8G8B8, 64, 32, 32, 1, false), 0);
    ImageSurface picture;
    picture.Create(10, 10, 32, 0);
    picture.FillArgbRect(0xFFFF8000, nullptr);
    Sprite sprite;
    // The 10 x 10 picture at (4, 6) covers (5, 7) but not (30, 20), the two pixels read back
    // below.
    sprite.SetImage(&picture, nullptr, 4, 6);
    t->GetLayer()->GetDrawList()->Insert(&sprite, 1, 0);
    RenderTextureQuadItem* item = nullptr;
    ASSERT_EQ(display->CreateRenderTextureQuadItem(&item, t, nullptr, 0, 0), 0);
    // Emptying the call log makes entry 0 the first call that Render itself issues.
    display->GetDevice()->ClearCalls();
    item->Render(display->GetBackSurface(), nullptr, display.get());
    ASSERT_FALSE(display->GetDevice()->Calls().empty());
    EXPECT_EQ(display->GetDevice()->Calls()[0].texture, t->GetDirectDrawSurface());
    // The test never presents the texture itself; rendering the item brings the scene into it.
    EXPECT_EQ(SurfacePixel(t->GetDirectDrawSurface(), 5, 7), 0xFF8000u);
    EXPECT_EQ(SurfacePixel(t->GetDirectDrawSurface(), 30, 20), 0u);

    ImageTexture plain;
    RenderTextureQuadItem* refused = nullptr;
    EXPECT_EQ(display->CreateRenderTextureQuadItem(&refused, &plain, nullptr, 0, 0), 1);
    EXPECT_EQ(item->SetTextureOnly(&plain), 1);
}

TEST_F(RenderTextureTest, RestoreBringsThePictureAndTheKeyBack) {
    Open({});
    D3DRenderTexture* t = nullptr;
    ASSERT_EQ(display->CreateRenderTexture(&t, kPixelFormatX8R8G8B8, 32, 32, 32, 0, false), 0);
    // The picture is painted directly here, with no sprite involved, and must still be there after
    // Restore.
    t->GetImage()->FillArgbRect(0xFF00FF00, nullptr);
    ASSERT_EQ(t->SetColorKeyFromPixel(1, 1), 0);
    ASSERT_EQ(t->Restore(0), 0);
    EXPECT_EQ(SurfacePixel(t->GetDirectDrawSurface(), 3, 3), 0x00FF00u);
    EXPECT_NE(t->GetColorKey(), kNoColorKey);
    // Column 40 lies outside the 32-pixel image, so no key can be taken from it.
    EXPECT_EQ(t->SetColorKeyFromPixel(40, 1), 1);
}

}  // namespace
}  // namespace pmk
