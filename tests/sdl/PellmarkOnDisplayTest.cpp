// The executable on a display: it takes the desktop backend and ends as it does headless.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/SettingsFiles.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

TEST(PellmarkOnDisplay, RunsOnTheDesktopAndEndsWithStartUpsCode) {
    testsupport::TempFolder game;
    testsupport::WindowSettingsFields w;
    w.width = 640;
    w.height = 480;
    game.WriteHostFile("Script/QL_APP.SYS", testsupport::WindowSettingsFile(w));
    game.WriteHostFile("Script/ql_app.inf",
                       testsupport::AppInfoFile(1, 0, 0, {"Pmk Display Test", "Title", "", "", ""}));
    game.WriteHostFile("User.Cfg", testsupport::UserConfigFile({0, 1, 1, 1, 1, 1}, 0));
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

}  // namespace
}  // namespace pmk
