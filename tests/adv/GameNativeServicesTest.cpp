// A started game answers the natives through the two seams: the settings
// blocks are the application's own, the switches reach its frame loop, and
// both seams go away with the application.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adv/app/InGameDialog.h"
#include "adv/app/GameApplication.h"
#include "effects/transitions/MotionTransitions.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/MediaNativeServices.h"
#include "script/natives/NativeArgs.h"
#include "script/natives/ScriptGlobals.h"
#include "script/natives/SoundNatives.h"
#include "script/natives/SystemNatives.h"
#include "tests/support/GameHarness.h"

namespace pmk {
namespace {

using namespace testsupport;

class GameNativeServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(game.StartUp(), 0);
        game.SetMain({1, -1, "", true});
        game.RunFrames(1);
        ASSERT_NE(game.app->ScriptHost(), nullptr);
    }
    ScriptArena& Arena() { return game.app->ScriptHost()->Arena(); }
    int32_t Call(int32_t (*native)(NativeArgs&), std::vector<int32_t> slots) {
        const uint32_t block = Arena().Allocate(static_cast<uint32_t>(4 * slots.size() + 4));
        if (!slots.empty()) std::memcpy(Arena().Ptr(block), slots.data(), 4 * slots.size());
        NativeArgs args(Arena(), block, game.app->ScriptHost(), 0);
        const int32_t r = native(args);
        Arena().Free(block);
        return r;
    }

    GameHarness game;
};

TEST_F(GameNativeServicesTest, StartUpInstallsTheApplicationsBlocks) {
    GameApplication& app = *game.app;
    ASSERT_NE(gAppNativeServices, nullptr);
    ASSERT_NE(gMediaNativeServices, nullptr);
    EXPECT_EQ(gAppNativeServices->SettingsBlock(), app.appConfig.Data());
    EXPECT_EQ(gAppNativeServices->EngineBlock(), app.engineSettings.Data());
    EXPECT_EQ(gAppNativeServices->ScreenStateBlock(), app.screenState.Data());
    EXPECT_EQ(gAppNativeServices->GameUserBlock(), app.userOptions.Data());
    EXPECT_EQ(gAppNativeServices->Input(), &app.inputManager);
    EXPECT_EQ(gAppNativeServices->Actions(), &app.actionMap);
    EXPECT_EQ(gMediaNativeServices->FrameTasks(), &app.mainTaskList);
    EXPECT_EQ(gMediaNativeServices->MovieLock(), &app.movieLock);
    EXPECT_EQ(gMediaNativeServices->MovieStateByte(), &app.movieState);
}

TEST_F(GameNativeServicesTest, NativesReadAndSwitchTheApplication) {
    GameApplication& app = *game.app;
    // The save folder string comes from the application.
    const uint32_t buffer = Arena().Allocate(260);
    ASSERT_EQ(Call(&Native_GetAppString, {2, static_cast<int32_t>(buffer), 260}), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Arena().Ptr(buffer))), app.saveFolder);
    ASSERT_EQ(Call(&Native_GetAppString, {1, static_cast<int32_t>(buffer), 260}), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Arena().Ptr(buffer))), app.GetTitle());

    // Frame skipping reaches the pacer both ways.
    for (bool on : {true, false, true}) {
        Call(&Native_SetFrameSkipping, {on ? 1 : 0});
        EXPECT_EQ(app.pacer.countSkips, on);
    }
    EXPECT_EQ(Call(&Native_GetFramesPerSecond, {}), app.pacer.MeasuredFps());

    // The cursor the natives place is the one the application tracks.
    gAppNativeServices->SetCursorPosition(12, 34);
    int32_t x = 0, y = 0;
    gAppNativeServices->GetCursorPosition(&x, &y);
    EXPECT_EQ(x, app.MousePosition().x);
    EXPECT_EQ(y, app.MousePosition().y);
}

TEST_F(GameNativeServicesTest, StreamPreloadAboveOneTakesTheApplicationsSetting) {
    GameApplication& app = *game.app;
    struct Case {
        uint8_t setting;
        int32_t value;
        bool preloads;
    };
    for (const Case c : {Case{1, 5, true}, Case{0, 5, false}, Case{1, 2, true}, Case{0, 1, true}, Case{1, 0, false}}) {
        app.engineSettings.SetU8(22, c.setting);
        gSoundDecoderManager->SetNoStreaming(!c.preloads);
        Call(&Native_SetStreamPreload, {c.value});
        EXPECT_EQ(gSoundDecoderManager->NoStreaming(), c.preloads) << int{c.setting} << " " << c.value;
    }
}

TEST_F(GameNativeServicesTest, DeviceStartUpTakesTheSoundDeviceFlagsFromTheSettings) {
    GameApplication& app = *game.app;
    for (const uint8_t focus : {0, 1}) {
        app.engineSettings.SetU8(18, static_cast<uint8_t>(1 - focus));  // software buffers
        app.engineSettings.SetU8(20, focus);                          // global focus
        app.InitDevices();
        EXPECT_EQ(app.globalFocus, focus);
        EXPECT_EQ(app.softwareBuffers, 1 - focus);
    }
}

TEST_F(GameNativeServicesTest, TheFrameLoopFlagIsTheApplications) {
    GameApplication& app = *game.app;
    gAppNativeServices->SetFrameLoopRunning(false);
    EXPECT_FALSE(app.IsRunning());
    gAppNativeServices->SetFrameLoopRunning(true);
    EXPECT_TRUE(app.IsRunning());
}

TEST_F(GameNativeServicesTest, TheHostTakesTheGamesPartDefaultsAndEndRequest) {
    GameApplication& app = *game.app;
    // Edit boxes made by scripts blink their caret on the game's list and compose through its IME.
    EXPECT_EQ(gPartFactory.GetCaretTaskList(), &app.mainTaskList);
    EXPECT_EQ(gPartFactory.GetImeContext(), &app.typedInput.GetImeContext());
    // A return to the title is the end the host's run takes the scene down for.
    EXPECT_FALSE(app.EndRequested());
    app.restartRequest = 1;
    EXPECT_TRUE(app.EndRequested());
    app.restartRequest = 0;
}

// The name the check gives while the pointer is unset.
template <typename T>
std::string NamedWithout(GameApplication& app, T*& global) {
    T* kept = global;
    global = nullptr;
    const char* named = app.UnpublishedGlobal();
    global = kept;
    return named ? named : "(none)";
}

TEST_F(GameNativeServicesTest, AnUnsetProgramWidePointerIsNamed) {
    GameApplication& app = *game.app;
    // Device start-up publishes the devices and lists before it looks for input devices the harness lacks.
    app.InitDevices();
    EXPECT_EQ(app.UnpublishedGlobal(), nullptr);
    EXPECT_EQ(NamedWithout(app, gTrigTables), "gTrigTables");
    EXPECT_EQ(NamedWithout(app, gWipeFactory), "gWipeFactory");
    EXPECT_EQ(NamedWithout(app, gMediaNativeServices), "gMediaNativeServices");
    EXPECT_EQ(NamedWithout(app, gQuakeTransitionRandom), "gQuakeTransitionRandom");
    EXPECT_EQ(app.UnpublishedGlobal(), nullptr);
}

TEST(GameNativeServicesLifetime, TheSeamsGoWithTheApplication) {
    {
        GameHarness game;
        ASSERT_EQ(game.StartUp(), 0);
        EXPECT_NE(gAppNativeServices, nullptr);
        EXPECT_EQ(gAppNativeServices->Title(), game.app->GetTitle());
        // Before the script host there are no dialogs to hand out or show on.
        ASSERT_NE(gGameCommandServices, nullptr);
        EXPECT_EQ(gGameCommandServices->GetInGameDialog(0), nullptr);
        EXPECT_EQ(gGameCommandServices->ShowNotice("saved", 0), 0);
        EXPECT_EQ(gGameCommandServices->ShowDialog(0, "text", -1, -1, 0, nullptr), -2);
        // The drawing code's tables are the game's from its construction.
        EXPECT_EQ(gTrigTables, &game.app->trigTables);
        game.app.reset();
        EXPECT_EQ(gTrigTables, nullptr);
        EXPECT_EQ(gAppNativeServices, nullptr);
        EXPECT_EQ(gMediaNativeServices, nullptr);
        EXPECT_EQ(gGameCommandServices, nullptr);
    }
}

}  // namespace
}  // namespace pmk
