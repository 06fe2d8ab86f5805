#include <gtest/gtest.h>

#include <string>

#include "tests/adv/scene/SceneFixture.h"
#include "tests/support/QadWriter.h"

namespace pmk {
namespace {

using testsupport::EffectLogEntry;
using testsupport::ExpectWaitsLeaveAPressFromBefore;
using testsupport::SceneTest;

using SceneEffects = SceneTest;

// Each of the three conditions is enough by itself: no effect is started, and the assist gets the
// zoom text instead.
TEST_F(SceneEffects, ZoomAppliesItsEndStateAtOnceWhenEffectsAreOffOrSkipped) {
    struct Case {
        const char* name;
        bool effectsOn;
        bool fastForward;
        bool skipMode;
    } cases[] = {
        {"effects off", false, false, false}, {"fast-forward", true, true, false}, {"skip mode", true, false, true}};
    for (const Case& c : cases) {
        scene->settings.effectsEnabled = c.effectsOn;
        host.fastForward = c.fastForward;
        host.skipMode = c.skipMode;
        // The log is compared as a whole list, so calls from the case before must be gone.
        assistCalls.clear();
        ASSERT_EQ(scene->BgZoom(0, 600, 300, "2.0", nullptr, 1000), 0) << c.name;
        EXPECT_TRUE(effects.Of("bg_zoom").empty()) << c.name;
        EXPECT_EQ(assistCalls, std::vector<std::string>{"bg_zoom 2.0"}) << c.name;
        const BgSlotRecord& bg = scene->Bg(0);
        EXPECT_EQ(bg.offsetX, 0) << c.name;
        EXPECT_EQ(bg.zoom, 0.0F) << c.name;
    }
}

TEST_F(SceneEffects, ZoomRecordsTheEffectsEndViewWhenItRuns) {
    // The effect answers with a corner and a size, while the record keeps two corners: 100 + 400
    // gives the right edge 500, and 50 + 200 the bottom edge 250.
    effects.queryAnswer["bg_zoom"] = {100, 50, 400, 200};
    ASSERT_EQ(scene->BgZoom(1, 300, 150, "2.0", "ease", 700), 0);
    auto made = effects.Of("bg_zoom");
    ASSERT_EQ(made.size(), 1u);
    // Scene 1 draws on the back canvas. The target is kept as an untyped pointer, so the canvas is
    // first converted to its Canvas base; the address of the derived object need not be the same.
    EXPECT_EQ(made[0]->target, static_cast<void*>(static_cast<Canvas*>(&back)));
    EXPECT_EQ(made[0]->args[0], 300);
    EXPECT_EQ(made[0]->args[4], 700);
    const BgSlotRecord& bg = scene->Bg(1);
    EXPECT_EQ(bg.view[0], 100);
    EXPECT_EQ(bg.view[1], 50);
    EXPECT_EQ(bg.view[2], 500);
    EXPECT_EQ(bg.view[3], 250);
    EXPECT_TRUE(bg.effect);

    // Whatever code the setup fails with, here 3, the command returns 1. The slot ends up empty,
    // so the effect that ran before is gone too.
    effects.setupResult["bg_zoom"] = 3;
    EXPECT_EQ(scene->BgZoom(1, 300, 150, "2.0", "ease", 700), 1);
    EXPECT_FALSE(scene->Bg(1).effect);
}

TEST_F(SceneEffects, ScreenEffectsStartWhileSkippingButNotWithEffectsOff) {
    struct Start {
        const char* keyword;
        // Lambdas without captures convert to plain function pointers, which lets one table hold
        // calls with different argument lists.
        int (*start)(TgsScene&);
        int32_t kind;
    } starts[] = {
        {"noise", [](TgsScene& s) { return s.Noise(0, 1, 2, 3); }, 1},
        {"quake", [](TgsScene& s) { return s.Quake(4, 5, 6, 0, 7, 8, 9, 10, 0, 11); }, 3},
        {"bg_rast", [](TgsScene& s) { return s.BgRaster(0, 0, 1, 2, 3, 0, 5, 6, 7); }, 4},
        {"bg_haze", [](TgsScene& s) { return s.BgRaster(1, 2, 1, 2, 3, 0, 5, 6, 7); }, 6},
        {"bg_loop", [](TgsScene& s) { return s.BgLoop(1, 1, 2, 0); }, 7},
        {"bg_cross", [](TgsScene& s) { return s.BgCross(2000, 0, 1, 1); }, 9},
        {"snow", [](TgsScene& s) { return s.ParticleEffect(0, 2, 5, 1, "SNOW", 1, 0); }, 12},
    };
    // Unlike the zoom, these effects start even with fast-forward and skip mode both on. BgRaster
    // covers two kinds by its first argument: 0 gives bg_rast with kind 4, and 1 gives bg_haze
    // with kind 6.
    for (const Start& s : starts) {
        host.fastForward = true;
        host.skipMode = true;
        scene->settings.effectsEnabled = true;
        ASSERT_EQ(s.start(*scene), 0) << s.keyword;
        EXPECT_EQ(effects.Of(s.keyword).size(), 1u) << s.keyword << " starts while skipping";
        EXPECT_EQ(scene->ScreenRecord(0).kind, s.kind) << s.keyword;
        // Frees slot 0, which every start in the table uses.
        scene->StopScreenEffect(0, true);

        scene->settings.effectsEnabled = false;
        ASSERT_EQ(s.start(*scene), 0) << s.keyword;
        // The one entry is still that of the first start; a second would show that the setting was
        // ignored.
        EXPECT_EQ(effects.Of(s.keyword).size(), 1u) << s.keyword << " with effects off";
        EXPECT_EQ(scene->ScreenRecord(0).kind, s.kind) << s.keyword << " is still recorded";
        scene->StopScreenEffect(0, true);
    }
    const EffectLogEntry* haze = effects.Of("bg_haze")[0];
    EXPECT_EQ(haze->texts[0], "(1,0,20)");
}

TEST_F(SceneEffects, QuakeBoundToABackgroundUsesItsSecondSlot) {
    // The fourth argument chooses the form. A positive value such as 400 is a duration and binds
    // the quake to a background; 0 or a negative value names a screen slot, so -2 means slot 2 and
    // -3 is out of range.
    ASSERT_EQ(scene->Quake(1, 2, 3, 400, 5, 6, 7, 8, 1, 9), 0);
    const EffectLogEntry* quake = effects.Of("quake")[0];
    EXPECT_EQ(quake->target, static_cast<void*>(static_cast<Canvas*>(&screen))) << "the screen, whatever the scene";
    EXPECT_EQ(quake->args[3], 400);
    EXPECT_EQ(quake->args[8], 9);
    EXPECT_TRUE(scene->Bg(1).secondEffect);
    EXPECT_FALSE(scene->IsScreenEffectInUse(0)) << "not recorded";
    EXPECT_EQ(scene->Quake(1, 2, 3, -3, 5, 6, 7, 8, 0, 9), 1);
    ASSERT_EQ(scene->Quake(1, 2, 3, -2, 5, 6, 7, 8, 0, 9), 0);
    EXPECT_EQ(effects.Of("quake")[1]->args[3], 0) << "the screen form runs without a duration";
    // The bound form passed the last argument, 9, on to the effect; the screen form sends 0 in its
    // place.
    EXPECT_EQ(effects.Of("quake")[1]->args[8], 0);
    EXPECT_EQ(scene->ScreenRecord(2).args[3], 6);
    // Quakes on the screen canvas: the transition kind ends the background ones.
    ASSERT_EQ(scene->ScreenQuake(1, 2, 3, 0, 5, 6, true, false), 0);
    EXPECT_FALSE(scene->Bg(1).secondEffect);
}

TEST_F(SceneEffects, SecondNoiseOnASlotStopsTheFirst) {
    ASSERT_EQ(scene->Noise(1, 1, 0, 0), 0);
    ASSERT_EQ(scene->Noise(1, 0, 1, 1), 0);
    auto made = effects.Of("noise");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(made[0]->finished) << "killed";
    EXPECT_FALSE(made[1]->finished);
    EXPECT_EQ(made[1]->args[1], 19900);
    // The record describes the second call, with 0 and 1 where the first had 1 and 0.
    const ScreenEffectRecord& r = scene->ScreenRecord(1);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.args[0], 0);
    EXPECT_EQ(r.args[1], 1);
    // Screen slots run from 0 to 2, so 3 is refused.
    EXPECT_EQ(scene->Noise(3, 0, 0, 0), 1);
}

TEST_F(SceneEffects, StopWithoutAtOnceLetsTheEffectFadeOut) {
    ASSERT_EQ(scene->ParticleEffect(2, 0, 5, 1, nullptr, 0, 0), 0);
    EffectLogEntry* paper = effects.Of("paper")[0];
    EXPECT_TRUE(scene->IsScreenEffectInUse(2));
    EXPECT_EQ(scene->StopScreenEffect(2, false), 0);
    EXPECT_FALSE(scene->IsScreenEffectInUse(2)) << "the record is free";
    // The record and the effect part ways here: the record is free at once, while the effect gets
    // a single command 0 and stays in its slot until it ends by itself.
    ASSERT_EQ(paper->commands.size(), 1u);
    EXPECT_EQ(paper->commands[0][0], 0);
    EXPECT_TRUE(tasks.Contains(paper->object)) << "the effect runs on";
    EXPECT_TRUE(scene->ScreenSlot(2));
    EXPECT_EQ(scene->StopScreenEffect(3, false), 1);
}

// Paper after snow in one slot: the snow falls out while the paper takes the slot, and the snow's
// end must not empty the slot, or the paper could never be stopped again.
TEST_F(SceneEffects, AnEffectFadingOutOfItsSlotLeavesItToTheNextOne) {
    ASSERT_EQ(scene->ParticleEffect(1, 2, 5, 1, nullptr, 0, 0), 0);
    EffectLogEntry* snow = effects.Of("snow")[0];
    ASSERT_EQ(scene->ParticleEffect(1, 0, 5, 1, nullptr, 0, 0), 0);
    EffectLogEntry* paper = effects.Of("paper")[0];
    ASSERT_TRUE(tasks.Contains(snow->object)) << "the snow falls out";
    // Stands for the natural end of the snow, which comes after the paper has taken over the slot.
    tasks.Destroy(snow->object);
    EXPECT_TRUE(scene->ScreenSlot(1));
    EXPECT_EQ(scene->StopScreenEffect(1, false), 0);
    // The stop reached the paper, so the slot still pointed to it and not to the snow.
    ASSERT_EQ(paper->commands.size(), 1u);
    EXPECT_EQ(paper->commands[0][0], 0);
}

TEST_F(SceneEffects, ClearingAScenesEffectsStopsOnlyThoseBoundToIt) {
    ASSERT_EQ(scene->BgCross(2000, 0, 1, 0), 0);  // slot 0, any scene
    ASSERT_EQ(scene->Noise(1, 1, 1, 1), 0);       // slot 1, the screen's own
    ASSERT_EQ(scene->BgLoop(0, 1, 1, -2), 0);     // slot 2, bound to scene 0
    scene->ClearBgEffects(1, false);
    // Lets tasks that are due run before the checks, so an end carried out by a task would already
    // show.
    tasks.RunDue(platform::timeGetTime());
    EXPECT_EQ(scene->ScreenRecord(0).kind, 0);
    // A cross stopped at once is told to end rather than killed: it fades out.
    ASSERT_EQ(effects.Of("bg_cross")[0]->commands.size(), 1u);
    EXPECT_EQ(scene->ScreenRecord(1).kind, 1);
    // The noise was neither told to end nor ended, and the loop in slot 2 keeps its record because
    // it belongs to scene 0, not 1.
    EXPECT_TRUE(effects.Of("noise")[0]->commands.empty());
    EXPECT_FALSE(effects.Of("noise")[0]->ended);
    EXPECT_EQ(scene->ScreenRecord(2).kind, 7);
}

TEST_F(SceneEffects, PathTextLimitsOfTheScreenForm) {
    // The record's text field has 48 bytes with the terminator, so 47 characters are the most that
    // fit. BgPanime answers 2 for a longer path and 1 for a missing path or a bad slot.
    const std::string at48(48, 'P');
    const std::string at47(47, 'P');
    EXPECT_EQ(scene->BgPanime(0, at48.c_str(), 100, 0, 0, 0, 1), 2);
    EXPECT_EQ(scene->BgPanime(0, at47.c_str(), 100, 0, 0, 0, 1), 0);
    EXPECT_STREQ(scene->ScreenRecord(1).text, at47.c_str());
    EXPECT_EQ(scene->BgPanime(0, nullptr, 100, 0, 0, 0, 1), 1);
    EXPECT_EQ(scene->BgPanime(0, "P", 100, 0, 0, 0, 3), 1);
    // The particle effect has the same limit but reports it as 1.
    EXPECT_EQ(scene->ParticleEffect(0, 0, 1, 1, at48.c_str(), 0, 0), 1);
    // The background form has no bg_panime assist here: its code comes back offset by 4.
    host.fastForward = true;
    EXPECT_EQ(scene->BgPanime(0, "P", 100, 0, 0, 0, -1), -2 + 4);
}

TEST_F(SceneEffects, WaitingForAnEffect) {
    EffectSlot empty;
    EXPECT_EQ(scene->WaitEffectSlot(empty, true), 0);
    EXPECT_EQ(host.passes, 0) << "no frame for an empty slot";

    ASSERT_EQ(scene->BgRot(0, 128, nullptr, 512, 288, nullptr, 500), 0);
    EffectLogEntry* rot = effects.Of("bg_rot")[0];
    // The hook runs once per frame pass. The effect is killed in the third, so the wait must end
    // with exactly three passes and find its slot empty.
    host.pass = [&] {
        if (host.passes == 3) tasks.Kill(rot->object);
    };
    EXPECT_EQ(scene->WaitEffectSlot(scene->Bg(0).effect, false), 0);
    EXPECT_EQ(host.passes, 3);
    EXPECT_FALSE(scene->Bg(0).effect);

    ASSERT_EQ(scene->BgRot(0, 128, nullptr, 512, 288, nullptr, 500), 0);
    host.pass = nullptr;
    host.click = true;
    // With skipping allowed, a click ends the wait with 1 and takes the effect away with it.
    EXPECT_EQ(scene->WaitEffectSlot(scene->Bg(0).effect, true), 1);
    EXPECT_FALSE(scene->Bg(0).effect);
    host.click = false;

    ASSERT_EQ(scene->BgRot(0, 128, nullptr, 512, 288, nullptr, 500), 0);
    // Puts the host's end at the passes already made, so the wait gives up with -1 although the
    // effect is still running.
    host.endAfter = host.passes;
    EXPECT_EQ(scene->WaitEffectSlot(scene->Bg(0).effect, false), -1);
}

TEST_F(SceneEffects, APressFromBeforeTheWaitLetsTheEffectRunOn) {
    BgSlotRecord& bg = scene->Bg(0);
    int* playing = nullptr;  // the animation's answer to "still playing?"
    // Each entry gives a name, a start, a way to end the effect and the wait itself. Both waits
    // allow skipping, since only then could an earlier press cut them short.
    ExpectWaitsLeaveAPressFromBefore(host, {
        {"effect slot", [&] { return scene->BgRot(0, 128, nullptr, 512, 288, nullptr, 500); },
         [&] { tasks.Kill(bg.effect.task); }, [&] { return scene->WaitEffectSlot(bg.effect, true); }},
        {"animation",
         [&] {
             const int r = scene->StartNamedEffect(bg.animeEffect, "bg_anime", &screen, {});
             playing = &effects.queryBySelector["bg_anime"][0];
             *playing = 1;
             return r;
         },
         [&] { *playing = 0; }, [&] { return scene->WaitBgAnime(0, true); }},
    });
}

TEST_F(SceneEffects, RotationRecordsItsEndState) {
    ASSERT_EQ(scene->BgRot(0, 128, "1.5", 400, 300, nullptr, 500), 0);
    const BgSlotRecord& bg = scene->Bg(0);
    EXPECT_EQ(bg.angle, 128);
    EXPECT_FLOAT_EQ(bg.zoom, 1.5F);
    EXPECT_EQ(bg.offsetX, 400);
    EXPECT_EQ(bg.offsetY, 300);
    // A rotation is described by angle, zoom and offset, so the view is marked unused with -1.
    EXPECT_EQ(bg.view[0], -1);
}

TEST_F(SceneEffects, AnimationControlKeepsItsBookkeeping) {
    struct Case {
        // Play and resume set the mode to 1, and load sets it to 0. Pause and stop set it to 0
        // when a section is stored; a pause without one leaves it alone. With a stored section, a
        // load replaces it and a negative value is sent as 0: -4 sends and stores 0, 5 sends and
        // stores 5. Without one, -3 is sent unchanged and the stored -1 stays.
        const char* name;
        int32_t section;  // stored before the command; negative: none
        int32_t modeBefore;
        int code;
        int32_t b;
        int result;
        int32_t modeAfter;
        int32_t bSent;
        int32_t sectionAfter;
    } cases[] = {
        {"play", 2, 0, 1, 0, 0, 1, 0, 2},
        {"resume", 2, 0, 3, 0, 0, 1, 0, 2},
        {"load with a section", 2, 1, 0, -4, 0, 0, 0, 0},
        {"load with another", 2, 1, 0, 5, 0, 0, 5, 5},
        {"pause with a section", 2, 1, 2, 0, 0, 0, 0, 2},
        {"stop with a section", 2, 1, 4, -1, 0, 0, 0, 2},
        {"pause without a section", -1, 1, 2, 0, 0, 1, 0, -1},
        {"load without a section", -1, 1, 0, -3, 0, 0, -3, -1},
        {"query-like code", 2, 1, 5, 0, 0, 1, 0, 2},
        {"bad code", 2, 1, 7, 0, 1, 1, 0, 2},
    };
    for (const Case& c : cases) {
        BgSlotRecord& bg = scene->Bg(0);
        // A new effect for each case, so that its command list holds nothing but the command under
        // test.
        scene->KillEffectSlot(bg.animeEffect);
        ASSERT_EQ(scene->StartNamedEffect(bg.animeEffect, "bg_anime", &screen, {}), 0);
        EffectLogEntry* anime = effects.made.back().get();
        bg.animeSection = c.section;
        bg.animeMode = c.modeBefore;
        EXPECT_EQ(scene->ControlBgAnime(0, c.code, c.b, 9), c.result) << c.name;
        EXPECT_EQ(bg.animeMode, c.modeAfter) << c.name;
        EXPECT_EQ(bg.animeSection, c.sectionAfter) << c.name;
        if (c.result == 0) {
            ASSERT_EQ(anime->commands.size(), 1u) << c.name;
            EXPECT_EQ(anime->commands[0][0], c.code) << c.name;
            EXPECT_EQ(anime->commands[0][1], c.bSent) << c.name;
        }
    }
    scene->KillEffectSlot(scene->Bg(0).animeEffect);
    // A missing animation gives 2, distinct from the 1 for a bad code.
    EXPECT_EQ(scene->ControlBgAnime(0, 1, 0, 0), 2) << "no animation";
}

TEST_F(SceneEffects, AnimationIsLoadedWithItsDataAndEndedWithoutAName) {
    testsupport::QadSpec spec;
    spec.frameWidth = 16;
    spec.frameHeight = 16;
    spec.records = {{0, 100, 0, 0, 0}, testsupport::QadEnd()};
    // Written in lower case and asked for in capitals below, so the lookup must not depend on
    // case.
    folder.Write("anim.qad", testsupport::BuildQad(spec).bytes);

    EXPECT_EQ(scene->BgAnime("MISSING.QAD", 0, 0, 0), 1);
    EXPECT_FALSE(scene->Bg(0).anime);
    EXPECT_FALSE(scene->Bg(0).animeEffect);

    ASSERT_EQ(scene->BgAnime("ANIM.QAD", -3, 2, 0), 0);
    BgSlotRecord& bg = scene->Bg(0);
    ASSERT_TRUE(bg.anime);
    EXPECT_STREQ(bg.animeName, "ANIM.QAD");
    EXPECT_EQ(bg.animeSection, 0) << "a negative section counts as 0";
    EXPECT_EQ(bg.animeRecord, 2);
    const EffectLogEntry* anime = effects.Of("bg_anime").back();
    // The effect gets the address of data that the background slot owns, so that data has to
    // outlive the effect.
    EXPECT_EQ(anime->args[0], ToArgWord(bg.anime.get()));
    EXPECT_STREQ(reinterpret_cast<const char*>(anime->args[1]), "ANIME");
    EXPECT_EQ(anime->args[4], 0) << "not looping";
    EXPECT_EQ(anime->args[5], 0) << "not played at once";

    // A failed start hands its own code back, here 2, and leaves no data behind, not even that of
    // the animation before.
    effects.setupResult["bg_anime"] = 2;
    EXPECT_EQ(scene->BgAnime("ANIM.QAD", 0, 0, 0), 2);
    EXPECT_FALSE(bg.anime) << "the new data is released with the failed start";
    effects.setupResult.clear();

    ASSERT_EQ(scene->BgAnime("ANIM.QAD", 0, 0, 0), 0);
    // Ending by a null name counts as success and clears the data, the effect and the name
    // together.
    EXPECT_EQ(scene->BgAnime(nullptr, 0, 0, 0), 0);
    EXPECT_FALSE(bg.anime);
    EXPECT_FALSE(bg.animeEffect);
    EXPECT_STREQ(bg.animeName, "");
}

TEST_F(SceneEffects, WaitingForTheAnimationEndsWhenItStopsPlayingOrOnASkip) {
    BgSlotRecord& bg = scene->Bg(0);
    EXPECT_EQ(scene->WaitBgAnime(0, true), 0) << "no animation";
    ASSERT_EQ(scene->StartNamedEffect(bg.animeEffect, "bg_anime", &screen, {}), 0);
    EffectLogEntry* anime = effects.made.back().get();
    auto& answers = effects.queryBySelector["bg_anime"];
    // Selector 0 asks whether the animation is still playing, and 1 means yes.
    answers = {{0, 1}};
    bg.animeMode = 1;
    host.pass = [&] {
        if (host.passes == 3) answers[0] = 0;  // stopped
    };
    EXPECT_EQ(scene->WaitBgAnime(0, false), 0);
    EXPECT_EQ(host.passes, 3);
    // The wait puts the mode back to 0 itself once it sees that the animation has stopped.
    EXPECT_EQ(bg.animeMode, 0);

    answers[0] = 1;
    host.pass = nullptr;
    host.click = true;
    EXPECT_EQ(scene->WaitBgAnime(0, true), 1);
    // A skip sends the stop command, code 4, and does not kill the effect, so the next wait still
    // finds an animation.
    ASSERT_EQ(anime->commands.size(), 1u);
    EXPECT_EQ(anime->commands[0][0], 4) << "told to stop";
    host.click = false;
    host.endAfter = host.passes;
    EXPECT_EQ(scene->WaitBgAnime(0, false), -1);
}

TEST_F(SceneEffects, SyncMovesTheRestorePositionToTheComingLoop) {
    BgSlotRecord& bg = scene->Bg(0);
    ASSERT_EQ(scene->StartNamedEffect(bg.animeEffect, "bg_anime", &screen, {}), 0);
    auto& answers = effects.queryBySelector["bg_anime"];
    struct Case {
        const char* name;
        // These feed the answers to selectors 1, 4 and 5; -1 means there is none. A mark ahead
        // moves only the record, from 5 to 7. Without one, the next section is taken from its
        // start, 3 and 0. With neither, the position stays as it is.
        int inLoop, nextMark, nextSection;
        int32_t section, record;
        int passes;
    } cases[] = {
        {"already looping", 1, 7, 3, 2, 5, 0},
        {"a mark ahead in the section", 0, 7, 3, 2, 7, 2},
        {"the next section with a mark", 0, -1, 3, 3, 0, 2},
        {"no mark anywhere", 0, -1, -1, 2, 5, 0},
    };
    for (const Case& c : cases) {
        bg.animeSection = 2;
        bg.animeRecord = 5;
        answers = {{0, 1}, {1, c.inLoop}, {4, c.nextMark}, {5, c.nextSection}};
        host.passes = 0;
        // The loop is entered in the second pass, which gives the two passes expected where there
        // is something to wait for. Without a mark no loop would come, so that case must not wait
        // at all.
        host.pass = [&] {
            if (host.passes == 2) answers[1] = 1;  // the animation enters its loop
        };
        EXPECT_EQ(scene->SyncBgAnime(0), 0) << c.name;
        EXPECT_EQ(bg.animeSection, c.section) << c.name;
        EXPECT_EQ(bg.animeRecord, c.record) << c.name;
        EXPECT_EQ(host.passes, c.passes) << c.name;
    }
}

TEST_F(SceneEffects, LayerPartsInBothForms) {
    const std::string at48(48, 'T');
    // A text that does not fit gives 3, a missing one 1, and a refused argument in the background
    // form 2.
    EXPECT_EQ(scene->LayerParts(at48.c_str(), 100, 0, 0, 0, 0, 0), 3);
    EXPECT_EQ(scene->LayerParts(nullptr, 100, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(scene->LayerParts("SYS/PARTS.TXT", 100, 0, -1, 0, 1, 0), 2) << "the background form refuses p5";

    ASSERT_EQ(scene->LayerParts("SYS/PARTS.TXT", 100, 2, 1, 3, 1, 4), 0);
    const ScreenEffectRecord& r = scene->ScreenRecord(1);
    EXPECT_EQ(r.kind, 8);
    EXPECT_EQ(r.args[0], 100);
    EXPECT_EQ(r.args[3], 2) << "screen-wide";
    EXPECT_EQ(r.args[4], 4);
    EXPECT_STREQ(r.text, "SYS/PARTS.TXT");
    const EffectLogEntry* parts = effects.Of("sp_parts").back();
    EXPECT_EQ(parts->target, static_cast<void*>(static_cast<Canvas*>(&screen)));
    EXPECT_EQ(parts->texts[0], "SYS/PARTS.TXT");

    host.fastForward = true;
    EXPECT_EQ(scene->LayerParts("SYS/PARTS.TXT", 100, 1, -1, 0, 0, 0), 0);
    // The single entry is the one from the screen form above.
    EXPECT_EQ(effects.Of("sp_parts").size(), 1u) << "skipping starts no background parts";
}

TEST_F(SceneEffects, BlurKeepsItsEndViewOnlyWhenAskedTo) {
    // These values follow three places behind in the effect's arguments: the zoom text at index 2
    // arrives as args[5], and the 15 at index 11 as args[14].
    const std::vector<TgsOpValue> words = {1, 2, "2.0", "0.5", 7, 8, 9, 0, 0, 0, 0, 15, 0};
    host.fastForward = true;
    // While skipping, only the end state matters, and without keep there is none to apply. With
    // keep, the assist is called and the view is stored.
    ASSERT_EQ(scene->BgBlur(0, 400, 300, words, false, false, true), 0);
    EXPECT_TRUE(assistCalls.empty()) << "without keep nothing is applied";
    ASSERT_EQ(scene->BgBlur(0, 400, 300, words, true, false, true), 0);
    ASSERT_EQ(assistCalls.size(), 1u);
    EXPECT_EQ(assistCalls[0], "bg_blur 400,300 zoom 2.000000 angle 0.500000");
    EXPECT_EQ(scene->Bg(0).view[0], 350);
    EXPECT_EQ(scene->Bg(0).view[3], 325);
    EXPECT_TRUE(effects.Of("bg_blur").empty());

    host.fastForward = false;
    ASSERT_EQ(scene->BgBlur(1, 400, 300, words, true, false, true), 0);
    const EffectLogEntry* blur = effects.Of("bg_blur")[0];
    EXPECT_EQ(blur->args[0], 0) << "no path";
    EXPECT_EQ(blur->args[1], 400);
    EXPECT_STREQ(reinterpret_cast<const char*>(blur->args[5]), "2.0");
    EXPECT_EQ(blur->args[14], 15);
    EXPECT_EQ(blur->args[16], 1) << "keep";

    EXPECT_EQ(scene->BgBlurPath(0, "(1,2,3)", {}, true, false, true), 2) << "one group is no path";
    host.skipMode = true;
    assistCalls.clear();
    // The last group of the path is the end state, so skipping goes straight to 500,300 with zoom
    // 3.0 and passes over the first group.
    ASSERT_EQ(scene->BgBlurPath(0, "(10,20,1.0)(500,300,3.0)", {}, true, false, true), 0);
    EXPECT_EQ(assistCalls, std::vector<std::string>{"bg_blur 500,300 zoom 3.000000 angle 0.000000"});
}

TEST_F(SceneEffects, CommandsReachOnlyTheKindsThatTakeThem) {
    ASSERT_EQ(scene->Noise(0, 1, 0, 0), 0);
    ASSERT_EQ(scene->ParticleEffect(1, 3, 5, 1, nullptr, 0, 0), 0);
    ASSERT_EQ(scene->BgCross(2000, -2, 1, 0), 0);
    EXPECT_EQ(scene->CommandScreenEffect(0, 1, 0), 0);
    EXPECT_EQ(effects.Of("noise")[0]->commands[0][0], 1);
    // The rain takes its command in another shape than the noise: it starts with 1, and the last
    // argument travels in the third place. The record's args[2] follows, so it keeps describing
    // the running effect.
    EXPECT_EQ(scene->CommandScreenEffect(1, 0, 1), 0);
    EXPECT_EQ(effects.Of("rain")[0]->commands[0][0], 1);
    EXPECT_EQ(effects.Of("rain")[0]->commands[0][2], 1);
    EXPECT_EQ(scene->ScreenRecord(1).args[2], 1);
    // A cross takes no commands and answers 2, while an empty slot answers 1.
    EXPECT_EQ(scene->CommandScreenEffect(2, 0, 0), 2);
    scene->StopScreenEffect(0, true);
    EXPECT_EQ(scene->CommandScreenEffect(0, 0, 0), 1);
}

}  // namespace
}  // namespace pmk
