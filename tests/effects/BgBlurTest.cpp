// The zoom blur: trails at partial opacity, the first delay, paths and the end view.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/background/BgBlurEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::EffectScene;
using testsupport::PixelAt;

// Each test drives one effect by hand: set-up puts it on the list, RunDue gives the time in
// milliseconds, and the layer's work image or source rectangle shows what was drawn. An effect
// whose set-up returned 0 is left to the list; a refused one is released by the test itself.
class BgBlur : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        ASSERT_TRUE(library.Installed());
        scene.SetBackground(64, 48);
    }
    // Numeric form about (32, 24), zoom 1 to 2, with the tail given.
    std::vector<ArgWord> Numeric(uint32_t duration, int opacity, uint32_t delay = 0, int keepEnd = 0) const {
        // The tail starts at word 7 with the duration, then the opacity at word 8; the delay is
        // word 15 and the keep flag word 16. Tests that change a word count from there.
        return {0, 32, 24, ToArgWord("1.0"), 0, ToArgWord("2.0"), 0, static_cast<ArgWord>(duration), opacity, 0, 0,
                0, 0, 0, 0, static_cast<ArgWord>(delay), keepEnd};
    }
    std::vector<uint32_t> Snapshot() const {
        // Call this only while an effect has its work image: the image is gone once a zoom ends
        // without keeping its view, and the pointer is then null.
        const ImageSurface* work = scene.Current()->GetWorkImage();
        std::vector<uint32_t> pixels;
        // Row by row from the top, as in Reference, so that the two vectors can be compared
        // directly.
        for (int32_t y = 0; y < work->GetHeight(); ++y)
            for (int32_t x = 0; x < work->GetWidth(); ++x) pixels.push_back(PixelAt(work, x, y));
        return pixels;
    }
    // The zoom by z about (32, 24) drawn opaquely on a fresh image.
    std::vector<uint32_t> Reference(double z) const {
        ImageSurface fresh;
        fresh.Create(64, 48, 32, 0);
        // Rounded to the nearest pixel: zoom 1.5 gives 96 by 72, and zoom 1.1 gives 70 by 53.
        const Size size{static_cast<int32_t>(64 * z + 0.5), static_cast<int32_t>(48 * z + 0.5)};
        const Rect source{0, 0, 64, 48};
        // The 0.5 is added before the subtraction and the cast cuts towards zero. At zoom 1.5 the
        // left edge is 32 - 48.5 = -16.5, cut to -16, and the top is 24 - 36.5 = -12.5, cut to
        // -12. Another way of rounding could move the picture by a pixel and break the exact
        // comparison.
        fresh.TvpglOp10(scene.currentBackground.get(), 0, 0, 255, 0, &size, static_cast<int32_t>(32 - (32 * z + 0.5)),
                        static_cast<int32_t>(24 - (24 * z + 0.5)), &source);
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) pixels.push_back(PixelAt(&fresh, x, y));
        return pixels;
    }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    TimerTaskList list;
    EffectScene scene{64, 48};
};

TEST_F(BgBlur, FullOpacityDrawsEachFrameWithoutTrails) {
    auto* e = BgBlurEffect::Create(0);
    const auto words = Numeric(1000, 255);
    ASSERT_EQ(e->SetupV(&list, scene.Target(), words.data()), 0);
    list.RunDue(0);
    // Half of 1000 ms takes the zoom from 1 to 1.5, the value given to Reference.
    list.RunDue(500);
    EXPECT_EQ(Snapshot(), Reference(1.5));
    // The fixed point stays within the library's sampling of a pixel.
    EXPECT_NEAR(testsupport::CoordinateX(PixelAt(scene.Current()->GetWorkImage(), 32, 24)), 32, 1);
    list.RunDue(1000);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(scene.Current()->GetWorkImage(), nullptr);  // back to the plain background
}

TEST_F(BgBlur, PartialOpacityWaitsSixteenMillisecondsBeforeDrawing) {
    auto* e = BgBlurEffect::Create(0);
    const auto words = Numeric(1000, 64);
    ASSERT_EQ(e->SetupV(&list, scene.Target(), words.data()), 0);
    // Taken after set-up, which has already made the work image; the wait is then seen as no
    // change to these pixels.
    const auto setUp = Snapshot();
    list.RunDue(0);
    list.RunDue(15);
    EXPECT_EQ(Snapshot(), setUp);
    // A tenth of the duration, so the zoom is 1.1. At opacity 64 of 255 the earlier picture still
    // shows through, hence the difference from the opaque reference.
    list.RunDue(100);
    EXPECT_NE(Snapshot(), setUp);
    EXPECT_NE(Snapshot(), Reference(1.1));  // blended over the last frame
}

TEST_F(BgBlur, TheFirstDelayPutsOffTheTimeline) {
    auto* e = BgBlurEffect::Create(0);
    const auto words = Numeric(1000, 255, 500);
    ASSERT_EQ(e->SetupV(&list, scene.Target(), words.data()), 0);
    const auto setUp = Snapshot();
    list.RunDue(400);
    EXPECT_EQ(Snapshot(), setUp);
    list.RunDue(500);  // the timeline starts here
    list.RunDue(1499);
    EXPECT_EQ(list.Count(), 1u);
    // Delay and duration add up: 500 + 1000. One millisecond earlier the effect is still listed.
    list.RunDue(1500);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(BgBlur, PathsNeedTwoPoints) {
    struct Case {
        const char* path;
        int smooth;
        int code;
    } cases[] = {{"(10,10,1.0)", 0, 3}, {"(10,10,1.0)(40,30,2.0)", 1, 0}, {"(0,0)(32,24,1.5)(60,40,2.0)", 1, 0}};
    for (const Case& c : cases) {
        auto* e = BgBlurEffect::Create(0);
        // The path form has a text and a smoothing flag before the same ten-word tail, so duration
        // and opacity are words 2 and 3 here.
        const auto words = MakeArgWords(c.path, c.smooth, 1000, 255, 0, 0, 0, 0, 0, 0, 0, 0);
        const int code = e->SetupV(&list, scene.Target(), words.data());
        EXPECT_EQ(code, c.code) << c.path;
        if (code != 0) {
            e->Release();
            continue;
        }
        // Read before the run, because the effect leaves the list at 1000 and must not be touched
        // through this pointer afterwards.
        const auto end = static_cast<BgBlurEffect*>(e)->GetEndView();
        list.RunDue(0);
        list.RunDue(999);
        list.RunDue(1000);
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_NE(end.zoom, 1.0);
    }
}

TEST_F(BgBlur, KeepingTheEndViewLeavesTheLayerZoomed) {
    auto* e = static_cast<BgBlurEffect*>(BgBlurEffect::Create(0));
    const auto words = Numeric(100, 255, 0, 1);
    ASSERT_EQ(e->SetupV(&list, scene.Target(), words.data()), 0);
    const auto end = e->GetEndView();
    EXPECT_EQ(end.x, 32);
    EXPECT_DOUBLE_EQ(end.zoom, 2.0);
    // No update has run yet, so the zoomed view checked next can only come from ending the effect,
    // not from its last frame.
    list.Kill(e);
    // Left, top, right, bottom: zoom 2 shows 32 by 24 pixels of the background, and the fixed
    // point puts the left edge at 32 - 32/2 = 16 and the top at 24 - 24/2 = 12.
    EXPECT_EQ(scene.Current()->GetStretchSourceRect(), (Rect{16, 12, 48, 36}));
    list.RunDue(1);
}

TEST_F(BgBlur, RefusalsNameWhatIsMissing) {
    EffectScene bare(64, 48);
    auto* e = BgBlurEffect::Create(0);
    const auto words = Numeric(100, 255);
    // A refused set-up does not list the effect, so the same object can be tried three times and
    // is released once at the end.
    EXPECT_EQ(e->SetupV(nullptr, scene.Target(), words.data()), 2);
    EXPECT_EQ(e->SetupV(&list, bare.Target(), words.data()), 5);
    auto into = words;
    into[7 + 6] = 1;  // draw into the background, which the bare layer lacks
    EXPECT_EQ(e->SetupV(&list, bare.Target(), into.data()), 5);
    e->Release();
}

}  // namespace
}  // namespace pmk
