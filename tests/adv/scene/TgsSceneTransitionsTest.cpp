/*
 * Checks how TgsScene starts, waits for and ends screen transitions. The tests issue scene
 * commands through the fixture and then compare the logged transitions with their argument words,
 * the scene's own slot records, and the layer the screen shows. The records change as soon as a
 * command starts, while the layers normally trade places when the transition ends, so layer checks
 * usually follow WaitTransition or FinishTransition. Host flags for skipping, clicks and the
 * game's end, together with the per-pass callback, decide how a wait turns out.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/adv/scene/SceneFixture.h"

namespace pmk {
namespace {

using testsupport::SceneTest;
using testsupport::TransitionLogEntry;

using SceneTransitions = SceneTest;

TEST_F(SceneTransitions, CrossChangesTheSceneAndTheRecordsFollow) {
    const std::string bg = Picture("BG10", 16, 16);
    ASSERT_EQ(scene->SetBgImage(bg.c_str(), 1), 0);
    // Taken before the cross, because this is the layer the screen must show once the exchange is
    // done.
    Layer* nextLayer = BackLayer();
    ASSERT_EQ(scene->Cross(0), 0);
    auto made = transitions.Of("cross");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->args[0], 1000) << "0 means 1000 ms";
    EXPECT_TRUE(screen.IsTransitioning());
    EXPECT_STREQ(scene->Bg(0).name, "BG10.OZG") << "the records change at the start";
    EXPECT_EQ(scene->WaitTransition(false), 0);
    EXPECT_FALSE(screen.IsTransitioning());
    EXPECT_EQ(screen.GetLayer(), nextLayer) << "the layers at the end";
    EXPECT_FALSE(scene->TransitionRunning());
}

// Two exchanges end on the layer they began with: the second Cross completes the first one, which
// shows the other layer, and the wait then brings the original back. If the first were merely
// dropped, the final check would find the other layer.
TEST_F(SceneTransitions, SecondCrossFinishesTheFirst) {
    Layer* first = ScreenLayer();
    ASSERT_EQ(scene->Cross(300), 0);
    ASSERT_EQ(scene->Cross(500), 0);
    auto made = transitions.Of("cross");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(made[0]->destroyed);
    EXPECT_EQ(made[1]->args[0], 500);
    EXPECT_NE(screen.GetLayer(), first) << "the first exchange happened at once";
    EXPECT_EQ(scene->WaitTransition(false), 0);
    EXPECT_EQ(screen.GetLayer(), first) << "and the second brought it back";
}

TEST_F(SceneTransitions, RuleTimesAndEdges) {
    folder.Write("sys/rule001.ozg", BuildOzg(testsupport::MakeOzgPicture(32, 8, 8, 3)));
    // A time of 0 becomes 1000 and an edge of zero or less becomes 32, so {0, -5} is sent as 1000
    // and 32, while {400, 12} passes unchanged.
    struct Case {
        int32_t time, edge;
        ArgWord timeSent, edgeSent;
    } cases[] = {{0, 0, 1000, 32}, {0, -5, 1000, 32}, {400, 12, 400, 12}};
    for (const Case& c : cases) {
        ASSERT_EQ(scene->Rule(1, c.time, c.edge), 0);
        // The log keeps the entries of earlier rounds, so the newest one belongs to this case.
        const TransitionLogEntry* rule = transitions.Of("rule").back();
        EXPECT_EQ(rule->args[0], c.timeSent);
        EXPECT_EQ(rule->args[1], ToArgWord(&scene->RuleSurface()));
        EXPECT_EQ(rule->args[2], c.edgeSent);
    }
}

// No file for rule 7 is written here, so the load fails. The command reports -1 yet still
// exchanges the layers, and the remembered number goes to -1 so that rule 7 does not count as
// loaded.
TEST_F(SceneTransitions, MissingRuleChangesTheSceneAtOnce) {
    Layer* first = ScreenLayer();
    EXPECT_EQ(scene->Rule(7, 0, 0), -1);
    EXPECT_TRUE(transitions.Of("rule").empty());
    EXPECT_NE(screen.GetLayer(), first);
    EXPECT_EQ(scene->ruleNumber, -1);
}

TEST_F(SceneTransitions, RuleImageIsReloadedOnlyAfterAMirrorCommand) {
    folder.Write("sys/rule002.ozg", BuildOzg(testsupport::MakeOzgPicture(32, 8, 8, 3)));
    ASSERT_EQ(scene->LoadRuleImage(2), 0);
    // The rule transition takes only an 8-bit surface, whatever the file's depth.
    EXPECT_EQ(scene->RuleSurface().GetBitsPerPixel(), 8);
    // Asks for the row again on each use, since a reload may give the surface other pixel memory.
    const auto corner = [&] { return scene->RuleSurface().GetRowPointer(0); };
    *corner() = 0x5A;
    // The byte written by hand survives only if the pixels are left untouched, which makes it a
    // probe for a reload.
    ASSERT_EQ(scene->LoadRuleImage(2), 0);
    EXPECT_EQ(*corner(), 0x5A) << "same number: not reloaded";
    scene->ruleMirror1 = true;
    scene->ruleNumber = -1;  // what the mirror commands do
    ASSERT_EQ(scene->LoadRuleImage(2), 0);
    EXPECT_NE(*corner(), 0x5A);
}

TEST_F(SceneTransitions, SkippingChangesAtOnceButEffectsOffDoesNot) {
    // The lambdas capture nothing, so they convert to plain function pointers and need the scene
    // passed in.
    struct Command {
        const char* keyword;
        int (*run)(TgsScene&);
    } commands[] = {
        {"cross", [](TgsScene& s) { return s.Cross(100); }},
        {"trans", [](TgsScene& s) { return s.Trans(1, 100, 0); }},
        {"mosaic", [](TgsScene& s) { return s.IndexedTransition(2, 100, 1, 2, 3); }},
        {"scroll", [](TgsScene& s) { return s.Scroll(100, 1, 2, 3); }},
        {"ripple", [](TgsScene& s) { return s.Ripple(100, 1, 2, 3, 4, 5, 6); }},
    };
    // Each command runs twice: first while skipping, when no transition may be logged, then with
    // effects off, when exactly one must be. The keywords differ from row to row, so the counts
    // need no reset.
    for (const Command& c : commands) {
        host.skipMode = true;
        scene->settings.effectsEnabled = true;
        Layer* before = ScreenLayer();
        EXPECT_EQ(c.run(*scene), 0) << c.keyword;
        EXPECT_TRUE(transitions.Of(c.keyword).empty()) << c.keyword;
        EXPECT_NE(ScreenLayer(), before) << c.keyword << " changed at once";

        host.skipMode = false;
        scene->settings.effectsEnabled = false;
        EXPECT_EQ(c.run(*scene), 0) << c.keyword;
        EXPECT_EQ(transitions.Of(c.keyword).size(), 1u) << c.keyword << " runs with effects off";
        // Leaves no exchange pending for the next row. Otherwise the next command would first
        // finish this one and then change at once, two exchanges that end on the layer held in
        // before.
        scene->FinishTransition();
    }
    // Skipping takes precedence over the index check: index 9 gives 0 while skipping and -1
    // otherwise.
    host.skipMode = true;
    EXPECT_EQ(scene->IndexedTransition(9, 0, 0, 0, 0), 0) << "a bad index while skipping still changes the scene";
    host.skipMode = false;
    EXPECT_EQ(scene->IndexedTransition(9, 0, 0, 0, 0), -1);
}

TEST_F(SceneTransitions, TransWithPreExchangeSwapsTheLayersFirst) {
    Layer* first = ScreenLayer();
    ASSERT_EQ(scene->Trans(5, 0, 1), 0);
    EXPECT_NE(ScreenLayer(), first) << "exchanged before the transition starts";
    // With the layers already exchanged, the end of the transition must not exchange them again,
    // so applying at the end is switched off.
    EXPECT_FALSE(screen.GetApplyAtEnd());
    const TransitionLogEntry* trans = transitions.Of("trans")[0];
    EXPECT_EQ(trans->args[0], 1000);
    EXPECT_EQ(trans->args[1], 5);
    EXPECT_EQ(trans->args[2], 1);
    EXPECT_EQ(scene->WaitTransition(false), 0);
    EXPECT_NE(ScreenLayer(), first) << "and not again at its end";

    // From here the fake refuses the setup. The screen goes from second to the other layer, back
    // to second, and finally to the other one, and the call reports 2.
    transitions.setupResult["trans"] = 1;
    Layer* second = ScreenLayer();
    EXPECT_EQ(scene->Trans(5, 0, 1), 2);
    EXPECT_NE(ScreenLayer(), second) << "exchanged back, then changed at once: one change in all";
}

// The setup's own code is not passed on: 4 here and 1 in the pre-exchange test both come back as
// 2.
TEST_F(SceneTransitions, RefusedTransitionFallsBackToAnImmediateChange) {
    transitions.setupResult["cross"] = 4;
    Layer* before = ScreenLayer();
    EXPECT_EQ(scene->Cross(0), 2);
    EXPECT_NE(ScreenLayer(), before);
    EXPECT_FALSE(scene->TransitionRunning());
}

TEST_F(SceneTransitions, EndlessQuakeIsNeverWaitedFor) {
    ASSERT_EQ(scene->ScreenQuake(1, 2, 3, 0, 5, 6, true, true), 0);
    EXPECT_EQ(scene->QuakeRecord().active, 1);
    EXPECT_EQ(scene->QuakeRecord().q5, 6);
    EXPECT_TRUE(screen.IsTransitioning());
    // Waiting for a quake without an end would never return, so the wait stops it without a single
    // host pass and clears the active flag in its record.
    EXPECT_EQ(scene->WaitTransition(true), 0);
    EXPECT_EQ(host.passes, 0);
    EXPECT_FALSE(screen.IsTransitioning());
    EXPECT_EQ(scene->QuakeRecord().active, 0);
    EXPECT_TRUE(transitions.Of("quake")[0]->destroyed);
}

TEST_F(SceneTransitions, FlashAndColourChangesUseTheirUnits) {
    const std::string bg = Picture("BG11", 16, 16);
    // Each command makes two transitions, whose times are listed in order. A flash of 3 gives 400
    // then 200 and one of 60 gives 40 then 20; the change through a colour likewise drops from 500
    // and 300 to 50 and 30 between 5 and 80.
    struct Case {
        const char* name;
        int (*run)(TgsScene&, const char*);
        std::vector<ArgWord> times;
    } cases[] = {
        {"flash of 3", [](TgsScene& s, const char*) { return s.FlashToColour(3, 0xFFFFFF); }, {400, 200}},
        {"flash of 60", [](TgsScene& s, const char*) { return s.FlashToColour(60, 0xFFFFFF); }, {40, 20}},
        {"through colour of 5",
         [](TgsScene& s, const char* n) { return s.ChangeBgThroughColour(n, 5, 0); },
         {500, 300}},
        {"through colour of 80",
         [](TgsScene& s, const char* n) { return s.ChangeBgThroughColour(n, 80, 0); },
         {50, 30}},
    };
    for (const Case& c : cases) {
        // Entries pile up over the cases, so this index marks where the current case's transitions
        // begin.
        const size_t before = transitions.made.size();
        ASSERT_EQ(c.run(*scene, bg.c_str()), 0) << c.name;
        std::vector<ArgWord> times;
        for (size_t i = before; i < transitions.made.size(); ++i) times.push_back(transitions.made[i]->args[0]);
        EXPECT_EQ(times, c.times) << c.name;
    }
    EXPECT_STREQ(scene->Bg(0).name, "BG11.OZG");
    EXPECT_EQ(scene->ChangeBgThroughColour("NONE.OZG", 5, 0), 2);
}

TEST_F(SceneTransitions, WaitedTransitionsDrawEveryFrameWhileFramesMayBeSkipped) {
    scene->settings.frameSkip = true;
    // Starts as true so that the check below fails if the callback never runs.
    bool countingDuringWait = true;
    host.pass = [&] {
        countingDuringWait = host.lateFrameCounting.size() == 1 ? host.lateFrameCounting[0] : true;
        // The wait ends only through drawn frames, so the callback has to move the clock and
        // present the screen itself.
        clock.AdvanceMs(16);
        screen.PresentWithTransition(nullptr, output.GetDC(), nullptr, 0, true);
    };
    ASSERT_EQ(scene->CrossAndWait(100, 1, 3), 0);
    EXPECT_FALSE(countingDuringWait);
    // Late-frame counting is switched off once before the wait and on again after it.
    EXPECT_EQ(host.lateFrameCounting, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.passes, 3) << "the fake transition ends after three drawn frames";
}

// Fast-forwarding drops both stages of a colour change, and no host pass is spent, but the
// background record must still receive the new picture.
TEST_F(SceneTransitions, SkippedColourChangeIsImmediate) {
    const std::string bg = Picture("BG12", 16, 16);
    host.fastForward = true;
    EXPECT_EQ(scene->FlashToColour(3, 0xFFFFFF), 0);
    EXPECT_EQ(scene->ChangeBgThroughColour(bg.c_str(), 5, 0), 0);
    EXPECT_TRUE(transitions.made.empty());
    EXPECT_STREQ(scene->Bg(0).name, "BG12.OZG");
    EXPECT_EQ(host.passes, 0);
}

TEST_F(SceneTransitions, ExchangeAdjustsTheScreenRecordsByKind) {
    // In these rows kinds 2, 5 and 7 flip args[0] between 0 and 1, kinds 1 and 12 swap args[1] and
    // args[2], and kind 3 swaps args[4] and args[5]. Kind 8 goes by args[3]: 0 becomes 1, but at 2
    // args[1] and args[2] trade places. Kind 9 flips args[2], and going from 1 to 0 also raises
    // args[1], so {2000, 1, 1} becomes {2000, 2, 0}.
    struct Case {
        int32_t kind;
        std::array<int32_t, 6> before, after;
    } cases[] = {
        {2, {0, 5, 6, 7, 0, 0}, {1, 5, 6, 7, 0, 0}},       {5, {1, 5, 6, 7, 8, 9}, {0, 5, 6, 7, 8, 9}},
        {7, {0, 1, 2, 0, 0, 0}, {1, 1, 2, 0, 0, 0}},       {8, {100, 1, 2, 0, 0, 0}, {100, 1, 2, 1, 0, 0}},
        {8, {100, 1, 2, 2, 0, 0}, {100, 2, 1, 2, 0, 0}},   {9, {2000, 1, 1, 0, 0, 0}, {2000, 2, 0, 0, 0, 0}},
        {9, {2000, 0, 0, 0, 0, 0}, {2000, 0, 1, 0, 0, 0}}, {1, {1, 2, 3, 0, 0, 0}, {1, 3, 2, 0, 0, 0}},
        {12, {5, 1, 0, 0, 0, 0}, {5, 0, 1, 0, 0, 0}},      {3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 6, 5}},
    };
    for (const Case& c : cases) {
        ScreenEffectRecord& r = scene->ScreenRecord(0);
        r.kind = c.kind;
        std::copy(c.before.begin(), c.before.end(), r.args);
        scene->SwapBgSlots();
        EXPECT_EQ((std::array<int32_t, 6>{r.args[0], r.args[1], r.args[2], r.args[3], r.args[4], r.args[5]}), c.after)
            << "kind " << c.kind;
    }
}

TEST_F(SceneTransitions, SpriteGroupsFollowTheScene) {
    const std::string chr = Picture("CHR10M");
    ASSERT_EQ(scene->SetSpriteImage(0, chr.c_str(), 1, 2, false), 0);
    scene->Cross(0);
    EXPECT_STREQ(scene->GetSpriteSlotRecord(0, 0, 2)->name, "CHR10M.OZG");
    EXPECT_EQ(scene->GetSpriteSlotRecord(0, 1, 2)->character, -1);
    // The records have already moved, but the layers trade places only at the end, so the sprite's
    // list can be matched with the screen layer's only after this.
    scene->FinishTransition();
    EXPECT_EQ(scene->GetSpriteSlotRecord(0, 0, 2)->sprite->GetOwnerList(), ScreenLayer()->GetDrawList());
}

// A click cuts the wait short with 1 when the argument allows it, and the transition is still
// brought to its end. The end of the game gives -1 even when clicks are not allowed.
TEST_F(SceneTransitions, WaitEndsOnASkipRequestOrTheGamesEnd) {
    ASSERT_EQ(scene->Cross(0), 0);
    host.click = true;
    EXPECT_EQ(scene->WaitTransition(true), 1);
    EXPECT_FALSE(screen.IsTransitioning());
    host.click = false;
    ASSERT_EQ(scene->Cross(0), 0);
    host.endAfter = host.passes;
    EXPECT_EQ(scene->WaitTransition(false), -1);
}

// The press that ended the page is the input's latest until the next pass; the
// transition the page led to runs to its end all the same.
TEST_F(SceneTransitions, APressFromBeforeTheWaitLeavesTheTransitionRunning) {
    // A failed Cross yields -9, which none of the wait results expected here can be confused with.
    struct Case {
        const char* name;
        int (*run)(TgsScene&);
    } cases[] = {
        {"wait for a cross", [](TgsScene& s) { return s.Cross(0) == 0 ? s.WaitTransition(true) : -9; }},
        {"cross and wait", [](TgsScene& s) { return s.CrossAndWait(100, 1, 3); }},
    };
    for (const Case& c : cases) {
        host.click = true;
        // The first pass takes the old press away, as fresh input would, and each pass draws one
        // frame.
        host.pass = [&] {
            host.click = false;
            clock.AdvanceMs(16);
            screen.PresentWithTransition(nullptr, output.GetDC(), nullptr, 0, true);
        };
        const int passesBefore = host.passes;
        EXPECT_EQ(c.run(*scene), 0) << c.name << ": ran to its end, not cut short";
        EXPECT_EQ(host.passes - passesBefore, 3) << c.name << ": every frame of the fake transition drawn";
    }
    // This callback leaves the click set and draws nothing, so the press is still there after a
    // pass and the fake transition cannot end by itself; the result 1 can come only from the
    // press.
    host.pass = [&] { clock.AdvanceMs(16); };
    host.click = true;
    ASSERT_EQ(scene->Cross(0), 0);
    EXPECT_EQ(scene->WaitTransition(true), 1) << "a press during the wait still cuts it short";
}

}  // namespace
}  // namespace pmk
