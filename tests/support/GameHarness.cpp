/*
 * Sets up a game folder and runs a GameApplication on it: construction writes the settings,
 * StartUp reads them, and RunFrames starts the script host on first use.
 */
#include "tests/support/GameHarness.h"

#include "framework/core/PathHelpers.h"
#include "tests/support/SettingsFiles.h"

namespace pmk::testsupport {

GameHarness::GameHarness() {
    WindowSettingsFields w;
    folder.WriteHostFile("SCRIPT/QL_APP.SYS", WindowSettingsFile(w));
    folder.WriteHostFile("SCRIPT/QL_APP.INF", AppInfoFile(1, 0, 0, {"Game", "Title", "", "", ""}));
    folder.WriteHostFile("USER.CFG", UserConfigFile({}, 2));
    app = std::make_unique<GameApplication>();
    app->scriptFiles = &files;
}

// scopedClock_ and scopedDialogs_ are declared after app and would go before it; the reset here
// ends the game while both are still in place.
GameHarness::~GameHarness() { app.reset(); }

int GameHarness::StartUp() {
    // The application's construction took the executable's folder as the base.
    if (SetBaseDirectory(folder.Engine().c_str()) != 0) return -1;
    return app->PreInitialize();
}

void GameHarness::SetMain(const HostModuleSource& source) {
    files.files["SCRIPT\\MAIN.SOB"] = HostModule(source).Module();
}

int GameHarness::RunFrames(int n) {
    if (!app->ScriptHost() && app->StartScriptHost() != 0) return 0;
    for (int frame = 0; frame < n; ++frame) {
        const int late = app->RunFramePass();
        // A negative pass result still steps the script once. A game that ends in its third pass
        // returns 2.
        if (late == 0 || !app->StepScript(late < 0 ? 1 : late)) return frame;
    }
    return n;
}

}  // namespace pmk::testsupport
