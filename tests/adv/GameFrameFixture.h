#pragma once
// A game on the headless backend started as the application starts it: the
// injected clock at 10000, scripted dialogs, the scripts in memory (MAIN.SOB
// hosts the frame, TGS_INIT.DAT names the one scenario "A"), its input
// devices made and active, the script host running and the TGS frame made.
#include <gtest/gtest.h>

#include <cstdint>

#include "adv/app/GameApplication.h"
#include "adv/tgs/GameTgsFrame.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/core/Clock.h"
#include "platform/win/Message.h"
#include "tests/support/ScriptTestPrograms.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/TobWriter.h"

namespace pmk::testsupport {

// The game with its run mode open to tests: worker-thread mode (1) until a test says.
class FixtureGame final : public GameApplication {
public:
    using GameApplication::SetRunMode;
};

// The game's window posts the thread's quit as it goes, as a closed main window does: the next
// test on this thread must not find it waiting.
struct QuitLeftBehind {
    ~QuitLeftBehind() {
        platform::MSG m;
        while (platform::PeekMessageA(&m, nullptr, platform::WM_QUIT, platform::WM_QUIT, platform::PM_REMOVE)) {
        }
    }
};

class GameFrameTest : public ::testing::Test {
protected:
    // "A" with its message count and second word; the files the game reads
    // at start-up are put in first.
    void StartGame(uint32_t messages, uint32_t second) {
        app.scriptFiles = &files;
        app.saveFolder = "Z:\\SAVE\\";
        files.files["SCRIPT\\MAIN.SOB"] = HostModule({1, -1, "", true}).Module();
        files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", messages, second}}).bytes;
        ASSERT_EQ(app.inputManager.CreateDevices(nullptr, 2, 2), 0);
        ASSERT_EQ(app.InitDevices(), 0);
        app.inputManager.Activate();
        ASSERT_EQ(app.StartScriptHost(), 0);
        ASSERT_EQ(app.ScriptHost()->CreateFrame(), 0);
        frame = dynamic_cast<GameTgsFrame*>(app.ScriptHost()->Frame());
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override { app.StopScriptHost(); }

    QuitLeftBehind quitLeftBehind;  // first: gone after the game
    platform::ManualClock clock{10000};
    platform::ScopedClock scopedClock{&clock};
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogService scopedDialogs{&dialogs};
    MemoryScriptFiles files;
    FixtureGame app;
    GameTgsFrame* frame = nullptr;
};

}  // namespace pmk::testsupport
