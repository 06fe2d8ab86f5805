/*
 * Checks an item that shows a source picture through a numbered transition pattern, in its two
 * ways of working. Given a surface of its own, the item runs the pattern at setup and at each
 * change of progress, and rendering then shows that surface. Without one, the pattern runs at each
 * render. The patterns are replaced by a recorder that logs each call and answers with the code a
 * test has chosen, so the tests can follow both the calls and the error codes.
 */
#include "display/items/EffectItem.h"

#include <gtest/gtest.h>

#include "display/device/DDrawImageSurface.h"
#include "display/device/Display.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/RecordingTransitionPatterns.h"
#include "tests/support/SurfacePixel.h"

namespace pmk {
namespace {

using namespace platform;

class EffectItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_.SetMonitors({testsupport::Monitor(0, 640, 480)});
        display_.SetScreenSize(640, 480);
        ASSERT_EQ(display_.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
        ASSERT_EQ(source_.Create(100, 100, false, false, nullptr), 0);
        ASSERT_EQ(source_.Clear(0, 0, 255), 0);
        ASSERT_EQ(surface_.Create(100, 100, false, false, nullptr), 0);
    }
    uint32_t BackPixel(int x, int y) { return testsupport::SurfacePixel(display_.GetBackSurface(), x, y); }

    // Members are destroyed in reverse order, so both surfaces go before the display whose address
    // they were given.
    testsupport::DesktopScope desktop_;
    Display display_;
    DDrawImageSurface source_{&display_};
    DDrawImageSurface surface_{&display_};
    testsupport::RecordingTransitionPatterns patterns_;
    const Rect screen_{0, 0, 640, 480};
};

TEST_F(EffectItemTest, WithoutASurfaceThePatternDrawsEachFrame) {
    EffectItem item;
    ASSERT_EQ(item.Setup(nullptr, &source_, 12, 30, 40, 100, 5, 5), 0);
    EXPECT_TRUE(patterns_.calls.empty());
    for (int frame = 0; frame < 2; ++frame) EXPECT_EQ(item.Render(display_.GetBackSurface(), &screen_, &display_), 0);
    ASSERT_EQ(patterns_.calls.size(), 2u);
    // The second record is read, to show that a later frame passes the same arguments as the setup
    // gave.
    const auto& c = patterns_.calls[1];
    EXPECT_EQ(c.pattern, 12);
    EXPECT_EQ(c.destination, nullptr);
    EXPECT_EQ(c.clipItem, &display_);
    EXPECT_EQ(c.x, 30);
    EXPECT_EQ(c.progress, 100);
    patterns_.result = 4;
    // A failing pattern comes back as its code plus one: 4 gives 5. The bounds below still follow
    // from the position (30, 40) and the 100 x 100 source.
    EXPECT_EQ(item.Render(display_.GetBackSurface(), &screen_, &display_), 5);
    Rect bounds;
    ASSERT_TRUE(item.GetBounds(&bounds));
    EXPECT_EQ(bounds, (Rect{30, 40, 130, 140}));
}

TEST_F(EffectItemTest, ProgressRedrawsTheSurfaceAfterClearingIt) {
    ASSERT_EQ(surface_.Clear(10, 20, 30), 0);
    EffectItem item;
    ASSERT_EQ(item.Setup(&surface_, &source_, 3, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(patterns_.calls.size(), 1u);
    EXPECT_EQ(patterns_.calls[0].destination, &surface_);
    EXPECT_EQ(patterns_.calls[0].clipItem, nullptr);
    ASSERT_EQ(item.SetProgress(256), 0);
    ASSERT_EQ(patterns_.calls.size(), 2u);
    // 0x0A141E is (10, 20, 30), the colour given to Clear at the top of the test. Without the
    // clearing, the pattern would draw over the result of its previous call.
    EXPECT_EQ(patterns_.calls[1].destinationPixel, 0x0A141E);  // cleared before the pattern drew
    EXPECT_EQ(surface_.GetPixel(50, 50), 0x0000FF);
    EXPECT_EQ(item.Progress(), 256);
    // Shown in the back surface: plainly, then stretched and clipped.
    EXPECT_EQ(item.Render(display_.GetBackSurface(), &screen_, &display_), 0);
    EXPECT_EQ(BackPixel(99, 99), 0x0000FFu);
    // At x = -150 a width of 200 covers the columns up to 49, and a height of 200 the rows up to
    // 199, so (49, 199) is the last visible corner.
    item.SetStretchSizeAndPosition(200, 200, -150, 0);
    EXPECT_EQ(item.Render(display_.GetBackSurface(), &screen_, &display_), 0);
    EXPECT_EQ(BackPixel(49, 199), 0x0000FFu);
    // A failing pattern is its code plus one; the progress stays.
    patterns_.result = 1;
    EXPECT_EQ(item.SetProgress(10), 2);
    EXPECT_EQ(item.Progress(), 256);
    // Restore answers 1 for the same pattern failure that SetProgress reports as 2.
    EXPECT_EQ(item.Restore(), 1);
}

TEST_F(EffectItemTest, SetupRefusals) {
    DDrawImageSurface empty{&display_};
    struct Case {
        const char* name;
        ImageBase* surface;
        ImageBase* source;
        int32_t pattern;
        int patternResult;
        int result;
    };
    // Result 1 stands for a bad argument: no usable source, or a pattern outside 0 to 86. Result 2
    // is a target without a surface, and 3 is the pattern's own code 2 plus one.
    const Case cases[] = {
        {"no source", &surface_, nullptr, 0, 0, 1},
        {"source without surface", &surface_, &empty, 0, 0, 1},
        {"pattern 87", &surface_, &source_, 87, 0, 1},
        {"pattern -1", nullptr, &source_, -1, 0, 1},
        {"surface without surface", &empty, &source_, 0, 0, 2},
        {"first drawing fails", &surface_, &source_, 0, 2, 3},
        {"last pattern", &surface_, &source_, 86, 0, 0},
    };
    for (const Case& c : cases) {
        patterns_.result = c.patternResult;
        EffectItem item;
        EXPECT_EQ(item.Setup(c.surface, c.source, c.pattern, 0, 0, 10, 0, 0), c.result) << c.name;
        // These failures must leave the item without source and target, so that it keeps no
        // pointers from a setup that did not succeed.
        if (c.result >= 2) {
            EXPECT_EQ(item.Source(), nullptr) << c.name;
            EXPECT_EQ(item.EffectSurface(), nullptr) << c.name;
        }
    }
    patterns_.result = 0;
    EffectItem fresh;
    // Both setters refuse an item that has not been set up, even when the surface itself is good.
    EXPECT_EQ(fresh.SetTarget(&surface_), 1);
    EXPECT_EQ(fresh.SetSource(&source_), 1);
}

TEST_F(EffectItemTest, StretchedHitReadsTheSurfaceThroughTheScale) {
    ASSERT_EQ(surface_.Clear(0, 0, 0), 0);
    EffectItem item;
    ASSERT_EQ(item.Setup(&surface_, &source_, 0, 0, 0, 10, 0, 0), 0);
    DDSURFACEDESC2 desc;
    ASSERT_EQ(surface_.GetDirectDrawSurface()->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    // The white pixel is written after Setup, because Setup itself draws into the surface. The
    // pitch counts bytes, so the row is found through a byte pointer before indexing 32-bit
    // pixels.
    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + 75 * desc.lPitch)[75] = 0xFFFFFF;
    surface_.GetDirectDrawSurface()->Unlock(nullptr);
    ASSERT_EQ(surface_.SetColorKey(0, 0, 0), 0);
    item.SetStretchSize(200, 200);
    // At double size, point 150 reads pixel 150 / 2 = 75, the white one. Point 152 reads column
    // 76, which has the key colour and misses unless the pixel test is off.
    EXPECT_TRUE(item.HitTest(150, 150, true));
    EXPECT_FALSE(item.HitTest(152, 150, true));
    EXPECT_TRUE(item.HitTest(152, 150, false));
    EXPECT_FALSE(item.HitTest(200, 0, false));
}

}  // namespace
}  // namespace pmk
