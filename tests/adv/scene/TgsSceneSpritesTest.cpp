/*
 * Checks sprite and window effects by what the scene asks of them, not by what they draw. The
 * fixture logs each effect started, with its arguments and texts, and a test can set the answers
 * an effect gives to queries or make its setup fail. While the host fast-forwards, changes and
 * paths that do not loop skip the effect and take their end state at once, with paths worked out
 * through the assist calls. The slot's pending fields remember looping paths and kept parts.
 */
#include <gtest/gtest.h>

#include <string>

#include "display/scene/Sprite.h"
#include "tests/adv/scene/SceneFixture.h"
#include "tests/support/FakeSceneWindows.h"

namespace pmk {
namespace {

using testsupport::EffectLogEntry;
using testsupport::PartsAnchorOzgRecord;
using testsupport::SceneTest;

class SceneSpriteEffects : public SceneTest {
protected:
    // Names beginning with CHA belong to character 0 and those with CHB to character 1, in the
    // order of this list.
    SceneSpriteEffects() { LoadVoices({{"Akane", 0, "", {"CHA"}}, {"Bunta", 0, "", {"CHB"}}}); }
    SpriteSlotRecord* Slot(int index, int scene = 0, int group = 0) {
        // The parameter named scene hides the fixture's member, so this-> is needed to reach it.
        return this->scene->GetSpriteSlotRecord(index, scene, group);
    }
};

TEST_F(SceneSpriteEffects, CrossFadeToTheSameImage) {
    const std::string name = Picture("CHA01M", 16, 16);
    ASSERT_EQ(scene->SetSpriteImage(0, name.c_str(), 0, 0, false), 0);
    // Place -1 leaves the sprite where it is. With the image unchanged as well there is nothing to
    // fade, and the call succeeds without an effect.
    EXPECT_EQ(scene->SpCfade(0, name.c_str(), -1, 300, false, 0, 0), 0);
    EXPECT_TRUE(effects.Of("sp_cfade").empty()) << "same image, no tone, no place: nothing";

    // A pixel the file does not contain; if it is gone afterwards, the image was read again.
    Slot(0)->image->FillArgb(0, 0, 1, 1, 0xFF010203);
    // Kept only to compare addresses, since the slot gives this sprite up to the effect.
    Drawable* old = Slot(0)->sprite.get();
    ASSERT_EQ(scene->SpCfade(0, name.c_str(), 0, 300, false, 0, 0), 0);
    auto made = effects.Of("sp_cfade");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(*reinterpret_cast<const uint32_t*>(Slot(0)->image->GetRowPointer(0)), 0xFF010203u) << "reloaded";
    // Effects receive the address of the Drawable part, so the sprite is cast before it is turned
    // into an argument word; the address of the derived object may differ.
    EXPECT_EQ(made[0]->args[0], ToArgWord(static_cast<Drawable*>(Slot(0)->sprite.get())));
    EXPECT_EQ(made[0]->args[1], ToArgWord(old)) << "the effect takes the old sprite";
    EXPECT_EQ(made[0]->args[3], 300);
    EXPECT_EQ(Slot(0)->x, 512) << "placed at the centre";
}

TEST_F(SceneSpriteEffects, CrossFadeResults) {
    // Results so far: 1 for a bad index, 2 for no name on an empty slot, 4 for a file that does
    // not load. Below, 5 reports an effect whose setup failed.
    EXPECT_EQ(scene->SpCfade(7, "X", 0, 300, false, 0, 0), 1);
    EXPECT_EQ(scene->SpCfade(0, nullptr, 0, 300, false, 0, 0), 2);
    EXPECT_EQ(scene->SpCfade(0, "NONE.OZG", 0, 300, false, 0, 0), 4);
    const std::string name = Picture("CHA02M", 16, 16);
    effects.setupResult["sp_cfade"] = 1;
    EXPECT_EQ(scene->SpCfade(0, name.c_str(), 0, 300, false, 0, 0), 5);
    // Skipping or not, with effects off the fade still runs; skipping makes the change at once.
    effects.setupResult.clear();
    scene->settings.effectsEnabled = false;
    const std::string other = Picture("CHA03M", 16, 16);
    EXPECT_EQ(scene->SpCfade(0, other.c_str(), 0, 300, false, 0, 0), 0);
    // The attempt whose setup failed was logged too, so this fade is the second entry.
    EXPECT_EQ(effects.Of("sp_cfade").size(), 2u);
    host.fastForward = true;
    EXPECT_EQ(scene->SpCfade(0, name.c_str(), 0, 300, false, 0, 0), 0);
    // The count stays at 2 because the picture was exchanged without an effect.
    EXPECT_EQ(effects.Of("sp_cfade").size(), 2u);
    EXPECT_STREQ(Slot(0)->name, "CHA02M.OZG");
}

// The last letter of the name is the picture's size. The flag is 1 when the size changes within
// one character, as from CHA01S to CHA01M, and 0 from CHA01M to CHB01M, where the character
// changes.
TEST_F(SceneSpriteEffects, ChangeOfSizePassesTheFlagOnlyWithinACharacter) {
    const std::string small = Picture("CHA01S", 16, 16);
    const std::string middle = Picture("CHA01M", 16, 16);
    const std::string otherMiddle = Picture("CHB01M", 16, 16);
    struct Case {
        const char* name;
        const std::string& from;
        const std::string& to;
        ArgWord flag;
    } cases[] = {
        {"S to M of one character", small, middle, 1},
        {"M to M of another", middle, otherMiddle, 0},
        {"M to S of one character", middle, small, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(scene->SetSpriteImage(0, c.from.c_str(), 0, 0, false), 0) << c.name;
        ASSERT_EQ(scene->SpChange(0, c.to.c_str(), "(0,0)", 0, 500, false, 2, 0, 0), 0) << c.name;
        const EffectLogEntry* change = effects.Of("sp_change").back();
        EXPECT_EQ(change->args[5], c.flag) << c.name;
    }
    EXPECT_EQ(Slot(0)->character, 0);
    // The third case left CHA01S in the slot, so asking for it again is refused with 3.
    EXPECT_EQ(scene->SpChange(0, small.c_str(), "(0,0)", 0, 500, false, 0, 0, 0), 3) << "same image";

    // Skipping: the new picture at the path's end at once, through the assist.
    host.fastForward = true;
    const size_t started = effects.Of("sp_change").size();
    ASSERT_EQ(scene->SpChange(0, middle.c_str(), "(0,0)(40,30)", 0, 500, false, 0, 0, 0), 0);
    EXPECT_EQ(effects.Of("sp_change").size(), started);
    EXPECT_EQ(assistCalls.back(), "sp_panime (0,0)(40,30)");
    EXPECT_STREQ(Slot(0)->name, "CHA01M.OZG");
    // Path points are relative to the slot's origin, so the last point (40, 30) puts the sprite's
    // place at originX + 40.
    EXPECT_EQ(Slot(0)->x, Slot(0)->originX + 40);
    EXPECT_EQ(scene->SpChange(0, middle.c_str(), "(0,0)", 3, 500, false, 0, 0, 0), 1) << "c3 above 2";
}

TEST_F(SceneSpriteEffects, LoopingPathRunsWhileFastForwarding) {
    const std::string name = Picture("CHA04M", 16, 16);
    ASSERT_EQ(scene->SetSpriteImage(1, name.c_str(), 0, 1, false), 0);
    host.fastForward = true;
    // The first four values are the path's end: x 10, y 20, alpha 128, and 1 for bringing the
    // sprite to the front. The checks below find them in the slot.
    effects.queryAnswer["sp_panime"] = {10, 20, 128, 1, 0, 0, 0, 0, 0};
    // A looping path never finishes, so skipping cannot jump to its end. It is started as usual,
    // and its text and time are kept in the slot.
    ASSERT_EQ(scene->SpPanime(1, "(0,0)(10,20)", 700, 0, 1, true), 0);
    ASSERT_EQ(effects.Of("sp_panime").size(), 1u);
    EXPECT_EQ(Slot(1, 0, 1)->pendingKind, 1);
    EXPECT_STREQ(Slot(1, 0, 1)->pendingText, "(0,0)(10,20)");
    EXPECT_EQ(Slot(1, 0, 1)->pendingArgument, 700);
    EXPECT_EQ(Slot(1, 0, 1)->x, Slot(1, 0, 1)->originX + 10);
    EXPECT_EQ(Slot(1, 0, 1)->alpha, 128);
    EXPECT_EQ(Slot(1, 0, 1)->priority, 10000u) << "an \"F\" end brings it to the front";
    // The two globals give the path the limits of group 1: 10000 for the front and 10000 + 2 * 100
    // for the last of its three slots.
    EXPECT_EQ(gPathFrontPriority, 10000);
    EXPECT_EQ(gPathBackPriority, 10200);

    // A path that does not loop is applied at once while skipping.
    ASSERT_EQ(scene->SpPanime(1, "(0,0)(40,30)", 700, 0, 1, false), 0);
    EXPECT_EQ(effects.Of("sp_panime").size(), 1u);
    EXPECT_EQ(assistCalls.back(), "sp_panime (0,0)(40,30)");
    EXPECT_EQ(Slot(1, 0, 1)->x, Slot(1, 0, 1)->originX + 40);
    // The path that was applied at once replaces the looping one, so nothing may be left pending.
    EXPECT_EQ(Slot(1, 0, 1)->pendingKind, 0);

    const std::string long48(48, '(');
    EXPECT_EQ(scene->SpPanime(1, long48.c_str(), 700, 0, 1, true), 3);
    EXPECT_EQ(scene->SpPanime(2, "(0,0)", 700, 0, 1, true), 2);
}

TEST_F(SceneSpriteEffects, PartsComeFromTheTableOfTheImagesSize) {
    const std::string plain = Picture("EV01M", 16, 16);
    ASSERT_EQ(scene->SetSpriteImage(0, plain.c_str(), 0, 0, false), 0);
    EXPECT_EQ(scene->SpPartsFromTable(0, 1, 0, 0, false), 3) << "no character";

    // Size M adds 40 to the parts number and S adds 20, so number 1 on an M picture is entry 41,
    // anchored at (10, 20). Entry 40 is there to catch a lookup that forgets the number.
    const std::string chr = Picture("CHA05M", 16, 16, 0, 0, {PartsAnchorOzgRecord({{40, 1, 1}, {41, 10, 20}})});
    ASSERT_EQ(scene->SetSpriteImage(0, chr.c_str(), 0, 0, false), 0);
    ASSERT_EQ(scene->SpPartsFromTable(0, 1, 0, 0, true), 0);
    const EffectLogEntry* parts = effects.Of("sp_parts").back();
    EXPECT_EQ(parts->texts[0], "SYS/CA041.TXT");
    EXPECT_EQ(parts->args[1], 10 + Slot(0)->sprite->GetX());
    EXPECT_EQ(parts->args[2], 20 + Slot(0)->sprite->GetY());
    // Lower priorities are drawn later, so one less than the sprite's own puts the parts directly
    // over it.
    EXPECT_EQ(parts->args[3], static_cast<ArgWord>(Slot(0)->priority) - 1);
    // Kind 2 marks kept parts, with their number as the argument; a looping path is kind 1.
    EXPECT_EQ(Slot(0)->pendingKind, 2);
    EXPECT_EQ(Slot(0)->pendingArgument, 1);

    EXPECT_EQ(scene->WaitSpriteEffect(0, true, 0, 0), 2) << "kept parts are killed, not waited for";
    EXPECT_EQ(host.passes, 0);
    EXPECT_FALSE(Slot(0)->effect);
    EXPECT_EQ(Slot(0)->pendingKind, 0);

    const std::string small = Picture("CHA05S", 16, 16);
    ASSERT_EQ(scene->SetSpriteImage(0, small.c_str(), 0, 0, false), 0);
    ASSERT_EQ(scene->SpPartsFromTable(0, 2, 0, 0, false), 0);
    parts = effects.Of("sp_parts").back();
    // Number 2 on an S picture gives 20 + 2 = 22.
    EXPECT_EQ(parts->texts[0], "SYS/CA022.TXT");
    EXPECT_EQ(parts->args[1], Slot(0)->sprite->GetX()) << "no anchor: (0, 0)";
    EXPECT_EQ(scene->SpPartsFromTable(1, 2, 0, 0, false), 2) << "no image";
}

TEST_F(SceneSpriteEffects, StoppingALoopingPathLetsItFinishItsRun) {
    const std::string name = Picture("CHA06M", 16, 16);
    ASSERT_EQ(scene->SetSpriteImage(0, name.c_str(), 0, 0, false), 0);
    ASSERT_EQ(scene->SpPanime(0, "(0,0)", 700, 0, 0, true), 0);
    EffectLogEntry* path = effects.Of("sp_panime").back();
    // Without the last flag the effect is only sent a command and stays in the slot until its run
    // is over. The pending record is cleared right away, so the path no longer counts as one to
    // keep.
    EXPECT_EQ(scene->StopSpriteEffect(0, 0, 0, false), 0);
    ASSERT_EQ(path->commands.size(), 1u);
    EXPECT_TRUE(Slot(0)->effect) << "still running";
    EXPECT_EQ(Slot(0)->pendingKind, 0);
    // With the flag set, the effect is removed at once.
    EXPECT_EQ(scene->StopSpriteEffect(0, 0, 0, true), 0);
    EXPECT_FALSE(Slot(0)->effect);
    EXPECT_EQ(scene->WaitSpriteEffect(9, true, 0, 0), 3);
}

TEST_F(SceneSpriteEffects, WindowMotionMovesTheCurrentWindow) {
    testsupport::FakeSceneWindows fake;
    fake.sprites[2].SetPosition(100, 400);
    // The window set has to be in place before MakeScene(), which builds the scene anew with it.
    windows = &fake;
    MakeScene();
    // The end the fake reports for this path: 100 + 50 and 400 - 20.
    effects.queryAnswer["sp_panime"] = {150, 380};
    // Window -1 means the current one, which is number 2 in the fake.
    ASSERT_EQ(scene->WindowPanime("(0,0)(50,-20)", 500, -1), 0);
    auto made = effects.Of("sp_panime");
    ASSERT_EQ(made.size(), 2u) << "the window and its plate";
    EXPECT_EQ(made[0]->args[0], ToArgWord(static_cast<Drawable*>(&fake.sprites[2])));
    EXPECT_EQ(made[1]->args[0], ToArgWord(static_cast<Drawable*>(&fake.plates[2])));
    EXPECT_EQ(fake.images[2].GetOffsetX(), 100) << "the path starts where the window is";
    ASSERT_EQ(fake.anchors.size(), 1u);
    EXPECT_EQ(fake.anchors[0].window, 2);
    EXPECT_EQ(fake.anchors[0].x, 150 + 300) << "centre anchor: half the width on";
    EXPECT_EQ(fake.anchors[0].y, 380);

    // Window 5 does not exist, which gives 1; an existing window that refuses to move gives 2.
    EXPECT_EQ(scene->WindowPanime("(0,0)", 500, 5), 1);
    fake.refusing = 2;
    EXPECT_EQ(scene->WindowPanime("(0,0)", 500, -1), 2);
    fake.refusing = -1;

    // Ends the window's motion on the second pass, since the fake effect does not finish by itself
    // and the wait would go on.
    host.pass = [&] {
        if (host.passes == 2) tasks.Kill(made[0]->object);
    };
    EXPECT_EQ(scene->WaitWindowMotion(2, false), 0);
    // The plate's motion ends only when the tasks run once more after the window's is gone.
    tasks.RunDue(platform::timeGetTime());
    EXPECT_TRUE(made[1]->ended) << "the plate's motion ends with the window's";

    fake.mode = 2;
    // After the position and two unused zeros come zoom 2.0, a turn of 0.25, the pivot (5, 6) and
    // a last flag. The turn is handed on in steps: 0.25 * 512 = 128.
    effects.queryAnswer["sp_panime"] = {150, 380, 0, 0, 2.0, 0.25, 5, 6, 1};
    ASSERT_EQ(scene->WindowPanime("(0,0)(50,-20)", 500, 0), 0);
    EXPECT_EQ(fake.anchors.back().x, 150 + 600) << "right-edge anchor: the full width on";
    ASSERT_EQ(fake.ends.size(), 1u);
    EXPECT_FLOAT_EQ(fake.ends[0].zoom, 2.0F);
    EXPECT_EQ(fake.ends[0].angle, 128) << "a quarter turn in 512 steps";
    EXPECT_EQ(fake.ends[0].pivotX, 5);

    // Back to the centre anchor, so half the width of 600 is added to the path's end again.
    fake.mode = 0;
    host.fastForward = true;
    ASSERT_EQ(scene->WindowPanime("(0,0)(40,30)", 500, 1), 0);
    EXPECT_EQ(fake.anchors.back().x, 40 + 300) << "applied at once through the assist";
}

}  // namespace
}  // namespace pmk
