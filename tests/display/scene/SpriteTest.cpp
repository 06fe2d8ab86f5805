/*
 * Exercises a sprite that shows a source rect of an image at a place on a target. Plain 32-bit
 * draws, rotations and stretches go through the RecordingTvpgl member, so tests check both the
 * recorded calls and the pixels; colour-keyed and 8-bit draws bypass its blend. Rotating or
 * stretching renders the source into a work image, which later draws use and which another sprite
 * may share. Coordinates pass through three spaces: image pixels, the source rect cut from them,
 * and the sprite's bounds on the target, where a Layer collects dirty rects.
 */
#include "display/scene/Sprite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "display/scene/Layer.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"
#include "graphics/TvpglLibrary.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::RecordingTvpgl;

class SpriteTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so tests can rely on the
        // recorder and on a black 200 x 200 target.
        ASSERT_TRUE(library.Installed());
        ASSERT_EQ(target.Create(200, 200, 32, 0), 0);
        target.FillArgbRect(0xFF000000, nullptr);
    }
    // A 32-bit image whose pixel (x, y) is alpha | x << 8 | y.
    static void Pattern(ImageSurface& image, int w, int h, uint32_t alpha = 0xFF000000) {
        // If this fails, just the helper returns and the calling test goes on with the image as it
        // is.
        ASSERT_EQ(image.Create(w, h, 32, 0), 0);
        // Storing the coordinates in the colour lets one read tell which source pixel arrived:
        // (40, 3) holds 0x2803 in its low bytes. Keep x and y below 256, or they spill into the
        // neighbouring byte.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.SetPixel(x, y, alpha | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y));
    }
    // Pixels here are palette indices, so GetPixel gives back the index, not a colour.
    static void Plain8(ImageSurface& image, int w, int h, uint32_t index) {
        ASSERT_EQ(image.Create(w, h, 8, 0), 0);
        ASSERT_EQ(image.SetPalette(nullptr, 256, 0), 0);
        image.Fill(static_cast<int>(index), 0, 0, nullptr);
    }
    // Unlike a colour-only read this keeps the top byte, so expected values must include alpha.
    uint32_t At(int x, int y) const { return target.GetPixel(x, y); }

    // GoogleTest builds a new fixture for each test, so the call record starts empty.
    RecordingTvpgl library;
    ImageSurface target;
};

TEST_F(SpriteTest, SetImageBindsOrRefuses) {
    ImageSurface image;
    Pattern(image, 64, 32);
    Sprite sprite;
    {
        TvpglLibrary* installed = gTvpglLibrary;
        // Binding an image needs the library: without it SetImage returns 2. The pointer is put
        // back at once because the rest of the test needs it.
        gTvpglLibrary = nullptr;
        EXPECT_EQ(sprite.SetImage(&image, nullptr, 0, 0), 2);
        gTvpglLibrary = installed;
    }
    EXPECT_EQ(sprite.SetImage(nullptr, nullptr, 0, 0), 1);
    // Starts at x = 70, beyond the 64-pixel width, so no part of it is left. The refused calls
    // must also leave the sprite unbound.
    const Rect outside{70, 0, 90, 10};
    EXPECT_EQ(sprite.SetImage(&image, &outside, 0, 0), 3);
    EXPECT_EQ(sprite.GetImage(), nullptr);

    // Cut to the image this is {8, 4, 64, 20}, 56 x 16. Placed at (10, 20) it ends at (66, 36),
    // and the pivot starts at its centre, (28, 8).
    const Rect part{8, 4, 100, 20};
    ASSERT_EQ(sprite.SetImage(&image, &part, 10, 20), 0);
    EXPECT_EQ(sprite.GetSourceRect(), (Rect{8, 4, 64, 20}));
    EXPECT_EQ(*sprite.GetBoundsPtr(), (Rect{10, 20, 66, 36}));
    EXPECT_EQ(sprite.GetPivotX(), 28);
    EXPECT_EQ(sprite.GetPivotY(), 8);
    EXPECT_EQ(sprite.GetBlendMode(), 0);
    EXPECT_TRUE(sprite.IsDirty());

    // An image marked as having alpha makes SetImage pick blend mode 2 instead of 0, so binding
    // again replaces whatever mode was set before.
    image.SetHasAlpha(true);
    ASSERT_EQ(sprite.SetImage(&image, nullptr, 0, 0), 0);
    EXPECT_EQ(sprite.GetBlendMode(), 2);
    // A refused mode returns 1 and leaves the old one in force.
    EXPECT_EQ(sprite.SetBlendMode(32), 1);
    EXPECT_EQ(sprite.GetBlendMode(), 2);
    EXPECT_EQ(sprite.SetBlendMode(0), 0);
    EXPECT_EQ(sprite.GetBlendMode(), 0);
}

// Scripts place sprites anywhere in the 32-bit range: the far edge stops at
// the range's end instead of wrapping round onto the screen, and the sprite
// still draws nothing there.
TEST_F(SpriteTest, PlacesAtTheEndsOfTheRangeHoldThere) {
    ImageSurface image;
    Pattern(image, 64, 32);
    Sprite sprite;
    // INT32_MAX - 10 + 64 does not fit in 32 bits, so the right edge stops at INT32_MAX; the
    // bottom edge, INT32_MIN + 32, fits as it is.
    ASSERT_EQ(sprite.SetImage(&image, nullptr, INT32_MAX - 10, INT32_MIN), 0);
    sprite.SetVisible(1);
    EXPECT_EQ(*sprite.GetBoundsPtr(), (Rect{INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MIN + 32}));
    // Both edges now sit at INT32_MAX, which leaves the bounds without width. The stretch that
    // follows must not bring the sprite back on screen.
    sprite.MoveBy(100, -100);
    EXPECT_EQ(*sprite.GetBoundsPtr(), (Rect{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN + 32}));
    sprite.SetStretchSize(100, 100);
    sprite.Draw(&target, nullptr);
    EXPECT_EQ(At(0, 0), 0xFF000000u);
}

TEST_F(SpriteTest, EachSourceKindReachesItsOperation) {
    // The route depends on the source: 32-bit without a key goes to the library with the mode as
    // its type, while a key or 8 bits keeps it away. Keyed add works per channel (0x20 + 0x60 =
    // 0x80 in red), and keyed subtract stops at 0.
    struct Case {
        const char* name;
        int depth;
        bool keyed;
        int mode;
        uint8_t alpha;
        int drawResult;
        int libraryType;      // -1: the library is not called
        uint32_t centre;      // the target pixel under the sprite, over 0xFF202020
    };
    // The source pixel is 0x80604020 (keyed sources: the key is another colour).
    const Case cases[] = {
        {"32-bit mode 0 to the library", 32, false, 0, 255, 0, 0, 0x80604020},
        {"32-bit mode 2 to the library", 32, false, 2, 255, 0, 2, 0},
        {"32-bit mode 3 to the library", 32, false, 3, 255, 0, 3, 0},
        {"32-bit mode 4 at 128 to the library", 32, false, 4, 128, 0, 4, 0},
        {"keyed opaque copy", 32, true, 0, 255, 0, -1, 0x80604020},
        {"keyed add", 32, true, 4, 255, 0, -1, 0xFF806040},
        {"keyed subtract", 32, true, 5, 255, 0, -1, 0xFF000000},
        {"keyed mode 3 draws nothing", 32, true, 3, 255, 2, -1, 0xFF202020},
        {"8-bit copies whatever the mode", 8, false, 4, 100, 0, -1, 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder lives through the whole loop; without clearing, the check for exactly one
        // call would count earlier cases.
        library.calls.clear();
        ImageSurface image;
        if (c.depth == 32) {
            ASSERT_EQ(image.Create(8, 8, 32, 0), 0);
            image.FillArgbRect(0x80604020, nullptr);
            // No source pixel has this colour, so the key hides nothing and merely changes the
            // route.
            if (c.keyed) image.SetColorKey(1, 2, 3);
        } else {
            Plain8(image, 8, 8, 0x11);
        }
        ImageSurface into;
        // The target takes the depth of the source, so the 8-bit case copies index to index.
        ASSERT_EQ(into.Create(16, 16, c.depth, 0), 0);
        if (c.depth == 8) {
            ASSERT_EQ(into.SetPalette(nullptr, 256, 0), 0);
        }
        into.FillArgbRect(0xFF202020, nullptr);
        Sprite sprite;
        ASSERT_EQ(sprite.SetImage(&image, nullptr, 4, 4), 0);
        sprite.SetBlendMode(c.mode);
        sprite.SetAlpha(c.alpha);
        EXPECT_EQ(sprite.Draw(&into, nullptr), c.drawResult);
        if (c.libraryType < 0) {
            EXPECT_EQ(library.Count(RecordingTvpgl::kBlend), 0);
        } else {
            ASSERT_EQ(library.calls.size(), 1u);
            EXPECT_EQ(library.calls[0].word, RecordingTvpgl::kBlend);
            EXPECT_EQ(library.calls[0].type, c.libraryType);
            EXPECT_EQ(library.calls[0].opacity, c.alpha);
            EXPECT_EQ(library.calls[0].x, 4);
        }
        // For library types other than 0 the recorded call is the whole check; their table entry
        // for the pixel is a placeholder 0.
        if (c.libraryType < 0 || c.libraryType == 0) {
            const uint32_t got = into.GetPixel(6, 6);
            // At 32 bits the top byte is masked off, since the cases pin down colour and not the
            // alpha left behind; an 8-bit index is compared whole.
            EXPECT_EQ(c.depth == 32 ? got & 0xFFFFFF : got, c.depth == 32 ? c.centre & 0xFFFFFF : c.centre);
        }
    }
}

TEST_F(SpriteTest, LibraryBlendMarksWhatItReports) {
    ImageSurface image;
    Pattern(image, 8, 8);
    ImageSurface into;
    ASSERT_EQ(into.Create(16, 16, 32, ImageSurface::kDirtyList), 0);
    Sprite sprite;
    // The sprite spans x 12 to 20 on a target 16 wide, so the drawn rect is cut to {12, 2, 16,
    // 10}. The same rect must reach the caller and the target's own dirty list.
    ASSERT_EQ(sprite.SetImage(&image, nullptr, 12, 2), 0);
    Rect out{};
    ASSERT_EQ(sprite.Draw(&into, &out), 0);
    EXPECT_EQ(out, (Rect{12, 2, 16, 10}));
    EXPECT_TRUE(into.IsModified());
    EXPECT_EQ(into.GetOwnedDirtyList()->Rects(), (std::vector<Rect>{{12, 2, 16, 10}}));
    // A nonzero answer from the library turns into Draw's own result 3.
    library.answer = 1;
    EXPECT_EQ(sprite.Draw(&into, nullptr), 3);
}

TEST_F(SpriteTest, TransparentOrHiddenDrawsNothingAndLeavesOut) {
    ImageSurface image;
    Pattern(image, 8, 8);
    Sprite sprite;
    ASSERT_EQ(sprite.SetImage(&image, nullptr, 0, 0), 0);
    // The first pass is visible at alpha 0, the second hidden at alpha 255, so each condition is
    // tested by itself.
    for (bool hide : {false, true}) {
        sprite.SetAlpha(hide ? 255 : 0);
        sprite.SetVisible(hide ? 0 : 1);
        // Draw reports success but does not write out, so a caller that reads it afterwards sees
        // its old contents. Set it beforehand to tell the cases apart.
        Rect out{1, 2, 3, 4};
        EXPECT_EQ(sprite.Draw(&target, &out), 0);
        EXPECT_EQ(out, (Rect{1, 2, 3, 4}));
        EXPECT_EQ(At(0, 0), 0xFF000000u);
    }
    EXPECT_TRUE(library.calls.empty());
}

TEST_F(SpriteTest, RotationTurnsOnAndOff) {
    ImageSurface image8;
    Plain8(image8, 100, 50, 3);
    Sprite eight;
    ASSERT_EQ(eight.SetImage(&image8, nullptr, 0, 0), 0);
    // An 8-bit source cannot be rotated.
    EXPECT_FALSE(eight.SetRotation(128, 1.0));

    ImageSurface image;
    Pattern(image, 100, 50);
    Sprite sprite;
    ASSERT_EQ(sprite.SetImage(&image, nullptr, 40, 60), 0);
    // Angle 0 with zoom 2 still counts as a rotation and renders a work image. The 100 x 50 source
    // becomes 200 x 100, growing around the centre pivot at (40 + 50, 60 + 25).
    ASSERT_TRUE(sprite.SetRotation(0, 2.0));
    EXPECT_EQ(sprite.GetRotatedWidth(), 200);
    EXPECT_EQ(sprite.GetRotatedHeight(), 100);
    ASSERT_EQ(library.Count(RecordingTvpgl::kMap), 1);
    const RecordingTvpgl::Call& map = library.calls.back();
    EXPECT_EQ(map.srcRect, (Rect{0, 0, 100, 50}));
    EXPECT_EQ(map.clearRect, (Rect{0, 0, 200, 100}));
    EXPECT_EQ(map.opacity, 255);
    const Rect b = *sprite.GetBoundsPtr();
    EXPECT_EQ(b.Width(), 200);
    // Centred on the centre of the plain sprite (90, 85), to the pixel.
    EXPECT_LE(std::abs((b.left + b.right) / 2 - 90), 1);
    EXPECT_LE(std::abs((b.top + b.bottom) / 2 - 85), 1);
    // The copy holds every source pixel twice over (to the library's rounding).
    const uint32_t doubled = sprite.GetWorkImage()->GetPixel(2 * 30 + 1, 2 * 10 + 1);
    // The second byte holds the source x and the low byte its y: column 61 and row 21 of the
    // doubled copy come from (30, 10).
    EXPECT_LE(std::abs(static_cast<int>((doubled >> 8) & 0xFF) - 30), 1);
    EXPECT_LE(std::abs(static_cast<int>(doubled & 0xFF) - 10), 1);

    EXPECT_FALSE(sprite.SetRotation(0, 2.0));  // unchanged
    // 512 steps are a full turn, so with zoom 1.0 nothing is left to render: the rotated size goes
    // back to 0 and the bounds to the plain 100 x 50.
    ASSERT_TRUE(sprite.SetRotation(512, 1.0));
    EXPECT_EQ(sprite.GetRotatedWidth(), 0);
    EXPECT_EQ(*sprite.GetBoundsPtr(), (Rect{40, 60, 140, 110}));
}

// Odd sizes show the halving of the centre anchor.
TEST_F(SpriteTest, PivotAnchorsNameTheCornersOfTheSource) {
    ImageSurface image;
    Pattern(image, 64, 64);
    const Rect source{4, 6, 41, 27};  // 37 x 21
    struct Case {
        int anchor;
        int32_t x, y;
    } cases[] = {{0, 0, 0}, {1, 37, 0}, {2, 0, 21}, {3, 37, 21}, {4, 18, 10}, {5, -3, 50}, {-1, -3, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        Sprite sprite;
        ASSERT_EQ(sprite.SetImage(&image, &source, 0, 0), 0);
        // SetImage leaves the pivot at the centre; moving it to (0, 0) first gives a known start.
        // SetPivot returns whether the pivot moved, so anchor 0 then reports false and the others
        // true.
        sprite.SetPivot(0, 0, 0);
        EXPECT_EQ(sprite.SetPivot(c.anchor, -3, 50), !(c.x == 0 && c.y == 0));
        // Anchors 0 to 4 ignore the passed point: the centre of 37 x 21 is (18, 10), both halves
        // rounded down. For 5 and -1 the point itself is taken, even outside the source.
        EXPECT_EQ(sprite.GetPivotX(), c.x);
        EXPECT_EQ(sprite.GetPivotY(), c.y);
        EXPECT_FALSE(sprite.SetPivot(c.anchor, -3, 50)) << "unchanged";
    }
    // Without an image there are no corners to anchor to.
    Sprite unbound;
    EXPECT_FALSE(unbound.SetPivot(3, 0, 0));
}

// The pivot is the fixed point: a doubled sprite turned about its bottom-right
// corner keeps that corner where it was and grows up and to the left.
TEST_F(SpriteTest, RotationKeepsThePivotInPlace) {
    ImageSurface image;
    Pattern(image, 40, 20);
    struct Case {
        int anchor;
        Rect bounds;  // placed at (50, 60), zoom 2
    } cases[] = {{0, {50, 60, 130, 100}}, {1, {10, 60, 90, 100}}, {2, {50, 40, 130, 80}}, {3, {10, 40, 90, 80}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        Sprite sprite;
        ASSERT_EQ(sprite.SetImage(&image, nullptr, 50, 60), 0);
        ASSERT_TRUE(sprite.SetRotation(0, 2.0));
        // Set after the rotation, so the already turned sprite has to be placed again. Anchor 3 is
        // the corner (50 + 40, 60 + 20) = (90, 80); the doubled 80 x 40 sprite ending there starts
        // at (10, 40).
        ASSERT_TRUE(sprite.SetPivot(c.anchor, 0, 0));
        const Rect b = *sprite.GetBoundsPtr();
        // One pixel of slack absorbs rounding in the rotated outline.
        EXPECT_LE(std::abs(b.left - c.bounds.left), 1);
        EXPECT_LE(std::abs(b.top - c.bounds.top), 1);
        EXPECT_LE(std::abs(b.right - c.bounds.right), 1);
        EXPECT_LE(std::abs(b.bottom - c.bounds.bottom), 1);
    }
}

// A table may turn a part to the largest angle there is: a moved pivot or a
// new source rectangle re-renders it where the same turn by a small angle puts it.
TEST_F(SpriteTest, TheLargestAngleReRendersLikeAnyOther) {
    ImageSurface image;
    Pattern(image, 40, 20);
    Sprite largest, small;
    const Rect part{0, 0, 20, 10};
    // INT32_MAX is 4194304 x 512 - 1, so it leaves 511 steps after whole turns, the same direction
    // as the small angle.
    for (auto [sprite, angle] : {std::pair{&largest, INT32_MAX}, std::pair{&small, 511}}) {
        ASSERT_EQ(sprite->SetImage(&image, nullptr, 50, 60), 0);
        ASSERT_TRUE(sprite->SetRotation(angle, 2.0));
    }
    const auto same = [&] {
        EXPECT_EQ(*largest.GetBoundsPtr(), *small.GetBoundsPtr());
        EXPECT_EQ(largest.GetRotatedWidth(), small.GetRotatedWidth());
    };
    // Both calls below render again from the stored angle, so that angle must survive being used a
    // second time, not just the first SetRotation.
    for (Sprite* sprite : {&largest, &small}) ASSERT_TRUE(sprite->SetPivot(3, 0, 0));
    same();
    for (Sprite* sprite : {&largest, &small}) ASSERT_EQ(sprite->SetSourceRect(&part), 0);
    same();
}

TEST_F(SpriteTest, StretchTakesTheSourceSizeOrTurnsOff) {
    ImageSurface image;
    Pattern(image, 40, 30);
    Sprite sprite;
    ASSERT_EQ(sprite.SetImage(&image, nullptr, 5, 5), 0);
    ASSERT_TRUE(sprite.SetRotation(64, 1.0));
    // -1 stands for the source's own size, here 40 x 30. A stretch replaces the rotation, which is
    // why the rotated width drops to 0.
    ASSERT_TRUE(sprite.SetStretchSize(-1, -1));
    EXPECT_EQ(sprite.GetStretchWidth(), 40);
    EXPECT_EQ(sprite.GetStretchHeight(), 30);
    EXPECT_EQ(sprite.GetRotatedWidth(), 0);
    ASSERT_EQ(library.Count(RecordingTvpgl::kStretch), 1);
    EXPECT_EQ(library.calls.back().size.width, 40);
    // At source size the stretch is 1:1, so the work image must match the source pixel for pixel.
    EXPECT_EQ(sprite.GetWorkImage()->GetPixel(7, 3), image.GetPixel(7, 3));
    // A 0 on one axis keeps that axis natural: 5 + 80 = 85 across, 5 + 30 = 35 down. With 0 on
    // both axes the stretch is off, and asking again changes nothing.
    EXPECT_TRUE(sprite.SetStretchSize(80, 0));
    EXPECT_EQ(*sprite.GetBoundsPtr(), (Rect{5, 5, 85, 35}));
    EXPECT_TRUE(sprite.SetStretchSize(0, 0));
    EXPECT_EQ(sprite.GetStretchWidth(), 0);
    EXPECT_EQ(*sprite.GetBoundsPtr(), (Rect{5, 5, 45, 35}));
    EXPECT_FALSE(sprite.SetStretchSize(0, 0));
}

TEST_F(SpriteTest, HitTestReadsTheSourcePixel) {
    ImageSurface image;
    Pattern(image, 64, 8, 0x00000000);  // alpha 0 everywhere but one pixel
    image.SetPixel(40, 3, 0xFF000000);
    Sprite sprite;
    const Rect part{32, 0, 64, 8};
    ASSERT_EQ(sprite.SetImage(&image, &part, 100, 100), 0);
    EXPECT_TRUE(sprite.HitTest(108, 103, true));  // image pixel 108 - 100 + 32 = 40
    EXPECT_FALSE(sprite.HitTest(109, 103, true));
    // With the last argument false the bounds alone decide, so a transparent pixel counts as a
    // hit.
    EXPECT_TRUE(sprite.HitTest(109, 103, false));
    EXPECT_FALSE(sprite.HitTest(132, 103, false));  // right edge is outside
    EXPECT_FALSE(sprite.HitTest(99, 103, false));
    // Once a key is set it decides instead of alpha. The opaque pixel at (40, 3) now matches the
    // key and misses, while (41, 3) holds 0x2903, differs from the key and hits despite alpha 0.
    image.SetColorKey(0, 0, 0);  // the colour of the pixel at (40, 3)
    EXPECT_FALSE(sprite.HitTest(108, 103, true));
    EXPECT_TRUE(sprite.HitTest(109, 103, true));
}

// Scrolling the source past the image's edge draws only what lies inside it.
TEST_F(SpriteTest, SourceOffsetDrawsOnlyInsideTheImage) {
    ImageSurface image;
    Pattern(image, 16, 16);
    // Runs both ways of drawing, since Draw and DrawClipped must cut the source alike.
    for (bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "clipped" : "whole");
        target.FillArgbRect(0xFF000000, nullptr);
        Sprite sprite;
        ASSERT_EQ(sprite.SetImage(&image, nullptr, 10, 10), 0);
        EXPECT_EQ(sprite.SetSourceOffset(8, -4), 0);
        EXPECT_EQ(sprite.GetSourceRect(), (Rect{8, -4, 24, 12}));
        if (banded)
            sprite.DrawClipped(&target, Rect{0, 0, 200, 200});
        else
            ASSERT_EQ(sprite.Draw(&target, nullptr), 0);
        ASSERT_FALSE(library.calls.empty());
        const RecordingTvpgl::Call& blend = library.calls.back();
        // The source rect {8, -4, 24, 12} loses 4 rows above the image and 8 columns right of it.
        // The lost rows push the drawing down from y = 10 to 14; nothing is cut on the left, so x
        // stays 10.
        EXPECT_EQ(blend.srcRect, (Rect{8, 0, 16, 12}));
        EXPECT_EQ(blend.x, 10);
        EXPECT_EQ(blend.y, 14);
        EXPECT_EQ(At(10, 14), image.GetPixel(8, 0));
        EXPECT_EQ(At(10, 13), 0xFF000000u);  // above the image: nothing
        EXPECT_EQ(At(18, 14), 0xFF000000u);  // right of the image: nothing
    }
}

TEST_F(SpriteTest, ScrolledStretchScalesOnlyTheInsidePart) {
    ImageSurface image;
    Pattern(image, 16, 16);
    Sprite sprite;
    ASSERT_EQ(sprite.SetImage(&image, nullptr, 0, 0), 0);
    ASSERT_TRUE(sprite.SetStretchSize(32, 32));
    // Scrolling renders the stretched work image again. Columns 8 to 16 of the 16 wanted lie
    // inside the image, so at double size they fill 16 of the 32 columns.
    EXPECT_EQ(sprite.SetSourceOffset(8, 0), 0);
    const RecordingTvpgl::Call& stretch = library.calls.back();
    ASSERT_EQ(stretch.word, RecordingTvpgl::kStretch);
    EXPECT_EQ(stretch.srcRect, (Rect{8, 0, 16, 16}));
    EXPECT_EQ(stretch.size.width, 16);
    // Column 20 maps to source column 18, outside the image. It must be cleared, or pixels from
    // the earlier full stretch would still show.
    EXPECT_EQ(sprite.GetWorkImage()->GetPixel(20, 0), 0u);  // past the image: cleared
}

TEST_F(SpriteTest, SharedWorkImageOutlivesItsOwner) {
    ImageSurface image;
    Pattern(image, 20, 20);
    // Held by pointer so that the owner can be destroyed halfway through the test.
    auto owner = std::make_unique<Sprite>();
    ASSERT_EQ(owner->SetImage(&image, nullptr, 100, 100), 0);
    ASSERT_TRUE(owner->SetRotation(0, 2.0));
    Sprite borrower;
    ASSERT_EQ(borrower.ShareStateFrom(owner.get()), 0);
    EXPECT_TRUE(borrower.IsWorkImageBorrowed());
    EXPECT_EQ(borrower.GetWorkImage(), owner->GetWorkImage());
    EXPECT_FALSE(borrower.SetRotation(128, 1.0));  // a borrower never re-renders

    // The owner moves on to another transformation: the borrower keeps the doubled copy.
    ASSERT_TRUE(owner->SetStretchSize(10, 10));
    EXPECT_NE(borrower.GetWorkImage(), owner->GetWorkImage());
    EXPECT_EQ(borrower.GetWorkImage()->GetWidth(), 40);
    // The borrower still draws from the doubled 40 x 40 image, so that image has to live as long
    // as any sprite using it.
    owner.reset();
    EXPECT_EQ(borrower.Draw(&target, nullptr), 0);
    const Rect& b = *borrower.GetBoundsPtr();
    // Mode 0 copies pixels unchanged, so the target must equal the work image at the same offset.
    // The pattern there is not plain black, so a draw that did nothing would show up.
    EXPECT_EQ(At(b.left + 21, b.top + 21), borrower.GetWorkImage()->GetPixel(21, 21));
    EXPECT_NE(At(b.left + 21, b.top + 21), 0xFF000000u);

    // A copy of the borrower owns its own and can turn again.
    Sprite copy;
    // CopyFrom duplicates the work image instead of sharing it, so turning the copy later leaves
    // the borrower's image 40 wide. Membership of a list and the dirty mark are not copied.
    ASSERT_EQ(copy.CopyFrom(&borrower), 0);
    EXPECT_FALSE(copy.IsWorkImageBorrowed());
    EXPECT_NE(copy.GetWorkImage(), borrower.GetWorkImage());
    EXPECT_FALSE(copy.IsDirty());
    EXPECT_EQ(copy.GetOwnerList(), nullptr);
    EXPECT_TRUE(copy.SetRotation(128, 1.0));
    EXPECT_EQ(borrower.GetWorkImage()->GetWidth(), 40);
}

TEST_F(SpriteTest, InvalidateImageRectMovesIntoTheTarget) {
    ImageSurface image;
    Pattern(image, 64, 64);
    Layer layer;
    ASSERT_EQ(layer.SetTarget(&target, false), 0);
    Sprite sprite;
    const Rect part{16, 16, 48, 48};
    ASSERT_EQ(sprite.SetImage(&image, &part, 100, 50), 0);
    // Image pixels become target pixels by taking off the source origin and adding the place: 20 -
    // 16 + 100 = 104 and 20 - 16 + 50 = 54.
    Rect r{20, 20, 30, 25};
    EXPECT_FALSE(sprite.InvalidateImageRect(&r));  // in no list
    layer.GetDrawList()->Insert(&sprite, 0, 0);
    EXPECT_TRUE(sprite.InvalidateImageRect(&r));
    EXPECT_EQ(layer.GetDirtyRects().Rects(), (std::vector<Rect>{{104, 54, 114, 59}}));
    // Starts at row 48, the exclusive bottom of the source rect, so none of it is shown.
    Rect below{0, 48, 10, 60};
    EXPECT_FALSE(sprite.InvalidateImageRect(&below));
}

// What was drawn into a sprite's image reaches the layer only through the
// image's own dirty list, cut to the source rect and moved to the sprite.
TEST_F(SpriteTest, InvalidateFromImageTakesTheImagesDirtyRects) {
    ImageSurface image, untracked;
    ASSERT_EQ(image.Create(64, 64, 32, ImageSurface::kDirtyList), 0);
    Pattern(untracked, 64, 64);
    Layer layer;
    ASSERT_EQ(layer.SetTarget(&target, false), 0);
    Sprite sprite, plain;
    const Rect part{16, 16, 48, 48};
    ASSERT_EQ(sprite.SetImage(&image, &part, 100, 50), 0);
    ASSERT_EQ(plain.SetImage(&untracked, nullptr, 0, 0), 0);
    EXPECT_FALSE(sprite.InvalidateFromImage(true));  // in no list
    layer.GetDrawList()->Insert(&sprite, 0, 0);
    layer.GetDrawList()->Insert(&plain, 1, 0);
    EXPECT_FALSE(plain.InvalidateFromImage(true));  // its image records nothing
    // Both lists start empty here, so the counts below come from the three fills alone.
    image.GetOwnedDirtyList()->Clear();
    layer.ClearDirty();

    image.FillArgb(20, 20, 10, 5, 0xFF112233u);
    image.FillArgb(0, 0, 8, 8, 0xFF112233u);      // outside the source rect
    // Covers {40, 44, 60, 54}; cut to the source rect it is {40, 44, 48, 48}, which lands at {124,
    // 78, 132, 82}.
    image.FillArgb(40, 44, 20, 10, 0xFF112233u);  // straddles its corner
    const std::vector<Rect> shown{{104, 54, 114, 59}, {124, 78, 132, 82}};
    // The argument says whether to clear the image's list. With false the three rects and the
    // modified mark stay, so another sprite showing the same image could still pick them up.
    EXPECT_TRUE(sprite.InvalidateFromImage(false));
    EXPECT_EQ(layer.GetDirtyRects().Rects(), shown);
    EXPECT_EQ(image.GetOwnedDirtyList()->Count(), 3);
    EXPECT_TRUE(image.IsModified());

    layer.ClearDirty();
    EXPECT_TRUE(sprite.InvalidateFromImage(true));
    EXPECT_EQ(layer.GetDirtyRects().Rects(), shown);
    EXPECT_EQ(image.GetOwnedDirtyList()->Count(), 0);
    EXPECT_FALSE(image.IsModified());

    // A stretched sprite draws from its work image, so that is drawn again.
    ASSERT_TRUE(sprite.SetStretchSize(64, 64));
    layer.ClearDirty();
    // Pixel (16, 16) is the origin of the source rect, so it must turn up at (0, 0) of the doubled
    // work image.
    image.FillArgb(16, 16, 1, 1, 0xFF445566u);
    EXPECT_TRUE(sprite.InvalidateFromImage(true));
    EXPECT_TRUE(sprite.IsDirty());
    EXPECT_EQ(sprite.GetWorkImage()->GetPixel(0, 0), 0xFF445566u);
}

// Cell offsets and places from scripts at the ends of the 32-bit range: the
// source cell and the repainted rect hold at the ends instead of wrapping
// round onto the target.
TEST_F(SpriteTest, SourceOffsetsAndRepaintsAtTheEndsOfTheRange) {
    ImageSurface image;
    Pattern(image, 64, 64);
    struct Case {
        int32_t x, offsetX;
        Rect source;
    } cases[] = {
        {INT32_MIN, INT32_MAX, {INT32_MAX, 0, INT32_MAX, 16}},
        {INT32_MAX, INT32_MIN, {INT32_MIN + 8, 0, INT32_MIN + 24, 16}},
    };
    // In the first case 8 + INT32_MAX overflows, so both edges stop at the end and the source is
    // empty. In the second 8 + INT32_MIN fits and the cell keeps its width of 16.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Layer layer;
        ASSERT_EQ(layer.SetTarget(&target, false), 0);
        Sprite sprite;
        const Rect part{8, 0, 24, 16};
        ASSERT_EQ(sprite.SetImage(&image, &part, c.x, 0), 0);
        layer.GetDrawList()->Insert(&sprite, 0, 0);
        Rect r{8, 0, 24, 16};
        EXPECT_TRUE(sprite.InvalidateImageRect(&r));
        EXPECT_EQ(sprite.SetSourceOffset(c.offsetX, 0), 0);
        EXPECT_EQ(sprite.GetSourceRect(), c.source);
        Rect again{0, 0, 64, 64};
        sprite.InvalidateImageRect(&again);
        // A dirty rect must lie wholly beside the 200-pixel target. Wrapped arithmetic could land
        // on it: in the second case 0 - (INT32_MIN + 8) + INT32_MAX would come round to -9.
        for (const Rect& d : layer.GetDirtyRects().Rects()) EXPECT_TRUE(d.right <= 0 || d.left >= 200) << d.left;
    }
}

TEST_F(SpriteTest, ReplacingAcrossDepthsDropsTheWorkImage) {
    ImageSurface image, same, eight;
    Pattern(image, 16, 16);
    Pattern(same, 16, 16, 0x80000000);
    Plain8(eight, 16, 16, 5);
    Sprite sprite;
    EXPECT_EQ(sprite.ReplaceImage(&image), 1);  // nothing bound yet
    ASSERT_EQ(sprite.SetImage(&image, nullptr, 0, 0), 0);
    ASSERT_TRUE(sprite.SetStretchSize(32, 32));
    // Kept just to compare addresses: a replacement of equal depth must leave the same work image
    // in place.
    ImageSurface* work = sprite.GetWorkImage();
    EXPECT_EQ(sprite.ReplaceImage(&same), 0);
    EXPECT_EQ(sprite.GetWorkImage(), work);  // kept, not re-rendered
    // A 32-bit work image cannot serve an 8-bit source, so it is dropped while the stretch size
    // stays set. Draw then refuses with 2 until a work image exists again.
    EXPECT_EQ(sprite.ReplaceImage(&eight), 0);
    EXPECT_EQ(sprite.GetWorkImage(), nullptr);
    EXPECT_EQ(sprite.Draw(&target, nullptr), 2);  // stretched without a work image
    // Zeros ask for the source's own size, 16 x 16; this also ends the stretch, so drawing works
    // again.
    EXPECT_EQ(sprite.PrepareWorkImage(0, 0), 0);
    EXPECT_EQ(sprite.GetWorkImage()->GetWidth(), 16);
    EXPECT_EQ(sprite.GetStretchWidth(), 0);
    EXPECT_EQ(sprite.Draw(&target, nullptr), 0);
}

TEST_F(SpriteTest, ReservedRotationImageNeverGrows) {
    ImageSurface image;
    Pattern(image, 40, 20);
    Sprite sprite;
    ASSERT_EQ(sprite.SetImage(&image, nullptr, 0, 0), 0);
    // The reserve must cover the widest turn. A 40 x 20 source is at most its diagonal wide, about
    // 44.7 pixels or 67.1 at zoom 1.5, so the unturned 60 would be too small.
    ASSERT_EQ(sprite.ReserveRotationImage(1.5), 0);
    // Read before any rotation, because afterwards the work image reports the size of the current
    // turn.
    const int32_t w = sprite.GetWorkImage()->GetWidth(), h = sprite.GetWorkImage()->GetHeight();
    // A 40 x 20 source is widest near 27 and 101 steps, not at 64.
    for (int32_t angle : {16, 27, 64, 101, 200, 300}) {
        ASSERT_TRUE(sprite.SetRotation(angle, 1.5)) << angle;
        EXPECT_LE(sprite.GetRotatedWidth(), w) << angle;
        EXPECT_LE(sprite.GetRotatedHeight(), h) << angle;
        EXPECT_EQ(sprite.GetWorkImage()->GetWidth(), sprite.GetRotatedWidth());
    }
}

}  // namespace
}  // namespace pmk
