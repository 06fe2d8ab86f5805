// QL_APP.SYS as a game folder holds it, read through the application's
// start-up: the window's size and styles, the screen modes offered and the
// save folder's kind decide what start-up makes and where, next to a sound
// application information file and settings file.
#include <cstdint>
#include <string>
#include <vector>

#include "adv/app/GameApplication.h"
#include "framework/core/PathHelpers.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/TempFolder.h"

namespace {

struct World {
    World() {
        game.WriteHostFile("SCRIPT/QL_APP.INF",
                           pmk::testsupport::AppInfoFile(1, 0, 0, {"Game", "Title", "", "", "Game Saves"}));
        game.WriteHostFile("USER.CFG", pmk::testsupport::UserConfigFile({7}, 2));
    }
    pmk::testsupport::TempFolder game;
    pmk::testsupport::TempFolder home;
    pmk::testsupport::ScopedEnv docs{"XDG_DOCUMENTS_DIR", home.Host() + "/docs"};
    pmk::testsupport::ScopedEnv appData{"XDG_DATA_HOME", home.Host() + "/data"};
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogService scopedDialogs{&dialogs};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = new World;
    world->game.WriteHostFile("SCRIPT/QL_APP.SYS", std::vector<uint8_t>(data, data + size));
    pmk::GameApplication app;
    // The construction takes the executable's folder as the base; the game's comes after.
    if (pmk::SetBaseDirectory(world->game.Engine().c_str()) != 0) __builtin_trap();
    app.PreInitialize();
    return 0;
}
