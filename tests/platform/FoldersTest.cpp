/*
 * Checks temp-file and special-folder calls with Win32 names against a host that follows the XDG
 * conventions. Each test makes a fresh TempFolder, points environment variables at its host path,
 * calls the API, and compares the answer with the engine's spelling of that same folder. The
 * environment therefore decides every expected result, and must be set before the call under test.
 * Host names are UTF-8 while the answers come back in CP932, so non-ASCII names are converted
 * before they are compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/FileApi.h"
#include "platform/files/Folders.h"
#include "platform/text/CodePage.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

using pmk::testsupport::ScopedEnv;
using pmk::testsupport::TempFolder;
using namespace platform;

TEST(Folders, TempFileNamesAreUniqueAndCreated) {
    TempFolder dir;
    ScopedEnv tmp("TMPDIR", dir.Host());
    char folder[260];
    ASSERT_EQ(GetTempPathA(sizeof folder, folder), dir.Engine().size());
    EXPECT_EQ(std::string(folder), dir.Engine());
    char tiny[3];
    // A buffer too small for the path gives 0, not the length that would have been needed.
    EXPECT_EQ(GetTempPathA(sizeof tiny, tiny), 0u);

    char a[260], b[260];
    // Number 0 asks for a free number and creates the file. Of "QLFX" the name keeps three
    // characters, so both calls compete for names starting with "QLF" and must still differ.
    ASSERT_NE(GetTempFileNameA(folder, "QLFX", 0, a), 0u);
    ASSERT_NE(GetTempFileNameA(folder, "QLF", 0, b), 0u);
    EXPECT_STRNE(a, b);
    const std::string nameA = a + dir.Engine().size();
    EXPECT_EQ(nameA.substr(0, 3), "QLF");
    EXPECT_EQ(nameA.substr(nameA.size() - 4), ".TMP");
    EXPECT_NE(GetFileAttributesA(a), INVALID_FILE_ATTRIBUTES);

    // A nonzero number goes into the name as upper-case hex and comes back as the result: 0x1A2B
    // gives QLF1A2B.TMP.
    EXPECT_EQ(GetTempFileNameA(folder, "QLF", 0x1A2B, a), 0x1A2Bu);
    EXPECT_EQ(std::string(a), dir.Engine() + "QLF1A2B.TMP");
    EXPECT_EQ(GetFileAttributesA(a), INVALID_FILE_ATTRIBUTES);  // a given number creates nothing
}

TEST(Folders, SpecialFoldersFollowXdgAndAreCreated) {
    TempFolder dir;
    // The trailing slash must not show in the answer, which is compared with plain "data".
    ScopedEnv data("XDG_DATA_HOME", dir.Host() + "/data/");
    ScopedEnv home("HOME", dir.Host());
    ScopedEnv docs("XDG_DOCUMENTS_DIR", dir.Host() + "/docs");
    ScopedEnv config("XDG_CONFIG_HOME", "");
    char out[260];
    ASSERT_TRUE(SHGetSpecialFolderPathA(out, CSIDL_APPDATA, true));
    EXPECT_EQ(std::string(out), dir.EnginePath("data"));
    EXPECT_TRUE(dir.HostExists("data"));
    // Must come before the creating call below: without the create flag a missing folder is a
    // failure.
    EXPECT_FALSE(SHGetSpecialFolderPathA(out, CSIDL_PERSONAL, false));
    ASSERT_TRUE(SHGetSpecialFolderPathA(out, CSIDL_PERSONAL, true));
    EXPECT_EQ(std::string(out), dir.EnginePath("docs"));
    ASSERT_TRUE(SHGetSpecialFolderPathA(out, CSIDL_DESKTOP, true));
    EXPECT_EQ(std::string(out), dir.EnginePath("Desktop"));
    // An unknown folder number fails even when creation is asked for.
    EXPECT_FALSE(SHGetSpecialFolderPathA(out, 0x7777, true));
}

// Without the variables the user folders are where xdg-user-dir finds them:
// on a Japanese desktop the documents folder is ~/ドキュメント.
TEST(Folders, UserFoldersComeFromUserDirsWhenTheVariablesAreUnset) {
    const std::string docsName = "\xE3\x83\x89\xE3\x82\xAD\xE3\x83\xA5\xE3\x83\xA1\xE3\x83\xB3\xE3\x83\x88";
    TempFolder dir;
    ScopedEnv home("HOME", dir.Host());
    ScopedEnv docs("XDG_DOCUMENTS_DIR", "");
    ScopedEnv desktop("XDG_DESKTOP_DIR", "");
    ScopedEnv pictures("XDG_PICTURES_DIR", "");
    struct Case {
        const char* label;
        std::string configHome;  // "" : ~/.config
        std::string lines;
        int csidl;
        std::string expected;  // host path below dir
    } cases[] = {
        {"documents below $HOME", "",
         "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/" + docsName + "\"\n", CSIDL_PERSONAL, docsName},
        {"an absolute path, under XDG_CONFIG_HOME", dir.Host() + "/cfg",
         "XDG_PICTURES_DIR=\"" + dir.Host() + "/Bilder\"\n", CSIDL_MYPICTURES, "Bilder"},
        {"the last line wins, escapes undone", "",
         "XDG_DESKTOP_DIR=\"$HOME/old\"\n  XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", CSIDL_DESKTOP, "My \"Desk\""},
        {"a relative path is ignored", "", "XDG_DOCUMENTS_DIR=\"docs\"\n", CSIDL_PERSONAL, "Documents"},
        {"no line for it", "", "XDG_MUSIC_DIR=\"$HOME/m\"\n", CSIDL_PERSONAL, "Documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        // The file must lie where the case's XDG_CONFIG_HOME points: "cfg" here matches the "/cfg"
        // in the table, and an empty value means .config.
        dir.WriteHostFile((c.configHome.empty() ? ".config" : "cfg") + std::string("/user-dirs.dirs"), c.lines);
        char out[260];
        ASSERT_TRUE(SHGetSpecialFolderPathA(out, c.csidl, true));
        EXPECT_TRUE(dir.HostExists(c.expected));
        std::string engineName;
        ASSERT_TRUE(Utf8ToCp932(c.expected, &engineName));
        EXPECT_EQ(std::string(out), dir.EnginePath(engineName));
        // Both places are cleared so that no later case reads this one's lines; removing the file
        // that isn't there does nothing.
        std::remove((dir.Host() + "/.config/user-dirs.dirs").c_str());
        std::remove((dir.Host() + "/cfg/user-dirs.dirs").c_str());
    }
    // A variable that is set wins over the file: "set" is expected, not "other".
    ScopedEnv set("XDG_DOCUMENTS_DIR", dir.Host() + "/set");
    dir.WriteHostFile(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/other\"\n");
    char out[260];
    ASSERT_TRUE(SHGetSpecialFolderPathA(out, CSIDL_PERSONAL, true));
    EXPECT_EQ(std::string(out), dir.EnginePath("set"));
}

}  // namespace
