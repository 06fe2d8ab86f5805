#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "platform/files/PathModel.h"
#include "tests/support/HostConditions.h"
#include "tests/support/TempFolder.h"

namespace {

using pmk::testsupport::TempFolder;
using namespace platform;

// "ソ" in Shift-JIS: its trail byte is 0x5C, the backslash.
const std::string kSo = "\x83\x5C";
const std::string kSoUtf8 = "\xE3\x82\xBD";

std::string ReadAll(const std::string& enginePath) {
    HFILE f = CreateFileA(enginePath.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (f == HFILE_ERROR) return "<open failed>";
    char buf[256];
    uint32_t n = 0;
    ReadFile(f, buf, sizeof buf, &n);
    CloseHandle(f);
    return std::string(buf, n);
}

TEST(PathModel, OpensUpperCaseFileThroughLowerCaseEnginePath) {
    TempFolder dir;
    dir.WriteHostFile("SCRIPT/QL_APP.SYS", "app data");
    EXPECT_EQ(ReadAll(dir.EnginePath("script\\ql_app.sys")), "app data");
    EXPECT_EQ(ReadAll(dir.EnginePath("Script/Ql_App.Sys")), "app data");
}

TEST(PathModel, ShiftJisNameWithBackslashTrailByteRoundTrips) {
    TempFolder dir;
    std::string name = "a" + kSo + "b.txt";
    HFILE f = CreateFileA(dir.EnginePath(name).c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(f, HFILE_ERROR);
    uint32_t written = 0;
    ASSERT_TRUE(WriteFile(f, "so", 2, &written));
    CloseHandle(f);

    // On disk it is one UTF-8 name in the folder itself, not a sub-folder "a\x83".
    EXPECT_TRUE(dir.HostExists("a" + kSoUtf8 + "b.txt"));
    EXPECT_EQ(ReadAll(dir.EnginePath(name)), "so");

    WIN32_FIND_DATAA data;
    HFIND find = FindFirstFileA(dir.EnginePath("*.txt").c_str(), &data);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(std::string(data.cFileName), name);
    FindClose(find);
}

struct ResolveCase {
    const char* label;
    std::string path;  // appended to the temp folder's engine path unless absolute
    bool absolute;
    uint32_t error;
    std::string hostSuffix;  // expected host path below the temp folder
};

TEST(PathModel, ResolvesEnginePaths) {
    TempFolder dir;
    dir.WriteHostFile("Data/File.bin", "x");
    const ResolveCase cases[] = {
        {"backslashes", "data\\file.bin", false, 0, "/Data/File.bin"},
        {"forward slashes", "DATA/FILE.BIN", false, 0, "/Data/File.bin"},
        {"doubled separators", "data\\\\/file.bin", false, 0, "/Data/File.bin"},
        {"dot and dot-dot inside", "data\\.\\..\\data\\file.bin", false, 0, "/Data/File.bin"},
        {"missing file", "data\\none.bin", false, ERROR_FILE_NOT_FOUND, ""},
        {"missing folder", "none\\file.bin", false, ERROR_PATH_NOT_FOUND, ""},
        {"other drive", "C:\\windows", true, ERROR_PATH_NOT_FOUND, ""},
        {"network share", "\\\\server\\share\\x", true, ERROR_PATH_NOT_FOUND, ""},
        {"dot-dot past the root", "Z:\\..\\tmp", true, ERROR_PATH_NOT_FOUND, ""},
        {"unconvertible name", "data\\\x85\x40.bin", false, ERROR_INVALID_NAME, ""},
    };
    for (const auto& c : cases) {
        std::string host;
        std::string path = c.absolute ? c.path : dir.EnginePath(c.path);
        EXPECT_EQ(ResolveHostPath(path, PathLookup::Existing, &host), c.error) << c.label;
        if (c.error == 0) {
            EXPECT_EQ(host, dir.Host() + c.hostSuffix) << c.label;
        }
    }
}

// A folder that may not be entered hides nothing: what is in it is denied, not missing, so a caller
// does not take it for an empty folder.
TEST(PathModel, NamesInAFolderThatMayNotBeEnteredAreDenied) {
    TempFolder dir;
    dir.WriteHostFile("Locked/File.bin", "x");
    ::chmod(dir.Host().c_str(), 0755);
    const std::string locked = dir.Host() + "/Locked";
    const struct {
        const char* label;
        const char* path;
        PathLookup lookup;
    } cases[] = {
        {"a file there", "locked\\file.bin", PathLookup::Existing},
        {"a name to create", "locked\\new.bin", PathLookup::Creatable},
        {"below a folder in it", "locked\\sub\\file.bin", PathLookup::Existing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const int r = pmk::testsupport::WithFolderMode(locked, 0, [&] {
            std::string host;
            return static_cast<int>(ResolveHostPath(dir.EnginePath(c.path), c.lookup, &host));
        });
        EXPECT_EQ(r, static_cast<int>(ERROR_ACCESS_DENIED));
    }
    // The folder itself is there.
    const int attributes = pmk::testsupport::WithFolderMode(locked, 0, [&] {
        return static_cast<int>(GetFileAttributesA(dir.EnginePath("locked").c_str()));
    });
    EXPECT_EQ(static_cast<uint32_t>(attributes) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    const int error = pmk::testsupport::WithFolderMode(locked, 0, [&] {
        GetFileAttributesA(dir.EnginePath("locked\\file.bin").c_str());
        return static_cast<int>(GetFileError());
    });
    EXPECT_EQ(error, static_cast<int>(ERROR_ACCESS_DENIED));
}

TEST(PathModel, RelativePathsResolveAgainstHostCurrentFolder) {
    TempFolder dir;
    // "あ" ends in 0x82, a Shift-JIS lead byte: the host folder must still split at its '/'.
    const std::string a = "\xE3\x81\x82";
    dir.WriteHostFile(a + "/Sub/F.txt", "x");
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir((dir.Host() + "/" + a).c_str()), 0);
    std::string host;
    uint32_t e = ResolveHostPath("sub\\f.txt", PathLookup::Existing, &host);
    ASSERT_EQ(::chdir(saved), 0);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(host, dir.Host() + "/" + a + "/Sub/F.txt");
}

TEST(PathModel, RootAndDriveLetterCaseResolve) {
    std::string host;
    EXPECT_EQ(ResolveHostPath("z:\\", PathLookup::Existing, &host), 0u);
    EXPECT_EQ(host, "/");
    EXPECT_EQ(ResolveHostPath("\\tmp", PathLookup::Existing, &host), 0u);
    EXPECT_EQ(host, "/tmp");
}

TEST(PathModel, ExactCaseWinsOverFoldedMatch) {
    TempFolder dir;
    dir.WriteHostFile("readme.TXT", "lower");
    dir.WriteHostFile("README.TXT", "upper");
    EXPECT_EQ(ReadAll(dir.EnginePath("README.TXT")), "upper");
    EXPECT_EQ(ReadAll(dir.EnginePath("readme.TXT")), "lower");
}

TEST(PathModel, CreateKeepsGivenNameAndReusesExistingCase) {
    TempFolder dir;
    dir.WriteHostFile("Save/USER.CFG", "old");
    HFILE f = CreateFileA(dir.EnginePath("save\\user.cfg").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
    ASSERT_NE(f, HFILE_ERROR);
    uint32_t n = 0;
    WriteFile(f, "new", 3, &n);
    CloseHandle(f);
    EXPECT_EQ(dir.ReadHostFile("Save/USER.CFG"), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_FALSE(dir.HostExists("Save/user.cfg"));

    f = CreateFileA(dir.EnginePath("save\\New.Dat").c_str(), GENERIC_WRITE, 0, CREATE_NEW, 0);
    ASSERT_NE(f, HFILE_ERROR);
    CloseHandle(f);
    EXPECT_TRUE(dir.HostExists("Save/New.Dat"));
}

TEST(PathModel, HostPathsBecomeDriveZ) {
    std::string engine;
    ASSERT_TRUE(HostToEnginePath("/home/" + kSoUtf8 + "/game", &engine));
    EXPECT_EQ(engine, "Z:\\home\\" + kSo + "\\game");
    ASSERT_TRUE(HostToEnginePath("/", &engine));
    EXPECT_EQ(engine, "Z:\\");
    EXPECT_FALSE(HostToEnginePath("relative/path", &engine));
    // A file the game is given by name needs a name the game can spell.
    EXPECT_FALSE(HostToEnginePath("/odd\\name", &engine));
    EXPECT_FALSE(HostToEnginePath("/emoji\xF0\x9F\x98\x80", &engine));
}

// A folder whose path has a name Shift-JIS cannot spell is a drive of its own: the game in it is
// read, its saves are written and listed, ".." stops at the drive, and messages show the host
// path with '?' for what Shift-JIS lacks. Names it can spell stay on Z:.
TEST(PathModel, FoldersShiftJisCannotSpellAreDrivesOfTheirOwn) {
    struct Case {
        const char* label;
        std::string name;   // of the folder that holds the game
        std::string shown;  // that name in a message
        bool ownDrive;
    } cases[] = {
        {"an accented letter", "caf\xC3\xA9", "caf?", true},
        {"an emoji", "emoji\xF0\x9F\x98\x80", "emoji?", true},
        {"bytes that are not UTF-8", "bad\xFF\xFE", "bad??", true},
        {"a backslash", "back\\slash", "back\\slash", true},
        {"a wave dash Shift-JIS reads back as another", "\xE3\x80\x9C", "\x81\x60", true},
        {"Japanese", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", "\x83\x51\x81\x5B\x83\x80", false},
        {"spaces", "my games", "my games", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder dir;
        dir.WriteHostFile(c.name + "/Game/SCRIPT/MAIN.SOB", "main");
        std::string game, again, host;
        ASSERT_TRUE(HostToEnginePath(dir.Host() + "/" + c.name + "/Game", &game));
        EXPECT_EQ(game[0] != 'Z', c.ownDrive) << game;
        EXPECT_EQ(game.substr(game.size() - 5), "\\Game");
        ASSERT_TRUE(HostToEnginePath(dir.Host() + "/" + c.name + "/Game", &again));
        EXPECT_EQ(again, game);
        // The folder itself is the drive's root.
        ASSERT_TRUE(HostFolderToEnginePath(dir.Host() + "/" + c.name, &again));
        EXPECT_EQ(again, c.ownDrive ? game.substr(0, 3) : game.substr(0, game.size() - 5));
        EXPECT_EQ(ReadAll(game + "\\script\\main.sob"), "main");

        const std::string save = game + "\\SaveData\\SAVE001.DAT";
        ASSERT_TRUE(CreateDirectoryA((game + "\\SaveData").c_str()));
        ASSERT_TRUE(WriteFileAtomically(save.c_str(), "slot", 4));
        EXPECT_EQ(dir.ReadHostFile(c.name + "/Game/SaveData/SAVE001.DAT"), (std::vector<uint8_t>{'s', 'l', 'o', 't'}));
        WIN32_FIND_DATAA data;
        HFIND find = FindFirstFileA((game + "\\SaveData\\*.DAT").c_str(), &data);
        ASSERT_NE(find, nullptr);
        EXPECT_EQ(std::string(data.cFileName), "SAVE001.DAT");
        FindClose(find);

        ASSERT_EQ(ResolveHostPath(game + "\\..\\Game\\SCRIPT", PathLookup::Existing, &host), ERROR_SUCCESS);
        EXPECT_EQ(host, dir.Host() + "/" + c.name + "/Game/SCRIPT");
        if (c.ownDrive) {
            EXPECT_EQ(ResolveHostPath(game + "\\..\\..", PathLookup::Existing, &host), ERROR_PATH_NOT_FOUND);
        }
        EXPECT_EQ(HostPathForDisplay(game + "\\SaveData\\"), dir.Host() + "/" + c.shown + "/Game/SaveData/");
        EXPECT_EQ(HostPathForDisplay(game + "\\gone\\x"), dir.Host() + "/" + c.shown + "/Game/gone/x");
    }
}

TEST(PathModel, ModuleFileNameOfExecutableIsEnginePath) {
    char path[260];
    uint32_t n = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(n, 2u);
    EXPECT_EQ(std::strncmp(path, "Z:\\", 3), 0);
    EXPECT_NE(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
    char tiny[4];
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 0u);
}

}  // namespace

namespace {

// What a message shows of an engine path: the host path, in the case found on disk; folders keep
// their closing separator; what names no host place is spelt in host form all the same.
TEST(PathModel, PathsForDisplayAreTheHostsOwn) {
    TempFolder dir;
    dir.MakeHostFolder("Game SaveData");
    dir.MakeHostFolder(kSoUtf8);
    const std::string host = dir.Host();
    const std::string hostSjis = host;  // a temporary folder's name is plain ASCII
    struct Case {
        const char* name;
        std::string engine, shown;
    } cases[] = {
        {"a folder, its case as on disk", dir.EnginePath("game savedata\\"), hostSjis + "/Game SaveData/"},
        {"a file not there yet", dir.EnginePath("Game SaveData\\USER.CFG"), hostSjis + "/Game SaveData/USER.CFG"},
        {"a name whose trail byte is a backslash", dir.EnginePath(kSo + "\\x"), hostSjis + "/" + kSo + "/x"},
        {"missing folders on the way", dir.EnginePath("gone\\away\\"), hostSjis + "/gone/away/"},
        {"another drive stays", "C:\\Windows", "C:\\Windows"},
        {"a relative name stays", "SCRIPT\\MAIN.SOB", "SCRIPT\\MAIN.SOB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HostPathForDisplay(c.engine), c.shown);
    }
}

}  // namespace
