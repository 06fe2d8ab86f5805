// The sample game from a game folder someone made hostile, played headless on
// the injected clock, each play in a process of its own: links planted where
// the engine writes its files lead out of the game folder. The play starts,
// runs a while and is closed by the player; whatever the folder holds, nothing
// outside the game and save folders changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "adv/app/GameApplication.h"
#include "platform/win/Message.h"
#include "tests/e2e/sample/SamplePlay.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/sample_game/SampleGame.h"

namespace pmk::e2e {
namespace {

constexpr uint32_t kHostilePlayMs = 2000;

// A folder outside the game's, with a file the links lead to and a name they lead to that is not there.
struct OutsideFolder {
    testsupport::TempFolder folder;
    std::string File(const std::string& name) const { return folder.Host() + "/" + name; }
};

// The game written with its start-up log on, then PLANT run on its host folder; it is started,
// left up a while and closed by its close box (whose question the stage answers yes).
PlayOutcome PlayHostile(const std::function<void(const std::string& game, const OutsideFolder&)>& plant, bool starts) {
    PlayOutcome out;
    SampleStage stage;
    OutsideFolder outside;
    outside.folder.WriteHostFile("victim.txt", "the player's own file\n");
    // The sample's settings with the start-up log on (the engine block's byte 14).
    const std::vector<uint8_t> settings = testsupport::UserConfigFile({0, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 2);
    outside.folder.WriteHostFile("settings.cfg", settings);
    if (!testsupport::WriteSampleGame(stage.game)) {
        out.failures.push_back("writing the game");
        return out;
    }
    stage.folder.WriteHostFile("game/USER.CFG", settings);
    plant(stage.game, outside);
    const auto before = outside.folder.Snapshot();

    GameApplication app;
    bool shown = false;
    out.exitCode = PlayThenClose(app, stage, kHostilePlayMs, &shown);
    if ((out.exitCode == 0) != starts) out.failures.push_back("exit code " + std::to_string(out.exitCode));
    if (starts && !shown) out.failures.push_back("the window never came up");
    const auto after = outside.folder.Snapshot();
    for (const auto& [name, what] : after) {
        const auto was = before.find(name);
        if (was == before.end())
            out.failures.push_back("made outside: " + name);
        else if (was->second != what)
            out.failures.push_back("changed outside: " + name);
    }
    for (const auto& [name, what] : before) {
        if (!after.count(name)) out.failures.push_back("removed outside: " + name);
    }
    // What the engine writes in the game folder took the links' places or left them alone.
    for (const char* name : {"SYS_LOG.TXT", "USER.CFG"}) {
        if (starts && !std::filesystem::is_regular_file(std::filesystem::symlink_status(stage.game + "/" + name)))
            out.failures.push_back(std::string(name) + " is not the engine's own file after the play");
    }
    return out;
}

TEST(SampleHostileFolder, NothingOutsideTheGameAndSaveFoldersChanges) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::function<void(const std::string&, const OutsideFolder&)> plant;
        bool starts;
    } folders[] = {
        {"the engine's files in the game and save folders are links out",
         [](const std::string& game, const OutsideFolder& outside) {
             fs::create_symlink(outside.File("victim.txt"), game + "/SYS_LOG.TXT");
             // Read through the link (the game's settings are there) and written back over it.
             fs::remove(game + "/USER.CFG");
             fs::create_symlink(outside.File("settings.cfg"), game + "/USER.CFG");
             fs::create_directories(game + "/SAVEDATA");
             fs::create_symlink(outside.File("victim.txt"), game + "/SAVEDATA/APP_CFG.DAT");
             fs::create_symlink(outside.File("made.txt"), game + "/SAVEDATA/TEXT_LOG.DAT");
         },
         true},
        {"the save folder is a link out",
         [](const std::string& game, const OutsideFolder& outside) {
             fs::create_symlink(outside.folder.Host(), game + "/SAVEDATA");
         },
         false},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.name);
        const PlayOutcome o = PlayInChild([&] { return PlayHostile(f.plant, f.starts); });
        for (const std::string& failure : o.failures) ADD_FAILURE() << failure;
    }
}

}  // namespace
}  // namespace pmk::e2e
