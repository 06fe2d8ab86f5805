// The sample game's writer: the folder is the whole new game, whatever stood there before.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

int RunWriter(const std::string& args) {
    const std::string cmd = "timeout 120 " + std::string(PELLMARK_SAMPLE_EXE) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PellmarkSample, WritesTheWholeGameInPlaceOfWhatWasThere) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool before;         // a folder with a stray file stands there first
        const char* suffix;  // how the folder is named on the command line
    } cases[] = {
        {"a new folder", false, ""},
        {"over an old game", true, ""},
        {"named with a trailing slash", true, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder parent;
        const fs::path game = fs::path(parent.Host()) / "game";
        if (c.before) parent.WriteHostFile("game/STRAY.TXT", std::string("left from before"));
        ASSERT_EQ(RunWriter(game.string() + c.suffix), 0);
        EXPECT_TRUE(fs::exists(game / "SCRIPT" / "MAIN.SOB"));
        EXPECT_TRUE(fs::exists(game / "BG" / "TITLE.OZG"));
        EXPECT_FALSE(fs::exists(game / "STRAY.TXT"));
        // Nothing of the fresh or the old tree is left beside it.
        int entries = 0;
        for (const auto& e : fs::directory_iterator(parent.Host())) entries += e.path().filename() == "game" ? 0 : 1;
        EXPECT_EQ(entries, 0);
    }
    EXPECT_EQ(RunWriter(""), 2);
}

}  // namespace
}  // namespace pmk
