// The contract every effect keeps with its creator and the task list: lookup
// by keyword, refusal, kill while paused, the priority nest, the holder's
// variable, and the shared random generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/EffectCatalog.h"
#include "effects/base/EffectNames.h"
#include "effects/base/SubtractiveRandom.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "resources/DcpObjectManager.h"
#include "resources/EffectObject.h"
#include "tests/support/DrawingTables.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::CountingPriorityCallbacks;
using testsupport::EffectScene;

// The screen list as the script host registers it, after start-up's.
void RegisterAll(DcpObjectManager& registry) {
    // Start-up's keywords must go in first: StartUpRegistersItsKeywordsInOrder compares the first
    // ten entries of the registry, so registering the screen list earlier would push them out of
    // place.
    RegisterStartupEffects(registry);
    for (const char* name : {"quake", "noise", "sp_cfade", "sp_change", "sp_parts", "sp_fade", "sp_gfade", "sp_loop",
                             "staff", "paper", "light", "snow", "rain"}) {
        const BuiltInEffect* e = FindBuiltInEffect(name);
        // A name without a built-in entry is passed over silently; the tests that need a keyword
        // check the result of CreateObject themselves.
        if (e) registry.RegisterBuiltIn(e->factory, e->name, e->kind, e->assist, e->assist2, 0);
    }
}

// The tests take an effect through its whole life: the registry creates it by keyword, Setup hands
// it to the task list, RunDue with a hand-chosen time drives it, and Kill or its own end removes
// it. Until Setup has answered 0 the test owns the object and must call Release; from then on the
// list deletes it. Members are destroyed in reverse order, the scene first and the clock last.
class EffectContract : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitDrawingTables(); }
    void SetUp() override {
        RegisterAll(registry);
        scene.SetBackground(640, 480);
    }
    // A running bg_zoom (2 s), boost state as given, held in holder.
    EffectObject* StartZoom(EffectObject** holder, uint8_t boost = EffectObject::kBoostAllowed) {
        EffectObject* e = registry.CreateObject("bg_zoom");
        if (e == nullptr) return nullptr;
        // The boost state has to be in place before Setup, because the start is where a raise may
        // be called; with kBoostNever the callbacks must see nothing at all.
        e->SetBoostState(boost);
        if (e->Setup(&list, scene.Target(), {320, 240, ToArgWord("2.0"), 0, 2000}) != 0) {
            // Any answer but 0 means the list did not take the effect, so it is released here, and
            // the caller's holder variable keeps its old value.
            e->Release();
            return nullptr;
        }
        *holder = e;
        // The effect gets the address of the caller's variable, not its value; that is how a kill
        // or a natural end can set the variable to null.
        e->SetOwnerSlot(reinterpret_cast<TaskBase**>(holder));
        return e;
    }

    testsupport::EffectClock clock;
    testsupport::RecordingTvpgl library;
    DcpObjectManager registry;
    TimerTaskList list;
    EffectScene scene{640, 480};
};

// The lookup must not fold case: "Quake" and "BG_ZOOM" differ from registered keywords in capitals
// alone and find nothing, just like "sp_movie", which was not registered. Both hits are layer
// effects, so one kind and one type code serve for the whole table.
TEST_F(EffectContract, KeywordsAreFoundByteForByte) {
    struct Case {
        const char* keyword;
        bool found;
    } cases[] = {{"bg_zoom", true}, {"bg_rot", true}, {"sp_movie", false}, {"Quake", false}, {"BG_ZOOM", false}};
    for (const Case& c : cases) {
        EffectObject* e = registry.CreateObject(c.keyword);
        EXPECT_EQ(e != nullptr, c.found) << c.keyword;
        if (e) {
            EXPECT_STREQ(e->GetName(), c.keyword);
            EXPECT_EQ(e->GetKind(), kEffectLayer);
            EXPECT_EQ(e->GetTypeCode(), kTypeLayerEffect);
            // The object was created but not set up, so no list holds it and the loop has to
            // release it.
            e->Release();
        }
    }
}

TEST_F(EffectContract, StartUpRegistersItsKeywordsInOrder) {
    std::vector<std::string> names;
    for (const auto& e : registry.Entries()) names.emplace_back(e->name);
    // This must be an ASSERT: with fewer than ten names, begin() + 10 below would run past the end
    // of the vector.
    ASSERT_GE(names.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 10),
              (std::vector<std::string>{"bg_zoom", "bg_rot", "bg_blur", "bg_rast", "bg_haze", "bg_loop", "bg_cross",
                                        "bg_panime", "sp_panime", "bg_anime"}));
    // The second assist function is optional: bg_zoom comes with one, and for bg_rot the lookup
    // answers null.
    EXPECT_NE(registry.FindAssistFunc2("bg_zoom"), nullptr);
    EXPECT_EQ(registry.FindAssistFunc2("bg_rot"), nullptr);
}

// Kind and type code are independent of each other. bg_panime and bg_anime are both of the layer
// kind but carry different type codes, while sp_panime differs from bg_panime in both, so code
// that tells effects apart by kind alone would mix up the first and the last.
TEST_F(EffectContract, PathAndAnimationKeywordsMakeTheirEffects) {
    struct Case {
        const char* keyword;
        uint8_t kind;
        int32_t typeCode;
    } cases[] = {{"bg_panime", kEffectLayer, kTypeLayerEffect},
                 {"sp_panime", kEffectSprite, kTypeSpriteEffect},
                 {"bg_anime", kEffectLayer, kTypeAnimatedBackground}};
    for (const Case& c : cases) {
        EffectObject* e = registry.CreateObject(c.keyword);
        ASSERT_NE(e, nullptr) << c.keyword;
        EXPECT_STREQ(e->GetName(), c.keyword);
        EXPECT_EQ(e->GetKind(), c.kind);
        EXPECT_EQ(e->GetTypeCode(), c.typeCode);
        EXPECT_NE(registry.FindAssistFunc2(c.keyword), nullptr) << c.keyword;
        e->Release();
    }
}

TEST_F(EffectContract, ARefusedSetUpIsNotListedAndReleases) {
    EffectObject* e = registry.CreateObject("bg_zoom");
    ASSERT_NE(e, nullptr);
    // The same call with usable words answers 0 in StartZoom. Here it answers 1 and the list stays
    // empty, which leaves the object with its creator.
    EXPECT_EQ(e->Setup(&list, scene.Target(), {0, 0, ToArgWord("0"), 0, 1000}), 1);
    EXPECT_EQ(list.Count(), 0u);
    e->Release();  // deleted: the sanitizer build sees a leak otherwise
}

// A paused task does not run, yet a kill must still get rid of it. This happens in two stages: the
// kill clears the holder at once, and the following dispatch drops the task from the list.
TEST_F(EffectContract, AnEffectKilledWhilePausedIsDeletedAtTheNextDispatch) {
    EffectObject* holder = nullptr;
    ASSERT_NE(StartZoom(&holder), nullptr);
    ASSERT_TRUE(list.PauseTask(holder));
    // The pointer is copied because the kill sets holder to null.
    EffectObject* e = holder;
    ASSERT_TRUE(list.Kill(e));
    EXPECT_EQ(holder, nullptr);  // the kill clears the holder
    list.RunDue(100);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(EffectContract, ANaturalEndClearsTheHoldersVariable) {
    EffectObject* holder = nullptr;
    ASSERT_NE(StartZoom(&holder), nullptr);
    list.RunDue(1);
    EXPECT_NE(holder, nullptr);
    // This dispatch comes 2000 ms after the one at 1, the full running time given in StartZoom, so
    // the effect ends by itself without a Kill.
    list.RunDue(2001);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(list.Count(), 0u);
}

// Each boosting effect calls raise once and lower once, but the priority itself switches only at
// the outer ends of the nest: down with the first raise, back with the last lower. Counts after
// each step: two raises and one switch down, then one lower and no switch back, then two lowers
// and one switch back.
TEST_F(EffectContract, TwoBoostingEffectsNestOnce) {
    CountingPriorityCallbacks callbacks;
    EffectObject* a = nullptr;
    EffectObject* b = nullptr;
    ASSERT_NE(StartZoom(&a), nullptr);
    ASSERT_NE(StartZoom(&b), nullptr);
    EXPECT_EQ(CountingPriorityCallbacks::raises, 2);
    EXPECT_EQ(CountingPriorityCallbacks::switchesDown, 1);
    list.Kill(a);
    // The lower is counted after a dispatch has followed the kill, so the RunDue belongs to the
    // step under test.
    list.RunDue(1);
    EXPECT_EQ(CountingPriorityCallbacks::lowers, 1);
    EXPECT_EQ(CountingPriorityCallbacks::switchesBack, 0);
    list.Kill(b);
    list.RunDue(2);
    EXPECT_EQ(CountingPriorityCallbacks::lowers, 2);
    EXPECT_EQ(CountingPriorityCallbacks::switchesBack, 1);
}

// Raise and lower must stay paired: an effect that did not raise may not lower when it ends
// either, or it would upset the count of the others.
TEST_F(EffectContract, ForbiddenPriorityChangesCallNoCallback) {
    CountingPriorityCallbacks callbacks;
    EffectObject* holder = nullptr;
    ASSERT_NE(StartZoom(&holder, EffectObject::kBoostNever), nullptr);
    list.Kill(holder);
    list.RunDue(1);
    EXPECT_EQ(CountingPriorityCallbacks::raises, 0);
    EXPECT_EQ(CountingPriorityCallbacks::lowers, 0);
}

// The answer -2 is for a command or query the effect does not have. The zoom is asked while
// running and the rotation before any Setup, so the answer does not depend on being listed; the
// rotation is therefore released by hand.
TEST_F(EffectContract, CommandsAndQueriesAnEffectLacksAnswerMinusTwo) {
    EffectObject* holder = nullptr;
    ASSERT_NE(StartZoom(&holder), nullptr);
    EXPECT_EQ(holder->Command({0}), -2);
    EffectObject* rot = registry.CreateObject("bg_rot");
    ASSERT_NE(rot, nullptr);
    EXPECT_EQ(rot->Query({0}), -2);
    rot->Release();
}

// The low bytes of the first twelve draws are pinned. A change to the seeding, the refill or the
// order of the draws shows up here, and it would also change what every test with a fixed seed
// sees.
TEST(SharedRandom, SeedZeroGivesTheKnownSequence) {
    SubtractiveRandomState r;
    r.Seed(0);
    const int expected[] = {135, 98, 243, 3, 132, 14, 221, 132, 162, 29, 100, 185};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(static_cast<int>(r.Next() & 0xFF), expected[i]) << i;
}

TEST(SharedRandom, TheFirstDrawAfterSeedingRefills) {
    SubtractiveRandomState r;
    r.Seed(12345);
    // Position 55 marks the table as used up, so seeding alone produces no values ready to be
    // drawn.
    EXPECT_EQ(r.Position(), 55);
    // A copy is refilled by hand and compared with the draw from the original. The first value
    // handed out is entry[1], not entry[0], and the position then reads 1: it names the entry
    // drawn last.
    SubtractiveRandomState refilled = r;
    RefillSubtractiveRandom(&refilled);
    EXPECT_EQ(NextSubtractiveRandom(&r), refilled.entry[1]);
    EXPECT_EQ(r.Position(), 1);
}

TEST(SharedRandom, TheScreenEffectsDrawFromTheSharedOne) {
    ConnectScreenEffectRandom();
    // The addresses are compared, not the contents: with one shared object, seeding gSharedRandom
    // fixes what the screen effects draw, and the fixtures with a seeded generator rely on that.
    EXPECT_EQ(gScreenEffectRandom, &gSharedRandom);
}

}  // namespace
}  // namespace pmk
