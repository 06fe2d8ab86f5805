/*
 * Checks that TgsFrameOpsRouter passes calls on to the recorder set for their slice and brings its
 * answers back, and that it answers for itself where no recorder is set.
 */
#include "adv/tgs/TgsFrameOpsRouter.h"

#include <gtest/gtest.h>

#include "tests/support/RecordingFrameOps.h"

namespace pmk {
namespace {

using testsupport::RecordingFrameOps;

TEST(TgsFrameOpsRouterTest, EachOperationReachesItsOwnerAndTheRestAnswerZero) {
    TgsFrameOpsRouter router;
    RecordingFrameOps windows, scene;
    router.SetWindows(&windows);
    router.SetScene(&scene);
    scene.Answer("SetBgImage", {3});

    EXPECT_EQ(router.FlushText(), 0);
    EXPECT_EQ(router.SetBgImage("BG01", 1), 3);
    EXPECT_EQ(router.WaitForClick(0, 1), 0);  // nobody owns it
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"FlushText()"}));
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"SetBgImage(\"BG01\",1)"}));

    // The router does not own the recorder: after nullptr the same call goes nowhere, and windows
    // keeps its one recorded call.
    router.SetWindows(nullptr);  // handed back
    router.FlushText();
    EXPECT_EQ(windows.calls.size(), 1u);
}

TEST(TgsFrameOpsRouterTest, ChoiceOperationsReachTheChoiceList) {
    TgsFrameOpsRouter router;
    EXPECT_EQ(router.BeginChoices(2), 0);  // no list yet

    RecordingFrameOps choices;
    choices.Answer("AddChoice", {4});
    router.SetChoices(&choices);
    // Operations without an answer set still have to be recorded, in call order.
    router.SetupChoiceList(3, 12);
    EXPECT_EQ(router.AddChoice("yes", 1), 4);
    router.EndChoices();
    EXPECT_EQ(choices.calls,
              (std::vector<std::string>{"SetupChoiceList(3,12)", "AddChoice(\"yes\",1)", "EndChoices()"}));
}

TEST(TgsFrameOpsRouterTest, QueriesGoToTheSceneAndTheWindows) {
    TgsFrameOpsRouter router;
    // With no queries set the router gives fallback answers: no sprite slot, and a font height of
    // 24.
    EXPECT_FALSE(router.GetSpriteSlot(0, 0, 0).has_value());
    EXPECT_EQ(router.FontHeight(0), 24);

    RecordingFrameOps windows, scene;
    // Each value is set on one recorder alone, so a query sent to the wrong one would show.
    scene.rememberedBgm = 7;
    windows.layoutAnchor = {512, 534};
    windows.historyCapacity = 100;
    router.SetSceneQueries(&scene);
    router.SetWindowQueries(&windows);
    EXPECT_EQ(router.RememberedBgmNumber(), 7);
    EXPECT_EQ(router.LayoutAnchor(), (std::pair<int32_t, int32_t>{512, 534}));
    EXPECT_EQ(router.HistoryCapacity(), 100);
}

}  // namespace
}  // namespace pmk
