/*
 * Loads pictures into textures on a fake Direct3D device and checks their size, coordinates,
 * texels, result codes and recovery from a lost surface. A display with chosen capabilities has to
 * be opened first, because Load depends on the global gTextureDisplay and fails while it is null.
 * Pictures are built as bytes in memory or written to a folder, and the outcome is read back from
 * the DirectDraw surface. The image size stays that of the picture while the texture size follows
 * the device, and GetU and GetV translate between the two.
 */
#include "display/device/ImageTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/device/Display.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/FakeDirect3D.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/OzgWriter.h"
#include "tests/support/SurfacePixel.h"

namespace pmk {
namespace {

using namespace platform;
using testsupport::FakeDirect3DCaps;

// Returns the whole 32-bit texel, so callers mask or shift it when only the colour or the alpha
// counts.
uint32_t Texel(const ImageTexture& t, int x, int y) {
    return testsupport::SurfacePixel(t.GetDirectDrawSurface(), x, y, 0xFFFFFFFF);
}

class ImageTextureTest : public ::testing::Test {
protected:
    void Open(const FakeDirect3DCaps& caps) {
        // The new Display is built before the old one is released. A test that calls Open
        // repeatedly keeps its textures inside the loop body, so none outlives the display it was
        // loaded on.
        display_ = std::make_unique<Display>();
        ASSERT_EQ(testsupport::OpenWithFakeDirect3D(desktop_, *display_, caps), 0);
    }
    testsupport::DesktopScope desktop_;
    testsupport::ImageFolder folder_;
    std::unique_ptr<Display> display_;
};

TEST_F(ImageTextureTest, TextureSizeFollowsTheDeviceRules) {
    const std::vector<uint8_t> ozg = testsupport::BuildOzg(testsupport::MakeOzgPicture(24, 300, 200, 5));
    struct Case {
        const char* name;
        uint32_t caps;
        uint32_t minSize;
        int32_t w, h;
    };
    // Powers of two round each side up: 300 to 512 and 200 to 256. A square takes the larger side
    // for both, after any rounding. With 0x100 added to POW2 the size stays 300 x 200, and a
    // minimum of 256 raises only the height.
    const Case cases[] = {
        {"any size", 0, 1, 300, 200},
        {"powers of two", D3DPTEXTURECAPS_POW2, 1, 512, 256},
        {"conditional powers", D3DPTEXTURECAPS_POW2 | 0x100, 1, 300, 200},
        {"square powers", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 1, 512, 512},
        {"square", D3DPTEXTURECAPS_SQUAREONLY, 1, 300, 300},
        {"minimum", 0, 256, 300, 256},
    };
    for (const Case& c : cases) {
        FakeDirect3DCaps caps;
        caps.textureCaps = c.caps;
        caps.minWidth = caps.minHeight = c.minSize;
        Open(caps);
        ImageTexture t;
        ASSERT_EQ(t.Load(kPixelFormatX8R8G8B8, nullptr, ozg.data(), uint32_t(ozg.size()), false), 0) << c.name;
        EXPECT_EQ(t.GetWidth(), c.w) << c.name;
        EXPECT_EQ(t.GetHeight(), c.h) << c.name;
        EXPECT_EQ(t.GetImageWidth(), 300);
        EXPECT_EQ(t.GetImageHeight(), 200);
        // Adding a half aims at the middle of a texel: on a 512-wide texture, GetU(300) is 300.5 /
        // 512. The divisor is the texture width, not the picture width, or the picture would be
        // stretched over the padding.
        EXPECT_EQ(t.GetU(300), (300 + 0.5L) / c.w) << c.name;
        EXPECT_EQ(t.GetV(0), 0.5L / c.h) << c.name;
        EXPECT_EQ(t.GetKind(), 2);
        EXPECT_EQ(static_cast<const DeviceResource&>(t).GetResourceKind(), 2);
    }
}

TEST_F(ImageTextureTest, PictureWiderThanTheDeviceIsStretchedIn) {
    FakeDirect3DCaps caps;
    caps.maxWidth = 2048;
    Open(caps);
    testsupport::BmpSpec spec;
    spec.width = 4096;
    spec.height = 2;
    std::vector<uint32_t> values;
    for (int y = 0; y < 2; ++y) {
        // The colour changes at the exact middle, column 2048, so a picture that was cropped to
        // 2048 columns instead of shrunk would come out entirely red.
        for (int x = 0; x < 4096; ++x) values.push_back(x < 2048 ? 0xFF0000u : 0x0000FFu);
    }
    const std::vector<uint8_t> bmp = testsupport::BuildBmp(spec, values);
    ImageTexture t;
    ASSERT_EQ(t.Load(kPixelFormatX8R8G8B8, nullptr, bmp.data(), uint32_t(bmp.size()), false), 0);
    EXPECT_EQ(t.GetWidth(), 2048);
    EXPECT_EQ(t.GetImageWidth(), 4096);
    EXPECT_EQ(t.GetU(4096), (4096.0L * 2048 / 4096 + 0.5L) / 2048);
    // Coordinates are given in picture pixels and scaled first: 1024 becomes texel 512, so the
    // result is 512.5 / 2048.
    EXPECT_EQ(t.GetU(1024), (1024.0L * 2048 / 4096 + 0.5L) / 2048);
    // After shrinking by half the colour edge sits at texel 1024. The probes at 1000 and 1100 stay
    // clear of it, where filtering could mix the two colours.
    EXPECT_EQ(Texel(t, 1000, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Texel(t, 1100, 1) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(ImageTextureTest, AlphaOfTheUnpackedPictureByFormat) {
    Open(FakeDirect3DCaps{});
    struct Case {
        int depth;
        uint32_t format;
        uint32_t alpha;  // of a pixel whose stored alpha is not 255 (depth 32)
    };
    // Depths 8 and 24 become opaque in a format with alpha, depth 32 keeps its stored 0x12, and
    // the X8 format reads 0 in the top byte for both depths tried.
    for (const Case c :
         {Case{8, kPixelFormatX8R8G8B8, 0}, Case{8, kPixelFormatA8R8G8B8, 0xFF}, Case{24, kPixelFormatA8R8G8B8, 0xFF},
          Case{32, kPixelFormatA8R8G8B8, 0x12}, Case{32, kPixelFormatX8R8G8B8, 0}}) {
        testsupport::OzgPicture p = testsupport::MakeOzgPicture(c.depth, 4, 2, 9);
        // Index 5 is pixel (1, 1) of the 4-wide picture, 1 * 4 + 1, the one read back below. Only
        // its alpha is replaced, so the colour check still holds.
        if (c.depth == 32) p.argb[5] = (p.argb[5] & 0xFFFFFF) | 0x12000000u;
        const std::vector<uint8_t> ozg = testsupport::BuildOzg(p);
        ImageTexture t;
        ASSERT_EQ(t.Load(c.format, nullptr, ozg.data(), uint32_t(ozg.size()), false), 0) << c.depth;
        EXPECT_EQ(Texel(t, 1, 1) >> 24, c.alpha) << c.depth << " " << c.format;
        const uint32_t rgb = c.depth == 8 ? p.palette[p.indices[5]] : p.argb[5];
        EXPECT_EQ(Texel(t, 1, 1) & 0xFFFFFF, rgb & 0xFFFFFF) << c.depth;
    }
}

TEST_F(ImageTextureTest, LoadFailuresAndRestore) {
    Open(FakeDirect3DCaps{});
    const std::vector<uint8_t> good = testsupport::BuildOzg(testsupport::MakeOzgPicture(24, 8, 4, 1));
    const std::vector<uint8_t> cut(good.begin(), good.begin() + 6);
    std::vector<uint8_t> noWidth = good;
    // Bytes 4 and 5 hold the width. The header is otherwise intact, so the zero alone has to make
    // Load fail.
    noWidth[4] = noWidth[5] = 0;
    const std::vector<uint8_t> shortStream(good.begin(), good.end() - 3);
    struct Case {
        const char* name;
        uint32_t format;
        const char* file;
        const std::vector<uint8_t>* bytes;
        int result;
    };
    // The codes follow the order of the checks: 2 for the format, 3 when no picture data can be
    // had, 4 when the data is bad. The first row has both a bad format and an absent file, and
    // must give 2.
    const Case cases[] = {
        {"unlisted format before the file", kPixelFormatR5G6B5, "absent.ozg", nullptr, 2},
        {"missing file", kPixelFormatX8R8G8B8, "absent.ozg", nullptr, 3},
        {"nothing", kPixelFormatX8R8G8B8, nullptr, nullptr, 3},
        {"header cut short", kPixelFormatX8R8G8B8, nullptr, &cut, 4},
        {"width 0", kPixelFormatX8R8G8B8, nullptr, &noWidth, 4},
        {"stream past the data", kPixelFormatX8R8G8B8, nullptr, &shortStream, 4},
    };
    for (const Case& c : cases) {
        ImageTexture t;
        // A good load comes first, so the null surface and zero width below prove that a failed
        // Load drops the earlier picture rather than keeping it.
        ASSERT_EQ(t.Load(kPixelFormatX8R8G8B8, nullptr, good.data(), uint32_t(good.size()), false), 0);
        EXPECT_EQ(t.Load(c.format, c.file, c.bytes ? c.bytes->data() : nullptr, c.bytes ? uint32_t(c.bytes->size()) : 0,
                         false),
                  c.result)
            << c.name;
        EXPECT_EQ(t.GetDirectDrawSurface(), nullptr) << c.name;
        EXPECT_EQ(t.GetImageWidth(), 0);
    }
    // From memory there is nothing to reload; from a file the picture and the key come back.
    ImageTexture fromMemory;
    ASSERT_EQ(fromMemory.Load(kPixelFormatX8R8G8B8, nullptr, good.data(), uint32_t(good.size()), false), 0);
    SetSurfaceLost(fromMemory.GetDirectDrawSurface(), true);
    EXPECT_EQ(fromMemory.Restore(1), 1);
    const std::string file = folder_.Write("tex.ozg", good);
    ImageTexture fromFile;
    ASSERT_EQ(fromFile.Load(kPixelFormatX8R8G8B8, file.c_str(), nullptr, 0, false), 0);
    // Taken before the surface is lost, as the reference for both the reloaded texel and the
    // colour key.
    const uint32_t texel = Texel(fromFile, 3, 2);
    ASSERT_EQ(fromFile.SetColorKeyFromPixel(3, 2), 0);
    EXPECT_EQ(fromFile.Restore(1), 0);  // not lost
    // Restore has to read the file again and then set the key again, and the key pixel's position
    // must survive the reload.
    SetSurfaceLost(fromFile.GetDirectDrawSurface(), true);
    EXPECT_EQ(fromFile.Restore(1), 0);
    EXPECT_EQ(Texel(fromFile, 3, 2), texel);
    EXPECT_EQ(fromFile.GetColorKey(), texel & 0xFFFFFF);
    EXPECT_EQ(fromFile.KeyPixelX(), 3);

    // The data is good and display_ is still open, so result 1 comes from the cleared global
    // alone.
    gTextureDisplay = nullptr;
    ImageTexture unbound;
    EXPECT_EQ(unbound.Load(kPixelFormatX8R8G8B8, nullptr, good.data(), uint32_t(good.size()), false), 1);
}

}  // namespace
}  // namespace pmk
