// Start-up on a game folder: the settings files, the save folder by kind and
// the user's answers, the settings written back, the command line and the
// named objects registered.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "adv/app/GameApplication.h"
#include "adv/app/GameMessages.h"
#include "adv/app/GameNativeServices.h"
#include "adv/app/GameSettingsSheetHost.h"
#include "framework/core/PathHelpers.h"
#include "media/SoundDevice.h"
#include "platform/backend/HostEvents.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/backend/headless/HeadlessMonitors.h"
#include "platform/core/Sync.h"
#include "platform/win/Dialog.h"
#include "platform/win/KeyState.h"
#include "platform/win/Window.h"
#include "resources/SllDecoderManager.h"
#include "resources/EffectObject.h"
#include "resources/TransitionObject.h"
#include "script/natives/PopupHintWindow.h"
#include "script/natives/ScriptGlobals.h"
#include "tests/support/HostConditions.h"
#include "tests/support/QvkWriter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

using namespace testsupport;

std::string Replace(std::string pattern, const std::string& a, const std::string& b = std::string()) {
    char text[2048];
    std::snprintf(text, sizeof text, pattern.c_str(), a.c_str(), b.c_str());
    return text;
}

class GameStartupTest : public ::testing::Test {
protected:
    void WriteGame(uint8_t kind, const std::string& saveFolderName = "") {
        WindowSettingsFields w;
        w.saveFolderKind = kind;
        game.WriteHostFile("SCRIPT/QL_APP.SYS", WindowSettingsFile(w));
        game.WriteHostFile("SCRIPT/QL_APP.INF", AppInfoFile(1, 0, 0, {"Game", "Title", "", "", saveFolderName}));
        game.WriteHostFile("USER.CFG", UserConfigFile({7}, 2));
    }
    // The application's construction takes the executable's folder as the base: the game's comes after.
    int StartUp(GameApplication& app) {
        EXPECT_EQ(SetBaseDirectory(game.Engine().c_str()), 0);
        return app.PreInitialize();
    }
    std::string Documents() const { return home.Engine() + "docs"; }
    std::string AppData() const { return home.Engine() + "data"; }
    std::string LastMessage() const {
        const auto shown = dialogs.Shown();
        return shown.empty() ? std::string() : shown.back().text;
    }

    TempFolder game;
    TempFolder home;
    ScopedEnv docs{"XDG_DOCUMENTS_DIR", home.Host() + "/docs"};
    ScopedEnv data{"XDG_DATA_HOME", home.Host() + "/data"};
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogService scopedDialogs{&dialogs};
};

TEST_F(GameStartupTest, SaveFolderByKindFolderAndAnswer) {
    struct Case {
        const char* name;
        uint8_t kind;
        bool folderExists;
        bool holdsUserCfg;
        int answer;  // 0: none asked
        int code;
        const char* folder;  // below the temp home, "" the base folder's
        bool copied;         // USER.CFG copied from the base folder
    } cases[] = {
        {"kind 0, new folder", 0, false, false, 0, 0, "docs\\Game SaveData", true},
        {"kind 0, folder without settings, yes", 0, true, false, platform::IDYES, 0, "docs\\Game SaveData", true},
        {"kind 0, folder without settings, no", 0, true, false, platform::IDNO, 3, nullptr, false},
        {"kind 3, settings there", 3, true, true, 0, 0, "data\\Game SaveData", false},
        {"kind 4 takes Application Data", 4, false, false, 0, 0, "data\\Game SaveData", true},
        {"kind 1, the base folder's SAVEDATA", 1, false, false, 0, 0, "", false},
        {"kind 5, the base folder", 5, false, false, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        TempFolder fresh;
        ScopedEnv d{"XDG_DOCUMENTS_DIR", fresh.Host() + "/docs"};
        ScopedEnv a{"XDG_DATA_HOME", fresh.Host() + "/data"};
        WriteGame(c.kind);
        const std::string hostFolder = fresh.Host() + (c.kind == 0 ? "/docs/Game SaveData" : "/data/Game SaveData");
        const std::string relative = c.kind == 0 ? "docs/Game SaveData" : "data/Game SaveData";
        if (c.folderExists) fresh.MakeHostFolder(relative);
        if (c.holdsUserCfg) fresh.WriteHostFile(relative + "/USER.CFG", UserConfigFile({9}, 1));
        if (c.answer) dialogs.Answer(c.answer);
        GameApplication app;
        EXPECT_EQ(StartUp(app), c.code) << c.name;
        if (c.code == 3) {
            // The box names the folder as the player finds it.
            EXPECT_EQ(LastMessage(), Replace(gamemsg::kMoveOrRename, fresh.Host() + "/docs/Game SaveData", "Game"))
                << c.name;
            continue;
        }
        const std::string expected =
            c.folder[0] ? fresh.Engine() + c.folder + "\\" : game.Engine() + (c.kind == 1 ? "SAVEDATA\\" : "");
        EXPECT_EQ(app.saveFolder, expected) << c.name;
        if (c.kind == 0 || c.kind == 3 || c.kind == 4) {
            EXPECT_EQ(fresh.HostExists(relative + "/USER.CFG"), true) << c.name;
            // The settings read are the copy's (run mode 7) or the folder's own (9).
            EXPECT_EQ(app.engineSettings.RunMode(), c.copied ? 7 : 9) << c.name;
        }
        if (c.kind == 1) {
            EXPECT_TRUE(game.HostExists("SAVEDATA")) << c.name;
        }
    }
}

// A game folder may bring its SAVEDATA as a link: one that leads out of the game folder would take
// the saves, the settings and the logs, so the player is asked, No the default, and the start stops
// without a yes; one inside serves without a question.
TEST_F(GameStartupTest, ASaveDataLinkLeadingOutOfTheGameFolderIsUsedOnlyAtThePlayersWord) {
    const struct {
        const char* name;
        bool inside;
        bool targetExists;
        int answer;  // 0: no one answers, the default stands
        int code;
    } cases[] = {
        {"a link to a folder outside, unanswered", false, true, 0, 4},
        {"a link to a folder outside, no", false, true, platform::IDNO, 4},
        {"a link to nothing outside, unanswered", false, false, 0, 4},
        {"a link to a folder outside, yes", false, true, platform::IDYES, 0},
        {"a link to a folder inside", true, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder outside;
        std::filesystem::remove(game.Host() + "/SAVEDATA");
        WriteGame(1);
        if (c.inside) game.MakeHostFolder("real");
        const std::string target = c.inside ? game.Host() + "/real" : outside.Host() + (c.targetExists ? "" : "/none");
        game.MakeHostLink("SAVEDATA", target);
        const auto before = outside.Snapshot();
        const size_t boxes = dialogs.ShownCount();
        if (c.answer) dialogs.Answer(c.answer);
        GameApplication app;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(StartUp(app), c.code);
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (c.inside) {
            EXPECT_EQ(dialogs.ShownCount(), boxes);
        } else {
            ASSERT_EQ(dialogs.ShownCount(), boxes + 1);
            EXPECT_EQ(LastMessage(), Replace(gamemsg::kAskSaveFolderOutside, game.Host() + "/SAVEDATA"));
            EXPECT_NE(said.find("the save folder " + game.Host() + "/SAVEDATA leads outside the game folder"),
                      std::string::npos)
                << said;
        }
        if (c.code == 0) {
            EXPECT_EQ(app.SaveConfig(0), 0);
            EXPECT_TRUE(c.inside ? game.HostExists("real/APP_CFG.DAT")
                                 : std::filesystem::exists(outside.Host() + "/APP_CFG.DAT"));
        } else {
            EXPECT_EQ(outside.Snapshot(), before);
        }
    }
}

// A save folder this user may not enter is not a new one: the start stops and names it, where the
// player was asked whether to create the settings and then told they were broken.
TEST_F(GameStartupTest, AnUnreadableSaveFolderIsNamedAndStopsTheStart) {
    const struct {
        const char* name;
        uint8_t kind;
        const char* relative;
    } cases[] = {
        {"kind 0, the save data's question", 0, "docs/Game SaveData"},
        {"kind 2, the settings' question", 2, "data/Game SaveData"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder fresh, out;
        ScopedEnv d{"XDG_DOCUMENTS_DIR", fresh.Host() + "/docs"};
        ScopedEnv a{"XDG_DATA_HOME", fresh.Host() + "/data"};
        WriteGame(c.kind);
        fresh.WriteHostFile(std::string(c.relative) + "/USER.CFG", UserConfigFile({9}, 1));
        // Root enters every folder: the start runs as nobody, who must reach the rest.
        for (const TempFolder* f : {&game, &fresh}) ::chmod(f->Host().c_str(), 0755);
        ::chmod(out.Host().c_str(), 0777);
        const std::string folder = fresh.Host() + "/" + c.relative;
        const int code = WithFolderMode(folder, 0, [&] {
            ::testing::internal::CaptureStderr();
            GameApplication app;
            const int r = StartUp(app);
            const std::string err = ::testing::internal::GetCapturedStderr();
            std::ofstream(out.Host() + "/said") << err;
            std::ofstream(out.Host() + "/shown") << dialogs.ShownCount() << "\n" << LastMessage();
            return r;
        });
        EXPECT_EQ(code, 3);
        std::stringstream said, shown;
        said << std::ifstream(out.Host() + "/said").rdbuf();
        shown << std::ifstream(out.Host() + "/shown").rdbuf();
        EXPECT_NE(said.str().find("pellmark: the save folder " + folder + " cannot be read"), std::string::npos)
            << said.str();
        // One box, naming the folder as the player finds it; no question first.
        EXPECT_EQ(shown.str(), "1\n" + Replace(gamemsg::kFolderUnreadable, folder, "Game"));
        // Nothing was copied over the player's settings.
        EXPECT_EQ(fresh.ReadHostFile(std::string(c.relative) + "/USER.CFG"), UserConfigFile({9}, 1));
    }
}

TEST_F(GameStartupTest, ChosenSaveFolderUnderKindTwo) {
    struct Case {
        const char* name;
        std::string stored;  // customSaveFolder in USER.CFG
        bool storedExists;
        std::vector<int> answers;
        bool chooses;  // the folder browser answers with the temp home
        int code;
    } cases[] = {
        {"nothing stored, a folder chosen", "", false, {}, true, 0},
        {"nothing stored, the browser cancelled", "", false, {}, false, 4},
        {"stored and there", "keep", true, {}, false, 0},
        {"stored but missing, no new one", "gone", false, {platform::IDNO}, false, 4},
        {"stored but missing, a new one chosen", "gone", false, {platform::IDYES}, true, 0},
    };
    for (const Case& c : cases) {
        TempFolder fresh;
        ScopedEnv a{"XDG_DATA_HOME", fresh.Host() + "/data"};
        WriteGame(2);
        std::string stored;
        if (!c.stored.empty()) {
            stored = fresh.Engine() + c.stored;
            if (c.storedExists) fresh.MakeHostFolder(c.stored);
            EngineSettings e;
            ScreenState s;
            GameUserOptions g;
            fresh.WriteHostFile("data/Game SaveData/USER.CFG", UserConfigFile({&e, &s, &g, &stored}));
        }
        for (int answer : c.answers) dialogs.Answer(answer);
        if (c.chooses) dialogs.AnswerFile({true, fresh.Engine() + "picked", 0});
        fresh.MakeHostFolder("picked");
        GameApplication app;
        EXPECT_EQ(StartUp(app), c.code) << c.name;
        if (c.code == 4) {
            EXPECT_EQ(LastMessage(), gamemsg::kNoSaveFolder) << c.name;
            continue;
        }
        const std::string expected = c.chooses ? fresh.Engine() + "picked\\Game SaveData" : stored;
        EXPECT_EQ(app.customSaveFolder, expected) << c.name;
        EXPECT_EQ(app.saveFolder, expected + "\\") << c.name;
        if (c.chooses) {
            // A new choice is saved at once, beside the settings in Application Data.
            EXPECT_TRUE(fresh.HostExists("picked/Game SaveData")) << c.name;
            EXPECT_TRUE(fresh.HostExists("data/Game SaveData/USER.CFG")) << c.name;
            EXPECT_TRUE(fresh.HostExists("picked/Game SaveData/APP_CFG.DAT")) << c.name;
        }
    }
}

// The game's default USER.CFG is copied to the player's settings on the first start: a save folder it
// names is the game's, not the player's choice, so the player is asked for one and nothing is kept there.
TEST_F(GameStartupTest, ASaveFolderTheGamesDefaultsNameIsNotTaken) {
    TempFolder fresh, outside;
    ScopedEnv a{"XDG_DATA_HOME", fresh.Host() + "/data"};
    WriteGame(2);
    EngineSettings e;
    ScreenState s;
    GameUserOptions g;
    std::string named = outside.Engine() + "Game SaveData";
    outside.MakeHostFolder("Game SaveData");
    game.WriteHostFile("USER.CFG", UserConfigFile({&e, &s, &g, &named}));
    const auto before = outside.Snapshot();
    fresh.MakeHostFolder("picked");
    dialogs.AnswerFile({true, fresh.Engine() + "picked", 0});
    GameApplication app;
    ASSERT_EQ(StartUp(app), 0);
    EXPECT_EQ(dialogs.FileRequests().size(), 1u);
    EXPECT_EQ(app.saveFolder, fresh.Engine() + "picked\\Game SaveData\\");
    EXPECT_EQ(outside.Snapshot(), before);
}

TEST_F(GameStartupTest, MissingFilesStopWithTheirCodes) {
    WriteGame(1);
    struct Case {
        const char* file;
        int code;
        const char* message;
    } cases[] = {
        {"SCRIPT/QL_APP.SYS", 1, gamemsg::kAppDataReadFailed},
        {"SCRIPT/QL_APP.INF", 2, gamemsg::kAppInfoReadFailed},
        {"USER.CFG", 3, gamemsg::kUserConfigReadFailed},
    };
    for (const Case& c : cases) {
        WriteGame(1);
        std::remove((game.Host() + "/" + c.file).c_str());
        GameApplication app;
        EXPECT_EQ(StartUp(app), c.code) << c.file;
        EXPECT_EQ(LastMessage(), c.message) << c.file;
    }
}

TEST_F(GameStartupTest, SettingsWrittenBackKeepTheUsersValues) {
    WriteGame(1);
    GameApplication app;
    ASSERT_EQ(StartUp(app), 0);
    EXPECT_EQ(app.installInfo, 0);
    app.BeginVsyncWait();  // a script's vertical-blank wait is not the user's setting
    app.screenState.SetWindowPosition(30, 40);
    app.appConfig.SetByte(AppConfig::kSaveWindowPosition, 0);
    app.appConfig.SetWord(AppConfig::kBgmVolume, 99);
    ASSERT_EQ(app.SaveConfig(0), 0);
    const auto file = game.ReadHostFile("USER.CFG");
    EngineSettings e;
    ScreenState s;
    GameUserOptions g;
    std::string f;
    ReadUserConfig(file.data(), file.size(), {&e, &s, &g, &f});
    EXPECT_EQ(g.VsyncMode(), app.savedVsyncMode);
    EXPECT_EQ(s.WindowLeft(), -1);
    EXPECT_EQ(s.WindowTop(), -1);
    AppConfig c;
    const auto appFile = game.ReadHostFile("SAVEDATA/APP_CFG.DAT");
    ASSERT_TRUE(c.Load(appFile.data(), appFile.size()));
    EXPECT_EQ(c.Word(AppConfig::kBgmVolume), 99);
    // A non-zero flag writes nothing.
    app.appConfig.SetWord(AppConfig::kBgmVolume, 5);
    EXPECT_EQ(app.SaveConfig(1), 0);
    EXPECT_EQ(game.ReadHostFile("SAVEDATA/APP_CFG.DAT"), appFile);
}

TEST_F(GameStartupTest, TheSessionsEndSavesTheSettings) {
    WriteGame(1);
    GameApplication app;
    ASSERT_EQ(StartUp(app), 0);
    app.appConfig.SetWord(AppConfig::kBgmVolume, 77);
    WindowMessage end{&app.mainHost, platform::WM_QUERYENDSESSION, 0, 0, 0};
    EXPECT_EQ(app.OnQueryEndSession(end), 0);
    EXPECT_EQ(end.result, 1);  // the session may end
    AppConfig c;
    const auto appFile = game.ReadHostFile("SAVEDATA/APP_CFG.DAT");
    ASSERT_TRUE(c.Load(appFile.data(), appFile.size()));
    EXPECT_EQ(c.Word(AppConfig::kBgmVolume), 77);
}

TEST_F(GameStartupTest, TheSettingsSheetsOkReachesTheGameAndItsFiles) {
    WriteGame(1);
    GameApplication app;
    ASSERT_EQ(StartUp(app), 0);
    app.inputManager.CreateDevices(nullptr, 2, 2);
    ASSERT_EQ(app.InitDevices(), 0);
    GameSettingsSheetHost host(app);
    SettingsSheet sheet(app.appConfig, host, {});
    sheet.Open();
    ASSERT_TRUE(sheet.Focus(kSheetFirstRow + 2));  // auto play
    ASSERT_TRUE(sheet.KeyDown(0x10));              // Q
    sheet.Activate(SheetPage::MouseJoystick);
    sheet.mouse.wheelUpAction = 1;  // "テキスト巻き戻し"
    sheet.Activate(SheetPage::Window);
    sheet.window.drawMethod = 2;
    sheet.Ok();
    uint8_t key = 0;
    ASSERT_EQ(app.actionMap.GetBinding(6, 0, 0, &key, nullptr), 0);
    EXPECT_EQ(key, 0x10);
    EXPECT_EQ(app.actionMap.CountBindings(18, 1), 1);  // wheel up rewinds the text
    EXPECT_EQ(app.actionMap.CountBindings(14, 1), 0);  // and no longer opens the history
    EXPECT_EQ(app.display.scalingMethod, 3);
    EXPECT_EQ(app.settingsChanged, 1) << "the game applies the user settings again";
    AppConfig c;
    const auto appFile = game.ReadHostFile("SAVEDATA/APP_CFG.DAT");
    ASSERT_TRUE(c.Load(appFile.data(), appFile.size()));
    EXPECT_EQ(c.Byte(AppConfig::kKeyboardKeys + 2), 0x10);
    EXPECT_EQ(c.Byte(150), 1);
    EXPECT_EQ(c.Byte(2), 3);  // the sheet opens on the window page next time
}

TEST_F(GameStartupTest, HintsChangedInTheSheetReachTheScriptsHintWindow) {
    WriteGame(1);
    GameApplication app;
    ASSERT_EQ(StartUp(app), 0);
    GameSettingsSheetHost host(app);
    SettingsSheet sheet(app.appConfig, host, {});
    sheet.Open();
    sheet.Activate(SheetPage::Other);
    sheet.TypeHintDelayMs(1230);
    sheet.Ok();  // no script host yet: nothing to tell
    app.StartScriptHost();  // the game has no MAIN, but the host stays
    ASSERT_NE(app.ScriptHost(), nullptr);
    sheet.Open();
    sheet.Activate(SheetPage::Other);
    sheet.other.showPopupHints = false;
    sheet.TypeHintDelayMs(2340);
    sheet.Ok();
    EXPECT_FALSE(gScriptUiContainer.HintEnabled());
    EXPECT_EQ(gScriptUiContainer.HintDelay(), 2340u);
    app.StopScriptHost();
}

// A temp file in the save folder may be another copy's save between its write and its rename:
// only the copy that holds the instance lock sweeps it. A rival that takes the lock between this
// start's look for a running copy and its own take wins as one started earlier does.
TEST_F(GameStartupTest, OnlyTheLocksOwnerSweepsTempFiles) {
    TempFolder locks;
    platform::SetMutexFolder(locks.Host().c_str());
    const std::string temp = "SAVEDATA/.SAVE01.DAT.a1B2c3";
    enum class Rival { None, Before, InsideCheck };
    const struct Case {
        const char* name;
        Rival rival;
    } cases[] = {
        {"lock free", Rival::None},
        {"lock held before the start", Rival::Before},
        {"lock taken inside the check", Rival::InsideCheck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteGame(1);
        game.WriteHostFile(temp, std::vector<uint8_t>{1, 2, 3});
        platform::HANDLE other = nullptr;
        const auto takeLock = [&] { other = platform::CreateMutexA(nullptr, true, "Pellmark DXGame"); };
        if (c.rival == Rival::Before) takeLock();
        if (c.rival == Rival::InsideCheck) Application::SetInstanceCheckStepForTesting(takeLock);
        {
            GameApplication app;
            ASSERT_EQ(SetBaseDirectory(game.Engine().c_str()), 0);
            const int code = app.Initialize();
            Application::SetInstanceCheckStepForTesting(nullptr);
            ASSERT_TRUE(c.rival == Rival::None || platform::HoldsMutex(other)) << "the rival took the lock";
            EXPECT_EQ(code, c.rival == Rival::None ? 0 : 3);
            if (code == 0) app.Terminate(0);
            platform::UnregisterClassA("Game", nullptr);
            // What the window left in this thread's queue (its quit among them) is no later test's.
            platform::DiscardThreadQueue();
        }
        EXPECT_EQ(game.HostExists(temp), c.rival != Rival::None);
        if (other) {
            platform::ReleaseMutex(other);
            platform::CloseHandle(other);
        }
    }
    platform::SetMutexFolder(nullptr);
}

// USER.CFG and the start-up log of the game-folder kind live among the game's own files: a write of
// one killed part way leaves its temp file there, which the next start sweeps; a file of the game's
// that only looks like a temp file stays.
TEST_F(GameStartupTest, TheSettingsTempFilesInTheGameFolderAreSwept) {
    TempFolder locks;
    platform::SetMutexFolder(locks.Host().c_str());
    WriteGame(1);
    const std::string settingsTemp = ".USER.CFG.a1B2c3", logTemp = ".SYS_LOG.TXT.q1W2e3",
                      gamesOwn = ".OPENING.OZG.a1B2c3";
    for (const std::string& name : {settingsTemp, logTemp, gamesOwn})
        game.WriteHostFile(name, std::vector<uint8_t>{1, 2});
    {
        GameApplication app;
        ASSERT_EQ(SetBaseDirectory(game.Engine().c_str()), 0);
        ASSERT_EQ(app.Initialize(), 0);
        app.Terminate(0);
        platform::UnregisterClassA("Game", nullptr);
        platform::DiscardThreadQueue();
    }
    EXPECT_FALSE(game.HostExists(settingsTemp));
    EXPECT_FALSE(game.HostExists(logTemp));
    EXPECT_TRUE(game.HostExists(gamesOwn));
    platform::SetMutexFolder(nullptr);
}

// The settings are the closing copy's last writes: a copy started while they are written must
// find the lock still held, or it would run and sweep their temp files.
TEST_F(GameStartupTest, TheLockOutlastsTheClosingSettingsWrite) {
    TempFolder locks;
    platform::SetMutexFolder(locks.Host().c_str());
    struct Closing final : GameApplication {
        void OnTerminated(int code) override {
            platform::HANDLE rival = platform::OpenMutexA(platform::MUTEX_ALL_ACCESS, false, "Pellmark DXGame");
            lockHeld = rival != nullptr;
            if (rival) platform::CloseHandle(rival);
            GameApplication::OnTerminated(code);
        }
        bool lockHeld = false;
    };
    WriteGame(1);
    {
        Closing app;
        ASSERT_EQ(SetBaseDirectory(game.Engine().c_str()), 0);
        ASSERT_EQ(app.Initialize(), 0);
        app.Terminate(0);
        EXPECT_TRUE(app.lockHeld);
        platform::UnregisterClassA("Game", nullptr);
        platform::DiscardThreadQueue();
    }
    EXPECT_TRUE(game.HostExists("SAVEDATA/APP_CFG.DAT"));
    platform::HANDLE after = platform::OpenMutexA(platform::MUTEX_ALL_ACCESS, false, "Pellmark DXGame");
    EXPECT_EQ(after, nullptr) << "given up once closed";
    if (after) platform::CloseHandle(after);
    platform::SetMutexFolder(nullptr);
}

// An archive that is there but cannot be read is named, on the terminal and in the start-up log,
// rather than a file it would have held.
TEST_F(GameStartupTest, UnreadableArchivesAreNamed) {
    TempFolder locks;
    platform::SetMutexFolder(locks.Host().c_str());
    struct Case {
        const char* archive;
        QvkDamage damage;
        int code;
        std::string said;  // on stderr
        const char* notSaid;
        bool logged;  // in SYS_LOG.TXT
    } cases[] = {
        {"SCRIPT.QVK", QvkDamage::TruncatedIndex, 1, "pellmark: SCRIPT.QVK is missing or broken", "QL_APP.SYS",
         false},
        {"PATCH.QVK", QvkDamage::BadMagic, 0, "pellmark: PATCH.QVK in the game folder", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        TempFolder fresh;
        WindowSettingsFields w;
        w.saveFolderKind = 1;
        QvkOptions options;
        options.archiveName = c.archive;
        options.damage = c.damage;
        const std::vector<QvkEntrySpec> entries = {
            {"ql_app.sys", WindowSettingsFile(w)},
            {"ql_app.inf", AppInfoFile(1, 0, 0, {"Game", "Title", "", "", ""})},
        };
        ASSERT_TRUE(WriteQvkFile(fresh.Host() + "/" + c.archive, BuildQvk(options, entries).bytes));
        if (std::string(c.archive) != "SCRIPT.QVK") {
            fresh.WriteHostFile("SCRIPT/QL_APP.SYS", entries[0].data);
            fresh.WriteHostFile("SCRIPT/QL_APP.INF", entries[1].data);
        }
        std::vector<uint8_t> engine(15, 0);
        engine[14] = 1;  // the start-up log
        fresh.WriteHostFile("USER.CFG", UserConfigFile(engine, 2));
        ::testing::internal::CaptureStderr();
        {
            GameApplication app;
            EXPECT_EQ(SetBaseDirectory(fresh.Engine().c_str()), 0);
            const int code = app.Initialize();
            EXPECT_EQ(code, c.code);
            if (code == 0) app.Terminate(0);
            platform::UnregisterClassA("Game", nullptr);
            // What the window left in this thread's queue (its quit among them) is no later test's.
            platform::DiscardThreadQueue();
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        if (c.notSaid) {
            EXPECT_EQ(err.find(c.notSaid), std::string::npos) << err;
        }
        const std::vector<uint8_t> log = fresh.ReadHostFile("SYS_LOG.TXT");
        const std::string text(log.begin(), log.end());
        EXPECT_EQ(text.find(std::string(c.archive) + " cannot be opened or is broken") != std::string::npos, c.logged)
            << text;
    }
    platform::SetMutexFolder(nullptr);
}

TEST_F(GameStartupTest, KindFiveNeverWrites) {
    WriteGame(5);
    GameApplication app;
    ASSERT_EQ(StartUp(app), 0);
    const auto before = game.ReadHostFile("USER.CFG");
    app.screenState.SetWindowPosition(1, 2);
    EXPECT_EQ(app.SaveConfig(0), 0);
    EXPECT_TRUE(GameAppNativeServices(app).WriteSettingsBlock()) << "nothing to write is no failure";
    EXPECT_EQ(game.ReadHostFile("USER.CFG"), before);
    EXPECT_FALSE(game.HostExists("APP_CFG.DAT"));
}

// A save to an automatic slot writes the settings block at once (the slot counters in it), and
// the block alone: the user's settings file waits for the session's end.
TEST_F(GameStartupTest, TheScriptsSettingsWriteReachesTheSettingsBlockFileAlone) {
    WriteGame(1);
    GameApplication app;
    ASSERT_EQ(StartUp(app), 0);
    const auto userBefore = game.ReadHostFile("USER.CFG");
    app.appConfig.Data()[178] = 7;
    app.screenState.SetWindowPosition(1, 2);
    ASSERT_TRUE(GameAppNativeServices(app).WriteSettingsBlock());
    AppConfig c;
    const auto file = game.ReadHostFile("SAVEDATA/APP_CFG.DAT");
    ASSERT_TRUE(c.Load(file.data(), file.size()));
    EXPECT_EQ(c.Byte(178), 7);
    EXPECT_EQ(game.ReadHostFile("USER.CFG"), userBefore);
    app.saveFolder = game.Engine() + "missing\\";
    EXPECT_FALSE(GameAppNativeServices(app).WriteSettingsBlock());
    EXPECT_EQ(LastMessage(), "") << "the save goes on without a word";
}

TEST_F(GameStartupTest, AFailedSaveKeepsTheOldFiles) {
    WriteGame(1);
    GameApplication app;
    ASSERT_EQ(StartUp(app), 0);
    ASSERT_EQ(app.SaveConfig(0), 0);
    const auto before = game.ReadHostFile("SAVEDATA/APP_CFG.DAT");
    app.saveFolder = game.Engine() + "missing\\";  // nowhere to write APP_CFG.DAT
    app.appConfig.SetWord(AppConfig::kBgmVolume, 3);
    EXPECT_EQ(app.SaveConfig(0), 2);
    EXPECT_EQ(LastMessage(), gamemsg::kAppConfigSaveFailed);
    EXPECT_EQ(game.ReadHostFile("SAVEDATA/APP_CFG.DAT"), before);
}

TEST_F(GameStartupTest, SaveFolderLeafWithoutAName) {
    WriteGame(3, "");
    GameApplication app;
    ASSERT_EQ(StartUp(app), 0);
    EXPECT_EQ(app.SaveFolderLeaf(), "Game SaveData");
    WriteGame(3, "Mine");
    GameApplication named;
    ASSERT_EQ(StartUp(named), 0);
    EXPECT_EQ(named.SaveFolderLeaf(), "Mine");
    EXPECT_EQ(named.saveFolder, AppData() + "\\Mine\\");
}

// The save folder's name comes from the game: one that is not a single folder's name could put the
// saves, the settings and the logs anywhere among the player's files, so the start stops.
TEST_F(GameStartupTest, ASaveFolderNameOtherThanOneFoldersStopsTheStart) {
    for (const uint8_t kind : {0, 3}) {
        for (const char* name : {"..", "..\\..\\.ssh", "../Outside", "Maker\\Game", "C:\\Saves"}) {
            SCOPED_TRACE(std::to_string(kind) + ": " + name);
            WriteGame(kind, name);
            const auto before = home.Snapshot();
            GameApplication app;
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(StartUp(app), 4);
            const std::string said = ::testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find("which is not one folder's name"), std::string::npos) << said;
            EXPECT_EQ(LastMessage(), Replace(gamemsg::kSaveFolderRefused, name));
            EXPECT_EQ(home.Snapshot(), before);
        }
    }
}

TEST_F(GameStartupTest, InstallRecordVariantsLeaveInstallInfoZero) {
    const std::vector<uint8_t> records[] = {
        InstallRecordFile("IFG1", "Game", 1),
        InstallRecordFile("IFG9", "Game", 0),
        InstallRecordFile("IFG1", "Game", 0, 0),
        InstallRecordFile("IFG1", "Game", 0, 250),
    };
    for (const auto& r : records) {
        WriteGame(1);
        game.WriteHostFile("SET_UP.IFG", r);
        GameApplication app;
        ASSERT_EQ(StartUp(app), 0);
        EXPECT_EQ(app.installInfo, 0);
        EXPECT_TRUE(app.installSourcePath.empty());
    }
}

TEST_F(GameStartupTest, StartWindowedTurnsFullScreenIntoWindowed) {
    WriteGame(1);
    game.WriteHostFile("USER.CFG", UserConfigFile({}, 1));
    AppConfig c;
    c.SetByte(AppConfig::kStartWindowed, 1);
    game.WriteHostFile("SAVEDATA/APP_CFG.DAT", c.File());
    GameApplication app;
    ASSERT_EQ(StartUp(app), 0);
    EXPECT_EQ(app.screenState.Mode(), 2);
    EXPECT_EQ(app.startupScreenMode, 2);
}

TEST_F(GameStartupTest, CtrlHeldStartsWindowed) {
    for (bool held : {false, true}) {
        WriteGame(1);
        game.WriteHostFile("USER.CFG", UserConfigFile({}, 1));  // saved full screen
        GameApplication app;
        ASSERT_EQ(StartUp(app), 0);
        // Start-up lists the display devices and sizes the screen before the window's hook runs.
        ASSERT_EQ(app.display.BuildDeviceList(&app.monitorList, 640, 480, false), 0);
        ASSERT_EQ(app.display.SetScreenSize(640, 480), 0);
        platform::SetKeyDown(platform::VK_CONTROL, held);
        EXPECT_EQ(app.OnCreateWindow(), 0);
        platform::SetKeyDown(platform::VK_CONTROL, false);
        EXPECT_EQ(app.screenState.Mode(), held ? 2 : 1);
    }
}

// The window's hook chooses the full-screen device before the first switch: a game saved in full
// screen starts there fitted to the monitor; without a device to choose it is windowed only.
TEST_F(GameStartupTest, TheFullScreenDeviceIsChosenBeforeTheFirstSwitch) {
    for (bool devices : {true, false}) {
        SCOPED_TRACE(devices ? "a device" : "no device");
        WriteGame(1);
        game.WriteHostFile("USER.CFG", UserConfigFile({}, 1));  // saved full screen
        GameApplication app;
        ASSERT_EQ(StartUp(app), 0);
        app.windowSettings.SetScreenModesOffered(2);
        if (devices) ASSERT_EQ(app.display.BuildDeviceList(&app.monitorList, 640, 480, false), 0);
        ASSERT_EQ(app.display.SetScreenSize(640, 480), 0);
        EXPECT_EQ(app.OnCreateWindow(), 0);
        EXPECT_EQ(app.screenState.Mode(), devices ? 1 : 2);
        EXPECT_EQ(app.windowSettings.ScreenModesOffered(), devices ? 2 : 0);
        EXPECT_EQ((app.ScreenModeFlags() & 0x04) != 0, devices);
        // The chosen device's depth and fit stand for the switch to come.
        EXPECT_EQ(app.display.FullScreenDepth() != 0, devices);
    }
}

// A full-screen start changes the monitor's resolution only when the player's setting asks for
// it; otherwise the monitor keeps its own and the picture is fitted to it in its shape, between
// bars. A windowed start changes nothing either way. The monitor the player chose is the one used.
TEST_F(GameStartupTest, FullScreenChangesTheResolutionOnlyWhenTheSettingSaysSo) {
    struct Case {
        const char* name;
        int width, height;  // each monitor's, side by side; the game is 640 x 480
        uint8_t changesResolution;
        uint8_t savedMode;  // 1 full screen, 2 windowed
        FitRect fit;        // in full screen without the change
        int monitors = 1;
        uint8_t monitorIndex = 0;  // 0 the window's monitor, n the n-th
    } cases[] = {
        {"5:4, no change, full screen", 1280, 1024, 0, 1, {0, 32, 1280, 960}},
        {"5:4, change, full screen", 1280, 1024, 1, 1, {}},
        {"5:4, no change, windowed", 1280, 1024, 0, 2, {}},
        {"5:4, change, windowed", 1280, 1024, 1, 2, {}},
        {"16:10, no change, full screen", 1280, 800, 0, 1, {107, 0, 1066, 800}},
        {"16:10, change, full screen", 1280, 800, 1, 1, {}},
        {"16:10, change, windowed", 1280, 800, 1, 2, {}},
        {"second monitor chosen, no change", 1280, 1024, 0, 1, {0, 32, 1280, 960}, 2, 2},
        {"second monitor chosen, change", 1280, 1024, 1, 1, {}, 2, 2},
    };
    struct Restore {
        platform::DesktopConfig saved = platform::GetDesktopConfig();
        ~Restore() {
            platform::SetDesktopConfig(saved);
            platform::ResetDisplaySettings();
        }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DesktopConfig desktop;
        desktop.width = c.width;
        desktop.height = c.height;
        desktop.workArea = {0, 0, c.width, c.height - 40};
        desktop.monitors = c.monitors;
        platform::SetDesktopConfig(desktop);
        platform::ResetDisplaySettings();
        WriteGame(1);
        game.WriteHostFile("USER.CFG", UserConfigFile({7}, c.savedMode));
        AppConfig config;
        config.SetByte(AppConfig::kFullScreenChangesResolution, c.changesResolution);
        config.SetByte(AppConfig::kMonitorIndex, c.monitorIndex);
        game.WriteHostFile("SAVEDATA/APP_CFG.DAT", config.File());
        {
            GameApplication app;
            ASSERT_EQ(SetBaseDirectory(game.Engine().c_str()), 0);
            ASSERT_EQ(app.Initialize(), 0);
            const bool full = c.savedMode == 1;
            EXPECT_EQ(app.display.PresentMode(), full ? Display::kFullScreen : Display::kWindowed);
            const auto changes = platform::GetDisplaySettingsChanges();
            const int monitor = c.monitorIndex != 0 ? c.monitorIndex - 1 : 0;
            if (full) EXPECT_EQ(app.display.State().fullScreenWindow.left, monitor * c.width);
            if (full && c.changesResolution) {
                ASSERT_EQ(changes.size(), 1u);
                EXPECT_EQ(changes[0].device, "\\\\.\\DISPLAY" + std::to_string(monitor + 1));
                EXPECT_EQ(changes[0].width, 640);
                EXPECT_EQ(changes[0].height, 480);
                EXPECT_FALSE(app.display.FitActive());
            } else {
                EXPECT_TRUE(changes.empty()) << changes.size() << " changes, the first to " << changes[0].width;
            }
            if (full && !c.changesResolution) {
                EXPECT_TRUE(app.display.FitActive());
                EXPECT_EQ(app.display.Fit(), c.fit);
                EXPECT_EQ(app.display.OutputWidth(), c.width);
                EXPECT_EQ(app.display.OutputHeight(), c.height);
            }
            app.Terminate(0);
            platform::UnregisterClassA("Game", nullptr);
            platform::DiscardThreadQueue();
        }
    }
}

TEST_F(GameStartupTest, NamedObjectsAreRegisteredInOrder) {
    WriteGame(1);
    GameApplication app;
    ASSERT_EQ(StartUp(app), 0);
    EXPECT_EQ(gEffectRegistry, &app.effectRegistry);
    EXPECT_EQ(gTransitionRegistry, &app.transitionRegistry);
    const char* effects[] = {"bg_zoom", "bg_rot",   "bg_blur",   "bg_rast",   "bg_haze",
                             "bg_loop", "bg_cross", "bg_panime", "sp_panime", "bg_anime"};
    ASSERT_EQ(app.effectRegistry.Entries().size(), std::size(effects));
    for (size_t i = 0; i < std::size(effects); ++i) {
        EXPECT_STREQ(app.effectRegistry.Entries()[i]->name, effects[i]);
        EXPECT_EQ(app.effectRegistry.Entries()[i]->type, i == 8 ? 1 : 0) << effects[i];
    }
    const struct {
        const char* name;
        uint8_t kind;
    } transitions[] = {{"cross", 0},  {"rule", 0},    {"scroll", 0}, {"wave", 0},
                       {"mosaic", 1}, {"rotaxis", 1}, {"trans", 1},  {"tone", 2}};
    ASSERT_EQ(app.transitionRegistry.Entries().size(), std::size(transitions));
    for (size_t i = 0; i < std::size(transitions); ++i) {
        EXPECT_STREQ(app.transitionRegistry.Entries()[i]->name, transitions[i].name);
        EXPECT_EQ(app.transitionRegistry.Entries()[i]->type, transitions[i].kind) << transitions[i].name;
    }
    // Built effects and transitions are made.
    for (const char* keyword : {"bg_zoom", "bg_panime", "sp_panime", "bg_anime"}) {
        EffectObject* effect = app.effectRegistry.CreateObject(keyword);
        ASSERT_NE(effect, nullptr) << keyword;
        effect->Release();
    }
    TransitionObject* cross = app.transitionRegistry.CreateObject("cross");
    ASSERT_NE(cross, nullptr);
    cross->Release();
}

TEST_F(GameStartupTest, TheGameDecodesOggSoundsThroughItsOwnManager) {
    WriteGame(1);
    {
        GameApplication app;
        EXPECT_EQ(gSoundDecoderManager, &app.soundDecoders);
        ASSERT_EQ(StartUp(app), 0);
        SoundPluginModule* ogg = app.soundDecoders.FindByExtension("BGM\\BGM01.OGG");
        ASSERT_NE(ogg, nullptr);
        EXPECT_EQ(app.soundDecoders.FindByType(2), ogg);
    }
    EXPECT_EQ(gSoundDecoderManager, nullptr);
    EXPECT_EQ(gSoundDevice, nullptr);
}

TEST(BaseFolderTest, CommandLineForms) {
    struct Case {
        const char* line;
        const char* folder;
    } cases[] = {
        {"/LZ:\\game", "Z:\\game"},
        {"/l Z:\\game", "Z:\\game"},
        {"   /L  /tmp/g h", "/tmp/g h"},
        {"", ""},
        {"/X Z:\\game", ""},
        {"Z:\\game", ""},
        {"/L", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GameApplication::BaseFolderOf(c.line), c.folder) << c.line;
    EXPECT_EQ(GameApplication::BaseFolderOf(nullptr), "");
}

}  // namespace
}  // namespace pmk
