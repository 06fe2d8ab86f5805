/*
 * Checks a quad that shows part of a texture through a Direct3D device: its corner positions,
 * texture coordinates, colours and blending, and the states it sends. Most checks read the
 * computed vertices directly, since they need no drawing. The render tests look at the call log of
 * a fake device instead, or at the pixels of the back surface. Each test calls Open first, with or
 * without a device, because textures can be loaded only where a device exists. The last test shows
 * how a quad without a device stops a whole render list.
 */
#include "display/items/TexturedQuadItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/device/DDrawImageSurface.h"
#include "display/device/ImageTexture.h"
#include "display/items/ImageItem.h"
#include "graphics/TrigTables.h"
#include "tests/support/FakeDirect3D.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/OzgWriter.h"

namespace pmk {
namespace {

using namespace platform;

class TexturedQuadItemTest : public ::testing::Test {
protected:
    // Set up once for the suite, before any quad is turned; the static keeps the tables alive
    // behind the global pointer.
    static void SetUpTestSuite() {
        static TrigTables tables;
        gTrigTables = &tables;
    }
    // Without a device, the display is opened by hand and both globals are pointed at it, for the
    // images and textures created later.
    void Open(bool withDevice) {
        if (withDevice) {
            ASSERT_EQ(testsupport::OpenWithFakeDirect3D(desktop_, display_, {}), 0);
        } else {
            desktop_.SetMonitors({testsupport::Monitor(0, 640, 480)});
            display_.SetScreenSize(640, 480);
            ASSERT_EQ(display_.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
            gResourceDisplay = gTextureDisplay = &display_;
        }
    }
    // A texture of a w x h picture in that format, on the display's device.
    std::unique_ptr<ImageTexture> Texture(int w, int h, uint32_t format = kPixelFormatX8R8G8B8) {
        const std::vector<uint8_t> ozg = testsupport::BuildOzg(testsupport::MakeOzgPicture(24, w, h, 3));
        auto t = std::make_unique<ImageTexture>(&display_);
        // EXPECT is used because ASSERT needs a function that returns nothing. The file bytes are
        // gone when this function returns, so the texture can't depend on them afterwards.
        EXPECT_EQ(t->Load(format, nullptr, ozg.data(), uint32_t(ozg.size()), false), 0);
        return t;
    }
    static std::vector<std::pair<float, float>> Corners(const TexturedQuadItem& q) {
        std::vector<std::pair<float, float>> c;
        for (int i = 0; i < 4; ++i) c.emplace_back(q.Vertices()[i].x, q.Vertices()[i].y);
        return c;
    }
    using Corner = std::pair<float, float>;

    testsupport::DesktopScope desktop_;
    testsupport::ImageFolder folder_;
    Display display_;
};

TEST_F(TexturedQuadItemTest, TurnsAboutTheAnchorAndMovesBackUpright) {
    Open(true);
    auto texture = Texture(100, 50);
    TexturedQuadItem q;
    ASSERT_EQ(q.SetTexture(texture.get(), nullptr, 0, 0), 0);
    struct Case {
        int anchor;
        std::vector<Corner> corners;
    };
    // A quarter turn takes an offset (x, y) from the anchor to (y, -x). Anchor 0 is the top left
    // corner, 3 the bottom right and 4 the centre. About corner 3 at (100, 50), the top left
    // offset (-100, -50) becomes (-50, 100) and lands on (50, 150).
    const Case cases[] = {
        {4, {{25, 75}, {25, -25}, {75, 75}, {75, -25}}},
        {0, {{0, 0}, {0, -100}, {50, 0}, {50, -100}}},
        {3, {{50, 150}, {50, 50}, {100, 150}, {100, 50}}},
    };
    // The same quad is used for each case, so the corners must be computed from the upright
    // position and not from the previous turn.
    for (const Case& c : cases) {
        q.SetRotation(128, c.anchor);
        EXPECT_EQ(Corners(q), c.corners) << c.anchor;
    }
    q.MoveBy(10, 5);
    EXPECT_EQ(Corners(q), (std::vector<Corner>{{10, 5}, {110, 5}, {10, 55}, {110, 55}}));
    // Offsets far past 32768 turn without overflow.
    q.SetStretchSizeAndPosition(100000, 50, 0, 0);
    q.SetRotation(128, 0);
    // The top right corner, 100000 from the anchor, turns to y = -100000. A float holds whole
    // numbers of this size exactly, so comparing for equality works.
    EXPECT_EQ(Corners(q), (std::vector<Corner>{{0, 0}, {0, -100000}, {50, 0}, {50, -100000}}));
}

TEST_F(TexturedQuadItemTest, ColoursAlphaAndStates) {
    Open(true);
    auto opaque = Texture(8, 8, kPixelFormatX8R8G8B8);
    auto alpha = Texture(8, 8, kPixelFormatA8R8G8B8);
    TexturedQuadItem q;
    ASSERT_EQ(q.SetTexture(opaque.get(), nullptr, 0, 0), 0);
    // This format has no alpha channel, so the source replaces the target: blending is off, with
    // factors one and zero. The alpha format below switches to the usual source alpha pair.
    EXPECT_EQ(q.Blend().enable, 0);
    EXPECT_EQ(q.Blend().src, kBlendOne);
    EXPECT_EQ(q.Blend().dest, kBlendZero);
    ASSERT_EQ(q.SetTexture(alpha.get(), nullptr, 0, 0), 0);
    EXPECT_EQ(q.Blend().enable, 1);
    EXPECT_EQ(q.Blend().src, kBlendSrcAlpha);
    EXPECT_EQ(q.Blend().dest, kBlendInvSrcAlpha);

    struct AlphaCase {
        int32_t in;
        uint32_t out;
    };
    // Values outside 0 to 255 are limited, not wrapped. The case 128 comes last because the checks
    // below expect that alpha to remain.
    for (const AlphaCase c : {AlphaCase{300, 255}, AlphaCase{-5, 0}, AlphaCase{128, 128}}) {
        q.SetAlpha(c.in);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(q.Vertices()[i].diffuse >> 24, c.out) << c.in;
    }
    // Corner 4 is one past the last, so this call and the colour call below must leave all four
    // corners as they were.
    q.SetCornerAlpha(4, 7);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.Vertices()[i].diffuse >> 24, 128u);
    q.SetCornerColor(4, 0x123456);
    EXPECT_EQ(q.Vertices()[3].diffuse, 0x80FFFFFFu);

    struct BrightCase {
        int32_t brightness;
        uint8_t op;
        uint32_t grey;
    };
    // Brightness 255 leaves the texture as it is. Below it, the difference is subtracted: 200
    // gives 255 - 200 = 55, and 0 subtracts the full 0xFF. Above it the excess is added: 510 gives
    // 510 - 255 = 0xFF.
    for (const BrightCase c :
         {BrightCase{0, TexturedQuadItem::kOpSubtract, 0xFF}, BrightCase{255, TexturedQuadItem::kOpAdd, 0},
          BrightCase{510, TexturedQuadItem::kOpAdd, 0xFF}, BrightCase{200, TexturedQuadItem::kOpSubtract, 55}}) {
        // Unlike in SetAlpha, only the low byte of the alpha counts here: 0x1C0 becomes 0xC0.
        q.SetBlendMode(false, 0x1C0, c.brightness);
        EXPECT_EQ(q.ColorStage()[0], c.op) << c.brightness;
        EXPECT_EQ(q.Vertices()[2].diffuse, 0xC0000000u | c.grey << 16 | c.grey << 8 | c.grey) << c.brightness;
        EXPECT_EQ(q.AlphaStage()[2], TexturedQuadItem::kArgDiffuse);
    }
    // With the first argument true, the target is kept in full and the quad is added to it.
    q.SetBlendMode(true, 255, 255);
    EXPECT_EQ(q.Blend().dest, kBlendOne);
}

TEST_F(TexturedQuadItemTest, CoordinatesFollowTheTextureMapping) {
    Open(true);
    auto texture = Texture(300, 200);
    TexturedQuadItem q;
    // The right edge 400 lies past the 300 wide picture and is cut to 300, so the quad is 290 x 40
    // and reaches from (5, 6) to (295, 46).
    const Rect part{10, 20, 400, 60};
    ASSERT_EQ(q.SetTexture(texture.get(), &part, 5, 6), 0);
    EXPECT_EQ(q.TextureRect(), (Rect{10, 20, 300, 60}));
    // Coordinates point to the middle of a texel, hence 10 + 0.5 over the width. The expected
    // value is worked out in long double and rounded to float once, because the comparison is
    // exact.
    EXPECT_EQ(q.Vertices()[0].u, static_cast<float>(10.5L / 300));
    EXPECT_EQ(q.Vertices()[3].v, static_cast<float>(60.5L / 200));
    EXPECT_EQ(Corners(q), (std::vector<Corner>{{5, 6}, {295, 6}, {5, 46}, {295, 46}}));
    // The 4 shifts the part of the texture that is shown, and the null rectangle keeps the current
    // part. The first u moves from 10.5 to 14.5 texels, while the quad's bounds stay the same.
    ASSERT_TRUE(q.SetTextureRect(4, 0, nullptr));
    EXPECT_EQ(q.Vertices()[0].u, static_cast<float>(14.5L / 300));
    Rect bounds;
    ASSERT_TRUE(q.GetBounds(&bounds));
    EXPECT_EQ(bounds, (Rect{5, 6, 295, 46}));
    TexturedQuadItem empty;
    EXPECT_EQ(empty.SetTexture(nullptr, nullptr, 0, 0), 1);
    ImageTexture unloaded(&display_);
    EXPECT_EQ(empty.SetTexture(&unloaded, nullptr, 0, 0), 1);
    // Without an accepted texture there is nothing to map the rectangle to, so the item refuses
    // it.
    EXPECT_FALSE(empty.SetTextureRect(0, 0, nullptr));
}

TEST_F(TexturedQuadItemTest, RenderSendsItsStatesOnTheDevice) {
    Open(true);
    auto texture = Texture(8, 8, kPixelFormatA8R8G8B8);
    TexturedQuadItem* q = nullptr;
    ASSERT_EQ(display_.CreateTexturedQuadItem(&q, texture.get(), nullptr, 0, 0), 0);
    const Rect screen{0, 0, 640, 480};
    // Outside a list no item state is sent; the texture is bound.
    display_.GetDevice()->ClearCalls();
    // The result is left unchecked, as the calls logged on the way are what matters here.
    q->Render(display_.GetBackSurface(), &screen, &display_);
    const auto& calls = display_.GetDevice()->Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].kind, platform::Direct3DDevice::CallKind::Texture);
    EXPECT_EQ(calls[0].texture, texture->GetDirectDrawSurface());
    EXPECT_EQ(calls.size(), 1u);
    // Once the quad is in the display's list, its blend states are sent as well.
    ASSERT_EQ(display_.Insert(q, 0, 0), 0);
    display_.GetDevice()->ClearCalls();
    q->Render(display_.GetBackSurface(), &screen, &display_);
    std::vector<uint32_t> renderStates;
    for (const auto& c : display_.GetDevice()->Calls()) {
        // The log also holds calls of other kinds, such as texture binding, so render states are
        // picked out before their order is compared.
        if (c.kind == platform::Direct3DDevice::CallKind::RenderState) renderStates.push_back(c.state);
    }
    EXPECT_EQ(renderStates, (std::vector<uint32_t>{D3DRENDERSTATE_ALPHABLENDENABLE, D3DRENDERSTATE_SRCBLEND,
                                                   D3DRENDERSTATE_DESTBLEND}));
    // Hidden: nothing.
    q->SetVisible(false);
    display_.GetDevice()->ClearCalls();
    EXPECT_EQ(q->Render(display_.GetBackSurface(), &screen, &display_), 0);
    EXPECT_TRUE(display_.GetDevice()->Calls().empty());
    EXPECT_EQ(display_.DestroyRenderItem(q), 0);
}

TEST_F(TexturedQuadItemTest, WithoutDirect3DTheRenderListStopsAtTheQuad) {
    Open(false);
    DDrawImageSurface* image = nullptr;
    ASSERT_EQ(display_.CreateDDrawSurface(&image, 4, 4, false), 0);
    ASSERT_EQ(image->Clear(255, 0, 0), 0);
    // The texture cannot even load without a device; a quad given one from elsewhere still
    // cannot draw.
    ImageTexture* refused = nullptr;
    const std::vector<uint8_t> ozg = testsupport::BuildOzg(testsupport::MakeOzgPicture(24, 4, 4, 1));
    EXPECT_EQ(display_.LoadTexture(&refused, kPixelFormatX8R8G8B8, nullptr, ozg.data(), uint32_t(ozg.size()), false),
              2);
    EXPECT_EQ(refused, nullptr);
    // A second display with a device, used only to get a loaded texture. It must outlive that
    // texture, which is declared after it and released at the end of the test.
    Display withDevice;
    testsupport::DesktopScope other;
    ASSERT_EQ(testsupport::OpenWithFakeDirect3D(other, withDevice, {}), 0);
    auto texture = std::make_unique<ImageTexture>(&withDevice);
    ASSERT_EQ(texture->Load(kPixelFormatX8R8G8B8, nullptr, ozg.data(), uint32_t(ozg.size()), false), 0);
    // Both globals are set to the display under test again before its items are created.
    gResourceDisplay = gTextureDisplay = &display_;

    ImageItem *first = nullptr, *third = nullptr;
    TexturedQuadItem* quad = nullptr;
    ASSERT_EQ(display_.CreateImageItem(&first, image, nullptr, 0, 0), 0);
    ASSERT_EQ(display_.CreateTexturedQuadItem(&quad, texture.get(), nullptr, 0, 0), 0);
    ASSERT_EQ(display_.CreateImageItem(&third, image, nullptr, 10, 0), 0);
    // The priorities 3, 2 and 1 put the quad between the two images, so one image is drawn before
    // the failure and one would come after it.
    display_.Insert(first, 3, 0);
    display_.Insert(quad, 2, 0);
    display_.Insert(third, 1, 0);
    DDBLTFX fx;
    fx.dwFillColor = 0;
    // Black background, so that an image missing at column 10 reads as 0.
    ASSERT_EQ(display_.GetBackSurface()->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    const Rect screen{0, 0, 640, 480};
    // Code 2 is the quad's answer for a missing device; the list passes it on and does not reach
    // the third item.
    EXPECT_EQ(display_.RenderAll(display_.GetBackSurface(), &screen, &display_), 2);
    DDSURFACEDESC2 desc;
    ASSERT_EQ(display_.GetBackSurface()->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    const auto* row = static_cast<const uint32_t*>(desc.lpSurface);
    // The images are 4 wide at x = 0 and 10, so columns 0 and 10 show one each. The mask drops the
    // unused top byte. Both pixels are copied before Unlock, after which the pointer is no longer
    // valid.
    const uint32_t drawn = row[0] & 0xFFFFFF, skipped = row[10] & 0xFFFFFF;
    display_.GetBackSurface()->Unlock(nullptr);
    EXPECT_EQ(drawn, 0xFF0000u);
    EXPECT_EQ(skipped, 0u);
    // The quad refers to the texture, so the display's items are destroyed before the texture is.
    display_.DestroyAllObjects();
    texture.reset();
}

}  // namespace
}  // namespace pmk
