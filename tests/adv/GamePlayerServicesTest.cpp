// The application's side of the player's commands: keys as the window
// messages bring them, through the game's action map, reach the frame's
// commands; the page voice on the headless mixer ends when its channel stops,
// or (looping) with its first pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "adv/app/GameApplication.h"
#include "adv/app/GamePlayerServices.h"
#include "adv/app/InGameDialog.h"
#include "adv/tgs/GameTgsFrame.h"
#include "framework/core/PathHelpers.h"
#include "media/SoundManager.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "tests/media/SoundTestBase.h"
#include "tests/support/InputTimeline.h"
#include "tests/support/ScriptTestPrograms.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/TobWriter.h"

namespace pmk::testsupport {
namespace {

class PageVoiceTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // One second of a steady level.
        source.AddPcm("voice", PcmBytes(std::vector<int16_t>(44100 * 2, 900)), PcmFormat(2, 44100, 16));
        std::strcpy(savedBase_, gBaseDirectory);
        std::strcpy(gBaseDirectory, "Z:\\SOUND\\");
        manager.SetFadeList(&fades);
        ASSERT_EQ(manager.SetChannelCount(8), 0);
    }
    void TearDown() override {
        std::strcpy(gBaseDirectory, savedBase_);
        SoundTest::TearDown();
    }

    SoundManager manager;
    PageVoiceChannel voice;
    char savedBase_[kMaxPath] = {};
};

TEST_F(PageVoiceTest, ALoopingVoiceEndsWithItsFirstPass) {
    for (const bool loops : {false, true}) {
        ASSERT_EQ(manager.LoadChannel(PageVoiceChannel::kChannel, "voice", 0, false), 0);
        manager.GetChannel(PageVoiceChannel::kChannel)->state = loops ? 2 : 0;
        voice.Play(manager);
        Advance(500);
        EXPECT_FALSE(voice.IsOver(manager)) << loops;
        const auto heard = TakeLeft();
        EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t s) { return s != 0; }))
            << "the voice's channel reached the mixer";
        Advance(600);
        EXPECT_TRUE(voice.IsOver(manager)) << loops;
        EXPECT_EQ(manager.IsChannelPlaying(PageVoiceChannel::kChannel), loops) << "a looping voice plays on";
        manager.StopChannel(PageVoiceChannel::kChannel);
        EXPECT_TRUE(voice.IsOver(manager));
    }
}

class GamePlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.scriptFiles = &files;
        app.saveFolder = "Z:\\SAVE\\";
        files.files["SCRIPT\\MAIN.SOB"] = HostModule({1, -1, "", true}).Module();
        files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 1, 0}}).bytes;
        ASSERT_EQ(app.inputManager.CreateDevices(nullptr, 2, 2), 0);
        ASSERT_EQ(app.InitDevices(), 0);
        app.inputManager.Activate();
        ASSERT_EQ(app.StartScriptHost(), 0);
        ASSERT_EQ(app.ScriptHost()->CreateFrame(), 0);
        frame = dynamic_cast<GameTgsFrame*>(app.ScriptHost()->Frame());
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->Player(), nullptr);
    }
    void TearDown() override { app.StopScriptHost(); }
    // The keys (virtual-key codes) go down, one poll, then the command polled.
    int Press(std::initializer_list<uint32_t> keys) {
        for (uint32_t vk : keys) app.inputManager.OnKeyDown(vk, 0);
        app.inputManager.Poll();
        const int r = frame->Player()->SystemCommand(-1);
        for (uint32_t vk : keys) app.inputManager.OnKeyUp(vk, 0);
        app.inputManager.Poll();
        return r;
    }

    platform::ManualClock clock{10000};
    platform::ScopedClock scopedClock{&clock};
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogService scopedDialogs{&dialogs};
    MemoryScriptFiles files;
    GameApplication app;
    GameTgsFrame* frame = nullptr;
};

TEST_F(GamePlayTest, KeysReachTheCommands) {
    constexpr uint32_t kShift = 0x10, kAlt = 0x12, kF1 = 0x70, kA = 0x41, kS = 0x53;
    EXPECT_EQ(Press({kAlt, kF1}), 0);
    // Quick load of slot 0, which holds no save: only its notice.
    EXPECT_EQ(Press({kF1}), -1);
    EXPECT_EQ(frame->Player()->PendingAction(), 0);
    // The default keys of actions 15 (skip) and 6 (auto mode).
    EXPECT_EQ(Press({kS}), 3);
    EXPECT_TRUE(frame->MessageWindows().skipMode);
    EXPECT_EQ(Press({kA}), -1);
    EXPECT_TRUE(frame->MessageWindows().autoMode);
    EXPECT_EQ(Press({kShift}), 0) << "a modifier alone";
}

TEST_F(GamePlayTest, APageWaitEndsOnTheScriptedClick) {
    InputTimeline play(clock, app.inputManager);
    const uint32_t start = platform::timeGetTime();
    play.Click(start + 300);
    EXPECT_EQ(frame->Player()->WaitForClick(2, false), 0);
    EXPECT_TRUE(play.Done());
    EXPECT_GE(platform::timeGetTime() - start, 300u);
}

}  // namespace
}  // namespace pmk::testsupport
