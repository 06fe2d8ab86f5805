// The executable started on a game folder, headless, as a user would run it.
#include <gtest/gtest.h>

#include "platform/text/CodePage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "adv/app/GameMessages.h"
#include "platform/text/CodePage.h"
#include "tests/support/HostDoorsGame.h"
#include "tests/support/QvkWriter.h"
#include "tests/support/ScenarioAssembler.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TobWriter.h"
#include "tests/support/sample_game/SampleGame.h"

namespace pmk {
namespace {

using testsupport::SobAssembler;
using testsupport::TempFolder;

struct Outcome {
    int exitCode;
    std::string output;    // stderr: the headless boxes as "[caption] text"
    std::string headless;  // the line saying why no window is shown, when it runs headless
};

constexpr char kHeadlessNotice[] = "pellmark: running headless: ";

Outcome RunCommand(const std::string& command) {
    // Bounded, so a start-up that hangs fails the test instead of stalling the run.
    std::string cmd = "timeout 60 " + command + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    Outcome o{-1, ""};
    if (!p) return o;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.output.append(buf, n);
    int status = pclose(p);
    size_t at = o.output.find(kHeadlessNotice);
    if (at != std::string::npos) {
        size_t end = o.output.find('\n', at);
        end = end == std::string::npos ? o.output.size() : end + 1;
        o.headless = o.output.substr(at, end - at);
        o.output.erase(at, end - at);
    }
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

Outcome RunPellmark(const std::string& args) { return RunCommand(std::string(PELLMARK_EXE) + " " + args); }

// Processor time (user and system) a child has used so far; -1 once it is gone.
double ProcessorSeconds(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return -1;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th, stime the 15th.
    const char* p = std::strrchr(buf, ')');
    unsigned long utime = 0, stime = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Polls until done() or the bound in seconds of wall time passes.
template <typename F>
bool WaitFor(F done, int boundSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void WriteGame(const TempFolder& game, uint8_t runMode) {
    testsupport::WindowSettingsFields w;
    w.width = 800;
    w.height = 600;
    game.WriteHostFile("Script/QL_APP.SYS", testsupport::WindowSettingsFile(w));
    game.WriteHostFile(
        "Script/ql_app.inf",
        testsupport::AppInfoFile(
            1, 0, 0, {"Pmk Exe Test " + game.Host().substr(game.Host().rfind('/') + 1), "Title", "", "", ""}));
    game.WriteHostFile("User.Cfg", testsupport::UserConfigFile({runMode, 1, 1, 1, 1, 1}, 0));
    game.WriteHostFile("Script/MAIN.SOB", testsupport::EndingMainModule());
}

TEST(Pellmark, StartsAndEndsOnAGameFolderInBothRunModes) {
    for (uint8_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        TempFolder game;
        WriteGame(game, mode);
        Outcome o = RunPellmark("/L " + game.Host());
        EXPECT_EQ(o.exitCode, 0) << o.output;
        EXPECT_EQ(o.output, "");
        EXPECT_NE(o.headless, "");  // the suite's SDL has only its dummy display
    }
}

TEST(Pellmark, AnAbsoluteFolderIsTheGameFolderNotASwitch) {
    // An absolute path starts with a slash, as the engine's switches do.
    TempFolder game;
    WriteGame(game, 0);
    ASSERT_EQ(game.Host()[0], '/');
    for (const std::string& args : {game.Host(), game.Host() + " /HEADLESS", "/HEADLESS " + game.Host(),
                                    "/W " + game.Host() + " /HEADLESS", "/L " + game.Host() + " /HEADLESS",
                                    "/l" + game.Host() + " /HEADLESS"}) {
        Outcome o = RunPellmark(args);
        EXPECT_EQ(o.exitCode, 0) << args << "\n" << o.output;
        EXPECT_EQ(o.output, "") << args;
    }
}

TEST(Pellmark, AWindowsPixelLibraryInTheGameFolderIsLeftAlone) {
    TempFolder game;
    WriteGame(game, 0);
    game.WriteHostFile("tvpgl.dll", std::string("MZ: a Windows module, not an ELF one"));
    Outcome o = RunPellmark("/L " + game.Host() + " /HEADLESS");
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_EQ(o.output, "");
}

TEST(Pellmark, HeadlessSwitchKeepsItOffTheDisplay) {
    TempFolder game;
    WriteGame(game, 0);
    Outcome o = RunPellmark("/L " + game.Host() + " /HEADLESS");
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_EQ(o.headless, std::string(kHeadlessNotice) + "/HEADLESS given\n");
}

TEST(Pellmark, MissingSettingsFilesEndWithTheirMessages) {
    // "アプリケーション設定ファイルの読み込みに失敗"
    const std::string appData =
        "\x83"
        "A\x83v\x83\x8A\x83P\x81[\x83V\x83\x87\x83\x93\x90\xDD\x92\xE8\x83t\x83@\x83"
        "C\x83\x8B\x82\xCC\x93\xC7"
        "\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s";
    // "環境設定ファイルの読み込みに失敗"
    const std::string userConfig =
        "\x8A\xC2\x8B\xAB\x90\xDD\x92\xE8\x83t\x83@\x83"
        "C\x83\x8B\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s";
    // Boxes without a dialog service are printed to the terminal as UTF-8.
    auto printed = [](const std::string& sjis) {
        std::string utf8;
        EXPECT_TRUE(platform::Cp932ToUtf8(sjis, &utf8));
        return utf8;
    };
    TempFolder empty;
    Outcome o = RunPellmark("/L " + empty.Host());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.output.find(printed(appData)), std::string::npos) << o.output;

    TempFolder noUser;
    WriteGame(noUser, 0);
    std::remove((noUser.Host() + "/User.Cfg").c_str());
    o = RunPellmark("/L " + noUser.Host());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.output.find(printed(userConfig)), std::string::npos) << o.output;
}

TEST(Pellmark, ApplicationDataFromTheScriptArchive) {
    TempFolder game;
    testsupport::WindowSettingsFields w;
    testsupport::QvkOptions options;
    std::vector<testsupport::QvkEntrySpec> entries = {
        {"ql_app.inf",
         testsupport::AppInfoFile(1, 0, 0, {"Pmk Archive Test " + game.Host().substr(game.Host().rfind('/') + 1)}),
         true},
        {"ql_app.sys", testsupport::WindowSettingsFile(w), false},
        {"main.sob", testsupport::EndingMainModule(), true},
    };
    ASSERT_TRUE(testsupport::WriteQvkFile(game.Host() + "/SCRIPT.QVK", testsupport::BuildQvk(options, entries).bytes));
    game.WriteHostFile("USER.CFG", testsupport::UserConfigFile({0, 1, 1, 1, 1, 1}, 0));
    Outcome o = RunPellmark("/L " + game.Host());
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_EQ(o.output, "");
}

TEST(Pellmark, AGameWithoutAMainScriptSaysSo) {
    // "メインスクリプトを開けません"
    const std::string missing =
        "\x83\x81\x83"
        "C\x83\x93\x83X\x83N\x83\x8A\x83v\x83g\x82\xF0\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1";
    std::string printed;
    ASSERT_TRUE(platform::Cp932ToUtf8(missing, &printed));
    for (uint8_t mode : {0, 1}) {
        TempFolder game;
        WriteGame(game, mode);
        std::remove((game.Host() + "/Script/MAIN.SOB").c_str());
        Outcome o = RunPellmark("/L " + game.Host() + " /HEADLESS");
        EXPECT_NE(o.output.find(printed), std::string::npos) << int{mode} << ": " << o.output;
    }
}

// A launcher tells a broken game from a finished one by the exit code alone.
TEST(Pellmark, BrokenScriptsEndWithTheirMessageAndANonZeroCode) {
    auto printed = [](const char* sjis) {
        std::string utf8;
        EXPECT_TRUE(platform::Cp932ToUtf8(sjis, &utf8));
        return utf8;
    };
    SobAssembler fault;
    fault.Op(0x7FFF);  // no such instruction
    SobAssembler ending;
    ending.Op(1);
    const std::vector<uint8_t> pastItsEnd = SobAssembler(ending).AddRelocation(SobAssembler::kSelf, 0, 8).Module();
    struct Case {
        const char* label;
        const char* file;  // replaced, or removed when bytes is empty
        std::vector<uint8_t> bytes;
        int exitCode;
        const char* message;
        std::string line = {};  // the terminal line that names the cause
    } cases[] = {
        {"no MAIN", "Script/MAIN.SOB", {}, 3, gamemsg::kMainMissing},
        {"a broken MAIN", "Script/MAIN.SOB", {'S', 'O', 'B', '9', 0, 0}, 4, gamemsg::kMainBroken},
        {"a debug build of MAIN", "Script/MAIN.SOB", SobAssembler::WithMagic("SOB0", ending.Block({0, true})), 5,
         gamemsg::kMainDebug, "cannot be linked: the relocation section does not end after the fifth list"},
        {"a MAIN that points past its image", "Script/MAIN.SOB", pastItsEnd, 5, gamemsg::kMainBroken,
         "cannot be linked: self reference 0 at 0 points to 8, past the end of its 4-byte image"},
        {"a broken name table", "Script/SOB_INIT.DAT", {1, 0, 0, 0, 0xFF}, 2, gamemsg::kInitFileFailed},
        {"a fault in MAIN", "Script/MAIN.SOB", fault.Module(), 3, gamemsg::kBadScript},
    };
    for (uint8_t mode : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (mode ? " (worker)" : ""));
            TempFolder game;
            WriteGame(game, mode);
            if (c.bytes.empty()) {
                std::remove((game.Host() + "/" + c.file).c_str());
            } else {
                game.WriteHostFile(c.file, c.bytes);
            }
            Outcome o = RunPellmark("/L " + game.Host() + " /HEADLESS");
            EXPECT_EQ(o.exitCode, c.exitCode) << o.output;
            EXPECT_NE(o.output.find(printed(c.message)), std::string::npos) << o.output;
            EXPECT_NE(o.output.find(c.line), std::string::npos) << o.output;
        }
    }
}

// A main script that runs its steps one after another and ends: a scenario named, or, for the
// names below, a save of slot 0, its load, or a resumed run.
constexpr char kSaveSlot[] = "<save>";
constexpr char kLoadSlot[] = "<load>";
constexpr char kResume[] = "<resume>";
std::vector<uint8_t> RunsScenarios(const std::vector<std::string>& names) {
    using testsupport::Named;
    using testsupport::NativeRef;
    using testsupport::Ref;
    using testsupport::Val;
    testsupport::SobAssembler a;
    // The scenes build on a memory canvas, as the sample's do.
    a.Op(5, {NativeRef(241), Ref("noArgs"), Ref("r")})
        .Op(32, {Ref("r"), Ref("screen")})
        .Op(5, {NativeRef(239), Ref("canvasArgs"), Ref("r")})
        .Op(32, {Ref("r"), Ref("next")})
        .Op(5, {NativeRef(253), Ref("sceneCanvases"), Ref("r")})
        .Op(5, {NativeRef(791), Ref("initArgs"), Ref("r")});
    for (size_t i = 0; i < names.size(); ++i) {
        const int native = names[i] == kSaveSlot ? 43 : names[i] == kLoadSlot ? 44 : 793;
        a.Op(5, {NativeRef(native), Ref("run" + std::to_string(i)), Ref("r")});
    }
    a.Op(5, {NativeRef(792), Ref("noArgs"), Ref("r")}).Op(1);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string run = "run" + std::to_string(i), name = "name" + std::to_string(i);
        if (names[i] == kSaveSlot || names[i] == kLoadSlot) {
            a.Data(run, {Val(0), Val(0)});
        } else if (names[i] == kResume) {
            a.Data(run, {Val(-1), Val(0)});
        } else {
            a.Data(run, {Val(0), Ref(name)}).String(name, names[i]);
        }
    }
    a.Data("noArgs", {Val(0)})
        .Data("initArgs", {Val(0), Val(0), Val(0)})
        .Data("canvasArgs",
              {Val(testsupport::SampleGameFacts::kWidth), Val(testsupport::SampleGameFacts::kHeight), Val(32), Val(1)})
        .Data("sceneCanvases", {Named(Val(0), "screen"), Named(Val(0), "next")})
        .Data("r", {Val(0)});
    return a.Module();
}

// A scenario the main script cannot start is noticed, and the script hears of it and may go
// on. A game that ended on such a failure, no scenario loading after it, is a failed game: a
// non-zero code and a terminal line that says why; one that got over it ends with 0.
TEST(Pellmark, AScenarioThatCannotLoadFailsTheGameOnlyWhenTheGameEndsOnIt) {
    const std::string longName(120, 'N');
    struct Case {
        const char* label;
        std::vector<std::string> runs;  // empty: the sample's own main script, its title removed
        std::string failed;             // the scenario that cannot load
        bool endsOnIt;
    } cases[] = {
        {"the title missing", {}, "TITLE", true},
        {"a missing scenario, then the title", {"NOPE", "TITLE"}, "NOPE", false},
        {"a name too long, then the title", {longName, "TITLE"}, longName, false},
        {"the title, then a missing scenario", {"TITLE", "NOPE"}, "NOPE", true},
        // The saved run's scenario comes back from its file with the load.
        {"a missing scenario, then a saved run loaded and resumed", {"TITLE", "NOPE", kLoadSlot, kResume}, "NOPE",
         false},
        {"a missing scenario, then a saved run loaded", {"TITLE", "NOPE", kLoadSlot}, "NOPE", false},
        {"a saved run resumed, then a missing scenario", {"TITLE", kLoadSlot, kResume, "NOPE"}, "NOPE", true},
        {"a missing scenario, then a load of no save", {"NOPE", kLoadSlot, kResume}, "NOPE", true},
    };
    const std::string prefix = "pellmark: the game ended with code 7: a scenario failed and none loaded since: ";
    // "TGSスクリプト「%s」のロードに失敗。"
    auto notice = [](const std::string& name) {
        return "TGS\u30b9\u30af\u30ea\u30d7\u30c8\u300c" + name + "\u300d\u306e\u30ed\u30fc\u30c9\u306b\u5931\u6557";
    };
    for (const char* worker : {"", " /W"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + worker);
            TempFolder game;
            ASSERT_TRUE(testsupport::WriteSampleGame(game.Host()));
            if (c.runs.empty()) {
                std::remove((game.Host() + "/SCRIPT/TITLE.TOB").c_str());
            } else {
                game.WriteHostFile("SCRIPT/MAIN.SOB", RunsScenarios(c.runs));
                // A title that saves its run in slot 0 and ends as soon as it starts: nobody is
                // there to pick from it.
                testsupport::SobAssembler save;
                save.Op(5, {testsupport::NativeRef(43), testsupport::Ref("slot"), testsupport::Ref("r")})
                    .Op(1)
                    .Data("slot", {testsupport::Val(0), testsupport::Val(0)})
                    .Data("r", {testsupport::Val(0)});
                testsupport::TobSpec title;
                title.labels = {{"START", 0}};
                title.code = testsupport::ScenarioAssembler().Script(save).End().Code();
                game.WriteHostFile("SCRIPT/TITLE.TOB", testsupport::WriteTob(title).bytes);
            }
            Outcome o = RunPellmark("/L " + game.Host() + " /HEADLESS" + worker);
            EXPECT_NE(o.output.find(notice(c.failed)), std::string::npos) << o.output;
            EXPECT_EQ(o.exitCode, c.endsOnIt ? 7 : 0) << o.output;
            const size_t at = o.output.find(prefix);
            if (!c.endsOnIt) {
                EXPECT_EQ(at, std::string::npos) << o.output;
            } else if (at == std::string::npos) {
                ADD_FAILURE() << "no line says why: " << o.output;
            } else {
                EXPECT_EQ(o.output.substr(at + prefix.size(), o.output.find('\n', at) - at - prefix.size()),
                          notice(c.failed) + "\u3002")
                    << o.output;
            }
        }
}

// The box names no file; the terminal line says which one and where it was looked for.
TEST(Pellmark, AGameThatCannotStartNamesTheFileAndTheFolder) {
    std::string appData;
    ASSERT_TRUE(platform::Cp932ToUtf8(gamemsg::kAppDataReadFailed, &appData));
    TempFolder empty, noScripts, parent;
    noScripts.WriteHostFile("User.Cfg", testsupport::UserConfigFile({0, 1, 1, 1, 1, 1}, 0));
    const std::string missing = parent.Host() + "/no-such-game";
    parent.WriteHostFile("game.zip", std::string("PK"));
    const std::string file = parent.Host() + "/game.zip";
    struct Case {
        const char* label;
        std::string folder;
        std::string line;
    } cases[] = {
        {"an empty folder", empty.Host(),
         "pellmark: SCRIPT\\QL_APP.SYS is missing or broken in the game folder " + empty.Host()},
        {"a folder without scripts", noScripts.Host(),
         "pellmark: SCRIPT\\QL_APP.SYS is missing or broken in the game folder " + noScripts.Host()},
        {"a folder that is not there", missing,
         "pellmark: the game folder " + missing + " does not exist or cannot be opened"},
        {"a folder with an accented name that is not there", missing + "-caf\xC3\xA9",
         "pellmark: the game folder " + missing + "-caf\xC3\xA9 does not exist or cannot be opened"},
        {"a folder named in bytes that are not UTF-8 that is not there", missing + "-\xFF",
         "pellmark: the game folder " + missing + "-\\xff does not exist or cannot be opened"},
        {"a file", file, "pellmark: " + file + " is a file, not a game folder"},
    };
    for (const Case& c : cases) {
        Outcome o = RunPellmark("/L " + c.folder + " /HEADLESS");
        EXPECT_EQ(o.exitCode, 1) << c.label;
        EXPECT_NE(o.output.find(appData), std::string::npos) << c.label << ": " << o.output;
        EXPECT_NE(o.output.find(c.line + "\n"), std::string::npos) << c.label << ": " << o.output;
    }
}

// Random bytes in the settings file would choose input devices that do not
// exist: the failure shown must be the settings file's own.
TEST(Pellmark, ADamagedSettingsFileSaysSo) {
    std::string userConfig, devices;
    ASSERT_TRUE(platform::Cp932ToUtf8(gamemsg::kUserConfigReadFailed, &userConfig));
    ASSERT_TRUE(platform::Cp932ToUtf8(gamemsg::kNoInputDevices, &devices));
    for (uint32_t seed : {1u, 7u, 2026u}) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> noise(100);
        uint32_t x = seed;
        for (uint8_t& b : noise) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 16);
        }
        TempFolder game;
        WriteGame(game, 0);
        game.WriteHostFile("User.Cfg", noise);
        Outcome o = RunPellmark("/L " + game.Host() + " /HEADLESS");
        EXPECT_EQ(o.exitCode, 1) << o.output;
        EXPECT_NE(o.output.find(userConfig), std::string::npos) << o.output;
        EXPECT_EQ(o.output.find(devices), std::string::npos) << o.output;
        EXPECT_NE(o.output.find("pellmark: USER.CFG is missing or broken in the game folder " + game.Host()),
                  std::string::npos)
            << o.output;
    }
}

// Neither the engine nor its launcher takes "--help" for a game folder.
TEST(Pellmark, HelpPrintsUsageAndAMissingFolderStopsTheLauncher) {
    for (const char* help : {"--help", "-h"}) {
        Outcome o = RunPellmark(help);
        EXPECT_EQ(o.exitCode, 0) << help;
        EXPECT_EQ(o.output.rfind("usage: pellmark ", 0), 0u) << help << ": " << o.output;
        o = RunCommand(std::string(PELLMARK_RUN_SH) + " " + help);
        EXPECT_EQ(o.exitCode, 0) << help;
        EXPECT_EQ(o.output.rfind("usage: ./run.sh ", 0), 0u) << help << ": " << o.output;
    }
    TempFolder parent;
    const std::string missing = parent.Host() + "/no-such-game";
    Outcome o = RunCommand(std::string(PELLMARK_RUN_SH) + " " + missing);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.output.rfind("run.sh: no game folder at " + missing + "\n", 0), 0u) << o.output;
    parent.WriteHostFile("game.zip", std::string("PK"));
    const std::string file = parent.Host() + "/game.zip";
    o = RunCommand(std::string(PELLMARK_RUN_SH) + " " + file);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.output.rfind("run.sh: " + file + " is a file, not a game folder\n", 0), 0u) << o.output;
}

TEST(Pellmark, StartClearsTempFilesOfKilledSavesFromTheSaveFolder) {
    TempFolder game;
    WriteGame(game, 0);
    game.WriteHostFile("SAVEDATA/SAVE01.DAT", std::string("slot"));
    game.WriteHostFile("SAVEDATA/.SAVE01.DAT.Ab12Cd", std::string("half"));
    game.WriteHostFile("SAVEDATA/.APP_CFG.DAT.x9Y8z7", std::string("half"));
    Outcome o = RunPellmark("/L " + game.Host() + " /HEADLESS");
    EXPECT_EQ(o.exitCode, 0) << o.output;
    struct stat st {};
    EXPECT_NE(::stat((game.Host() + "/SAVEDATA/.SAVE01.DAT.Ab12Cd").c_str(), &st), 0);
    EXPECT_NE(::stat((game.Host() + "/SAVEDATA/.APP_CFG.DAT.x9Y8z7").c_str(), &st), 0);
    EXPECT_EQ(::stat((game.Host() + "/SAVEDATA/SAVE01.DAT").c_str(), &st), 0);
}

// Started headless, no one can answer the question a game asks before it runs a host command or
// hands the desktop's opener a page: the terminal shows the question, and the command and the page
// are refused, the terminal and the start-up log saying so.
TEST(Pellmark, HeadlessRefusesWhatAGameAsksToRunOrOpen) {
    for (uint8_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        TempFolder root;
        testsupport::HostDoorsSandbox box(root);
        const std::string touch = "touch " + box.Outside("made");
        box.WriteGame({{161, "touch " + box.OutsideEngine("made")}, {802, "https://example.invalid/"}}, mode,
                      "Pmk Exe Doors");
        Outcome o = RunCommand("env PATH='" + box.PathWithOpener() + "' " + PELLMARK_EXE + " /HEADLESS /L " + box.game);
        EXPECT_EQ(o.exitCode, 0) << o.output;
        EXPECT_NE(o.output.find("\n" + touch + "\n"), std::string::npos) << o.output;  // in the question
        const std::string log = box.Log();
        for (const std::string& said :
             {"The player did not allow the game to run: " + touch,
              std::string("The player did not allow the game to open: https://example.invalid/")}) {
            EXPECT_NE(o.output.find("pellmark: " + said + "\n"), std::string::npos) << said << " not in:\n" << o.output;
            EXPECT_NE(log.find(said + "\r\n"), std::string::npos) << said << " not in:\n" << log;
        }
        EXPECT_FALSE(root.HostExists("outside/made"));
        EXPECT_TRUE(box.Opened().empty());
    }
}

// A main script that jumps to itself for ever: the frame loop still gets
// its turns, so a SIGTERM ends the game with its settings saved instead of
// going unheard until a kill.
TEST(Pellmark, AScriptThatNeverYieldsStillEndsOnSigtermWithItsSettings) {
    for (uint8_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        TempFolder game;
        WriteGame(game, mode);
        testsupport::SobAssembler spin;
        spin.Label("l").Op(6, {testsupport::Ref("l")});
        game.WriteHostFile("Script/MAIN.SOB", spin.Module());
        const std::string exe = PELLMARK_EXE, folder = game.Host();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(exe.c_str(), exe.c_str(), "/L", folder.c_str(), "/HEADLESS", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The signal comes once the script spins: start-up takes far less than this much processor
        // time, which a loaded machine stretches in wall time but not in amount.
        const bool spinning = WaitFor([&] { return ProcessorSeconds(pid) >= 2.0; }, 120);
        kill(pid, SIGTERM);
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(spinning) << "the script never spun";
        ASSERT_TRUE(ended) << "no end within a minute of the signal";
        // It ends as an unhandled SIGTERM would, once its settings are written.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        EXPECT_TRUE(game.HostExists("SAVEDATA/APP_CFG.DAT"));
    }
}

// A FIFO where a game file belongs is refused at its open like any file
// that cannot be read, instead of blocking start-up for ever.
TEST(Pellmark, FifoInPlaceOfAGameFileDoesNotHangStartUp) {
    // "アプリケーション設定ファイルの読み込みに失敗"
    const std::string appData =
        "\x83"
        "A\x83v\x83\x8A\x83P\x81[\x83V\x83\x87\x83\x93\x90\xDD\x92\xE8\x83t\x83@\x83"
        "C\x83\x8B\x82\xCC\x93\xC7"
        "\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s";
    std::string appDataUtf8;
    ASSERT_TRUE(platform::Cp932ToUtf8(appData, &appDataUtf8));
    struct Case {
        const char* label;
        const char* fifo;  // replaces this game file
        int exitCode;
        std::string message;
    } cases[] = {
        // The archive is optional: the game starts without it, saying it is left out.
        {"script archive", "SCRIPT.QVK", 0, "SCRIPT.QVK"},
        {"application data", "Script/QL_APP.SYS", 1, appDataUtf8},
    };
    for (const auto& c : cases) {
        TempFolder game;
        WriteGame(game, 0);
        std::remove((game.Host() + "/" + c.fifo).c_str());
        ASSERT_EQ(::mkfifo((game.Host() + "/" + c.fifo).c_str(), 0644), 0) << c.label;
        Outcome o = RunPellmark("/L " + game.Host());
        EXPECT_EQ(o.exitCode, c.exitCode) << c.label << ": " << o.output;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << c.label << ": " << o.output;
    }
}

// The failure box's caption is the application name: a file cut short after
// the name must not lend it its half-read one.
TEST(Pellmark, ApplicationInfoCutShortShowsTheDefaultName) {
    TempFolder game;
    WriteGame(game, 0);
    std::vector<uint8_t> info = testsupport::AppInfoFile(1, 0, 0, {"Half Read Name", "Title", "", "", ""});
    info.resize(3 + 1 + 15 + 3);  // the name, then into the title
    game.WriteHostFile("Script/ql_app.inf", info);
    Outcome o = RunPellmark("/L " + game.Host());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.output.find("Half Read Name"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("[PMK DX Application] "), std::string::npos) << o.output;
}

}  // namespace
}  // namespace pmk
