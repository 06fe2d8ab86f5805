// The sample game's writer: the folder is the whole new game, whatever stood there before.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/SobAssembler.h"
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

// An option is not a folder to write a game into: help is printed, an unknown option refused, and
// nothing is written either way.
TEST(PellmarkSample, OptionsAreNotTakenForTheFolder) {
    namespace fs = std::filesystem;
    struct Case {
        const char* args;
        int exit;
    } cases[] = {{"--help", 0}, {"-h", 0}, {"--bogus", 2}, {"-x game", 2}, {"--animated-cursor", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        testsupport::TempFolder parent;
        const std::string cmd = "cd '" + parent.Host() + "' && timeout 120 " + PELLMARK_SAMPLE_EXE + " " + c.args +
                                " >out.txt 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exit);
        int entries = 0;
        for (const auto& e : fs::directory_iterator(parent.Host())) entries += e.path().filename() == "out.txt" ? 0 : 1;
        EXPECT_EQ(entries, 0);
        const std::vector<uint8_t> out = parent.ReadHostFile("out.txt");
        EXPECT_NE(std::string(out.begin(), out.end()).find("usage: pellmark-sample"), std::string::npos);
    }
}

// A rebuild rewrites the game folder: the player's saves and settings must live
// in the documents folder xdg-user-dir names, not in the game.
TEST(PellmarkSample, SavesGoToTheDocumentsFolderTheDesktopNames) {
    namespace fs = std::filesystem;
    const std::string docs = "\xE3\x83\x89\xE3\x82\xAD\xE3\x83\xA5\xE3\x83\xA1\xE3\x83\xB3\xE3\x83\x88";
    testsupport::TempFolder parent;
    const std::string game = parent.Host() + "/game", home = parent.Host() + "/home";
    ASSERT_EQ(RunWriter(game), 0);
    // A main script that ends at once, so the run is only start-up and shutdown.
    parent.WriteHostFile("game/SCRIPT/MAIN.SOB", testsupport::EndingMainModule());
    parent.WriteHostFile("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/" + docs + "\"\n");
    const std::string cmd = "env -u XDG_DOCUMENTS_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME='" + home +
                            "' timeout 60 " + PELLMARK_EXE + " /HEADLESS /L '" + game + "' >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(fs::path(home) / docs / "PMKSAMPLE SaveData" / "USER.CFG"));
    EXPECT_FALSE(fs::exists(fs::path(game) / "SAVEDATA"));
    EXPECT_FALSE(fs::exists(fs::path(home) / "Documents"));
}

}  // namespace
}  // namespace pmk
