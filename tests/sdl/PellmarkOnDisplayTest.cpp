// The executable on a display: it takes the desktop backend and ends as it does headless.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "adv/app/DialogPanelPainter.h"
#include "tests/sdl/XScreen.h"
#include "tests/support/HostDoorsGame.h"
#include "tests/support/ScenarioAssembler.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TobWriter.h"
#include "tests/support/sample_game/SampleGame.h"
#include "tests/support/typed_name_game/TypedNameGame.h"

namespace pmk {
namespace {

// A 640 x 480 game without a main script, named name, with the window titled title.
void WriteGameWithoutMain(const testsupport::TempFolder& game, const std::string& name, const std::string& title) {
    testsupport::WindowSettingsFields w;
    w.width = 640;
    w.height = 480;
    game.WriteHostFile("Script/QL_APP.SYS", testsupport::WindowSettingsFile(w));
    game.WriteHostFile("Script/ql_app.inf", testsupport::AppInfoFile(1, 0, 0, {name, title, "", "", ""}));
    game.WriteHostFile("User.Cfg", testsupport::UserConfigFile({0, 1, 1, 1, 1, 1}, 0));
}

TEST(PellmarkOnDisplay, RunsOnTheDesktopAndEndsWithStartUpsCode) {
    testsupport::TempFolder game;
    WriteGameWithoutMain(game, "Pmk Display Test", "Title");
    game.WriteHostFile("Script/MAIN.SOB", testsupport::EndingMainModule());
    for (const char* mode : {"", " /W"}) {
        SCOPED_TRACE(mode);
        std::string cmd = std::string(PELLMARK_EXE) + " /L " + game.Host() + mode + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string output;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
        int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_EQ(output.find("running headless"), std::string::npos) << output;
    }
}

// The game on the folder, in a process of its own; -1 when none could be made.
pid_t StartGame(const testsupport::TempFolder& game) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(PELLMARK_EXE, PELLMARK_EXE, "/L", game.Host().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// SIGTERM ends the session even while a box waits for the player: the
// settings are saved as at any session end, and the box goes too.
TEST(PellmarkOnDisplay, SigtermEndsTheSessionWhileABoxIsUp) {
    testsupport::TempFolder game;
    // No MAIN: a box says so and waits.
    WriteGameWithoutMain(game, "Pmk Term Box", "Pmk Term Window");
    const pid_t child = StartGame(game);
    ASSERT_GT(child, 0);
    const unsigned long box = xtest::WaitForWindow("Pmk Term Box", 30000);
    EXPECT_NE(box, 0ul);
    ::kill(child, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 200 && done == 0; ++i) {
        done = ::waitpid(child, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    EXPECT_EQ(done, child) << "still running 20 s after SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(game.HostExists("SAVEDATA/APP_CFG.DAT"));
    EXPECT_EQ(xtest::WaitForWindow("Pmk Term Box", 2000), 0ul) << "the box outlived the game";
}

// A game killed outright takes its box with it: a box left behind would keep
// the game's single-instance lock, and the next start would end at once.
TEST(PellmarkOnDisplay, AKilledGameLeavesNoBoxBehind) {
    testsupport::TempFolder game;
    WriteGameWithoutMain(game, "Pmk Kill Box", "Pmk Kill Window");
    const pid_t child = StartGame(game);
    ASSERT_GT(child, 0);
    ASSERT_NE(xtest::WaitForWindow("Pmk Kill Box", 30000), 0ul);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    bool gone = false;
    for (int i = 0; i < 50 && !gone; ++i) {
        gone = xtest::WaitForWindow("Pmk Kill Box", 0) == 0;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(gone) << "the box outlived the game";
}

// The sample game named name (the window's title) with the product title title, whose title
// scenario is only the given command stream (null: the sample's own).
void WriteSampleWithTitleScenario(const testsupport::TempFolder& game, const std::string& name,
                                  const std::string& title, const testsupport::ScenarioAssembler* scenario) {
    ASSERT_TRUE(testsupport::WriteSampleGame(game.Host()));
    game.WriteHostFile("SCRIPT/QL_APP.INF", testsupport::AppInfoFile(1, 0, 0, {name, title, "", "", ""}));
    if (!scenario) return;
    testsupport::TobSpec spec;
    spec.labels = {{"START", 0}};
    spec.code = scenario->Code();
    game.WriteHostFile("SCRIPT/TITLE.TOB", testsupport::WriteTob(spec).bytes);
}

// mode: "" single thread, "/W" the worker thread.
pid_t StartGameWithRuntime(const testsupport::TempFolder& game, const std::string& runtime, int errFd = -1,
                           const std::string& mode = "") {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        if (errFd >= 0) ::dup2(errFd, 2);
        if (!mode.empty())
            ::execl(PELLMARK_EXE, PELLMARK_EXE, mode.c_str(), "/L", game.Host().c_str(), static_cast<char*>(nullptr));
        else
            ::execl(PELLMARK_EXE, PELLMARK_EXE, "/L", game.Host().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// The exit code once the process ended within ms; -1 when it did not.
int WaitForExit(pid_t child, int ms) {
    int status = 0;
    for (int waited = 0; waited <= ms; waited += 50) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

void Kill(pid_t child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// A scenario that jumps to itself and never waits still lets the close box through: the exit
// question comes up in the window and its default answer ends the game, on the main thread and
// on the worker thread.
TEST(PellmarkOnDisplay, TheCloseBoxEndsAScenarioThatJumpsToItself) {
    for (const char* mode : {"", "/W"}) {
        SCOPED_TRACE(mode);
        testsupport::TempFolder game, runtime;
        testsupport::ScenarioAssembler loop;
        loop.Label("loop").Record(1, {testsupport::Target("loop")}).End();
        WriteSampleWithTitleScenario(game, "Pmk Loop Game", "Pmk Loop Window", &loop);
        const pid_t child = StartGameWithRuntime(game, runtime.Host(), -1, mode);
        ASSERT_GT(child, 0);
        const unsigned long window = xtest::WaitForWindow("Pmk Loop Game", 30000);
        if (window == 0) Kill(child);
        ASSERT_NE(window, 0ul);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // well inside the loop by now
        ASSERT_TRUE(xtest::PressCloseBox(window));
        int code = -1;
        const std::string id = std::to_string(window);
        for (int attempt = 0; attempt < 5 && code == -1; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            xtest::Xdotool("windowfocus --sync " + id + " keydown Return sleep 0.15 keyup Return");
            code = WaitForExit(child, 3000);
        }
        if (code == -1) Kill(child);
        EXPECT_EQ(code, 0) << "the close box did not end the game";
    }
}

// Starts the game as StartGameWithRuntime does and waits for its window, titled title: its X id, or 0
// when none came (the game is then ended).
unsigned long StartAndFindWindow(const testsupport::TempFolder& game, const testsupport::TempFolder& runtime,
                                 const std::string& mode, const std::string& title, pid_t* child) {
    *child = StartGameWithRuntime(game, runtime.Host(), -1, mode);
    if (*child <= 0) return 0;
    const unsigned long window = xtest::WaitForWindow(title, 30000);
    if (window == 0) Kill(*child);
    return window;
}

// A 640 x 480 game with a maximise box whose main script shows the system cursor (its settings, which
// leave pointer moves undispatched, hide it at start), sets it to shape 14 (the engine's pointer with
// its waiting disc) and then waits frame after frame.
void WriteCursorGame(const testsupport::TempFolder& game, const std::string& name) {
    testsupport::WindowSettingsFields w;
    w.style = 0x00CB0000;  // caption, system menu, minimise and maximise boxes
    game.WriteHostFile("Script/QL_APP.SYS", testsupport::WindowSettingsFile(w));
    game.WriteHostFile("Script/ql_app.inf", testsupport::AppInfoFile(1, 0, 0, {name, name, "", "", ""}));
    game.WriteHostFile("User.Cfg", testsupport::UserConfigFile({0, 1, 1, 1, 1, 1}, 0));
    testsupport::SobAssembler main;
    main.Op(5, {testsupport::NativeRef(581), testsupport::Ref("shown"), testsupport::Ref("r")})
        .Op(5, {testsupport::NativeRef(579), testsupport::Ref("shape"), testsupport::Ref("r")})
        .Label("frame")
        .Op(0)
        .Op(6, {testsupport::Ref("frame")})
        .Data("shown", {testsupport::Val(1)})
        .Data("shape", {testsupport::Val(14)})
        .Data("r", {testsupport::Val(0)});
    game.WriteHostFile("Script/MAIN.SOB", main.Module());
}

// The script's cursor is the one the desktop shows over the window: the window asks the game for
// its shape as the pointer comes over it. Its blue disc is in no cursor of the desktop's.
TEST(PellmarkOnDisplay, TheScriptsCursorShowsOverTheWindow) {
    for (const char* mode : {"", "/W"}) {
        SCOPED_TRACE(mode);
        testsupport::TempFolder game, runtime;
        WriteCursorGame(game, "Pmk Cursor Game");
        pid_t child = -1;
        const unsigned long window = StartAndFindWindow(game, runtime, mode, "Pmk Cursor Game", &child);
        ASSERT_NE(window, 0ul);
        auto discShown = [] {
            xtest::Picture pointer;
            if (!xtest::PointerPicture(&pointer)) return false;
            return std::find(pointer.pixels.begin(), pointer.pixels.end(), 0xFF4080FFu) != pointer.pixels.end();
        };
        bool shown = false;
        // Off the window and back over it, until the script has set its shape (its first frames).
        for (int i = 0; i < 100 && !shown; ++i) {
            xtest::Geometry g;
            if (!xtest::WindowPlace(window, &g)) continue;
            xtest::Xdotool("mousemove 0 0 mousemove " + std::to_string(g.x + g.width / 2 + i % 7) + " " +
                           std::to_string(g.y + g.height / 2));
            for (int j = 0; j < 5 && !shown; ++j) {
                shown = discShown();
                if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        Kill(child);
        EXPECT_TRUE(shown) << "the script's cursor never showed over the window";
    }
}

// The window manager's maximise is the game's maximise box: the game takes the whole screen.
TEST(PellmarkOnDisplay, TheWindowManagersMaximiseTakesTheFullScreen) {
    if (!xtest::WindowManagerRuns()) GTEST_SKIP() << "only a window manager maximises";
    for (const char* mode : {"", "/W"}) {
        SCOPED_TRACE(mode);
        testsupport::TempFolder game, runtime;
        WriteCursorGame(game, "Pmk Maximise Game");
        pid_t child = -1;
        const unsigned long window = StartAndFindWindow(game, runtime, mode, "Pmk Maximise Game", &child);
        ASSERT_NE(window, 0ul);
        ASSERT_TRUE(xtest::RequestMaximise("Pmk Maximise Game"));
        const xtest::Geometry screen = xtest::ScreenSize();
        xtest::Geometry g;
        bool whole = false;
        for (int i = 0; i < 150 && !whole; ++i) {
            whole = xtest::WindowPlace(window, &g) && g.x == 0 && g.y == 0 && g.width == screen.width &&
                    g.height == screen.height;
            if (!whole) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        Kill(child);
        EXPECT_TRUE(whole) << "the window stayed at " << g.x << "," << g.y << " " << g.width << "x" << g.height;
    }
}

// A 640 x 480 game whose main script ends once Return is pressed, read frame by frame.
void WriteReturnEndsGame(const testsupport::TempFolder& game, const std::string& name) {
    game.WriteHostFile("Script/QL_APP.SYS", testsupport::WindowSettingsFile({}));
    game.WriteHostFile("Script/ql_app.inf", testsupport::AppInfoFile(1, 0, 0, {name, name, "", "", ""}));
    game.WriteHostFile("User.Cfg", testsupport::UserConfigFile({0, 1, 1, 1, 1, 1}, 0));
    testsupport::SobAssembler main;
    main.Label("loop")
        .Op(5, {testsupport::NativeRef(572), testsupport::Ref("returnKey"), testsupport::Ref("pressed")})
        .Op(30, {testsupport::Named(testsupport::Val(0), "pressed"), testsupport::Ref("wait")})
        .Op(1)
        .Label("wait")
        .Op(0)
        .Op(6, {testsupport::Ref("loop")})
        .Data("returnKey", {testsupport::Val(0x1C)});
    game.WriteHostFile("Script/MAIN.SOB", main.Module());
}

// A key the player presses while the keyboard is with no window reaches the window under the
// pointer: the game, inactive, does not take it. Once the game has the keyboard, the same key ends it.
TEST(PellmarkOnDisplay, AKeyPressedWhileTheGameIsInactiveDoesNotReachIt) {
    if (xtest::WindowManagerRuns()) GTEST_SKIP() << "a window manager gives the keyboard to a window";
    for (const char* mode : {"", "/W"}) {
        SCOPED_TRACE(mode);
        testsupport::TempFolder game, runtime;
        WriteReturnEndsGame(game, "Pmk Inactive Game");
        pid_t child = -1;
        const unsigned long window = StartAndFindWindow(game, runtime, mode, "Pmk Inactive Game", &child);
        ASSERT_NE(window, 0ul);
        xtest::Geometry g;
        if (!xtest::WindowPlace(window, &g)) Kill(child);
        ASSERT_GT(g.width, 0);
        const std::string over = "mousemove " + std::to_string(g.x + g.width / 2) + " " + std::to_string(g.y + g.height / 2);
        ASSERT_TRUE(xtest::Xdotool("windowfocus --sync " + std::to_string(window)));
        ASSERT_TRUE(xtest::FocusTheRoot());
        ASSERT_TRUE(xtest::Xdotool(over));
        // The game takes a lost keyboard as leaving after a short grace.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_TRUE(xtest::Xdotool("keydown Return sleep 0.15 keyup Return"));
        EXPECT_EQ(WaitForExit(child, 2000), -1) << "the game took a key pressed while it was inactive";
        int code = -1;
        for (int attempt = 0; attempt < 5 && code == -1; ++attempt) {
            xtest::Xdotool("windowfocus --sync " + std::to_string(window) + " sleep 0.3 keydown Return sleep 0.15 keyup Return");
            code = WaitForExit(child, 3000);
        }
        if (code == -1) Kill(child);
        EXPECT_EQ(code, 0) << "Return with the keyboard did not end the game";
    }
}

// A second start brings the running game's window to the front, says so on stderr and ends with 3.
TEST(PellmarkOnDisplay, ASecondStartBringsTheFirstForward) {
    testsupport::TempFolder game, runtime;
    WriteSampleWithTitleScenario(game, "Pmk Raise Game", "Pmk Raise Window", nullptr);
    const pid_t first = StartGameWithRuntime(game, runtime.Host());
    ASSERT_GT(first, 0);
    const unsigned long window = xtest::WaitForWindow("Pmk Raise Game", 30000);
    ASSERT_NE(window, 0ul);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // Another window takes the front and the focus.
    const pid_t other = ::fork();
    if (other == 0) {
        ::execlp("xmessage", "xmessage", "-title", "Pmk Cover", "-geometry", "900x700+0+0", "covering",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(other, 0);
    const unsigned long cover = xtest::WaitForWindow("Pmk Cover", 10000);
    if (cover == 0) Kill(other);
    ASSERT_NE(cover, 0ul);
    ASSERT_TRUE(xtest::Xdotool("windowfocus --sync " + std::to_string(cover)));
    ASSERT_NE(xtest::FocusedTopLevel(), window);

    char errPath[] = "/tmp/pmk_second_XXXXXX";
    const int errFd = ::mkstemp(errPath);
    ASSERT_GE(errFd, 0);
    const pid_t second = StartGameWithRuntime(game, runtime.Host(), errFd);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExit(second, 20000), 3);
    ::close(errFd);
    std::string err;
    if (FILE* f = std::fopen(errPath, "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) err.append(buf, n);
        std::fclose(f);
    }
    ::unlink(errPath);
    EXPECT_NE(err.find("Pmk Raise Game is already running; its window is brought to the front"), std::string::npos)
        << err;
    // In front: it has the focus, lies above the cover and, under a window manager, is its active window.
    const bool managed = xtest::WindowManagerRuns();
    auto inFront = [&] {
        return xtest::FocusedTopLevel() == window && xtest::StackedAbove(window, cover) &&
               (!managed || xtest::ActiveWindow() == window);
    };
    bool raised = false;
    for (int i = 0; i < 100 && !raised; ++i) {
        raised = inFront();
        if (!raised) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(raised) << "the running game's window did not come to the front: focus on "
                        << xtest::FocusedTopLevel() << ", active " << xtest::ActiveWindow() << ", above the cover "
                        << xtest::StackedAbove(window, cover) << " (game " << window << ", cover " << cover << ")";
    Kill(first);
    Kill(other);
}

// A game asks to run a host command: the question comes up on the desktop; Return takes its
// default, No, and nothing runs; Left then Return says yes, and the command runs. The start-up log
// says which. On the main thread and on the worker thread.
TEST(PellmarkOnDisplay, AHostCommandRunsOnlyOnThePlayersYes) {
    for (const char* mode : {"", "/W"}) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (yes ? " yes" : " no"));
            testsupport::TempFolder root, runtime;
            testsupport::HostDoorsSandbox box(root);
            box.WriteGame({{161, "touch " + box.OutsideEngine("made")}}, 0, "Pmk Door Box");
            testsupport::ScopedEnv path("PATH", box.PathWithOpener());
            const pid_t child = ::fork();
            if (child == 0) {
                ::setenv("XDG_RUNTIME_DIR", runtime.Host().c_str(), 1);
                if (*mode)
                    ::execl(PELLMARK_EXE, PELLMARK_EXE, mode, "/L", box.game.c_str(), static_cast<char*>(nullptr));
                else
                    ::execl(PELLMARK_EXE, PELLMARK_EXE, "/L", box.game.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ASSERT_GT(child, 0);
            // The question is captioned with the game's name, as its window is: it is the window
            // beside the game's that takes the keyboard.
            const unsigned long window = xtest::WaitForWindow("Pmk Door Box", 30000);
            unsigned long question = 0;
            for (int i = 0; window && i < 600 && !question; ++i) {
                const unsigned long focused = xtest::FocusedTopLevel();
                if (focused && focused != window)
                    question = focused;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (question == 0) Kill(child);
            ASSERT_NE(question, 0ul) << "no question came up";
            EXPECT_FALSE(root.HostExists("outside/made")) << "it ran before the answer";
            const std::string id = std::to_string(question);
            xtest::Xdotool("windowfocus --sync " + id + " key " + (yes ? "Left Return" : "Return"));
            const int code = WaitForExit(child, 30000);
            if (code == -1) Kill(child);
            EXPECT_EQ(code, 0);
            EXPECT_EQ(root.HostExists("outside/made"), yes);
            const std::string said = std::string(yes ? "The player allowed" : "The player did not allow") +
                                     " the game to run: touch " + box.Outside("made") + "\r\n";
            EXPECT_NE(box.Log().find(said), std::string::npos) << box.Log();
        }
    }
}

// Waits up to ms for done.
bool WaitUntil(const std::function<bool()>& done, int ms) {
    for (int waited = 0; waited <= ms; waited += 50) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A name typed in the real window, on the main thread and on the worker thread: capitals typed
// while the scripts attach the window run none of the menu bar's Shift commands (Shift+V's version
// dialog would take the name meant for the text-input dialog), and the name entered there reaches
// the scripts, which make a folder of it and show it in an OK box.
TEST(PellmarkOnDisplay, ANameTypedInTheWindowReachesTheScripts) {
    constexpr int kWidth = testsupport::SampleGameFacts::kWidth, kHeight = testsupport::SampleGameFacts::kHeight;
    // Long enough to see the scene and type in it on a loaded machine.
    constexpr int32_t kTypingWaitMs = 6000;
    const std::vector<uint32_t> scene = testsupport::SampleSceneBackgroundPixels();
    const std::pair<const char*, const char*> plays[] = {{"", "Aoi"}, {"/W", "KAI"}};
    for (const auto& play : plays) {
        const std::string mode = play.first, name = play.second;
        SCOPED_TRACE(mode);
        testsupport::TempFolder game, runtime;
        ASSERT_TRUE(testsupport::WriteTypedNameGame(game.Host(), 0, kTypingWaitMs));
        game.WriteHostFile("SCRIPT/QL_APP.INF",
                           testsupport::AppInfoFile(1, 0, 0, {"Pmk Name Game", "Pmk Name Window", "", "", ""}));
        const pid_t child = StartGameWithRuntime(game, runtime.Host(), -1, mode);
        ASSERT_GT(child, 0);
        const unsigned long window = xtest::WaitForWindow("Pmk Name Game", 30000);
        if (window == 0) Kill(child);
        ASSERT_NE(window, 0ul);
        const std::string id = std::to_string(window);
        // The client area lies below the menu bar.
        auto client = [&](int x, int y, int w, int h) {
            xtest::Geometry g;
            if (!xtest::WindowPlace(window, &g)) return std::vector<uint32_t>{};
            return xtest::Grab(g.x + x, g.y + g.height - kHeight + y, w, h);
        };
        // The scenario's wait has begun once its background shows: the scripts have attached.
        constexpr int kAtX = kWidth / 2, kAtY = kHeight / 2;
        const bool waiting = WaitUntil(
            [&] {
                const std::vector<uint32_t> p = client(kAtX, kAtY, 1, 1);
                const uint32_t want = scene[size_t(kAtY) * kWidth + kAtX];
                if (p.empty()) return false;
                for (int shift : {0, 8, 16})
                    if (std::abs(int((p[0] >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 2) return false;
                return true;
            },
            30000);
        if (!waiting) Kill(child);
        ASSERT_TRUE(waiting) << "the scene never showed";
        ASSERT_TRUE(xtest::Xdotool("windowfocus --sync " + id + " type --delay 80 AoiGLUVZ", 10));
        // The next dialog: its caption strip in the middle of the client area.
        const bool asked = WaitUntil(
            [&] {
                const std::vector<uint32_t> p = client(0, kHeight / 2 - 60, kWidth, 60);
                return std::count_if(p.begin(), p.end(), [](uint32_t c) { return (c & 0xFFFFFF) == kPanelCaption; }) >
                       100;
            },
            kTypingWaitMs + 30000);
        if (!asked) Kill(child);
        ASSERT_TRUE(asked) << "no dialog asked";
        ASSERT_TRUE(xtest::Xdotool("windowfocus --sync " + id + " type --delay 80 " + name, 10));
        ASSERT_TRUE(xtest::Xdotool("windowfocus --sync " + id + " key Return", 10));
        const bool made = WaitUntil([&] { return game.HostExists(name); }, 20000);
        EXPECT_TRUE(made) << "the scripts made no folder named " << name;
        // The scripts' box, answered.
        int code = -1;
        for (int attempt = 0; attempt < 5 && code == -1 && made; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            xtest::Xdotool("windowfocus --sync " + id + " key Return");
            code = WaitForExit(child, 3000);
        }
        if (code == -1) Kill(child);
        EXPECT_EQ(code, 0);
    }
}

// What a run of the executable left: its exit code (128 + N for signal N, -1 while it runs) and stderr.
struct GameRun {
    pid_t pid = -1;
    std::string errPath;
    int code = -1;
    std::string err;
};

// Starts pellmark with ARGS, DISPLAY set to display (null: unset) and its own runtime folder; its
// stderr goes to a file beside the runtime folder.
GameRun StartWithDisplay(const std::vector<std::string>& args, const char* display, const std::string& runtime) {
    GameRun run;
    run.errPath = runtime + "/stderr.txt";
    run.pid = ::fork();
    if (run.pid == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        if (display) {
            ::setenv("DISPLAY", display, 1);
        } else {
            ::unsetenv("DISPLAY");
        }
        const int fd = ::open(run.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) ::dup2(fd, 2);
        std::vector<char*> argv = {const_cast<char*>(PELLMARK_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(PELLMARK_EXE, argv.data());
        ::_exit(127);
    }
    return run;
}

// Waits up to ms for the run to end (killing it past that) and reads its stderr.
void Finish(GameRun& run, int ms) {
    run.code = WaitForExit(run.pid, ms);
    if (run.code == -1) Kill(run.pid);
    if (FILE* f = std::fopen(run.errPath.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) run.err.append(buf, n);
        std::fclose(f);
    }
}

// A display no server answers on: no socket and no server's lock file for its number.
std::string DisplayWithoutServer() {
    for (int n = 4711;; ++n) {
        const std::string number = std::to_string(n);
        if (::access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0 &&
            ::access(("/tmp/.X" + number + "-lock").c_str(), F_OK) != 0)
            return ":" + number;
    }
}

// Without /HEADLESS a display that cannot be opened ends the start with a line saying so, and not
// with a game played unseen (its sounds heard, its one-copy lock held); with no display named at
// all the game runs headless, as on a machine without one.
TEST(PellmarkOnDisplay, ADisplayThatCannotBeOpenedEndsTheStart) {
    testsupport::TempFolder game;
    WriteGameWithoutMain(game, "Pmk No Display", "Title");
    game.WriteHostFile("Script/MAIN.SOB", testsupport::EndingMainModule());
    const std::string dead = DisplayWithoutServer();
    struct Case {
        const char* label;
        const char* display;
        int code;
        std::string line;
    } cases[] = {
        {"a display naming no server", dead.c_str(), 1,
         "pellmark: the game ended with code 1: the display " + dead + " cannot be opened"},
        {"no display", nullptr, 0, "pellmark: running headless: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempFolder runtime;
        GameRun run = StartWithDisplay({"/L", game.Host()}, c.display, runtime.Host());
        ASSERT_GT(run.pid, 0);
        Finish(run, 20000);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
    }
}

// While one lives, the X helpers look at another display than the suite's.
class ScopedDisplay {
public:
    explicit ScopedDisplay(const std::string& display) : old_(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") {
        ::setenv("DISPLAY", display.c_str(), 1);
    }
    ~ScopedDisplay() { ::setenv("DISPLAY", old_.c_str(), 1); }

private:
    std::string old_;
};

// Whether the game's window came up on the display and its picture was drawn and held still,
// within ms.
bool PictureShownOn(const std::string& display, const std::string& title, int ms) {
    ScopedDisplay on(display);
    if (xtest::WaitForWindow(title, ms) == 0) return false;
    const std::vector<uint32_t> bare = xtest::Grab(0, 0, 1280, 1024);
    std::vector<uint32_t> last = bare;
    for (int waited = 0; waited <= ms; waited += 200) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::vector<uint32_t> now = xtest::Grab(0, 0, 1280, 1024);
        if (now != bare && now == last) return true;
        last = now;
    }
    return false;
}

// The display's server ends mid-game: the game saves what a logout saves (its settings, the read
// log) and ends with 1 and its own line, where the X library would end it at once, unsaved.
TEST(PellmarkOnDisplay, TheDisplayGoingAwayEndsTheGameSaved) {
    for (const std::string mode : {"", "/W"}) {
        SCOPED_TRACE(mode.empty() ? "single thread" : mode);
        testsupport::TempFolder game, runtime;
        WriteSampleWithTitleScenario(game, "Pmk Lost Display", "Pmk Lost Window", nullptr);
        xtest::OwnServer server;
        ASSERT_GT(server.pid, 0);
        std::vector<std::string> args = {"/L", game.Host()};
        if (!mode.empty()) args.insert(args.begin(), mode);
        GameRun run = StartWithDisplay(args, server.display.c_str(), runtime.Host());
        ASSERT_GT(run.pid, 0);
        // Mid-game: the title drawn in the window.
        if (!PictureShownOn(server.display, "Pmk Lost Display", 30000)) {
            Kill(run.pid);
            FAIL() << "no title shown";
        }
        ASSERT_FALSE(game.HostExists("SAVEDATA/APP_CFG.DAT"));
        ASSERT_FALSE(game.HostExists("SAVEDATA/TEXT_LOG.DAT"));
        server.End();
        Finish(run, 20000);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_NE(run.err.find("pellmark: the game ended with code 1: the connection to the display was lost"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(game.HostExists("SAVEDATA/APP_CFG.DAT"));
        EXPECT_TRUE(game.HostExists("SAVEDATA/TEXT_LOG.DAT"));
    }
}

}  // namespace
}  // namespace pmk
