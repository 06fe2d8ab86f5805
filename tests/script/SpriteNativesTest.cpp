// Sprite and drawable natives: creation through the display, the answers for
// handles that name no drawable, the sprite-image modes and the timed motions.
#include "script/natives/AnimationNatives.h"
#include "script/natives/SpriteNatives.h"

#include <gtest/gtest.h>

#include "framework/core/TimerResolution.h"
#include "framework/core/TimerTaskList.h"
#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "display/scene/DrawList.h"
#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "script/natives/PathMotionActions.h"
#include "script/natives/ScriptObjectLookup.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/RecordingPathMotion.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::RecordedMotion;

// Runs the sprite, drawable and motion natives against a Display that SetUp publishes in gDisplay.
// An image of 64 by 32 is registered in the shared handle table, the natives create drawables in
// the display and return handles, and the tests resolve these to inspect the objects. Motions go
// to a recording factory, except in one test that runs the game's own actions on a local task
// list. TearDown destroys the drawables while the display and the image still exist, so no sprite
// outlives the image it shows.
constexpr int32_t kForged = 0x40012345;
constexpr int32_t kOmit = 0xFFFF;

class SpriteNatives : public testsupport::NativeCall {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        NativeCall::SetUp();
        ASSERT_TRUE(library.Installed());
        gDisplay = &display;
        ASSERT_EQ(image.Create(64, 32, 32, 0), 0);
        // Without the explicit ImageBase the template would deduce ImageSurface from the pointer
        // and register the handle under that type.
        imageHandle = ScriptHandles().HandleOf<ImageBase>(&image);
        savedFactory = GetPathMotionFactory();
        SetPathMotionFactory(&motions);
    }
    PathMotionFactory* savedFactory = nullptr;
    void TearDown() override {
        SetPathMotionFactory(savedFactory);
        display.DestroyAllDrawables();
        gDisplay = nullptr;
        NativeCall::TearDown();
    }
    // The handle is resolved as a Drawable and the cast down to T is unchecked, so the caller has
    // to know which kind it names. A handle that names nothing gives null.
    template <class T>
    T* Object(int32_t handle) {
        return static_cast<T*>(ScriptHandles().Resolve<Drawable>(handle));
    }
    // kOmit in place of the source rectangle shows the whole image, placed at 0, 0.
    int32_t NewSprite() { return Call(402, {imageHandle, kOmit}); }
    // A 10 by 10 item at 5, 6. The cast is needed because 0x80FF0000 does not fit a signed slot
    // and a braced list refuses the narrowing.
    int32_t NewRect() { return Call(404, {10, 10, static_cast<int32_t>(0x80FF0000), 5, 6}); }

    testsupport::RecordingTvpgl library;
    testsupport::RecordingPathMotionFactory motions;
    Display display;
    ImageSurface image;
    int32_t imageHandle = 0;
};

TEST_F(SpriteNatives, CreateMakesDisplayDrawablesWithTheCurrentOwnerTag) {
    EXPECT_EQ(Call(406, {7}), 0);
    EXPECT_EQ(Call(406, {9}), 7);  // the previous tag
    ASSERT_EQ(GetObjectImage(imageHandle), &image);
    const int32_t whole = NewSprite();
    ASSERT_NE(whole, 0);
    Sprite* s = Object<Sprite>(whole);
    EXPECT_EQ(s->GetSourceRect(), (Rect{0, 0, 64, 32}));
    EXPECT_EQ(s->GetX(), 0);
    EXPECT_EQ(s->GetOwnerTag(), 9);

    // The four slots after the image are left, top, right and bottom of the source, followed by
    // the position, x 30 and y 40.
    const int32_t part = Call(402, {imageHandle, 8, 4, 24, 20, 30, 40});
    ASSERT_NE(part, 0);
    EXPECT_EQ(Object<Sprite>(part)->GetSourceRect(), (Rect{8, 4, 24, 20}));
    EXPECT_EQ(Object<Sprite>(part)->GetY(), 40);

    const int32_t copy = Call(403, {part});
    ASSERT_NE(copy, 0);
    EXPECT_EQ(Object<Sprite>(copy)->GetSourceRect(), (Rect{8, 4, 24, 20}));

    const int32_t rect = NewRect();
    ASSERT_NE(rect, 0);
    EXPECT_EQ(Object<RectItem>(rect)->GetColor() & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(display.Drawables().size(), 4u);

    EXPECT_EQ(Call(402, {0, kOmit}), 0);
    EXPECT_EQ(Call(403, {rect}), 0);  // not a sprite
    // Without a published display nothing is made and the answer is 0. TearDown destroys the
    // drawables through the member, so it does not need the global.
    gDisplay = nullptr;
    EXPECT_EQ(NewRect(), 0);
}

TEST_F(SpriteNatives, ASpriteShowsTheImageOfACanvasObject) {
    MemoryCanvas canvas;
    ASSERT_EQ(canvas.Create(40, 30, 32, true), 0);
    const int32_t sprite = Call(402, {ScriptHandles().HandleOf<ImageBase>(&canvas), kOmit});
    ASSERT_NE(sprite, 0);
    // The handle names the canvas, but what the sprite holds is the image inside it.
    EXPECT_EQ(Object<Sprite>(sprite)->GetImage(), canvas.GetImage());
    display.DestroyAllDrawables();  // before the canvas goes
}

TEST_F(SpriteNatives, DestroyTakesTheVariableAndClearsIt) {
    const int32_t rect = NewRect();
    const uint32_t var = Int(rect);
    EXPECT_EQ(Call(408, {A(var)}), 0);
    EXPECT_EQ(Word(var), 0);
    EXPECT_TRUE(display.Drawables().empty());
    EXPECT_EQ(Call(408, {A(var)}), 1);  // the variable holds 0
    // Puts the old handle back, as a script with a second copy would have it. The answer is then 2
    // instead of 1, and the variable keeps its value.
    Arena().Write32(var, rect);
    EXPECT_EQ(Call(408, {A(var)}), 2);  // a stale copy names nothing the display holds
    EXPECT_EQ(Word(var), rect);

    // This item is alive and registered as a Drawable, so the refusal must come from the display
    // not holding it.
    RectItem foreign;  // a drawable the display did not make
    Arena().Write32(var, ScriptHandles().HandleOf<Drawable>(&foreign));
    EXPECT_EQ(Call(408, {A(var)}), 2);
    EXPECT_NE(Word(var), 0);
}

TEST_F(SpriteNatives, DestroyByOwnerTagKeepsOrDropsTheTaggedOnes) {
    Call(406, {1});
    const int32_t a = NewRect();
    Call(406, {2});
    const int32_t b = NewRect();
    EXPECT_EQ(Call(407, {1, 1}), 0);  // inverted: all but tag 1
    EXPECT_NE(Object<RectItem>(a), nullptr);
    EXPECT_EQ(Object<RectItem>(b), nullptr);
    // The remaining item has tag 1 while the current tag is 2; it goes all the same, so 405 does
    // not look at tags.
    EXPECT_EQ(Call(405, {}), 0);
    EXPECT_EQ(Object<RectItem>(a), nullptr);
}

TEST_F(SpriteNatives, HandlesThatNameNoFittingDrawableGetEachRowsAnswer) {
    const int32_t destroyedHandle = NewRect();
    const uint32_t var = Int(destroyedHandle);
    ASSERT_EQ(Call(408, {A(var)}), 0);
    testsupport::BoxGlyphFont font(16);
    const int32_t fontHandle = ScriptHandles().HandleOf<FontBase>(&font);
    const int32_t rect = NewRect();
    const int32_t sprite = NewSprite();

    // The answer differs from native to native: 0 where that means no change or no value, a
    // negative code elsewhere. The later slots hold ordinary values, so the answer can be put down
    // to the drawable.
    struct Row {
        uint32_t native;
        std::vector<int32_t> rest;  // slots after the drawable
        int32_t answer;
        bool spriteOnly;  // a rect item is refused too
        bool rectOnly;    // a sprite is refused too
    };
    const std::vector<Row> rows = {
        {434, {}, 0, false, false},
        {435, {}, 0, false, false},
        {436, {0, 0, 4, 4}, 0, false, false},
        {437, {2}, -2, false, false},
        {438, {9}, -2, false, false},
        {439, {3, 4}, 0, false, false},
        {440, {5}, 0, false, false},
        {441, {1, 1}, 0, false, false},
        {442, {1, 1, 0}, 0, false, false},
        {444, {0, 0, 0, 0}, 0, false, false},
        {453, {8, 8}, -2, true, false},
        {454, {0, 0, 4, 4}, -1, true, false},
        {455, {1, 1}, -1, true, false},
        {456, {1}, 0, true, false},
        {457, {4, 0, 0}, 0, true, false},
        {458, {64, 0}, 0, true, false},
        {459, {0}, -2, true, false},
        {460, {}, 0, true, false},
        {461, {imageHandle, -1}, -1, true, false},
        {462, {0}, 0, true, false},
        {463, {0xFF}, 0, false, true},
        {464, {3, 3}, 0, false, true},
        {465, {3, 3, 1, 1}, 0, false, true},
    };
    for (const Row& r : rows) {
        // Besides 0 these are a destroyed drawable, a live object of another type, an invented
        // number and 0xFFFF, which in other slots marks omitted options.
        for (int32_t bad : {0, destroyedHandle, fontHandle, kForged, static_cast<int32_t>(0xFFFF)}) {
            std::vector<int32_t> slots{bad};
            slots.insert(slots.end(), r.rest.begin(), r.rest.end());
            EXPECT_EQ(Call(r.native, slots), r.answer) << r.native << " with " << bad;
        }
        // Natives for any drawable are done at this point. The others are tried once more with a
        // live handle of the wrong kind: a rect item for sprite natives, a sprite for rect
        // natives.
        if (!r.spriteOnly && !r.rectOnly) continue;
        std::vector<int32_t> slots{r.spriteOnly ? rect : sprite};
        slots.insert(slots.end(), r.rest.begin(), r.rest.end());
        EXPECT_EQ(Call(r.native, slots), r.answer) << r.native << " wrong kind";
    }
    // Bad handles are answered with a result and do not count as a script fault.
    EXPECT_FALSE(faulted);
}

TEST_F(SpriteNatives, StateSaysWhetherTheDrawableIsListedAndShown) {
    const int32_t rect = NewRect();
    RectItem* item = Object<RectItem>(rect);
    EXPECT_EQ(Call(434, {rect}), 0);  // never inserted, visible or not
    DrawList list;
    ASSERT_EQ(list.Insert(item, 0, 0), 0);
    // The answers are 0 for not listed, 1 for listed but hidden and 2 for listed and shown.
    EXPECT_EQ(Call(434, {rect}), 2);
    EXPECT_EQ(Call(433, {rect, 0}), 0);
    EXPECT_EQ(Call(434, {rect}), 1);
    // The list is a local and goes before the item, which lives until TearDown, so the item has to
    // leave it first.
    list.Remove(item);
}

TEST_F(SpriteNatives, GeneralOperationsReachTheDrawable) {
    const int32_t rect = NewRect();
    RectItem* item = Object<RectItem>(rect);
    // The item already stands at 5, 6, and 0 reports that nothing changed.
    EXPECT_EQ(Call(439, {rect, 5, 6}), 0);  // unchanged
    EXPECT_EQ(Call(622, {rect, 7, 8}), 1);
    EXPECT_EQ(Call(441, {rect, 1, 1}), 1);
    EXPECT_EQ(item->GetX(), 8);
    EXPECT_EQ(Call(440, {rect, 33}), 0);
    // Native 440 returns the value it replaces: 0 for the fresh item, then the 33 set just before.
    EXPECT_EQ(Call(440, {rect, 34}), 33);
    EXPECT_EQ(Call(438, {rect, 0x1C0}), 0);
    EXPECT_EQ(item->GetAlpha(), 0xC0);   // the byte
    EXPECT_EQ(Call(437, {rect, 9}), 1);  // refused by the rect item

    const uint32_t top = Int(-1), bottom = Int(-1);
    // A 0 in place of an address skips that edge. The two asked for lie 10 apart, the height of
    // the item.
    EXPECT_EQ(Call(444, {rect, 0, A(top), 0, A(bottom)}), 1);
    EXPECT_EQ(Word(top), 9);
    EXPECT_EQ(Word(bottom), 19);
    // The item covers 8 to 18 across and 9 to 19 down, so 10, 10 is inside and 100, 10 is to the
    // right of it.
    EXPECT_EQ(Call(442, {rect, 10, 10, 1}), 1);
    EXPECT_EQ(Call(442, {rect, 100, 10, 1}), 0);
    // The new item reaches from 5, 6 to 15, 16 and so overlaps the first one.
    EXPECT_EQ(Call(443, {rect, NewRect()}), 1);
    EXPECT_EQ(Call(443, {rect, 0}), 0);

    EXPECT_EQ(Call(463, {rect, 0x123456}), 1);
    EXPECT_EQ(item->GetColor() & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(Call(463, {rect, 0x123456}), 0);  // unchanged
    EXPECT_EQ(Call(464, {rect, 20, 20}), 1);
    EXPECT_EQ(item->GetWidth(), 20);
}

TEST_F(SpriteNatives, DrawToAnImageLeavesTheDirtyFlag) {
    const int32_t rect = NewRect();
    // Cleared first, so that a draw which marked the item dirty would show in the check below.
    Object<RectItem>(rect)->SetDirty(false);
    ImageSurface into;
    ASSERT_EQ(into.Create(32, 32, 32, 0), 0);
    const int32_t intoHandle = ScriptHandles().HandleOf<ImageBase>(&into);
    EXPECT_EQ(Call(445, {intoHandle, rect}), 0);
    EXPECT_FALSE(Object<RectItem>(rect)->IsDirty());
    // -2 stands for a bad drawable and -1 for a bad image.
    EXPECT_EQ(Call(445, {intoHandle, 0}), -2);
    EXPECT_EQ(Call(445, {0, rect}), -1);
    EXPECT_EQ(Call(445, {rect, rect}), -1);  // a drawable is no image
}

TEST_F(SpriteNatives, SpriteImageModesKeepOrResetThePlacement) {
    const int32_t sprite = Call(402, {imageHandle, 8, 4, 24, 20, 30, 40});
    Sprite* s = Object<Sprite>(sprite);
    ImageSurface other;
    ASSERT_EQ(other.Create(64, 32, 32, 0), 0);
    const int32_t otherHandle = ScriptHandles().HandleOf<ImageBase>(&other);

    // The slot after the image selects the mode. -1 keeps the source rectangle and the position;
    // 0xFFFF shows the whole image at 0, 0 and ignores the slots behind it. Other values begin a
    // new rectangle and position, so 2, 2, 10, 12 is the source and 7, 9 the place.
    EXPECT_EQ(Call(461, {sprite, otherHandle, -1}), 0);
    EXPECT_EQ(s->GetImage(), &other);
    EXPECT_EQ(s->GetSourceRect(), (Rect{8, 4, 24, 20}));
    EXPECT_EQ(s->GetX(), 30);

    EXPECT_EQ(Call(461, {sprite, imageHandle, kOmit, 1, 2, 3, 4, 5}), 0);
    EXPECT_EQ(s->GetSourceRect(), (Rect{0, 0, 64, 32}));
    EXPECT_EQ(s->GetX(), 0);

    EXPECT_EQ(Call(461, {sprite, otherHandle, 2, 2, 10, 12, 7, 9}), 0);
    EXPECT_EQ(s->GetSourceRect(), (Rect{2, 2, 10, 12}));
    EXPECT_EQ(s->GetY(), 9);

    // No image is refused with -2, and the sprite keeps the image it had.
    EXPECT_EQ(Call(461, {sprite, 0, -1}), -2);
    EXPECT_EQ(s->GetImage(), &other);
}

TEST_F(SpriteNatives, PivotAnchorsUseThePointOnlyOutsideTheCorners) {
    const int32_t sprite = NewSprite();
    Sprite* s = Object<Sprite>(sprite);
    // 7 is not a fixed anchor, so the point 11, 12 becomes the pivot. Anchor 4 below is the centre
    // of the 64 by 32 source, which is 32, 16.
    EXPECT_EQ(Call(457, {sprite, 7, 11, 12}), 1);
    EXPECT_EQ(s->GetPivotX(), 11);
    EXPECT_EQ(s->GetPivotY(), 12);
    Call(457, {sprite, 4, 11, 12});  // the centre, whatever the point says
    EXPECT_EQ(s->GetPivotX(), 32);
    EXPECT_EQ(s->GetPivotY(), 16);
}

TEST_F(SpriteNatives, RotationZoomComesFromDecimalText) {
    const int32_t sprite = NewSprite();
    Sprite* s = Object<Sprite>(sprite);
    EXPECT_EQ(Call(458, {sprite, 128, 0}), 1);
    EXPECT_EQ(s->GetAngle(), 128);
    EXPECT_DOUBLE_EQ(s->GetZoom(), 1.0);  // no text: 1.0
    // The number is read up to the x, so the text yields 1.5.
    EXPECT_EQ(Call(458, {sprite, 128, A(Str("1.5x"))}), 1);
    EXPECT_DOUBLE_EQ(s->GetZoom(), 1.5);
}

TEST_F(SpriteNatives, TheGamesMotionsMoveTheSpriteOnTheScriptsTaskList) {
    // SetUp installed the recording factory, which does not move anything, so the one it saved is
    // put back for this test.
    SetPathMotionFactory(savedFactory);  // the effects subsystem's actions
    TimerTaskList tasks;
    TimerTaskList* savedTasks = gTaskList;
    // A local list takes the place of the global one, so the test can run its tasks at times it
    // chooses. The old list must be back before the local one is destroyed.
    gTaskList = &tasks;
    const int32_t sprite = NewSprite();
    Drawable* d = Object<Drawable>(sprite);
    const int32_t action = Call(446, {sprite, 100, A(Str("(10,20,255)(30,40,255)")), 0, 0, kOmit});
    ASSERT_NE(action, 0);
    TaskBase* task = ScriptHandles().Resolve<TaskBase>(action);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(tasks.LiveTasks().size(), 1u);
    // RunDue is given invented times in 50 ms steps up to about 400 ms ahead, so the 100 ms motion
    // runs to its last key without waiting.
    for (uint32_t t = NowMs(); t <= NowMs() + 400; t += 50) tasks.RunDue(t);
    EXPECT_EQ(d->GetX(), 30);
    EXPECT_EQ(d->GetY(), 40);
    // Interval 0 applies the last key at once and lists nothing.
    EXPECT_EQ(Call(446, {sprite, 0, A(Str("(1,2,255)(5,6,255)")), 0, 0, kOmit}), 0);
    EXPECT_EQ(d->GetX(), 5);
    tasks.RunDue(NowMs() + 1000);
    gTaskList = savedTasks;
}

TEST_F(SpriteNatives, MotionsTakeTheirOptionsOrTheDefaults) {
    const int32_t sprite = NewSprite();
    Drawable* d = Object<Drawable>(sprite);
    const uint32_t keys = Str("(10,20,255)(30,40,0)");

    // kOmit ends the options, so the 7s behind it must not be read: the move mode is the default 1
    // and not 7.
    EXPECT_EQ(Call(446, {sprite, 100, A(keys), 50, 1, kOmit, 7, 7, 7, 7}), motions.handle);
    // This reference serves until the next motion is made, when Last names another record.
    const RecordedMotion& move = motions.Last();
    EXPECT_EQ(move.kind, RecordedMotion::Move);
    EXPECT_EQ(move.move.interval, 100u);
    EXPECT_EQ(move.move.delay, 50u);
    EXPECT_TRUE(move.move.showWhileRunning);
    EXPECT_EQ(move.move.moveMode, 1);
    EXPECT_TRUE(move.move.boost);
    EXPECT_EQ(move.keyText, "(10,20,255)(30,40,0)");
    EXPECT_EQ(move.target, d);
    EXPECT_FALSE(move.deleted);

    // The options spelled out in order: move mode, spline, easing as decimal text, loop and boost.
    // 0x102 is cut to 2.
    EXPECT_NE(Call(446, {sprite, 100, A(keys), 0, 0, 0x102, 1, A(Str("2.5")), 1, 0}), 0);
    EXPECT_EQ(motions.Last().move.moveMode, 2);  // the byte
    EXPECT_TRUE(motions.Last().move.spline);
    EXPECT_DOUBLE_EQ(motions.Last().move.easing, 2.5);
    EXPECT_TRUE(motions.Last().move.loop);
    EXPECT_FALSE(motions.Last().move.boost);

    // Size with 0xffff: about the centre, alpha animated along the keys.
    EXPECT_NE(Call(448, {sprite, 100, A(keys), 0, 0, kOmit}), 0);
    const SizeMotionOptions& size = motions.Last().size;
    EXPECT_EQ(size.horizontalAnchor, 1);
    EXPECT_EQ(size.verticalAnchor, 1);
    EXPECT_TRUE(size.fixedOrigin);
    EXPECT_TRUE(size.animateAlpha);
    // 0x202 and 2 give the horizontal and vertical anchor, again by the low byte, and the zeros
    // behind them turn off the alpha animation that the default has on.
    EXPECT_NE(Call(448, {sprite, 100, A(keys), 0, 0, 0x202, 2, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(motions.Last().size.horizontalAnchor, 2);
    EXPECT_EQ(motions.Last().size.verticalAnchor, 2);
    EXPECT_FALSE(motions.Last().size.animateAlpha);

    // The keys hold angle, zoom and alpha, with the zoom as a decimal. Zoom and alpha animation
    // are switched separately: here the first is off and the second on.
    EXPECT_NE(Call(450, {sprite, 100, A(Str("(0,1.0,255)(256,2.0,0)")), 0, 0, 0, 1, 0, 0, 1}), 0);
    EXPECT_EQ(motions.Last().kind, RecordedMotion::RotateZoom);
    EXPECT_FALSE(motions.Last().rotateZoom.animateZoom);
    EXPECT_TRUE(motions.Last().rotateZoom.animateAlpha);
}

TEST_F(SpriteNatives, ArrayMotionsReadTheirTriplesFromScriptMemory) {
    const int32_t sprite = NewSprite();
    // Room for two keys: 2 triples of 3 values, 4 bytes each. The count passed to the native is 2,
    // in keys and not in values.
    const uint32_t keys = Buf(24);
    const int32_t triples[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(Arena().Ptr(keys), triples, sizeof triples);
    EXPECT_NE(Call(447, {sprite, 100, A(keys), 2, 0, 0, kOmit}), 0);
    EXPECT_EQ(motions.Last().keyCount, 2);
    EXPECT_EQ(motions.Last().keys, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_NE(Call(449, {sprite, 100, A(keys), 2, 0, 0, kOmit}), 0);
    EXPECT_EQ(motions.Last().kind, RecordedMotion::Size);

    // Keys running out of script memory fault the call; nothing is made.
    const size_t made = motions.made.size();
    // 0x10000000 keys of 12 bytes would take 0xC0000000 bytes, far more than the buffer holds. The
    // range has to be checked before an action is created, which the unchanged count confirms.
    EXPECT_EQ(Call(447, {sprite, 100, A(keys), 0x10000000, 0, 0, kOmit}), 0);
    EXPECT_TRUE(faulted);
    EXPECT_EQ(motions.made.size(), made);
}

TEST_F(SpriteNatives, RefusedMotionsLeaveNoActionBehind) {
    const int32_t sprite = NewSprite();
    const uint32_t keys = Str("(1,1,1)");
    motions.keyResult = 2;
    EXPECT_EQ(Call(446, {sprite, 100, A(keys), 0, 0, kOmit}), 0);
    EXPECT_TRUE(motions.Last().deleted);
    motions.keyResult = 0;
    motions.startResult = -2;  // interval 0: applied at once, nothing listed
    EXPECT_EQ(Call(446, {sprite, 0, A(keys), 0, 0, kOmit}), 0);
    EXPECT_TRUE(motions.Last().deleted);
    // A start refused with 2 ends in the same way as refused keys: the action is deleted and the
    // script gets 0.
    motions.startResult = 2;
    EXPECT_EQ(Call(450, {sprite, 100, A(keys), 0, 0, kOmit}), 0);
    EXPECT_TRUE(motions.Last().deleted);

    const size_t made = motions.made.size();
    // A missing target and a missing factory are noticed before an action is created, so the
    // number of motions made stays the same.
    EXPECT_EQ(Call(446, {0, 100, A(keys), 0, 0, kOmit}), 0);
    // TearDown puts the saved factory back, so the null does not reach other tests.
    SetPathMotionFactory(nullptr);
    EXPECT_EQ(Call(446, {sprite, 100, A(keys), 0, 0, kOmit}), 0);
    EXPECT_EQ(motions.made.size(), made);
}

}  // namespace
}  // namespace pmk
