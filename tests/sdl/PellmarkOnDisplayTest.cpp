// The executable on a display: it takes the desktop backend and ends as it does headless.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/sdl/XScreen.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TempFolder.h"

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

}  // namespace
}  // namespace pmk
