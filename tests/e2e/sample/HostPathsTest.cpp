// The sample game in folders the player named, headless on the injected clock: a game folder and a
// home whose names Shift-JIS cannot spell start and save as any other, and the start-up log names
// them as the host does. Each play runs in a process of its own (the engine keeps some state in
// globals).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/app/MessageBoxLayout.h"
#include "platform/text/CodePage.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "tests/e2e/sample/SamplePlay.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/sample_game/SampleGame.h"

namespace pmk::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kShownForMs = 1000;

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game in NAME/game, the player's home in NAME-home (its documents folder holds the saves):
// started with the start-up log on, up a while, then closed by its close box.
PlayOutcome PlayInFolderNamed(const std::string& name) {
    PlayOutcome out;
    testsupport::HeadlessPlay stage(name + "/game");
    const std::string home = stage.folder.Host() + "/" + name + "-home";
    ::setenv("HOME", home.c_str(), 1);
    for (const char* unset : {"XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::unsetenv(unset);
    // Save folder kind 0: the documents folder.
    if (!testsupport::WriteSampleGame(stage.game, 0)) {
        out.failures.push_back("writing the game");
        return out;
    }
    std::vector<uint8_t> engine = {0, 1, 1, 1, 1, 2};
    engine.resize(15);
    engine[14] = 1;  // the start-up log
    const std::vector<uint8_t> settings = testsupport::UserConfigFile(engine, 2);
    std::ofstream(stage.game + "/USER.CFG", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(settings.data()), static_cast<std::streamsize>(settings.size()));
    stage.windowDialogs.Answer(kBoxYes);
    GameApplication app;
    bool shown = false;
    out.exitCode = PlayThenClose(app, stage, kShownForMs, &shown);
    if (!shown) out.failures.push_back("no window came up");

    const fs::path saves = fs::path(home) / "Documents" / "PMKSAMPLE SaveData";
    for (const char* file : {"USER.CFG", "APP_CFG.DAT", "SYS_LOG.TXT"}) {
        if (!fs::exists(saves / file)) out.failures.push_back(std::string("no ") + file + " in the save folder");
    }
    const std::string log = ReadWhole(saves / "SYS_LOG.TXT");
    const std::string folder = platform::Utf8ToCp932Shown(fs::canonical(stage.game).string()) + "/";
    if (log.find("Directory: " + folder + "\r\n") == std::string::npos)
        out.failures.push_back("the log does not name the game folder " + platform::Cp932ToTerminal(folder));
    if (log.find(":\\") != std::string::npos) out.failures.push_back("the log names a path in engine form");
    return out;
}

TEST(SampleHostPaths, AGameStartsAndSavesInFoldersOfAnyName) {
    struct Case {
        const char* label;
        std::string name;
    } cases[] = {
        {"an accented letter", "caf\xC3\xA9"},
        {"an emoji", "emoji\xF0\x9F\x98\x80"},
        {"bytes that are not UTF-8", "bad\xFF\xFE"},
        {"Japanese", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},
        {"spaces", "my games"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const PlayOutcome out = PlayInChild([&] { return PlayInFolderNamed(c.name); });
        EXPECT_EQ(out.exitCode, 0);
        for (const std::string& f : out.failures) ADD_FAILURE() << f;
    }
}

}  // namespace
}  // namespace pmk::e2e
