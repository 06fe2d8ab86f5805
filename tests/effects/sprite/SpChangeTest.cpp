// A sprite's picture replaced while a path plays: switched first, switched
// at the end, or cross-faded in a composite; with size matching the moving
// picture grows or shrinks from the old width to the new one.
#include "effects/sprite/SpChangeEffect.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/scene/DrawList.h"
#include "effects/base/SubtractiveRandom.h"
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

// A solid 32-bit picture that carries its own offsets. Old and New hand SetImage the same two
// values again, so sprite position and stored offset agree until a test moves the sprite.
std::unique_ptr<ImageSurface> Picture(int32_t w, int32_t h, int32_t offsetX, int32_t offsetY, uint32_t argb) {
    auto image = std::make_unique<ImageSurface>();
    image->Create(w, h, 32, 0);
    image->FillArgbRect(argb, nullptr);
    image->SetOffsetX(offsetX);
    image->SetOffsetY(offsetY);
    return image;
}

// Kept in a base named before Sprite: bases are destroyed in reverse order, so the picture
// outlives the sprite that shows it.
struct PictureHold {
    std::unique_ptr<ImageSurface> picture;
};
// The old sprite goes to the effect with its picture, as the scene's do.
struct OwningSprite : PictureHold, Sprite {};

// Set-up hands the old sprite to the effect, while the new one stays with the fixture. Tests drive
// time by hand through RunDue, with the first tick starting the path.
class SpChange : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override { ASSERT_TRUE(library.Installed()); }
    // Ends running effects while the sprites still exist; the members alone would go in the wrong
    // order, fresh before list.
    void TearDown() override { list.Clear(); }

    // Placed as the scene places pictures: at their stored offsets.
    Sprite* Old(int32_t w, int32_t h, int32_t offsetX, int32_t offsetY, uint32_t argb = 0xFFFF0000) {
        // Allocated raw because a successful set-up passes ownership to the effect. After a
        // refusal the test must delete it.
        auto* s = new OwningSprite;
        s->picture = Picture(w, h, offsetX, offsetY, argb);
        s->SetImage(s->picture.get(), nullptr, offsetX, offsetY);
        scene.Current()->GetDrawList()->Insert(s, 10, 0);
        old = s;
        return s;
    }
    Sprite* New(int32_t w, int32_t h, int32_t offsetX, int32_t offsetY, uint32_t argb = 0xFF0000FF) {
        newPicture = Picture(w, h, offsetX, offsetY, argb);
        fresh = std::make_unique<Sprite>();
        fresh->SetImage(newPicture.get(), nullptr, offsetX, offsetY);
        scene.Current()->GetDrawList()->Insert(fresh.get(), 10, 0);
        return fresh.get();
    }
    // Passes the new sprite first, then the old one, the path text, the mode and the size-matching
    // flag. The 1000 is the time of a path segment in milliseconds. Without a list of its own, the
    // call uses the fixture's.
    int SetUpChange(SpChangeEffect* e, const char* text, int mode, bool sizeMatching, TimerTaskList* on = nullptr) {
        return e->Setup(on ? on : &list, scene.Target(),
                        {ToArgWord(static_cast<Drawable*>(fresh.get())), ToArgWord(static_cast<Drawable*>(old)),
                         ToArgWord(text), mode, 5, sizeMatching ? 1 : 0, 1000, 0});
    }
    // Returns null after a refused set-up, having released the effect, so callers check before
    // going on. EXPECT is used because the ASSERT macros need a function returning void.
    SpChangeEffect* Start(const char* text, int mode, bool sizeMatching = false) {
        auto* e = static_cast<SpChangeEffect*>(SpChangeEffect::Create(0));
        const int r = SetUpChange(e, text, mode, sizeMatching);
        EXPECT_EQ(r, 0) << text;
        if (r != 0) {
            e->Release();
            return nullptr;
        }
        return e;
    }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    TimerTaskList list;
    EffectScene scene{640, 480};
    // Not owned here. It dangles once the effect has ended, so tests must not read it after the
    // last tick.
    Sprite* old = nullptr;
    std::unique_ptr<ImageSurface> newPicture;
    // Declared after newPicture so that the sprite is destroyed before its picture.
    std::unique_ptr<Sprite> fresh;
};

TEST_F(SpChange, SwitchFirstShowsTheNewPictureAtTheOldPlaceAndMovesIt) {
    Old(100, 200, 130, 140);
    New(100, 200, 150, 160);
    // O stands at (30, 40) and the offsets differ by (150 - 130, 160 - 140) = (20, 20), so N has
    // to appear at (50, 60).
    old->SetPosition(30, 40);  // moved by the scene: N follows O, shifted by the offsets' difference
    ASSERT_NE(Start(">4", 0), nullptr);
    // Set-up alone changes nothing on screen: N is hidden and O stays until the first tick makes
    // the switch.
    EXPECT_FALSE(fresh->IsVisible());
    EXPECT_TRUE(old->IsVisible());
    list.RunDue(0);
    EXPECT_FALSE(old->IsVisible());
    EXPECT_TRUE(fresh->IsVisible());
    EXPECT_EQ(fresh->GetX(), 50);
    EXPECT_EQ(fresh->GetY(), 60);
    // The path runs 100 pixels to the right in 1000 ms, so half the time gives 50 + 50 = 100.
    list.RunDue(500);
    EXPECT_EQ(fresh->GetX(), 100);
    list.RunDue(1000);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(fresh->GetX(), 150);
    EXPECT_EQ(fresh->GetY(), 60);
}

TEST_F(SpChange, MoveThenSwitchLandsTheNewPictureAtTheEndPlusTheOffsetsDifference) {
    struct Case {
        const char* text;
        // The end is that of N, not of O: for ">4", 130 + 100 + 20 = 250 across and 140 + 20 = 160
        // down. The turn path does not move, which leaves 130 + 20 = 150; its angle is 0.25 * 512
        // = 128.
        int32_t endX, endY, angle;
    } cases[] = {{">4", 250, 160, 0}, {"R0.25", 150, 160, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Old(100, 200, 130, 140);
        New(100, 200, 150, 160);
        SpChangeEffect* e = Start(c.text, 1);
        ASSERT_NE(e, nullptr);
        int32_t x = 0, y = 0;
        // The end position is known from set-up on, before any tick. The words left at zero are
        // results not asked for.
        EXPECT_EQ(e->Query({ToArgWord(&x), ToArgWord(&y), 0, 0, 0, 0, 0, 0, 0}), 0);
        EXPECT_EQ(x, c.endX);
        EXPECT_EQ(y, c.endY);
        list.RunDue(0);
        EXPECT_TRUE(old->IsVisible());
        EXPECT_FALSE(fresh->IsVisible());
        list.RunDue(500);
        EXPECT_TRUE(old->IsVisible());
        list.RunDue(1000);
        EXPECT_EQ(list.Count(), 0u);  // O went with the effect
        EXPECT_TRUE(fresh->IsVisible());
        EXPECT_EQ(fresh->GetX(), c.endX);
        EXPECT_EQ(fresh->GetY(), c.endY);
        // N takes over the angle O had reached as well as its place.
        EXPECT_EQ(fresh->GetAngle(), c.angle);
        // Drops the sprite before the next round's New frees the picture it shows.
        fresh.reset();
    }
}

TEST_F(SpChange, CompositeOfPicturesApartFadesEachInPlace) {
    // O covers x 100 to 140 and N x 200 to 240, so the composite has a gap of 60 columns between
    // them.
    Old(40, 20, 100, 100, 0xFFFF0000);
    New(40, 20, 200, 100, 0xFF0000FF);
    SpChangeEffect* e = Start("P", 2);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->CompositeSprite(), nullptr);
    EXPECT_EQ(e->WorkingMode(), SpChangeEffect::kCompositePlain);
    // The union (100, 100)-(240, 120), placed where O was.
    EXPECT_EQ(e->CompositeSprite()->GetX(), 100);
    EXPECT_EQ(e->CompositeImage()->GetWidth(), 140);
    list.RunDue(0);
    EXPECT_FALSE(old->IsVisible());
    EXPECT_TRUE(e->CompositeSprite()->IsVisible());
    list.RunDue(500);
    // Column 10 lies in O, column 110 is 10 pixels into N, which starts at 200 - 100 = 100, and
    // column 70 below falls in the gap.
    const uint32_t a = PixelAt(e->CompositeImage(), 10, 10), b = PixelAt(e->CompositeImage(), 110, 10);
    // Half of 255 is 127.5; the tolerance of 2 leaves room for rounding in the blending.
    EXPECT_NEAR(static_cast<int>(a >> 24), 128, 2);  // O fading out
    EXPECT_EQ(a & 0xFFFFFF, 0xFF0000u);
    EXPECT_NEAR(static_cast<int>(b >> 24), 127, 2);  // N fading in
    EXPECT_EQ(PixelAt(e->CompositeImage(), 70, 10), 0u) << "nothing between them";
    list.RunDue(1000);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(fresh->IsVisible());
    EXPECT_EQ(fresh->GetX(), 200);
    EXPECT_EQ(fresh->GetY(), 100);
}

TEST_F(SpChange, ARandomTimeOverrunningThePathHoldsTheCrossFadeAtItsEnd) {
    // The generator pointer is static and shared by all paths, so it is put back at the end for
    // the tests that follow.
    SubtractiveRandomState* const saved = SpPanimeEffect::random;
    SpPanimeEffect::random = &gSharedRandom;
    Old(40, 20, 100, 100, 0xFFFF0000);
    New(40, 20, 200, 100, 0xFF0000FF);
    // The total counts the default second; the random time makes it two.
    SpChangeEffect* e = Start("t2000,2000 P", 2);
    ASSERT_NE(e, nullptr);
    list.RunDue(0);
    // The path is three quarters through its 2000 ms, but the fade counted on 1000 ms and is
    // already past its end. It must hold there rather than run beyond full opacity.
    list.RunDue(1500);
    EXPECT_EQ(PixelAt(e->CompositeImage(), 110, 10) >> 24, 255u);  // N wholly in
    EXPECT_EQ(PixelAt(e->CompositeImage(), 10, 10) >> 24, 0u);     // O wholly out
    SpPanimeEffect::random = saved;
}

TEST_F(SpChange, SizeMatchingRunsTheZoomBetweenTheTwoWidths) {
    struct Case {
        const char* name;
        int mode;
        int32_t oldW, newW;
        // The mode the effect settles on. With size matching, a requested mode 2 splits by which
        // picture is wider.
        uint8_t workingMode;
        // Zooms are ratios of the widths. N in O's place starts at 200 / 100 = 2, and O growing to
        // N ends at 200 / 100 = 2. A composite is as wide as the wider picture, so it meets the
        // narrower one at 100 / 200 = 0.5.
        double startZoom, endZoom;  // of the moving sprite
    } cases[] = {
        {"switch first, O twice as wide", 0, 200, 100, SpChangeEffect::kSwitchFirst, 2.0, 1.0},
        {"move then switch, N twice as wide", 1, 100, 200, SpChangeEffect::kMoveThenSwitch, 1.0, 2.0},
        {"composite, N narrower", 2, 200, 100, SpChangeEffect::kCompositeShrink, 1.0, 0.5},
        {"composite, N wider", 2, 100, 200, SpChangeEffect::kComposite, 0.5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Old(c.oldW, 100, 200, 300);
        New(c.newW, 100, 200, 300);
        SpChangeEffect* e = Start("P", c.mode, true);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->WorkingMode(), c.workingMode);
        // In modes 1 and 2 this sprite goes when the effect ends, so it is read no later than tick
        // 999.
        const Sprite* moving = c.mode == 0 ? fresh.get() : c.mode == 1 ? old : e->CompositeSprite();
        list.RunDue(0);
        EXPECT_DOUBLE_EQ(moving->GetZoom(), c.startZoom);
        list.RunDue(999);
        // One millisecond is left: from 2.0 to 1.0 the zoom is about 1.001, well inside the
        // tolerance.
        EXPECT_NEAR(moving->GetZoom(), c.endZoom, 0.01);
        list.RunDue(1000);
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_TRUE(fresh->IsVisible());
        // N ends at its own size in all four cases, even where the moving sprite ended at another
        // zoom.
        EXPECT_DOUBLE_EQ(fresh->GetZoom(), 1.0);
        fresh.reset();
    }
}

TEST_F(SpChange, CompositeNarrowingEndsAsTheNewPictureAtItsOwnSize) {
    // Both centred on the screen: the new picture scaled to the old width covers the old one.
    Old(200, 100, 220, 300, 0xFFFF0000);
    New(100, 50, 270, 350, 0xFF0000FF);
    SpChangeEffect* e = Start("P", 2, true);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->CompositeImage()->GetWidth(), 200);
    list.RunDue(0);
    // Starts as O's picture at O's size.
    EXPECT_EQ(PixelAt(e->CompositeImage(), 100, 50), 0xFFFF0000u);
    Rect bounds;
    e->CompositeSprite()->GetBounds(&bounds);
    EXPECT_EQ(bounds.Width(), 200);
    list.RunDue(999);
    const uint32_t late = PixelAt(e->CompositeImage(), 100, 50);  // level 1: nearly all N
    EXPECT_LE((late >> 16) & 0xFF, 2u);
    EXPECT_GE(late & 0xFF, 0xFCu);
    // At zoom 0.5 the 200 by 100 composite covers 100 by 50 at N's own place, so replacing it by N
    // on the next tick makes no visible jump.
    e->CompositeSprite()->GetBounds(&bounds);
    EXPECT_NEAR(bounds.left, 270, 1);
    EXPECT_NEAR(bounds.top, 350, 1);
    list.RunDue(1000);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(fresh->GetX(), 270);
    EXPECT_EQ(fresh->GetY(), 350);
    EXPECT_EQ(fresh->GetWidth(), 100);
}

TEST_F(SpChange, AStretchedOldSpriteCannotBeMatchedWhereItIsPlacedFrom) {
    struct Case {
        int mode;
        // Modes 0 and 2 place the new picture from where O stands and refuse a stretched O with
        // code 2. Mode 1 lets O move by itself first and accepts it. Size matching is off, so
        // widths play no part.
        int code;
    } cases[] = {{0, 2}, {2, 2}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Old(100, 100, 100, 100);
        New(100, 100, 100, 100);
        ASSERT_TRUE(old->SetStretchSize(150, 100));
        auto* e = static_cast<SpChangeEffect*>(SpChangeEffect::Create(0));
        // Start is bypassed because it expects a result of 0.
        ASSERT_EQ(SetUpChange(e, ">1", c.mode, false), c.code);
        if (c.code != 0) {
            e->Release();
            delete static_cast<OwningSprite*>(old);  // refused: still the caller's
        } else {
            // The accepted effect owns O, and clearing the list ends them both before the next
            // round makes another.
            list.Clear();
        }
    }
}

TEST_F(SpChange, RefusalsLeaveTheOldSpriteToTheCaller) {
    Old(100, 100, 100, 100);
    New(100, 100, 100, 100);
    // Fails at the point where the effect joins the list, when its other arguments have already
    // been accepted.
    struct RefusingList : TimerTaskList {
        int Add(TaskBase*, uint32_t, uint32_t, int32_t) override { return 1; }
    } refusing;
    struct Case {
        const char* text;
        int mode;
        TimerTaskList* on;
        // Code 4 is a list that will not take the task, 3 a path text that cannot be read, and 1 a
        // mode outside 0 to 2.
        int code;
    } cases[] = {{">1", 0, &refusing, 4}, {"?", 1, &list, 3}, {">1", 3, &list, 1}};
    for (const Case& c : cases) {
        auto* e = static_cast<SpChangeEffect*>(SpChangeEffect::Create(0));
        EXPECT_EQ(SetUpChange(e, c.text, c.mode, false, c.on), c.code) << c.text;
        e->Release();
        EXPECT_EQ(old->GetImage()->GetWidth(), 100);  // still whole (ASan)
    }
    delete static_cast<OwningSprite*>(old);
}

TEST_F(SpChange, KilledHalfWayTheNewSpriteTakesTheEndOnce) {
    Old(100, 200, 130, 140);
    New(100, 200, 150, 160);
    SpChangeEffect* e = Start(">4", 1);
    ASSERT_NE(e, nullptr);
    list.RunDue(0);
    list.RunDue(300);
    // Killing applies the end state at once: 130 + 100 + 20 = 250 and 140 + 20 = 160. Adding the
    // offsets' difference a second time would give (270, 180).
    list.Kill(e);
    EXPECT_TRUE(fresh->IsVisible());
    EXPECT_EQ(fresh->GetX(), 250);
    EXPECT_EQ(fresh->GetY(), 160);
}

}  // namespace
}  // namespace pmk
