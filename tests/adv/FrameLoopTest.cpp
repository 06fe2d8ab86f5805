// The frame loops on the injected clock: late frames and script steps, the
// pause while inactive, the ends of the main routine, and the nests.
#include <gtest/gtest.h>

#include "adv/app/GameApplication.h"
#include "adv/app/GameMessages.h"
#include "display/items/StateItems.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/core/Clock.h"
#include "platform/core/Sync.h"
#include "tests/support/GameHarness.h"
#include "tests/support/ScriptTestPrograms.h"
#include "tests/support/ScriptTestRunner.h"

namespace pmk {
namespace {

using namespace testsupport;

// Counts its runs; each run may take some time on the injected clock.
class CountingTask : public TaskBase {
public:
    explicit CountingTask(int* runs, platform::ManualClock* clock = nullptr) : runs_(runs), clock_(clock) {}
    int Update(uint32_t) override {
        ++*runs_;
        if (clock_) clock_->AdvanceMs(1);
        return 0;
    }
    void Finish() override {}

private:
    int* runs_;
    platform::ManualClock* clock_;
};

// The window's activity, switched by the test; an inactive wait makes it active again after a while.
class TestGame : public GameApplication {
public:
    void SetActive(bool active) { SetAppActive(active); }
    void UseRunMode(uint8_t mode) { SetRunMode(mode); }
    int inactiveWaits = 0;

protected:
    void WaitWhileInactive(bool worker) override {
        platform::Sleep(20);
        if (++inactiveWaits == 5) SetAppActive(true);
    }
};

// A window message that asks the title return as the frame pass pumps, as the menu bar's command
// does once its question is answered.
constexpr platform::UINT kMsgAskTitle = platform::WM_USER + 77;

class TitleAskingGame : public TestGame {
public:
    bool PreTranslateMessage(platform::MSG msg) override {
        if (msg.message != kMsgAskTitle) return TestGame::PreTranslateMessage(msg);
        restartRequest = 1;
        return true;
    }
};

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.scriptFiles = &files;
        app.SetActive(true);
        app.UseRunMode(0);
        app.pacer.SetRate(50, false);  // 20 ms a frame
    }
    void Main(const HostModuleSource& s) { files.files["SCRIPT\\MAIN.SOB"] = HostModule(s).Module(); }

    platform::ManualClock clock{10000};
    platform::ScopedClock scopedClock{&clock};
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogService scopedDialogs{&dialogs};
    MemoryScriptFiles files;
    TestGame app;
};

TEST_F(FrameLoopTest, LateFramesGiveTheStepsOfADrawnFrame) {
    struct Case {
        bool frameSkip;
        uint32_t lateBy;  // ms beyond the frame that is due
        int result;
    } cases[] = {
        {false, 0, -1}, {false, 60, -1}, {true, 0, -1},   {true, 20, 1},
        {true, 60, 3},  {true, 80, 4},   {true, 100, -1}, {true, 400, -1},
    };
    for (const Case& c : cases) {
        app.pacer.countSkips = c.frameSkip;
        ASSERT_NE(app.RunFramePass(), 0);  // a frame drawn now: the next is due in 20 ms
        clock.AdvanceMs(20 + c.lateBy);
        const uint32_t before = platform::timeGetTime();
        EXPECT_EQ(app.RunFramePass(), c.result) << c.frameSkip << " " << c.lateBy;
        // Late frames wait half a frame before the steps.
        EXPECT_EQ(platform::timeGetTime() - before, c.frameSkip && c.lateBy >= 20 ? 10u : 0u) << c.lateBy;
    }
}

TEST_F(FrameLoopTest, PauseWhileInactiveRunsOnlyTheMainList) {
    int mainRuns = 0, effectRuns = 0;
    app.mainTaskList.Add(new CountingTask(&mainRuns), 0, 0, 0);
    app.effectTaskList.Add(new CountingTask(&effectRuns), 0, 0, 0);
    app.screenState.SetU8(13, 1);  // pauseWhenInactive
    app.SetActive(false);
    EXPECT_EQ(app.RunFramePass(), -1);
    EXPECT_EQ(app.inactiveWaits, 5);
    EXPECT_GE(mainRuns, 5);
    EXPECT_EQ(effectRuns, 1);  // the frame drawn once active again

    // Without the setting an inactive window goes on drawing.
    app.screenState.SetU8(13, 0);
    app.SetActive(false);
    app.inactiveWaits = 0;
    EXPECT_EQ(app.RunFramePass(), -1);
    EXPECT_EQ(app.inactiveWaits, 0);
    EXPECT_EQ(effectRuns, 2);
}

TEST_F(FrameLoopTest, ErrorAndEndRequestStopThePass) {
    app.restartRequest = 1;
    EXPECT_EQ(app.RunFramePass(), 0);
    app.restartRequest = 0;
    app.SetFatalError(1);
    EXPECT_EQ(app.RunFramePass(), 0);
    app.ClearFatalError();
    EXPECT_NE(app.RunFramePass(), 0);
}

TEST_F(FrameLoopTest, MainRoutineEndsQuietlyWhenMainEnds) {
    Main({1, -1, "", true});
    app.MainRoutine();
    EXPECT_EQ(dialogs.ShownCount(), 0u);
    EXPECT_NE(app.ScriptHost(), nullptr);
}

// A title return asked while the script waits for the pass restarts MAIN there, and the game plays on.
TEST(FrameLoopMainRoutine, ATitleReturnAskedBetweenStepsRestartsMainAndPlaysOn) {
    platform::ManualClock clock{10000};
    platform::ScopedClock scopedClock{&clock};
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogService scopedDialogs{&dialogs};
    MemoryScriptFiles files;
    TitleAskingGame app;
    app.scriptFiles = &files;
    app.SetActive(true);
    app.UseRunMode(0);
    app.pacer.SetRate(50, false);
    int drawn = 0;
    app.effectTaskList.Add(new CountingTask(&drawn), 0, 0, 0);
    // MAIN yields once, then ends: the request lands in the pass after its first step.
    files.files["SCRIPT\\MAIN.SOB"] = HostModule({1, -1, "", true, true}).Module();
    ASSERT_TRUE(platform::PostThreadMessageA(platform::GetCurrentThreadId(), kMsgAskTitle, 0, 0));
    app.MainRoutine();
    EXPECT_EQ(app.restartRequest, 0) << "the main routine ended with the title return pending";
    // The restarted MAIN yields again: a frame is drawn for it before it ends.
    EXPECT_GE(drawn, 1);
    EXPECT_EQ(dialogs.ShownCount(), 0u);
}

TEST_F(FrameLoopTest, FailedStepsReportTheirCodes) {
    Main({1, 1, "MISSING"});  // jumps to a module that is not there
    ASSERT_EQ(app.StartScriptHost(), 0);
    const int jumpCode = ScriptHostBase::kJumpFailed + 1;
    EXPECT_EQ(app.StepScriptOnce(), jumpCode);
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_EQ(dialogs.Shown().back().text, gamemsg::kJumpFailed);
    Main({1, -1, "", true});
    ASSERT_EQ(app.StartScriptHost(), 0);
    EXPECT_EQ(app.StepScriptOnce(), 0);   // yields
    EXPECT_EQ(app.StepScriptOnce(), -1);  // ends
}

TEST_F(FrameLoopTest, VsyncNestActsOnlyAtTheOuterPair) {
    ASSERT_EQ(app.display.GetScreenCanvas(), nullptr);
    EXPECT_EQ(app.BeginVsyncWait(), 1);
    EXPECT_EQ(app.userOptions.VsyncMode(), 2);
    const uint8_t mode = app.display.vblankMode;
    EXPECT_EQ(app.BeginVsyncWait(), mode != 0 ? 0 : 1);
    EXPECT_EQ(app.VsyncDepth(), 2);
    EXPECT_EQ(app.EndVsyncWait(), 0);  // inner end: nothing restored
    EXPECT_EQ(app.userOptions.VsyncMode(), 2);
    EXPECT_EQ(app.EndVsyncWait(), 1);
    EXPECT_EQ(app.userOptions.VsyncMode(), app.savedVsyncMode);
    EXPECT_EQ(app.VsyncDepth(), 0);
    EXPECT_EQ(app.EndVsyncWait(), 0);  // unbalanced: the nest stays at 0
    EXPECT_EQ(app.VsyncDepth(), 0);

    app.userOptions.SetU8(13, 0);  // allowScriptVsync off
    EXPECT_EQ(app.BeginVsyncWait(), 0);
    EXPECT_EQ(app.userOptions.VsyncMode(), app.savedVsyncMode);
    EXPECT_EQ(app.EndVsyncWait(), 0);
}

TEST_F(FrameLoopTest, CoarsePacingNestNeedsTheCounter) {
    app.pacer.SetRate(60, false);
    EXPECT_EQ(app.EndCoarsePacing(), 0);  // an end without its begin: the nest stays at 0
    EXPECT_EQ(app.CoarseDepth(), 0);
    EXPECT_EQ(app.BeginCoarsePacing(), 0);  // not on the counter: nothing to coarsen
    EXPECT_EQ(app.EndCoarsePacing(), 1);    // the outer end restores the saved precise pacing
    app.pacer.SetRate(60, true);
    EXPECT_EQ(app.BeginCoarsePacing(), 1);
    EXPECT_EQ(app.userOptions.PrecisePacing(), 0);
    EXPECT_FALSE(app.pacer.CounterMode());
    EXPECT_EQ(app.BeginCoarsePacing(), 0);
    EXPECT_EQ(app.EndCoarsePacing(), 0);
    EXPECT_EQ(app.EndCoarsePacing(), 1);
    EXPECT_EQ(app.userOptions.PrecisePacing(), 1);
    EXPECT_EQ(app.CoarseDepth(), 0);
}

TEST_F(FrameLoopTest, PriorityNestLowersTheGameThreadAtItsOuterPair) {
    constexpr int kLowest = platform::THREAD_PRIORITY_LOWEST, kNormal = platform::THREAD_PRIORITY_NORMAL;
    struct Step {
        bool lower;
        int result;
        int depth;
        int priority;  // of this thread, which runs the game in single-thread mode
    } steps[] = {{true, 0, 1, kLowest},
                 {true, 1, 2, kLowest},
                 {false, 2, 1, kLowest},
                 {false, 1, 0, kNormal},
                 {false, 0, 0, kNormal}};
    for (const Step& s : steps) {
        EXPECT_EQ(s.lower ? app.LowerGameThreadPriority() : app.RestoreGameThreadPriority(), s.result);
        EXPECT_EQ(app.PriorityDepth(), s.depth);
        EXPECT_EQ(platform::GetThreadPriority(platform::GetCurrentThread()), s.priority);
    }
    // In worker mode without a running worker there is no thread to find.
    app.UseRunMode(1);
    EXPECT_EQ(app.LowerGameThreadPriority(), 2);
    EXPECT_EQ(app.RestoreGameThreadPriority(), 1);
    app.UseRunMode(0);
    app.userOptions.SetNoPriorityChanges(1);
    EXPECT_EQ(app.LowerGameThreadPriority(), -1);
    EXPECT_EQ(app.PriorityDepth(), 0);
    EXPECT_EQ(app.RestoreGameThreadPriority(), 0);
}

TEST_F(FrameLoopTest, PriorityNestRedrawsBetweenTicks) {
    int effectRuns = 0;
    app.effectTaskList.Add(new CountingTask(&effectRuns, &clock), 0, 0, 0);
    ASSERT_EQ(app.RunFramePass(), -1);
    const int onTick = effectRuns;
    app.LowerGameThreadPriority();
    clock.AdvanceMs(5);  // between ticks: the pass redraws until the next one is due
    ASSERT_EQ(app.RunFramePass(), -1);
    EXPECT_GT(effectRuns, onTick + 1);
    app.RestoreGameThreadPriority();
}

// Each draw takes 1 ms of the injected clock. The headless monitor refreshes at
// 60 Hz, the pacer ticks at 50: the nest's redraws fill the refreshes the
// ticks leave, and no refresh gets two pictures.
TEST_F(FrameLoopTest, PriorityNestRedrawsOncePerRefresh) {
    int draws = 0;
    app.effectTaskList.Add(new CountingTask(&draws, &clock), 0, 0, 0);
    app.LowerGameThreadPriority();
    const uint64_t start = clock.NowNanoseconds();
    int ticks = 0;
    while (clock.NowNanoseconds() - start < 500'000'000) {
        ASSERT_EQ(app.RunFramePass(), -1);
        ++ticks;
    }
    const double refreshes = static_cast<double>(clock.NowNanoseconds() - start) * 60 / 1e9;
    EXPECT_LE(draws, refreshes + 1);
    EXPECT_GT(draws, ticks);
    app.RestoreGameThreadPriority();
}

// A counting clock installed for one test; the fixture's clock comes back after it.
struct ClockInstalled {
    ClockInstalled(platform::ClockSource& counting, platform::ManualClock& fixture) : fixture_(fixture) {
        platform::SetClockSource(&counting);
    }
    ~ClockInstalled() { platform::SetClockSource(&fixture_); }
    platform::ManualClock& fixture_;
};

// Counts the yields (0 ms sleeps) of the loop; each lets a millisecond pass.
class YieldCountingClock : public platform::ClockSource {
public:
    explicit YieldCountingClock(platform::ManualClock& clock) : clock_(clock) {}
    uint64_t NowNanoseconds() override { return clock_.NowNanoseconds(); }
    void SleepMilliseconds(uint32_t ms) override {
        if (ms == 0) ++yields;
        clock_.AdvanceMs(ms == 0 ? 1 : ms);
    }
    void SleepUntilNanoseconds(uint64_t deadline) override { clock_.SleepUntilNanoseconds(deadline); }
    int yields = 0;

private:
    platform::ManualClock& clock_;
};

// The counter-timed pacer hints 0 through a frame's second half; the pass
// sleeps to the deadline rather than yielding on that hint.
TEST_F(FrameLoopTest, CounterPacedPassSleepsToTheTickWithoutYielding) {
    YieldCountingClock counting(clock);
    const ClockInstalled installed(counting, clock);
    app.pacer.SetRate(60, true);
    ASSERT_TRUE(app.pacer.CounterMode());
    const int64_t due = app.pacer.NextFrameCounter();
    clock.AdvanceMs(10);  // past half the frame
    ASSERT_EQ(app.RunFramePass(), -1);
    EXPECT_EQ(counting.yields, 0);
    EXPECT_EQ(platform::QueryPerformanceCounter(), due);
}

// Input as it reaches the game's thread: a message to the window's thread when that runs the
// game, else host input that the window's thread took in.
void InputCame(bool worker) {
    if (worker) {
        platform::NoteHostInput();
    } else {
        platform::PostThreadMessageA(platform::GetCurrentThreadId(), platform::WM_USER, 0, 0);
    }
}

// A button from the desktop: host input on either thread, and its message too on the window's.
void ButtonCame(bool worker) {
    if (!worker) platform::NoteHostInput();
    InputCame(worker);
}

// Counts the loop's sleeps (its wake-ups); input comes at inputAt (ms on the
// clock, 0 none), cutting short the sleep it falls in.
class WakeCountingClock : public platform::ClockSource {
public:
    explicit WakeCountingClock(platform::ManualClock& clock) : clock_(clock) {}
    uint64_t NowNanoseconds() override { return clock_.NowNanoseconds(); }
    void SleepMilliseconds(uint32_t ms) override {
        ++sleeps;
        const uint32_t now = platform::timeGetTime();
        if (inputAt != 0 && static_cast<int32_t>(inputAt - now) > 0 && inputAt - now <= ms) {
            clock_.AdvanceMs(inputAt - now);
            ButtonCame(worker);
            return;
        }
        clock_.AdvanceMs(ms);
    }
    void SleepUntilNanoseconds(uint64_t deadline) override {
        ++sleeps;
        clock_.SleepUntilNanoseconds(deadline);
    }
    int sleeps = 0;
    uint32_t inputAt = 0;
    bool worker = false;

private:
    platform::ManualClock& clock_;
};

// An effect that does nothing between its runs, or one that updates every pass.
class EffectBetweenRuns : public TaskBase {
public:
    explicit EffectBetweenRuns(bool idle) : idle_(idle) {}
    int Update(uint32_t) override { return 0; }
    void Finish() override {}
    bool QuietUntil(uint32_t now, uint32_t* tick) const override {
        *tick = QuietForever(now);
        return idle_;
    }

private:
    bool idle_;
};

// Each case once on the window's thread (run mode 0) and once on the worker (1).
template <class Case, size_t N>
std::vector<std::pair<uint8_t, Case>> WithRunModes(const Case (&cases)[N]) {
    std::vector<std::pair<uint8_t, Case>> out;
    for (const uint8_t mode : {0, 1}) {
        for (const Case& c : cases) out.push_back({mode, c});
    }
    return out;
}

// A wait of 1000 ms that rests after its first pass: the loop sleeps to the
// next main task (every 300 ms) or the time-out, not frame by frame (20 ms),
// unless an effect updates every pass; input ends the rest at the next frame.
// The same on the window's thread and on the worker of worker-thread mode.
TEST_F(FrameLoopTest, RestingWaitSleepsToTheNextTaskOrItsTimeOut) {
    struct Case {
        const char* name;
        int effect;                      // 0 none, 1 idle between runs, 2 busy
        uint32_t inputAfter;             // ms after the wait's start, 0 none
        std::vector<uint32_t> passEnds;  // ms after the start
        int sleeps;
    } cases[] = {
        {"tasks and time-out", 0, 0, {300, 600, 900, 1000}, 4},
        {"an idle effect", 1, 0, {300, 600, 900, 1000}, 4},
        {"a busy effect", 2, 0, {}, 50},
        // The poll at 450 took the input: the next one comes at the next frame, then the rest.
        {"input", 0, 450, {300, 450, 470, 600, 900, 1000}, 6},
    };
    WakeCountingClock counting(clock);
    const ClockInstalled installed(counting, clock);
    for (const auto& [mode, c] : WithRunModes(cases)) {
        SCOPED_TRACE(mode == 0 ? "single thread" : "worker thread");
        app.UseRunMode(mode);
        counting.worker = mode != 0;
        app.mainTaskList.Clear();
        app.effectTaskList.Clear();
        app.pacer.SetRate(50, false);
        ASSERT_EQ(app.RunFramePass(), -1);  // the wait's first pass draws
        const uint32_t start = platform::timeGetTime();
        int runs = 0;
        app.mainTaskList.Add(new CountingTask(&runs), 300, 300, 0);
        if (c.effect != 0) app.effectTaskList.Add(new EffectBetweenRuns(c.effect == 1), 0, 0, 0);
        counting.sleeps = 0;
        counting.inputAt = c.inputAfter ? start + c.inputAfter : 0;
        std::vector<uint32_t> ends;
        for (uint32_t t = 0; t < 1000; t = platform::timeGetTime() - start) {
            ASSERT_EQ(app.RunFramePassResting(start + 1000), -1) << c.name;
            ends.push_back(platform::timeGetTime() - start);
        }
        EXPECT_EQ(ends.back(), 1000u) << c.name;
        if (!c.passEnds.empty()) {
            EXPECT_EQ(ends, c.passEnds) << c.name;
        }
        EXPECT_EQ(counting.sleeps, c.sleeps) << c.name;
        EXPECT_EQ(runs, 3) << c.name;
        platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_REMOVE);
    }
}

// Input that came between passes (pumped as a resting pass begins, or taken in by the window's
// thread while the worker stepped the script) is polled at the pacer's next frame: the pass does
// not rest over it until its time-out.
TEST_F(FrameLoopTest, InputPumpedAsARestBeginsIsPolledAtTheNextFrame) {
    for (const uint8_t mode : {0, 1}) {
        app.UseRunMode(mode);
        ASSERT_EQ(app.RunFramePass(), -1);
        const uint32_t start = platform::timeGetTime();
        InputCame(mode != 0);
        ASSERT_EQ(app.RunFramePassResting(start + 1000), -1);
        EXPECT_LE(platform::timeGetTime() - start, 20u) << int(mode);
        platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_REMOVE);
    }
}

// A tap (press and release at once) wakes a resting wait, and its frame's poll reads the button
// down; the choice row takes it at the release, which the next poll reads. That poll comes at the
// next frame, not at the next input or the wait's time-out; the pass after it rests again.
TEST_F(FrameLoopTest, APollThatTookInputIsFollowedByOneMoreBeforeTheWaitRests) {
    for (const uint8_t mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "single thread" : "worker thread");
        app.UseRunMode(mode);
        app.mainTaskList.Clear();
        app.effectTaskList.Clear();
        ASSERT_EQ(app.RunFramePass(), -1);
        ASSERT_EQ(app.RunFramePassResting(platform::timeGetTime() + 1000), -1);  // nothing new: rests
        const uint32_t start = platform::timeGetTime();
        ButtonCame(mode != 0);
        ASSERT_EQ(app.RunFramePassResting(start + 1000), -1);  // the press
        ASSERT_EQ(app.RunFramePassResting(start + 1000), -1);  // the release
        EXPECT_LE(platform::timeGetTime() - start, 40u);
        ASSERT_EQ(app.RunFramePassResting(start + 1000), -1);
        EXPECT_EQ(platform::timeGetTime() - start, 1000u);
        platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_REMOVE);
    }
}

// Draws nothing; notes the script's state as each picture is drawn.
class StateItem : public StateItemBase {
public:
    explicit StateItem(const int* state) : state_(state) {}
    int GetKind() const override { return kImage; }
    int Render(platform::DirectDrawSurface*, const Rect*, Display*) override {
        drawn = *state_;
        return 0;
    }
    int drawn = -1;

private:
    const int* state_;
};

// Notes what the item last drew when the loop first sleeps.
class FirstSleepClock : public platform::ClockSource {
public:
    FirstSleepClock(platform::ManualClock& clock, const StateItem& item) : clock_(clock), item_(item) {}
    uint64_t NowNanoseconds() override { return clock_.NowNanoseconds(); }
    void SleepMilliseconds(uint32_t ms) override {
        Note();
        clock_.AdvanceMs(ms);
    }
    void SleepUntilNanoseconds(uint64_t deadline) override {
        Note();
        clock_.SleepUntilNanoseconds(deadline);
    }
    int drawnAtFirstSleep = -1;

private:
    void Note() {
        if (drawnAtFirstSleep < 0) drawnAtFirstSleep = item_.drawn;
    }
    platform::ManualClock& clock_;
    const StateItem& item_;
};

// What the script changed after a frame's picture (a row lit under the pointer by the step after
// the pointer's frame, a page put up after the last frame of its reveal) is drawn before the loop
// rests: the screen does not keep the old picture until the next input.
TEST_F(FrameLoopTest, ARestingWaitFirstDrawsWhatTheScriptDidAfterTheLastPicture) {
    int state = 0;
    StateItem item(&state);
    ASSERT_EQ(app.display.Insert(&item, 0, 0), 0);
    for (const uint8_t mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "single thread" : "worker thread");
        app.UseRunMode(mode);
        app.mainTaskList.Clear();
        ASSERT_EQ(app.RunFramePass(), -1);
        ASSERT_EQ(app.RunFramePass(), -1);  // a poll with no new input: nothing owes one more
        ASSERT_EQ(item.drawn, state);
        ++state;  // the script's step after the frame
        FirstSleepClock sleeps(clock, item);
        const ClockInstalled installed(sleeps, clock);
        const uint32_t start = platform::timeGetTime();
        ASSERT_EQ(app.RunFramePassResting(start + 1000), -1);
        EXPECT_EQ(sleeps.drawnAtFirstSleep, state);
        platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_REMOVE);
    }
    app.display.Remove(&item);
}

TEST_F(FrameLoopTest, WorkerStepsTheScriptOnceMorePerLateFrame) {
    struct Case {
        bool frameSkip;
        uint32_t lateBy;
        int result;  // MAIN yields once, then returns: one step gives 0, two or more -1
    } cases[] = {{false, 0, 0}, {false, 40, 0}, {true, 20, -1}, {true, 200, 0}};
    app.UseRunMode(1);
    for (const Case& c : cases) {
        Main({1, -1, "", true});
        ASSERT_EQ(app.RestartScripts(), 0);
        app.pacer.countSkips = c.frameSkip;
        app.pacer.SetRate(50, false);
        clock.AdvanceMs(20 + c.lateBy);
        EXPECT_EQ(app.StepFrame(), c.result) << c.frameSkip << " " << c.lateBy;
    }
    app.SetFatalError(1);
    EXPECT_EQ(app.StepFrame(), 1);
    app.ClearFatalError();
}

TEST(GameHarnessTest, RunsAGameFolderFrameByFrame) {
    GameHarness game;
    ASSERT_EQ(game.StartUp(), 0);
    EXPECT_EQ(game.app->saveFolder, game.folder.Engine() + "SAVEDATA\\");
    game.SetMain({1, -1, "", true});  // yields once, then returns
    EXPECT_EQ(game.RunFrames(5), 1);
    EXPECT_EQ(game.dialogs.ShownCount(), 0u);
}

}  // namespace
}  // namespace pmk
