// The choice command and the choice wait in the game: the frame's list is
// filled and shown, the player answers by a click or by keys through the UI
// root, and the pick lands in the main script's int, the history and the
// scenario's taken marks; a save made at the choice puts the list up again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/app/GameNativeServices.h"
#include "adv/tgs/GameTgsFrame.h"
#include "framework/core/TaskBase.h"
#include "display/scene/Sprite.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/core/Clock.h"
#include "script/natives/ScriptGlobals.h"
#include "text_ui/controls/TextViewWidget.h"
#include "tests/adv/GameFrameFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/InputTimeline.h"
#include "tests/support/ScenarioAssembler.h"
#include "tests/support/ScriptTestPrograms.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/TobWriter.h"

namespace pmk::testsupport {
namespace {

constexpr int32_t kSet = 3;  // the choice set's first taken mark

// The game's services with a pointer the test puts where it likes.
class PointerServices final : public GameAppNativeServices {
public:
    using GameAppNativeServices::GameAppNativeServices;
    void GetCursorPosition(int32_t* x, int32_t* y) override {
        *x = x_;
        *y = y_;
    }
    void SetCursorPosition(int32_t x, int32_t y) override {
        x_ = x;
        y_ = y;
    }

private:
    int32_t x_ = 0, y_ = 0;
};

// The player's hand: acts once a frame (the devices are polled once a frame
// and must see a key down), and ends the game should the wait never end.
class HandTask final : public TaskBase {
public:
    HandTask(GameApplication& app, std::function<void()> act) : app_(app), act_(std::move(act)) {}
    int Update(uint32_t now) override {
        if (passes_ != 0 && now - last_ < kFrameMs) return 0;
        last_ = now;
        act_();
        if (++passes_ == 3000) app_.restartRequest = 1;
        return 0;
    }
    void Finish() override {}

private:
    static constexpr uint32_t kFrameMs = 20;
    GameApplication& app_;
    std::function<void()> act_;
    int passes_ = 0;
    uint32_t last_ = 0;
};

// Notes when the game draws: an effect that changes nothing, which a loop may rest over.
class DrawWatch final : public TaskBase {
public:
    int Update(uint32_t now) override {
        draws.push_back(now);
        return 0;
    }
    void Finish() override {}
    bool QuietUntil(uint32_t now, uint32_t* tick) const override {
        *tick = QuietForever(now);
        return true;
    }
    std::vector<uint32_t> draws;  // the ticks of the frames drawn
};

// Ends the game when it runs: a wait that would never end still stops.
class GiveUp final : public TaskBase {
public:
    explicit GiveUp(GameApplication& app) : app_(app) {}
    int Update(uint32_t) override {
        app_.restartRequest = 1;
        return 1;
    }
    void Finish() override {}

private:
    GameApplication& app_;
};

class FrameChoiceTest : public GameFrameTest {
protected:
    void SetUp() override {
        // Two cells of 200 x 30: normal and hover.
        folder.Write("SYS/MS_SEL.OZG", BuildBmp(BmpSpec{32, 400, 30}, std::vector<uint32_t>(400 * 30, 0xC0203040)));
        app.SetRunMode(RunMode());
        StartGame(4, 16);
        ASSERT_NE(frame, nullptr);
        result = app.ScriptHost()->Arena().Allocate(4);
        ASSERT_NE(result, 0u);
        ASSERT_TRUE(app.ScriptHost()->Arena().Write32(result, -7));
        frame->parameters[0] = static_cast<int32_t>(result);
        savedServices_ = gAppNativeServices;
        gAppNativeServices = &pointer;
    }
    void TearDown() override {
        if (hand) app.mainTaskList.Kill(hand);
        if (frame) frame->EndRun();
        GameFrameTest::TearDown();
        gAppNativeServices = savedServices_;
    }

    // A page, then "left", "right" and "stay" of set kSet with the first marked as taken.
    static ScenarioAssembler ChoiceScenario() {
        ScenarioAssembler s;
        s.Record(12, {Int(0)})
            .Text("Which way?")
            .Record(19, {Int(0)})
            .Record(13, {Int(0), Str("left"), Str("right"), Str("stay"), Absent(), Absent(), Absent(), Absent(), Absent(), Int(kSet)})
            .Record(17)
            .End();
        return s;
    }
    int Play(const ScenarioAssembler& s, std::function<void()> act) {
        TobSpec tob;
        tob.code = s.Code();
        tob.entries = {0};  // message 0 starts the scenario
        files.files["SCRIPT\\A.TOB"] = WriteTob(tob).bytes;
        EXPECT_EQ(frame->LoadScript("A"), 0);
        EXPECT_EQ(frame->BeginRun(false), 0);
        if (act) {
            hand = new HandTask(app, std::move(act));
            app.mainTaskList.Add(hand, 0, 0, 0);
        }
        return frame->Interpret();
    }
    // One step a frame pass, as a hand moves: onto the item's row, press, let go.
    // (The list's own cursor point is beside the row, where its arrow points at it.)
    void ClickItem(int32_t item, int step) {
        switch (step) {
        case 0: {
            const Sprite* row = frame->ChoiceList()->GetItem(item);
            pointer.SetCursorPosition(row->GetX() + row->GetWidth() / 2, row->GetY() + row->GetHeight() / 2);
            break;
        }
        case 1: app.inputManager.OnLButtonDown(); break;
        case 2: app.inputManager.OnLButtonUp(); break;
        default: break;
        }
    }
    // One step a frame pass: down a row from the first, then the decide key.
    void PickSecondByKeys(int step) {
        constexpr uint32_t kDown = 0x28, kReturn = 0x0D;
        switch (step) {
        case 0: app.inputManager.OnKeyDown(kDown, 0); break;
        case 1:
            app.inputManager.OnKeyUp(kDown, 0);
            app.inputManager.OnKeyDown(kReturn, 0);
            break;
        case 2: app.inputManager.OnKeyUp(kReturn, 0); break;
        default: break;
        }
    }
    // Ends the run and its hand, and puts the main script's int back, for the next play.
    void EndPlay() {
        app.mainTaskList.Kill(hand);
        hand = nullptr;
        frame->EndRun();
        app.ScriptHost()->Arena().Write32(result, -7);
    }
    bool ListShown() const {
        TextViewWidget* list = frame->ChoiceList();
        return list && list->RowCount() > 0 && list->IsVisible();
    }
    int32_t Result() {
        int32_t v = 0;
        app.ScriptHost()->Arena().Read32(result, v);
        return v;
    }
    const HistoryChoiceRecord* NewestChoices() {
        MessageHistoryLog& log = frame->History();
        const HistoryEntry* e = log.Count() > 0 ? log.GetEntry(log.Count() - 1) : nullptr;
        return e ? e->Choices() : nullptr;
    }

    // The window's thread runs the game, as a player's game does, unless a test says otherwise.
    virtual uint8_t RunMode() const { return 0; }

    ImageFolder folder;  // after the application, whose file manager it stands in for
    InputTimeline timeline{clock, app.inputManager};  // the game's sleeps move the clock
    PointerServices pointer{app};
    uint32_t result = 0;
    TaskBase* hand = nullptr;

private:
    AppNativeServices* savedServices_ = nullptr;
};

TEST_F(FrameChoiceTest, TheSecondItemIsChosenByAClickOrByKeys) {
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "keys" : "click");
        int step = 0;
        int rowsShown = 0;
        std::pair<int32_t, int32_t> pointerAtShow{-1, -1};
        pointer.SetCursorPosition(40, 50);
        const int r = Play(ChoiceScenario(), [&] {
            if (!ListShown()) return;
            if (rowsShown == 0) pointer.GetCursorPosition(&pointerAtShow.first, &pointerAtShow.second);
            rowsShown = frame->ChoiceList()->RowCount();
            if (!byKeys) return ClickItem(1, step++);
            PickSecondByKeys(step++);
        });
        EXPECT_GE(r, 0);
        EXPECT_EQ(rowsShown, 3) << "the list was up with its three items";
        EXPECT_EQ(pointerAtShow, std::make_pair(40, 50)) << "the focus on the list does not park the pointer";
        EXPECT_EQ(Result(), 1) << "the main script's int";
        EXPECT_EQ(frame->Player()->Chosen(), 1);
        const HistoryChoiceRecord* logged = NewestChoices();
        ASSERT_NE(logged, nullptr);
        EXPECT_EQ(logged->selected, 1);
        ASSERT_EQ(logged->items.size(), 3u);
        EXPECT_EQ(logged->items[0].attribute, 0) << "the marked choice is greyed in the history";
        EXPECT_EQ(logged->items[1].attribute, 1);
        const TgsNameEntry* entry = frame->CurrentNameEntry();
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->second.Test(kSet + 1)) << "the pick is remembered as taken";
        EXPECT_FALSE(entry->second.Test(kSet));
        EXPECT_FALSE(ListShown()) << "the list goes after the pick";
        EXPECT_FALSE(frame->MessageWindows().choicePending);
        EXPECT_EQ(frame->choiceCount, 0);
        EndPlay();
    }
}

// The wait glides the pointer to the first item's point as the list comes; a click right where
// the glide leaves it takes that item.
TEST_F(FrameChoiceTest, AClickWhereTheGlideLeavesThePointerTakesTheFirstItem) {
    pointer.SetCursorPosition(40, 50);
    int step = 0;
    const int r = Play(ChoiceScenario(), [&] {
        if (!ListShown()) return;
        switch (step++) {
        case 0: {
            const auto [x, y] = frame->Choices().ItemPoint(0);
            pointer.SetCursorPosition(x, y);
            break;
        }
        case 1: app.inputManager.OnLButtonDown(); break;
        case 2: app.inputManager.OnLButtonUp(); break;
        default: break;
        }
    });
    EXPECT_GE(r, 0);
    EXPECT_EQ(Result(), 0) << "the click where the glide ends took no item";
    EndPlay();
}

// A player clicks through pages without moving the mouse: a list that comes up
// under the resting pointer takes a press made on its row after it came, and
// never the press that was already down when it came.
TEST_F(FrameChoiceTest, APressOnTheRowUnderARestingPointerTakesItButNotAPressFromBefore) {
    // Where row 1 stands, from a play by keys.
    std::pair<int32_t, int32_t> row1{-1, -1};
    int keyStep = 0;
    Play(ChoiceScenario(), [&] {
        if (!ListShown()) return;
        const Sprite* row = frame->ChoiceList()->GetItem(1);
        if (row1.first < 0) row1 = {row->GetX() + row->GetWidth() / 2, row->GetY() + row->GetHeight() / 2};
        PickSecondByKeys(keyStep++);
    });
    ASSERT_GE(row1.first, 0);
    EndPlay();

    struct Case {
        const char* name;
        bool heldFromBefore;  // the button went down before the list came and is let go over the row
    };
    for (const Case& c : {Case{"resting pointer", false}, Case{"press from before the list", true}}) {
        SCOPED_TRACE(c.name);
        pointer.SetCursorPosition(row1.first, row1.second);
        int step = 0;
        bool down = false;
        int32_t resultAfterStaleRelease = 12345;
        const int r = Play(ChoiceScenario(), [&] {
            if (!ListShown()) {
                if (c.heldFromBefore && !down) {
                    app.inputManager.OnLButtonDown();
                    down = true;
                }
                return;
            }
            int at = step++;
            if (c.heldFromBefore) {
                if (at == 1) app.inputManager.OnLButtonUp();
                if (at == 6) resultAfterStaleRelease = Result();
                at -= 8;  // then the player's own click
            }
            if (at == 1) app.inputManager.OnLButtonDown();
            if (at == 2) app.inputManager.OnLButtonUp();
        });
        EXPECT_GE(r, 0);
        if (c.heldFromBefore) {
            EXPECT_EQ(resultAfterStaleRelease, -7) << "the press from before picked a row";
        }
        EXPECT_EQ(Result(), 1) << "the row under the pointer is taken by a press on it";
        EXPECT_EQ(frame->Player()->Chosen(), 1);
        EndPlay();
        app.restartRequest = 0;  // a hand that gave up ended the game
    }
}

// The list as the window's thread runs it and as the worker of worker-thread mode does.
class FrameChoiceRestTest : public FrameChoiceTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    uint8_t RunMode() const override { return GetParam(); }
};

// A list nobody touches rests: nothing is drawn while nothing changes, for ten minutes of the
// clock, and the click that ends the rest takes its row.
TEST_P(FrameChoiceRestTest, AnUntouchedListRestsAndAClickAfterTheRestTakesItsRow) {
    constexpr uint32_t kRestMs = 10 * 60 * 1000;
    constexpr uint32_t kSettledMs = 2000;  // the list is up and still by then
    auto* watch = new DrawWatch;
    app.effectTaskList.Add(watch, 0, 0, 0);
    const uint32_t start = platform::timeGetTime();
    const uint32_t clickAt = start + kRestMs;
    app.mainTaskList.Add(new GiveUp(app), kRestMs + 60000, 0, 0);
    // The hand comes onto row 1 a frame before it presses.
    timeline.At(clickAt - 20, [&] {
        const Sprite* row = frame->ChoiceList()->GetItem(1);
        pointer.SetCursorPosition(row->GetX() + row->GetWidth() / 2, row->GetY() + row->GetHeight() / 2);
    });
    timeline.Click(clickAt);

    EXPECT_GE(Play(ChoiceScenario(), nullptr), 0);
    EXPECT_EQ(Result(), 1) << "the click after the rest took row 1";
    EXPECT_TRUE(timeline.Done());
    const auto drawnIn = [&](uint32_t from, uint32_t to) {
        return std::count_if(watch->draws.begin(), watch->draws.end(),
                             [&](uint32_t t) { return t - start >= from - start && t - start < to - start; });
    };
    EXPECT_GT(drawnIn(start, start + kSettledMs), 0) << "the list was drawn";
    EXPECT_EQ(drawnIn(start + kSettledMs, clickAt - 20), 0) << "frames drawn while nothing changed";
    EXPECT_GT(drawnIn(clickAt - 20, clickAt + 1000), 0) << "the pick was drawn";
    app.effectTaskList.Kill(watch);
}

INSTANTIATE_TEST_SUITE_P(RunModes, FrameChoiceRestTest, ::testing::Values(uint8_t{0}, uint8_t{1}),
                         [](const ::testing::TestParamInfo<uint8_t>& p) {
                             return p.param == 0 ? "SingleThread" : "WorkerThread";
                         });

TEST_F(FrameChoiceTest, AWaitWithoutItemsGoesOnAndLeavesTheIntAlone) {
    ScenarioAssembler s;
    s.Record(12, {Int(0)}).Record(13, {Int(0)}).Record(17).End();
    bool shown = false;
    EXPECT_GE(Play(s, [&] { shown = shown || ListShown(); }), 0);
    EXPECT_FALSE(shown);
    EXPECT_EQ(Result(), -7);
}

TEST_F(FrameChoiceTest, AHistoryDroppedDuringTheWaitIsNotWrittenTo) {
    // The settings turn the history off while the list waits: the pick has no entry to go to.
    int step = 0;
    bool dropped = false;
    EXPECT_GE(Play(ChoiceScenario(), [&] {
        if (!ListShown()) return;
        if (!dropped) {
            ASSERT_NE(NewestChoices(), nullptr);
            EXPECT_EQ(frame->Router().ResizeHistory(0), 0);
            dropped = true;
        }
        ClickItem(1, step++);
    }), 0);
    EXPECT_EQ(frame->History().Count(), 0);
    EXPECT_EQ(Result(), 1) << "the main script still gets its answer";
}

TEST_F(FrameChoiceTest, ASaveAtTheChoicePutsTheListUpAgainWithItsMarks) {
    std::vector<uint8_t> saved;
    int step = 0;
    Play(ChoiceScenario(), [&] {
        if (!ListShown()) return;
        if (saved.empty()) {
            EXPECT_EQ(frame->SaveFrameState(&saved, true), 0);
        }
        ClickItem(2, step++);
    });
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(Result(), 2);
    frame->EndRun();

    ByteReader in(saved.data(), saved.size());
    ASSERT_EQ(frame->LoadFrameState(in, true), 0);
    const FrameStateParts* loaded = frame->LoadedState();
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->choice.has_value());
    EXPECT_EQ(loaded->choice->listValue, static_cast<uint32_t>(kSet));
    ASSERT_EQ(loaded->choice->items.size(), 3u);
    EXPECT_EQ(loaded->choice->items[0].flag, 1) << "the mark travels with the item";
    EXPECT_EQ(loaded->choice->items[2].text, "stay");

    ASSERT_EQ(frame->BeginRun(true), 0);
    EXPECT_TRUE(frame->MessageWindows().choicePending);
    EXPECT_EQ(frame->ChoiceList()->RowCount(), 3);
    ASSERT_NE(NewestChoices(), nullptr);
    EXPECT_EQ(NewestChoices()->selected, -1) << "the history as it was saved";
    // The wait on the rebuilt list: its pick reaches the restored history's list.
    step = 0;
    app.mainTaskList.Kill(hand);
    hand = new HandTask(app, [&] {
        if (ListShown()) ClickItem(0, step++);
    });
    app.mainTaskList.Add(hand, 0, 0, 0);
    EXPECT_EQ(frame->Player()->WaitForChoice(), 0);
    EXPECT_EQ(Result(), 0);
    EXPECT_EQ(NewestChoices()->selected, 0);
    EXPECT_FALSE(ListShown());
}

// A run resumed from a save reads the saved message again from its start. The
// windows got that page back with the save, so the text read again is not shown
// again in front of the next page, and a choice saved while it waited waits for
// the player's pick again (going back to the previous choice is the same resume),
// its pick going to the loaded history's list rather than to a second copy.
TEST_F(FrameChoiceTest, AResumedRunWaitsAtTheSavedChoiceAndEachPageShowsItsOwnText) {
    ScenarioAssembler s;
    s.Label("m0").Record(25, {Str("Aki")}).Record(12, {Int(0)}).Text("First page.").Record(16);
    s.Label("m1")
        .Record(25, {Str("Ren")})
        .Record(12, {Int(1)})
        .Text("Which way?")
        .Record(13, {Absent(), Str("left"), Str("right"), Str("stay")})
        .Record(17);
    s.Label("m2").Record(12, {Int(2)}).Text("After.").Record(16).End();
    TobSpec tob;
    tob.code = s.Code();
    tob.entries = {s.Offset("m0"), s.Offset("m1"), s.Offset("m2")};
    files.files["SCRIPT\\A.TOB"] = WriteTob(tob).bytes;

    struct Case {
        const char* name;
        int32_t savedAt;  // the message whose wait is saved
    };
    for (const Case& c : {Case{"saved at a page's wait", 0}, Case{"saved at the choice", 1}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> saved;
        std::map<int32_t, std::string> shown;  // each waiting message's speaker and text in its window
        int32_t pick = 2;
        int pickStep = 0, pageStep = 0;
        // The player: notes the page, saves where the case says, clicks the page or picks.
        auto hand = [&] {
            const bool choosing = ListShown();
            if (!choosing && !frame->pageWaiting) return;
            const MessageTextWindow& window = frame->MessageWindows().Window(frame->windowIndex);
            const std::span<const uint8_t> blob = window.Text();
            shown[frame->messageNumber] =
                window.Speaker() + ": " + std::string(blob.begin(), std::find(blob.begin(), blob.end(), 0));
            if (saved.empty() && frame->messageNumber == c.savedAt) {
                EXPECT_EQ(frame->SaveFrameState(&saved, true), 0);
            }
            if (choosing) return ClickItem(pick, pickStep++);
            pickStep = 0;
            if (pageStep == 1) app.inputManager.OnLButtonDown();
            if (pageStep == 2) app.inputManager.OnLButtonUp();
            pageStep = (pageStep + 1) % 3;
        };
        ASSERT_EQ(frame->LoadScript("A"), 0);
        ASSERT_EQ(frame->BeginRun(false), 0);
        this->hand = new HandTask(app, hand);
        app.mainTaskList.Add(this->hand, 0, 0, 0);
        EXPECT_EQ(frame->Interpret(), 0);
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(Result(), 2);
        frame->EndRun();

        shown.clear();
        pick = 0;
        pickStep = pageStep = 0;
        ByteReader in(saved.data(), saved.size());
        ASSERT_EQ(frame->LoadFrameState(in, true), 0);
        ASSERT_EQ(frame->BeginRun(true), 0);
        EXPECT_EQ(frame->Interpret(), 0);
        EXPECT_EQ(Result(), 0) << "the pick made after the resume";
        EXPECT_EQ(shown[1], "Ren: Which way?");
        EXPECT_EQ(shown[2], ": After.") << "a narration page after the resumed one";
        std::vector<int32_t> picksLogged;
        for (int32_t i = 0; i < frame->History().Count(); ++i) {
            if (const HistoryChoiceRecord* list = frame->History().GetEntry(i)->Choices()) {
                picksLogged.push_back(list->selected);
            }
        }
        EXPECT_EQ(picksLogged, std::vector<int32_t>{0}) << "the question once in the history, with its pick";
        app.mainTaskList.Kill(this->hand);
        this->hand = nullptr;
        frame->EndRun();
    }
}

// The other rows slide onto the chosen one in 400 ms and go when they arrive:
// that picture, the chosen row alone, is drawn before the list goes. Without it
// the last picture on screen is the rows a step short of arriving, stacked, and
// when the game ends on the pick (see-through rows show the longer texts past
// the chosen one's) it stays until the window goes; so it does when the rows,
// arrived, stand there stacked a while before they go.
TEST_F(FrameChoiceTest, TheChosenRowAloneIsOnScreenBeforeTheListGoes) {
    constexpr uint32_t kSlideMs = 400, kHandStepMs = 20;
    for (const int32_t chosen : {0, 2}) {
        SCOPED_TRACE(chosen);
        int step = 0;
        bool gathering = false, aloneSeen = false;
        uint32_t releasedAt = 0, aloneAt = 0;
        const int r = Play(ChoiceScenario(), [&] {
            // The list counts as shown by its first row, which may be one that went.
            TextViewWidget* list = frame->ChoiceList();
            if (!list || list->RowCount() == 0 || !frame->MessageWindows().choicePending) return;
            if (step < 3) {
                if (step == 2) releasedAt = platform::timeGetTime();
                return ClickItem(chosen, step++);
            }
            int others = 0;
            for (int32_t row = 0; row < list->RowCount(); ++row)
                if (row != chosen && list->GetItem(row)->IsVisible()) ++others;
            if (others > 0) gathering = true;
            if (gathering && others == 0 && list->GetItem(chosen)->IsVisible() && !aloneSeen) {
                aloneSeen = true;
                aloneAt = platform::timeGetTime();
            }
        });
        EXPECT_GE(r, 0);
        EXPECT_EQ(Result(), chosen);
        EXPECT_TRUE(gathering) << "the other rows were seen on their way";
        EXPECT_TRUE(aloneSeen) << "no frame showed the chosen row alone before the list went";
        // The pick is taken a pass after the release; the hand looks once a step.
        EXPECT_LE(aloneAt - releasedAt, kSlideMs + 3 * kHandStepMs) << "the rows stayed after their slide";
        EndPlay();
    }
}

// On their way the rows are cut where they pass under the rows nearer the chosen one: no two
// rows on screen share a pixel at any pass of the slide, whichever row is picked.
TEST_F(FrameChoiceTest, TheRowsSlidingOntoThePickNeverOverlap) {
    for (const int32_t chosen : {0, 1, 2}) {
        SCOPED_TRACE(chosen);
        int step = 0, passesWithSeveral = 0;
        std::string overlaps;
        const int r = Play(ChoiceScenario(), [&] {
            TextViewWidget* list = frame->ChoiceList();
            if (!list || list->RowCount() == 0 || !frame->MessageWindows().choicePending) return;
            if (step < 3) return ClickItem(chosen, step++);
            std::vector<const Sprite*> shown;
            for (int32_t row = 0; row < list->RowCount(); ++row)
                if (list->GetItem(row)->IsVisible()) shown.push_back(list->GetItem(row));
            if (shown.size() > 1) ++passesWithSeveral;
            for (size_t a = 0; a < shown.size(); ++a) {
                for (size_t b = a + 1; b < shown.size(); ++b) {
                    const Sprite& p = *shown[a];
                    const Sprite& q = *shown[b];
                    if (p.GetX() < q.GetX() + q.GetWidth() && q.GetX() < p.GetX() + p.GetWidth() &&
                        p.GetY() < q.GetY() + q.GetHeight() && q.GetY() < p.GetY() + p.GetHeight()) {
                        overlaps += "rows at y " + std::to_string(p.GetY()) + "+" + std::to_string(p.GetHeight()) +
                                    " and " + std::to_string(q.GetY()) + "+" + std::to_string(q.GetHeight()) + "\n";
                    }
                }
            }
        });
        EXPECT_GE(r, 0);
        EXPECT_EQ(Result(), chosen);
        EXPECT_GE(passesWithSeveral, 5) << "the slide was seen on its way";
        EXPECT_EQ(overlaps, "");
        EndPlay();
    }
}

}  // namespace
}  // namespace pmk::testsupport
