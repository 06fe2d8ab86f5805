// The game in worker-thread mode as the executable runs it: the window thread
// pumps the headless backend while the frame loop and the script run on the
// worker. Built under ThreadSanitizer this is the test that finds races
// between the two threads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/app/GameMessages.h"
#include "adv/app/MessageBoxLayout.h"
#include "framework/app/WindowHost.h"
#include "framework/core/TaskBase.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/core/Clock.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDialogScript.h"
#include "tests/support/sample_game/SampleGame.h"

namespace pmk {
namespace {

using namespace testsupport;

constexpr platform::UINT kMsgEnterWait = platform::WM_USER + 41;
constexpr platform::UINT kMsgEndWait = platform::WM_USER + 42;
constexpr platform::UINT kMsgClick = platform::WM_USER + 43;

constexpr char kQuestion[] = "Clicked?";

// MAIN waits frame by frame for a left click, then asks a question through the
// window thread and ends.
std::vector<uint8_t> ClickThenAskMain() {
    SobAssembler a;
    a.Label("loop")
        .Op(5, {NativeRef(585), Ref("none"), Ref("clicked")})  // left button pressed
        .Op(30, {Named(Val(0), "clicked"), Ref("wait")})
        .Op(5, {NativeRef(797), Ref("ask"), Ref("answer")})  // a yes/no box
        .Op(1)
        .Label("wait")
        .Op(0)
        .Op(6, {Ref("loop")})
        .Data("none", {Val(0)})
        .Data("ask", {Ref("caption"), Ref("text"), Val(2)})
        .Data("answer", {Val(0)})
        .String("caption", "Game")
        .String("text", kQuestion);
    return a.Module();
}

// Counts the drawn frames (the effect list runs once per drawn frame).
class FrameCounter : public TaskBase {
public:
    explicit FrameCounter(std::atomic<int>* frames) : frames_(frames) {}
    int Update(uint32_t) override {
        ++*frames_;
        return 0;
    }
    void Finish() override {}

private:
    std::atomic<int>* frames_;
};

// Runs one function on the window thread when its message arrives.
template <class F>
class CallOnMessage : public MessageHandler {
public:
    explicit CallOnMessage(F f) : f_(std::move(f)) {}
    int Invoke(WindowMessage&) override {
        f_();
        return 0;
    }

private:
    F f_;
};

template <class F>
std::unique_ptr<MessageHandler> OnMessage(F f) {
    return std::make_unique<CallOnMessage<F>>(std::move(f));
}

// The user, played from the worker's loop: every step of the play is asked of
// the window thread by a posted message, and the next waits until the window
// thread has done it. The frame loop itself is the game's.
class WorkerGame : public GameApplication {
public:
    enum class Step { kFrames, kEnterWait, kInWait, kEndWait, kClick, kGaveUp };

    int OnStartupComplete() override {
        const int code = GameApplication::OnStartupComplete();
        if (code != 0) return code;
        effectTaskList.Add(new FrameCounter(&drawnFrames), 0, 0, 0);
        // The main thread's modal wait, as a dialog of its own would run it.
        mainHost.SetMessageHandler(kMsgEnterWait, OnMessage([this] {
            platform::HWND owner = MainWindow();
            ownerDisabledInWait = false;
            waitResult = WaitModal(&owner);
        }));
        mainHost.SetMessageHandler(kMsgEndWait, OnMessage([this] {
            ownerDisabledInWait = !platform::IsWindowEnabled(MainWindow());
            platform::HWND owner = MainWindow();
            EndWaitModal(&owner);
        }));
        mainHost.SetMessageHandler(kMsgClick, OnMessage([this] {
            platform::POINT p{100, 100};
            platform::ClientToScreen(MainWindow(), &p);
            platform::HeadlessInput::MoveMouse(p.x, p.y);
            platform::HeadlessInput::MouseButton(MainWindow(), 0, true);
            clicked = true;
        }));
        window = MainWindow();
        // The desktop gives the shown window the focus, and with it the input devices.
        platform::PostMessageA(window, platform::WM_ACTIVATE, 1, 0);
        return 0;
    }

    int MainLoopStep() override {
        const int result = GameApplication::MainLoopStep();
        if (result != 0) return result;
        if (std::chrono::steady_clock::now() > giveUpAt_ && step != Step::kGaveUp) {
            step = Step::kGaveUp;
            return 1;
        }
        switch (step.load()) {
        case Step::kFrames:
            if (drawnFrames < 5) break;
            framesBeforeWait = drawnFrames.load();
            Post(kMsgEnterWait);
            step = Step::kEnterWait;
            break;
        case Step::kEnterWait:
            // Only the worker acknowledges, and only once the window thread waits.
            if (ModalWaitState() != 2) break;
            Post(kMsgEndWait);
            step = Step::kInWait;
            break;
        case Step::kInWait:
            if (waitResult == 99) break;
            step = Step::kEndWait;
            break;
        case Step::kEndWait:
            framesBeforeClick = drawnFrames.load();
            Post(kMsgClick);
            step = Step::kClick;
            break;
        case Step::kClick:  // the script ends the game once it sees the press
        case Step::kGaveUp:
            break;
        }
        return 0;
    }

    void Post(platform::UINT message) { platform::PostMessageA(window, message, 0, 0); }

    std::atomic<Step> step{Step::kFrames};
    std::atomic<int> drawnFrames{0};
    std::atomic<int> framesBeforeWait{-1};
    std::atomic<int> framesBeforeClick{-1};
    std::atomic<int> waitResult{99};
    std::atomic<bool> ownerDisabledInWait{false};
    std::atomic<bool> clicked{false};
    // Set on the window thread before the worker starts.
    platform::HWND window = nullptr;

private:
    // A wall-clock bound on the play, so that a broken hand-over fails instead of hanging.
    std::chrono::steady_clock::time_point giveUpAt_ = std::chrono::steady_clock::now() + std::chrono::seconds(60);
};

// A game folder in worker-thread mode whose MAIN the test gives, on the injected clock, with the
// system's boxes scripted.
struct WorkerStage {
    explicit WorkerStage(std::vector<uint8_t> main) {
        WindowSettingsFields w;
        folder.WriteHostFile("SCRIPT/QL_APP.SYS", WindowSettingsFile(w));
        // Processes run side by side and a repeated run registers its window class again: each game
        // gets its own name, and with it its own instance lock and class.
        static int runs = 0;
        const std::string name = "Worker Game " + std::to_string(getpid()) + "-" + std::to_string(++runs);
        folder.WriteHostFile("SCRIPT/QL_APP.INF", AppInfoFile(1, 0, 0, {name, "Title", "", "", ""}));
        // Run mode 1: the frame loop on its own thread.
        folder.WriteHostFile("USER.CFG", UserConfigFile({1}, 2));
        files.files["SCRIPT\\MAIN.SOB"] = std::move(main);
        platform::HeadlessInput::Reset();
        platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_NOREMOVE);  // the window thread's queue
    }
    int Run(GameApplication& game) {
        game.scriptFiles = &files;
        const std::string commandLine = "/L" + folder.Host();
        return game.Run(nullptr, nullptr, commandLine.c_str(), platform::SW_SHOWNORMAL);
    }

    TempFolder folder;
    MemoryScriptFiles files;
    platform::ManualClock clock{10000};
    platform::ScopedClock scopedClock{&clock};
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogService scopedDialogs{&dialogs};
};

TEST(GameWorkerThread, FramesModalWaitClickAndShutdownAcrossTheTwoThreads) {
    WorkerStage stage(ClickThenAskMain());
    {
        WorkerGame game;
        EXPECT_EQ(stage.Run(game), 0);

        EXPECT_EQ(game.step.load(), WorkerGame::Step::kClick);
        EXPECT_GE(game.framesBeforeWait.load(), 5);
        // The wait ended by its end, with the owner disabled while it lasted.
        EXPECT_EQ(game.waitResult.load(), 0);
        EXPECT_TRUE(game.ownerDisabledInWait.load());
        EXPECT_EQ(game.ModalWaitState(), 0);
        // The game went on drawing after the wait, and ended only on the click.
        EXPECT_GE(game.framesBeforeClick.load(), game.framesBeforeWait.load());
        EXPECT_TRUE(game.clicked.load());
        EXPECT_FALSE(platform::IsWindow(game.window));
    }
    const auto shown = stage.dialogs.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kQuestion);
    // The settings were written back at the end: still worker mode.
    const auto settings = stage.folder.ReadHostFile("USER.CFG");
    ASSERT_GT(settings.size(), 2u);
    EXPECT_EQ(settings[2], 1);
}


// MAIN asks the window thread for the screen-mode switch and waits in its send until the switch
// is done (native 24, kind 4, synchronous), then ends.
std::vector<uint8_t> SwitchScreenAndWaitMain() {
    SobAssembler a;
    a.Op(5, {NativeRef(24), Ref("switch"), Ref("result")})
        .Op(1)
        .Data("switch", {Val(4), Val(1)})
        .Data("result", {Val(0)});
    return a.Module();
}

// Times each menu command on the window thread by the injected clock.
class TimedCommands : public GameApplication {
public:
    int OnStartupComplete() override {
        const int code = GameApplication::OnStartupComplete();
        if (code != 0) return code;
        mainHost.SetMessageHandler(platform::WM_COMMAND, std::make_unique<Timed>(*this));
        platform::PostMessageA(MainWindow(), platform::WM_ACTIVATE, 1, 0);
        return 0;
    }
    std::atomic<int> commands{0};
    std::atomic<uint32_t> longestMs{0};

private:
    struct Timed : MessageHandler {
        explicit Timed(TimedCommands& g) : game(g) {}
        int Invoke(WindowMessage& m) override {
            const uint32_t before = platform::timeGetTime();
            const int result = game.OnCommand(m);
            game.longestMs = std::max(game.longestMs.load(), platform::timeGetTime() - before);
            ++game.commands;
            return result;
        }
        TimedCommands& game;
    };
};

// A switch the worker asks for and waits on runs while the worker is held in its send: the window
// thread does not also wait for that worker to stop at a frame, which it never reaches.
TEST(GameWorkerThread, AScreenSwitchTheWorkerWaitsOnDoesNotWaitForTheWorker) {
    WorkerStage stage(SwitchScreenAndWaitMain());
    TimedCommands game;
    EXPECT_EQ(stage.Run(game), 0);
    EXPECT_EQ(game.commands.load(), 1);
    EXPECT_EQ(game.screenState.Mode(), 1) << "the switch to full screen did not run";
    // Waiting for a stop at a frame polls for two seconds of the clock before it gives up.
    EXPECT_LT(game.longestMs.load(), 500u);
    EXPECT_TRUE(stage.dialogs.Shown().empty());
}

// The injected clock, which also plays the user on the game's thread: the
// game reads the clock in every frame pass, also inside the script's own waits,
// which never return to the worker's loop until they end. Each reading there
// moves the clock a little, since a transition that holds the game's priority
// up redraws without sleeping until the next tick is due.
class PlayingClock : public platform::ManualClock, public platform::InputSchedule {
public:
    explicit PlayingClock(uint64_t startMs) : ManualClock(startMs) { platform::SetInputSchedule(this); }
    ~PlayingClock() override { platform::SetInputSchedule(nullptr); }
    uint64_t NowNanoseconds() override {
        if (!OnGameThread()) return ManualClock::NowNanoseconds();
        AdvanceMs(1);
        const uint64_t now = ManualClock::NowNanoseconds();
        if (play) play();
        return now;
    }
    // A resting game's event wait runs the clock to the player's next look, a frame on: the player
    // plays at the clock's readings.
    uint64_t NextActNanoseconds(uint64_t now) override { return now + 20000000u; }
    // Its input goes through the window's thread.
    bool TakeDirectInput() override { return false; }
    std::function<void()> play;

private:
    bool OnGameThread() const { return std::this_thread::get_id() != windowThread_; }
    std::thread::id windowThread_ = std::this_thread::get_id();
};

// The sample game as "pellmark /W" runs it: the player clicks through its pages
// for a while, then closes the window and answers the exit question.
class WorkerSample : public GameApplication {
public:
    static constexpr uint32_t kClickEveryMs = 400;
    static constexpr uint32_t kHoldMs = 60;
    static constexpr uint32_t kCloseAfterMs = 8000;

    int PreInitialize() override {
        const int code = GameApplication::PreInitialize();
        if (code == 0) engineSettings.SetRunMode(1);
        return code;
    }
    int OnStartupComplete() override {
        const int code = GameApplication::OnStartupComplete();
        if (code != 0) return code;
        mainHost.SetMessageHandler(kMsgClick, OnMessage([this] {
            platform::POINT p{200, 100};
            platform::ClientToScreen(MainWindow(), &p);
            platform::HeadlessInput::MoveMouse(p.x, p.y);
            platform::HeadlessInput::MouseButton(MainWindow(), 0, down_.load());
        }));
        window_ = MainWindow();
        platform::PostMessageA(window_, platform::WM_ACTIVATE, 1, 0);
        return 0;
    }
    // On the game's thread, at each reading of the clock.
    void Play() {
        if (closed || playing_) return;
        playing_ = true;
        Act();
        playing_ = false;
    }

private:
    void Act() {
        const uint32_t now = platform::timeGetTime();
        if (start_ == 0) start_ = now;
        const uint32_t at = now - start_;
        gaveUp = std::chrono::steady_clock::now() > giveUpAt_;
        if (at >= kCloseAfterMs || gaveUp) {
            closed = true;
            platform::PostMessageA(window_, platform::WM_CLOSE, 0, 0);
            return;
        }
        const bool down = at % kClickEveryMs < kHoldMs;
        if (down == down_) return;
        down_ = down;
        platform::PostMessageA(window_, kMsgClick, 0, 0);
        if (down) ++clicks;
    }

public:
    std::atomic<bool> closed{false};
    std::atomic<bool> gaveUp{false};
    std::atomic<int> clicks{0};

private:
    platform::HWND window_ = nullptr;
    bool playing_ = false;
    uint32_t start_ = 0;
    std::atomic<bool> down_{false};
    std::chrono::steady_clock::time_point giveUpAt_ = std::chrono::steady_clock::now() + std::chrono::seconds(60);
};

TEST(GameWorkerThread, SampleGamePlaysAndClosesInWorkerMode) {
    TempFolder folder;
    ASSERT_TRUE(WriteSampleGame(folder.Host()));

    PlayingClock clock{10000};
    platform::ScopedClock scopedClock{&clock};
    ScopedFakeFonts fonts;
    platform::ScriptedDialogs dialogs;  // the system's boxes: none may be shown
    platform::ScopedDialogService scopedDialogs{&dialogs};
    // The exit question, drawn in the game's window, answered yes.
    testsupport::WindowDialogScript windowDialogs;
    windowDialogs.Answer(kBoxYes);
    platform::HeadlessInput::Reset();
    platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_NOREMOVE);
    {
        WorkerSample game;
        clock.play = [&game] { game.Play(); };
        const std::string commandLine = "/L" + folder.Host();
        EXPECT_EQ(game.Run(nullptr, nullptr, commandLine.c_str(), platform::SW_SHOWNORMAL), 0);
        clock.play = nullptr;
        EXPECT_FALSE(game.gaveUp.load());
        EXPECT_TRUE(game.closed.load());
        EXPECT_GE(game.clicks.load(), 10);
    }
    const std::string exitQuestion(gamemsg::kAskExit);
    const std::string exitTail = exitQuestion.substr(exitQuestion.find('\n'));
    EXPECT_TRUE(dialogs.Shown().empty());
    const auto& shown = windowDialogs.Dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(exitTail), std::string::npos) << shown[0].text;
    // The end wrote the settings into the save folder.
    bool written = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder.Host()))
        written = written || e.path().filename() == "APP_CFG.DAT";
    EXPECT_TRUE(written);
}

}  // namespace
}  // namespace pmk
