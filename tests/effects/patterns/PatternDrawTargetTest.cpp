// The device mode: pieces through the DirectDraw stand-in, keyed and clipped,
// and the filters on the locked target surface.
#include "effects/patterns/PatternDrawTarget.h"

#include <gtest/gtest.h>

#include "effects/patterns/TransitionPatterns.h"
#include "graphics/PatternRandom.h"
#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::CoordinatePixel;
using testsupport::FakeDeviceImage;
using testsupport::PatternCanvas;
using testsupport::ScopedTrigTables;

constexpr uint32_t kBackground = 0x123456;

// Gives each test its own DirectDraw object. The images are locals of the test bodies, so they are
// destroyed before TearDown releases the object they were created from.
class DeviceMode : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(platform::DirectDrawCreateEx(nullptr, &dd_, nullptr), platform::DD_OK); }
    void TearDown() override { dd_->Release(); }
    platform::DirectDraw* dd_ = nullptr;
};

TEST_F(DeviceMode, DrawsWhatTheCopyModeDraws) {
    ScopedTrigTables trig(true);
    const int32_t w = 37, h = 23, m = 3;
    // The target is larger by the margin on each side, which gives it the same layout as the
    // canvas, so both can be read with the same coordinates.
    FakeDeviceImage source(dd_, w, h), target(dd_, w + 2 * m, h + 2 * m);
    source.FillCoordinates();
    PatternCanvas image(w, h, m);
    for (uint32_t index = 0; index < kPatternCount; ++index) {
        // The cross-fade returns -1 on a device target, and the mosaics and the negative work
        // through a lock; they have their own tests below.
        if (index == 53 || (index >= 68 && index <= 70)) continue;
        for (int32_t a : {1, 100, 200, 255}) {
            // Both targets start from the same colour, so an undrawn pixel agrees on both sides.
            // The top byte is masked off here and in the comparison.
            target.Fill(testsupport::kSentinel & 0xFFFFFF);
            image.Reset();
            PatternRandom::Seed(31);
            ASSERT_EQ(DrawTransitionPattern(index, &target, &source, a, m, m, 0, nullptr), 0) << index;
            // Seeding again before the second draw gives both modes the same random sequence;
            // otherwise patterns that use it would differ for no fault of the drawing.
            PatternRandom::Seed(31);
            ASSERT_EQ(DrawTransitionPattern(index, &image.destination, &image.source, a, m, m, 0, nullptr), 0);
            // The bulges stretch through two different stretchers, which may pick other source
            // columns: for them only the covered area must agree.
            const bool stretched = index == 2 || index == 3;
            int differ = 0;
            for (int32_t y = 0; y < h + 2 * m; ++y) {
                for (int32_t x = 0; x < w + 2 * m; ++x) {
                    const uint32_t device = target.Get(x, y) & 0xFFFFFF;
                    const uint32_t copy = image.destination.GetPixel(x, y) & 0xFFFFFF;
                    const uint32_t sentinel = testsupport::kSentinel & 0xFFFFFF;
                    // The conditional covers the rest of the line: stretched patterns compare
                    // whether each side was drawn, the others the colour itself.
                    differ += stretched ? (device == sentinel) != (copy == sentinel) : device != copy;
                }
            }
            EXPECT_EQ(differ, 0) << "pattern " << index << " at " << a;
        }
    }
}

TEST_F(DeviceMode, KeyedPiecesLeaveKeyPixels) {
    FakeDeviceImage source(dd_, 16, 8), target(dd_, 24, 16);
    source.FillCoordinates();
    // The key is the colour of source pixel (5, 3). Drawn at offset (4, 4) it would land on (9,
    // 7), the one hole expected inside the image area.
    source.SetKey(CoordinatePixel(5, 3) & 0xFFFFFF);
    target.Fill(kBackground);
    ASSERT_EQ(DrawTransitionPattern(35, &target, &source, 255, 4, 4, 0, nullptr), 0);  // every column as a piece
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            const bool inside = x >= 4 && x < 20 && y >= 4 && y < 12 && !(x == 9 && y == 7);
            EXPECT_EQ(target.Get(x, y), inside ? CoordinatePixel(x - 4, y - 4) & 0xFFFFFF : kBackground) << x << "," << y;
        }
    }
}

TEST_F(DeviceMode, PiecesStayInsideTheClipRect) {
    FakeDeviceImage source(dd_, 16, 16), target(dd_, 24, 24), back(dd_, 24, 24);
    source.FillCoordinates();
    // At stage 200 the centred square has a side of 16 x 200 / 256 = 12; moved by (-1, 0) it would
    // span columns 1 to 12 and rows 2 to 13. That passes this rectangle on all four sides, so each
    // edge of the clip is put to work.
    const Rect clip{2, 3, 10, 12};
    ASSERT_TRUE(target.SetClipRect(&clip));
    PatternScreen screen{back.GetSurface(), clip};
    // The first round draws on target under the clip set on it. The second passes a PatternScreen
    // with the back surface and the same clip, and the pixels are then looked for in back although
    // target is still the destination argument.
    for (FakeDeviceImage* drawn : {&target, &back}) {
        drawn->Fill(kBackground);
        const PatternScreen* onScreen = drawn == &back ? &screen : nullptr;
        ASSERT_EQ(DrawTransitionPattern(11, &target, &source, 200, -1, 0, 0, onScreen), 0);
        int outside = 0, inside = 0;
        for (int32_t y = 0; y < 24; ++y) {
            for (int32_t x = 0; x < 24; ++x) {
                const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                const bool changed = drawn->Get(x, y) != kBackground;
                outside += !in && changed;
                inside += in && changed;
            }
        }
        EXPECT_EQ(outside, 0);
        // An empty result would also leave the outside unchanged, so something must have been
        // drawn within the clip.
        EXPECT_GT(inside, 0);
    }
}

TEST_F(DeviceMode, CrossFadeHasNoDeviceForm) {
    FakeDeviceImage source(dd_, 8, 8), target(dd_, 8, 8);
    source.FillCoordinates();
    target.Fill(kBackground);
    // These stages must fail without touching the target, which the next line confirms.
    for (int32_t a : {1, 128, 255}) EXPECT_EQ(DrawTransitionPattern(53, &target, &source, a, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(target.Get(3, 3), kBackground);
    // Progress 256 is past the last stage and gives a plain copy of the source, so the call
    // succeeds even for a pattern without a device form.
    EXPECT_EQ(DrawTransitionPattern(53, &target, &source, 256, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(target.Get(3, 3), CoordinatePixel(3, 3) & 0xFFFFFF);
}

TEST_F(DeviceMode, FiltersWorkOnTheLockedTarget) {
    FakeDeviceImage source(dd_, 8, 8), target(dd_, 12, 12);
    source.FillCoordinates();
    target.Fill(kBackground);
    ASSERT_EQ(DrawTransitionPattern(70, &target, &source, 1, 2, 2, 0, nullptr), 0);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            const bool in = x >= 2 && x < 10 && y >= 2 && y < 10;
            // The inversion applies to the 8 x 8 image area alone; the border of 2 pixels around
            // it keeps the background.
            EXPECT_EQ(target.Get(x, y) & 0xFFFFFF, in ? (CoordinatePixel(x - 2, y - 2) ^ 0xFFFFFF) & 0xFFFFFF : kBackground);
        }
    }
    // Blocks of 64 from the corner: the whole 8 x 8 takes its top-left pixel.
    ASSERT_EQ(DrawTransitionPattern(69, &target, &source, 1, 2, 2, 0, nullptr), 0);
    // (9, 9) is the last pixel of the image area and (10, 10) the first one past it. This draw
    // replaces the inverted picture left by the previous call.
    EXPECT_EQ(target.Get(9, 9) & 0xFFFFFF, CoordinatePixel(0, 0) & 0xFFFFFF);
    EXPECT_EQ(target.Get(10, 10), kBackground);
}

TEST_F(DeviceMode, LockAndUnlockFailuresAreReported) {
    // A refused lock returns 3 and leaves the plain source on the target, as the filter had no
    // access to the pixels. A refused unlock returns 4, by which time the filter has already done
    // its work, so the negative shows inverted.
    struct Case {
        const char* name;
        bool failLock, failUnlock;
        int32_t result;
        bool inverted;
    } cases[] = {
        {"lock refused", true, false, 3, false},
        {"unlock refused", false, true, 4, true},
    };
    for (const auto& c : cases) {
        for (uint32_t index : {68u, 69u, 70u}) {
            // Fresh images for each pattern keep an injected fault or a leftover lock from
            // reaching the next round.
            FakeDeviceImage source(dd_, 8, 8), target(dd_, 8, 8);
            source.FillCoordinates();
            target.Fill(kBackground);
            if (c.failLock) target.State().lockFault = platform::DDERR_SURFACEBUSY;
            if (c.failUnlock) target.State().unlockFault = platform::DDERR_GENERIC;
            EXPECT_EQ(DrawTransitionPattern(index, &target, &source, 255, 0, 0, 0, nullptr), c.result)
                << c.name << ", pattern " << index;
            // The whole source is drawn first either way.
            const uint32_t plain = CoordinatePixel(5, 6) & 0xFFFFFF;
            // At stage 255 the mosaics show the plain source, so a finished and a skipped mosaic
            // look alike; just pattern 70 can tell the two cases apart.
            const uint32_t want = c.inverted && index == 70 ? plain ^ 0xFFFFFF : plain;
            EXPECT_EQ(target.Get(5, 6) & 0xFFFFFF, want) << c.name << ", pattern " << index;
            // After a refused unlock the surface is still locked. The fault has to be cleared
            // first, then the loop unlocks until the surface reports that no lock is left; after a
            // refused lock it ends at the first call.
            target.State().unlockFault = platform::DD_OK;
            while (target.GetSurface()->Unlock(nullptr) == platform::DD_OK) {}
        }
    }
}

TEST_F(DeviceMode, FiltersTakeOnlyThirtyTwoBitFormats) {
    // A device source is judged by the format it records as well as by the target, so either one
    // can cause the result 2. The text source records 0 and is still accepted on a 32-bit target.
    struct Case {
        const char* name;
        uint8_t sourceKind;
        uint32_t recorded;
        platform::SurfaceFormat targetFormat;
        int32_t result;
    } cases[] = {
        {"device source recording 16 bits", 0, 8, platform::SurfaceFormat::X8R8G8B8, 2},
        {"device source recording 32 bits onto 16", 0, 32, platform::SurfaceFormat::R5G6B5, 2},
        {"text source onto 16 bits", 1, 0, platform::SurfaceFormat::R5G6B5, 2},
        {"text source onto 32 bits", 1, 0, platform::SurfaceFormat::X8R8G8B8, 0},
        {"device source recording A8R8G8B8", 0, 256, platform::SurfaceFormat::X8R8G8B8, 0},
    };
    for (const auto& c : cases) {
        FakeDeviceImage source(dd_, 8, 8, c.sourceKind, c.targetFormat), target(dd_, 8, 8, 0, c.targetFormat);
        // Overwrites the recorded format after construction, so it can disagree with the format
        // the surface was really created with.
        source.formatCode = c.recorded;
        EXPECT_EQ(DrawTransitionPattern(70, &target, &source, 100, 0, 0, 0, nullptr), c.result) << c.name;
        // Holds for refused and successful draws alike: a successful filter has locked the target
        // and must have released it again.
        EXPECT_EQ(target.State().locks, 0) << c.name;
    }
}

}  // namespace
}  // namespace pmk
