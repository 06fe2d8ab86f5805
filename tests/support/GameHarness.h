#pragma once
// A headless game for tests of the game layer: a game folder on disk with its
// settings files, the script files in memory, the injected clock, scripted
// answers to the boxes, and the game run for a number of frames.
#include <cstdint>
#include <memory>
#include <string>

#include "adv/app/GameApplication.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/core/Clock.h"
#include "tests/support/ScriptTestPrograms.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/TempFolder.h"

namespace pmk::testsupport {

class GameHarness {
public:
    // Writes QL_APP.SYS (save folder kind 1), QL_APP.INF ("Game") and USER.CFG into the folder.
    GameHarness();
    ~GameHarness();

    // Reads the settings from the folder (the application's start-up hook): its code.
    int StartUp();
    // Places the main script.
    void SetMain(const HostModuleSource& source);
    // Starts the host when it is not running, then runs frame passes with their script steps;
    // the frames run before the game ended (or n).
    int RunFrames(int n);

    TempFolder folder;
    platform::ManualClock clock{10000};
    platform::ScriptedDialogs dialogs;
    MemoryScriptFiles files;
    std::unique_ptr<GameApplication> app;

private:
    platform::ScopedClock scopedClock_{&clock};
    platform::ScopedDialogService scopedDialogs_{&dialogs};
};

}  // namespace pmk::testsupport
