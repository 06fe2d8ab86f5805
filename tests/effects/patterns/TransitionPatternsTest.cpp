/*
 * Checks the contract that DrawTransitionPattern keeps across the whole pattern table, rather than
 * the picture of any one pattern. Its answers are 0 for a handled call, 1 for images or cosine
 * tables it cannot work with, 2 for depths no blit takes, and -1 for a bad index. Most tests loop
 * over the indices with edge stages, modes and positions, then compare the canvas with its
 * sentinel fill or the plain source. Patterns 53 and 68 to 70 filter the destination, so several
 * loops leave them out.
 */
#include "effects/patterns/TransitionPatterns.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "tests/support/PatternFixtures.h"

namespace pmk {
namespace {

using testsupport::CoordinatePixel;
using testsupport::FakeDeviceImage;
using testsupport::kSentinel;
using testsupport::PatternCanvas;
using testsupport::ScopedTrigTables;
using testsupport::SourcePoint;

// Patterns that read the cosine table.
const std::set<uint32_t> kTrigPatterns = {2, 3, 23, 24, 25, 26, 57, 58, 59, 60, 61, 62, 63, 83, 84};

// Supplies the DirectDraw object from which the device images are made. Those images are locals of
// the test body, so they are gone before TearDown releases the object.
class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(platform::DirectDrawCreateEx(nullptr, &dd_, nullptr), platform::DD_OK); }
    void TearDown() override { dd_->Release(); }
    platform::DirectDraw* dd_ = nullptr;
};

using DrawTransitionPatternItems = DeviceFixture;

// Either both images are of the device kind or both are plain ones; mixed pairs answer 1. With a
// screen the destination may be null, but the source must be a device image. A text surface serves
// as a source and not as a destination, and two plain images are refused in mode 2.
TEST_F(DrawTransitionPatternItems, AnswerByKindAndScreen) {
    // Pattern 83 reads the cosine table and would answer 1 without it, which could not be told
    // from a refused pair of images.
    ScopedTrigTables trig(true);
    ImageSurface image;
    ASSERT_EQ(image.Create(8, 8, 32, 0), 0);
    ImageSurface otherImage;
    ASSERT_EQ(otherImage.Create(8, 8, 32, 0), 0);
    FakeDeviceImage device0(dd_, 8, 8, 0), deviceTarget(dd_, 16, 16, 0), text1(dd_, 8, 8, 1);
    PatternScreen screen{deviceTarget.GetSurface(), Rect{0, 0, 16, 16}};
    struct Case {
        const char* name;
        ImageBase* destination;
        ImageBase* source;
        const PatternScreen* screen;
        int32_t mode;
        int32_t result;
    } cases[] = {
        {"screen with an image source", &image, &otherImage, &screen, 0, 1},
        {"screen with a device source, no destination", nullptr, &device0, &screen, 0, 0},
        {"screen with a text surface source", nullptr, &text1, &screen, 0, 0},
        {"screen without a source", nullptr, nullptr, &screen, 0, 1},
        {"image onto device", &deviceTarget, &image, nullptr, 0, 1},
        {"device onto image", &image, &device0, nullptr, 0, 1},
        {"device onto device", &deviceTarget, &device0, nullptr, 0, 0},
        {"text surface onto device", &deviceTarget, &text1, nullptr, 1, 0},
        {"device onto a text surface", &text1, &device0, nullptr, 0, 1},
        {"no destination", nullptr, &image, nullptr, 0, 1},
        {"no source", &image, nullptr, nullptr, 0, 1},
        {"two images in the device mode", &image, &otherImage, nullptr, 2, 1},
        {"two images, copy", &image, &otherImage, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        for (uint32_t index : {11u, 45u, 83u}) {
            EXPECT_EQ(DrawTransitionPattern(index, c.destination, c.source, 128, 0, 0, c.mode, c.screen), c.result)
                << c.name << ", pattern " << index;
        }
    }
}

TEST_F(DrawTransitionPatternItems, DeviceSourceDrawsOnTheScreenWithoutDestination) {
    FakeDeviceImage source(dd_, 4, 4, 0), back(dd_, 8, 8, 0);
    source.FillCoordinates();
    back.Fill(0x123456);
    // The screen's surface takes the place of the missing destination image.
    PatternScreen screen{back.GetSurface(), Rect{0, 0, 8, 8}};
    // The whole-square stage at 256 lands at (2, 3) of the back surface.
    ASSERT_EQ(DrawTransitionPattern(11, nullptr, &source, 256, 2, 3, 0, &screen), 0);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            // The 4 x 4 source placed at (2, 3) covers columns 2 to 5 and rows 3 to 6; around it
            // the fill colour must survive.
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            // Only the low 24 bits are compared, so the top byte of the coordinate pixel is masked
            // off.
            EXPECT_EQ(back.Get(x, y), inside ? CoordinatePixel(x - 2, y - 3) & 0xFFFFFF : 0x123456u) << x << "," << y;
        }
    }
}

TEST(DrawTransitionPattern, IndexOutOfRangeIsMinusOne) {
    PatternCanvas c(8, 8, 2);
    // As an unsigned index -1 becomes 4294967295, so it lies above the range just like 87, the
    // first index past the table.
    for (uint32_t index : {87u, static_cast<uint32_t>(-1), 1000u}) {
        EXPECT_EQ(DrawTransitionPattern(index, &c.destination, &c.source, 128, 2, 2, 0, nullptr), -1) << index;
    }
    EXPECT_TRUE(testsupport::EveryPixel(c, [](int32_t, int32_t) { return std::nullopt; }));
}

// A stage of zero or below succeeds without touching a pixel, for the filtering patterns too.
TEST(DrawTransitionPattern, NoProgressDrawsNothing) {
    ScopedTrigTables trig(true);
    PatternCanvas c(37, 23, 3);
    for (uint32_t index = 0; index < kPatternCount; ++index) {
        for (int32_t a : {0, -1, -1000}) {
            for (int32_t mode : {0, 1}) {
                EXPECT_EQ(DrawTransitionPattern(index, &c.destination, &c.source, a, 3, 3, mode, nullptr), 0)
                    << index << " at " << a;
            }
        }
    }
    // The canvas is not reset between calls, so this one look covers them all: a pixel drawn by
    // any pattern would still be there.
    EXPECT_TRUE(testsupport::EveryPixel(c, [](int32_t, int32_t) { return std::nullopt; }));
}

// From stage 256 on each pattern gives way to a plain draw of the source, however large the stage
// is, so a transition ends on the complete picture.
TEST(DrawTransitionPattern, FullProgressDrawsThePlainSource) {
    ScopedTrigTables trig(true);
    PatternCanvas c(37, 23, 3);
    for (uint32_t index = 0; index < kPatternCount; ++index) {
        for (int32_t a : {256, 257, 100000}) {
            for (int32_t mode : {0, 1}) {
                // Needed before each call: the picture of the call before is already complete and
                // would hide a pattern that draws nothing.
                c.Reset();
                ASSERT_EQ(DrawTransitionPattern(index, &c.destination, &c.source, a, 3, 3, mode, nullptr), 0)
                    << index << " at " << a;
                ASSERT_TRUE(testsupport::InPlaceWhere(c, [](int32_t, int32_t) { return true; }))
                    << index << " at " << a << " mode " << mode;
            }
        }
    }
}

// Copying takes an 8-bit source onto 32 or 8 bits, but not 32 bits onto 8, and the alpha mode
// takes no pair with an 8-bit image. The case of 8 onto 8 uses one surface as both source and
// destination.
TEST(DrawTransitionPattern, DepthsNoBlitTakesAreTwo) {
    ScopedTrigTables trig(true);
    ImageSurface eight, thirtyTwo;
    ASSERT_EQ(eight.Create(8, 8, 8, 0), 0);
    ASSERT_EQ(eight.SetPalette(nullptr, 256, 0), 0);
    ASSERT_EQ(thirtyTwo.Create(8, 8, 32, 0), 0);
    struct Case {
        const char* name;
        ImageSurface* destination;
        ImageSurface* source;
        int32_t mode;
        int32_t result;
    } cases[] = {
        {"8 onto 32, copy", &thirtyTwo, &eight, 0, 0},
        {"8 onto 8, copy", &eight, &eight, 0, 0},
        {"32 onto 8, copy", &eight, &thirtyTwo, 0, 2},
        {"8 onto 32, alpha", &thirtyTwo, &eight, 1, 2},
        {"32 onto 8, alpha", &eight, &thirtyTwo, 1, 2},
    };
    for (const auto& c : cases) {
        // Stage 256 is included because the plain draw at the end must refuse the same pairs as
        // the pieces do at stages 1 and 128.
        for (int32_t a : {1, 128, 256}) {
            // 53 and 68 to 70 filter: their blends refuse 8-bit pairs on their own.
            for (uint32_t index : {0u, 11u, 45u, 54u, 80u}) {
                EXPECT_EQ(DrawTransitionPattern(index, c.destination, c.source, a, 0, 0, c.mode, nullptr), c.result)
                    << c.name << ", pattern " << index << " at " << a;
            }
        }
    }
}

// Mode 3 is accepted and answers 0, yet neither the pieces nor the plain draw at 256 leave a mark.
TEST(DrawTransitionPattern, ModeThreeDrawsNoPiece) {
    ScopedTrigTables trig(true);
    PatternCanvas c(37, 23, 3);
    for (uint32_t index = 0; index < kPatternCount; ++index) {
        if (index == 53 || (index >= 68 && index <= 70)) continue;
        for (int32_t a : {1, 128, 255, 256}) {
            EXPECT_EQ(DrawTransitionPattern(index, &c.destination, &c.source, a, 3, 3, 3, nullptr), 0) << index;
        }
    }
    EXPECT_TRUE(testsupport::EveryPixel(c, [](int32_t, int32_t) { return std::nullopt; }));
    // Pattern 53 is the exception: it answers -1 in this mode, and the second look at the canvas
    // shows that it fails before changing a pixel.
    EXPECT_EQ(DrawTransitionPattern(53, &c.destination, &c.source, 128, 3, 3, 3, nullptr), -1);
    EXPECT_TRUE(testsupport::EveryPixel(c, [](int32_t, int32_t) { return std::nullopt; }));
}

TEST(DrawTransitionPattern, ModeThreeStillFilters) {
    PatternCanvas c(8, 8, 2);
    // The negative inverts the covered rectangle although no source was drawn.
    ASSERT_EQ(DrawTransitionPattern(70, &c.destination, &c.source, 100, 2, 2, 3, nullptr), 0);
    for (int32_t y = -2; y < 10; ++y) {
        for (int32_t x = -2; x < 10; ++x) {
            const bool inside = x >= 0 && x < 8 && y >= 0 && y < 8;
            // Exclusive or with 0xFFFFFF flips the three colour bytes and keeps the top one. The
            // expected value comes from the sentinel and not from source coordinates, which proves
            // that no source pixel was drawn first.
            EXPECT_EQ(c.destination.GetPixel(x + 2, y + 2), inside ? kSentinel ^ 0xFFFFFFu : kSentinel) << x << "," << y;
        }
    }
    // The mosaic runs too: a sentinel-filled rectangle stays the same.
    EXPECT_EQ(DrawTransitionPattern(68, &c.destination, &c.source, 1, 2, 2, 3, nullptr), 0);
}

// The patterns in kTrigPatterns must notice the absent tables before they draw, so answer 1 goes
// with an untouched canvas. The others must answer 0, which also catches a pattern that starts
// reading the cosine table without being added to the set.
TEST(DrawTransitionPattern, WithoutTrigTablesTrigPatternsAnswerOne) {
    ScopedTrigTables trig(false);
    PatternCanvas c(37, 23, 3);
    for (uint32_t index = 0; index < kPatternCount; ++index) {
        const bool trigPattern = kTrigPatterns.count(index) != 0;
        for (int32_t a : {1, 128, 255}) {
            c.Reset();
            const int32_t result = DrawTransitionPattern(index, &c.destination, &c.source, a, 3, 3, 0, nullptr);
            if (trigPattern) {
                EXPECT_EQ(result, 1) << index << " at " << a;
                EXPECT_TRUE(testsupport::EveryPixel(c, [](int32_t, int32_t) { return std::nullopt; })) << index;
            } else {
                EXPECT_EQ(result, 0) << index << " at " << a;
            }
        }
        if (!trigPattern) continue;
        c.Reset();
        // The plain draw at 256 needs no cosine, so even these patterns finish their transition
        // without the tables.
        EXPECT_EQ(DrawTransitionPattern(index, &c.destination, &c.source, 256, 3, 3, 0, nullptr), 0) << index;
        EXPECT_TRUE(testsupport::InPlaceWhere(c, [](int32_t, int32_t) { return true; })) << index;
    }
}

TEST(DrawTransitionPattern, EmptySourceDrawsNothing) {
    ScopedTrigTables trig(true);
    // Left without a Create call, so it has no pixels. Patterns that divide by the source's width
    // or height have to cope with zero here.
    ImageSurface empty;
    ImageSurface destination;
    ASSERT_EQ(destination.Create(16, 16, 32, 0), 0);
    destination.FillArgbRect(kSentinel, nullptr);
    for (uint32_t index = 0; index < kPatternCount; ++index) {
        // The filtering patterns are left out, as this test asks only about patterns that draw
        // pieces of the source.
        if (index == 53 || (index >= 68 && index <= 70)) continue;
        EXPECT_EQ(DrawTransitionPattern(index, &destination, &empty, 128, 0, 0, 0, nullptr), 0) << index;
    }
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(destination.GetPixel(x, y), kSentinel);
}

TEST(DrawTransitionPattern, FarPositionsDrawNothing) {
    ScopedTrigTables trig(true);
    PatternCanvas c(37, 23, 3);
    // Chosen so that plain 32-bit sums would overflow: INT32_MAX - 5 plus the width of 37 passes
    // the upper limit, and INT32_MIN + 20 passes the lower one once a piece is moved more than 20
    // to the left. A wrapped sum could bring pieces back into view.
    const int32_t far[][2] = {{INT32_MIN, 0}, {INT32_MIN + 20, 3}, {INT32_MAX - 5, 3}, {3, INT32_MAX}, {0, INT32_MIN + 7}};
    for (uint32_t index = 0; index < kPatternCount; ++index) {
        // The smears stretch their edge line toward the destination's edge from any position.
        if (index >= 79 && index <= 82) continue;
        for (const auto& p : far) {
            for (int32_t a : {1, 128, 255, 256}) {
                const int32_t result = DrawTransitionPattern(index, &c.destination, &c.source, a, p[0], p[1], 0, nullptr);
                EXPECT_EQ(result, 0) << index << " at " << p[0] << "," << p[1];
            }
        }
    }
    // One look after all calls is enough, because nothing resets the canvas in between.
    EXPECT_TRUE(testsupport::EveryPixel(c, [](int32_t, int32_t) { return std::nullopt; }));
}

// Guards the order of the table, where a pattern's index is its public number. Spiral orders
// alternate, inward at even entries and outward at odd ones, and two known entries, 45 and the
// last one, 86, would expose a shifted row.
TEST(TransitionPatternTable, SpiralOrdersFollowThePatterns) {
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gTransitionPatterns.spiralOrders[i], i % 2 == 0 ? &kSpiralInOrder : &kSpiralOutOrder) << i;
    EXPECT_EQ(gTransitionPatterns.patterns[45], &PatternSpiralIn1);
    EXPECT_EQ(gTransitionPatterns.patterns[86], &PatternSplitRows);
}

}  // namespace
}  // namespace pmk
