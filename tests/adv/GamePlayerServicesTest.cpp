// The application's side of the player's commands: keys as the window
// messages bring them, through the game's action map, reach the frame's
// commands; the page voice on the headless mixer ends when its channel stops,
// or (looping) with its first pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "adv/app/GameApplication.h"
#include "adv/app/GameNativeServices.h"
#include "adv/app/GamePlayerServices.h"
#include "adv/app/InGameDialog.h"
#include "adv/tgs/GameTgsFrame.h"
#include "framework/core/PathHelpers.h"
#include "media/SoundManager.h"
#include "media/VoiceInfoTable.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/PopupHintWindow.h"
#include "script/natives/ScriptGlobals.h"
#include "tests/adv/GameFrameFixture.h"
#include "tests/media/SoundTestBase.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/HistoryScreenImages.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/MessageBlobBuilder.h"
#include "tests/support/QgmWriter.h"
#include "tests/support/InputTimeline.h"
#include "tests/support/ScriptTestPrograms.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"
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

// The page voice as a page starts it, its speaker's sprite on screen or not: heard while it lasts,
// then silence on the pages after it.
TEST_F(PageVoiceTest, APageVoicePlaysOnceWhetherItsSpeakerIsOnScreenOrNot) {
    source.AddPcm("VOICE\\AK01.WAV", PcmBytes(std::vector<int16_t>(4410 * 2, 900)), PcmFormat(2, 44100, 16));
    VoiceInfoTable table;
    table.Assign("WAV", std::vector<VoiceCharacter>(1), {{"AK", 0}});
    manager.SetVoiceTable(&table);
    struct Case {
        const char* name;
        int32_t front[5];  // the front sprites' characters
    } cases[] = {
        {"speaker on screen", {-1, 0, -1, -1, -1}},
        {"speaker not on screen", {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(manager.PlayVoice(PageVoiceChannel::kChannel, "AK01", 5, c.front), -1);
        voice.Play(manager);
        Advance(80);  // the line lasts 100 ms
        const auto line = TakeLeft();
        EXPECT_TRUE(std::any_of(line.begin(), line.end(), [](int16_t s) { return s != 0; })) << "the line is heard";
        Advance(2000);
        EXPECT_TRUE(voice.IsOver(manager));
        Advance(500);
        const auto after = TakeLeft();
        EXPECT_TRUE(std::all_of(after.end() - 44100 / 2, after.end(), [](int16_t s) { return s == 0; }))
            << "the line goes on under the next pages";
    }
    manager.SetVoiceTable(nullptr);
}

class GamePlayTest : public GameFrameTest {
protected:
    void SetUp() override {
        StartGame(1, 0);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->Player(), nullptr);
    }
    // The keys (virtual-key codes) go down, one poll, then the command polled.
    int Press(std::initializer_list<uint32_t> keys) {
        for (uint32_t vk : keys) app.inputManager.OnKeyDown(vk, 0);
        app.inputManager.Poll();
        const int r = frame->Player()->SystemCommand(-1);
        for (uint32_t vk : keys) app.inputManager.OnKeyUp(vk, 0);
        app.inputManager.Poll();
        return r;
    }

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

TEST_F(GamePlayTest, TheUiRootsClickedWordReachesTheCommandsOnce) {
    GamePlayerServices services{app};
    EXPECT_EQ(services.UpdateUi(), -1) << "nothing clicked";
    gScriptUiContainer.SetClickedValue(21);  // the second choice
    EXPECT_EQ(services.UpdateUi(), 21);
    EXPECT_EQ(services.UpdateUi(), -1) << "taken once";
}

TEST_F(GamePlayTest, APageWaitEndsOnTheScriptedClick) {
    InputTimeline play(clock, app.inputManager);
    const uint32_t start = platform::timeGetTime();
    play.Click(start + 300);
    EXPECT_EQ(frame->Player()->WaitForClick(2, false), 0);
    // The wait rests until the press and ends at the frame that polls it.
    EXPECT_GE(platform::timeGetTime() - start, 300u);
    EXPECT_LE(platform::timeGetTime() - start, 340u);
}

// Runs on every frame pass while a screen's loop runs: looks at the game,
// and ends it should the screen never close.
class WatchTask : public TaskBase {
public:
    WatchTask(GameApplication& app, std::function<void()> look) : app_(app), look_(std::move(look)) {}
    int Update(uint32_t) override {
        look_();
        if (++passes_ == 5000) app_.restartRequest = 1;
        return 0;
    }
    void Finish() override {}

private:
    GameApplication& app_;
    std::function<void()> look_;
    int passes_ = 0;
};

class GameScreensTest : public GamePlayTest {
protected:
    void SetUp() override {
        GamePlayTest::SetUp();
        // The UI root reaches the input through the natives' services, as start-up publishes them.
        savedServices_ = gAppNativeServices;
        gAppNativeServices = &services_;
        ASSERT_EQ(frame->BeginRun(false), 0);
    }
    void TearDown() override {
        if (watch) app.mainTaskList.Kill(watch);
        frame->EndRun();
        GamePlayTest::TearDown();
        gAppNativeServices = savedServices_;
    }
    void Watch(std::function<void()> look) {
        watch = new WatchTask(app, std::move(look));
        app.mainTaskList.Add(watch, 0, 0, 0);
    }

    static constexpr uint32_t kEscape = 0x1B;
    // Ten entries over the panel picture.
    void WriteSystemMenu() {
        QgmMap map;
        for (int i = 0; i < 10; ++i) {
            const std::string name = "M" + std::to_string(i) + ".BMP";
            folder.Write("SYS/" + name, BuildBmp(BmpSpec{24, 144, 60}, std::vector<uint32_t>(144 * 60, 0x204060)));
            map.entries.push_back({name, 1, 0, static_cast<int16_t>(8 + 26 * i), 255, 1});
        }
        folder.Write("SYS/SM_BG.GMP", BuildQgm(map).bytes);
        folder.Write("SYS/SM_BASE.OZG", BuildBmp(BmpSpec{32, 144, 273}, std::vector<uint32_t>(144 * 273, 0xFF203040)));
    }
    ImageFolder folder;
    TaskBase* watch = nullptr;

private:
    GameAppNativeServices services_{app};
    AppNativeServices* savedServices_ = nullptr;
};

// With option0_4 the click that ends a page hides the cursor until the pointer moves (the
// arrow comes back through the frame's restore); without it the cursor stays.
TEST_F(GameScreensTest, APageClickHidesTheCursorWhenTheOptionIsOn) {
    struct Case {
        uint8_t option0_4;
        bool hidden;
    } cases[] = {{1, true}, {0, false}};
    GamePlayerServices services{app};
    InputTimeline play(clock, app.inputManager);
    const uint32_t start = platform::timeGetTime();
    play.Click(start + 100);
    play.Click(start + 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.option0_4));
        app.appConfig.SetByte(7, c.option0_4);
        const uint32_t from = platform::timeGetTime();
        ASSERT_EQ(frame->Player()->WaitForClick(2, false), 0);
        EXPECT_GE(platform::timeGetTime() - from, 50u) << "the wait ended on its own click";
        EXPECT_EQ(frame->MessageWindows().cursorChanged, c.hidden);
        services.RestoreCursor();
        EXPECT_FALSE(frame->MessageWindows().cursorChanged);
    }
}

// The commands' input reset (here as the window clocks resume after a screen) clears the UI
// root's focus.
TEST_F(GameScreensTest, TheCommandsInputResetReachesTheUiRoot) {
    ASSERT_EQ(gScriptUiContainer.SetFocus(&frame->ClickCatcher()), 0);
    ASSERT_EQ(gScriptUiContainer.GetFocused(), &frame->ClickCatcher());
    frame->Player()->ResumeWindowClocks();
    EXPECT_EQ(gScriptUiContainer.GetFocused(), nullptr);
}

TEST_F(GameScreensTest, TheSystemMenuOpensOnItsCommandAndClosesWithCancel) {
    WriteSystemMenu();
    const int32_t before = gPartFactory.Count();
    const size_t children = gScriptUiContainer.ChildCount();
    int32_t most = before;
    Watch([&] { most = std::max(most, gPartFactory.Count()); });
    InputTimeline play(clock, app.inputManager);
    const uint32_t start = platform::timeGetTime();
    play.KeyDown(start + 800, kEscape);
    play.KeyUp(start + 900, kEscape);

    EXPECT_EQ(frame->Player()->SystemCommand(10), SystemCommands::kDone);
    EXPECT_TRUE(play.Done());
    EXPECT_EQ(most - before, 10) << "the menu's parts were up while it ran";
    EXPECT_EQ(gPartFactory.Count(), before) << "and went with it";
    EXPECT_EQ(gScriptUiContainer.ChildCount(), children);
    EXPECT_EQ(frame->Player()->PendingAction(), 0);
    EXPECT_EQ(app.restartRequest, 0);
}

TEST_F(GameScreensTest, ASystemScriptThatWaitsFramesRunsTheGameUntilItReturns) {
    // The save screen's module waits three frames, as a screen of its own does, and returns.
    SobAssembler screen;
    screen.Op(0).Op(0).Op(0).Op(1);
    files.files["SCRIPT\\SaveLoad.SOB"] = screen.Module();
    frame->MessageWindows().SetButtonState(3, 1);
    int passes = 0;
    Watch([&] { ++passes; });
    EXPECT_EQ(frame->Player()->SystemCommand(3), SystemCommands::kDone);
    EXPECT_GE(passes, 3) << "each wait was a pass of the game's frame loop";
    EXPECT_EQ(app.restartRequest, 0);
}

TEST_F(GameScreensTest, TheRightButtonAndMOpenTheSystemMenuUntilCancel) {
    WriteSystemMenu();
    constexpr uint32_t kM = 0x4D;
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "M" : "right button");
        const int32_t before = gPartFactory.Count();
        int32_t most = before;
        if (watch) app.mainTaskList.Kill(watch);
        Watch([&] { most = std::max(most, gPartFactory.Count()); });
        // Held for a few frames as a hand holds it; the menu stays until Escape.
        byKey ? app.inputManager.OnKeyDown(kM, 0) : app.inputManager.OnRButtonDown();
        app.inputManager.Poll();
        InputTimeline play(clock, app.inputManager);
        const uint32_t start = platform::timeGetTime();
        byKey ? play.KeyUp(start + 100, kM) : play.ButtonUp(start + 100, 1);
        play.KeyDown(start + 800, kEscape);
        play.KeyUp(start + 900, kEscape);
        EXPECT_EQ(frame->Player()->SystemCommand(-1), SystemCommands::kDone);
        EXPECT_EQ(most - before, 10) << "the menu's parts were up";
        EXPECT_GE(platform::timeGetTime() - start, 800u) << "open until the cancel key";
        EXPECT_TRUE(play.Done());
    }
}

TEST_F(GameScreensTest, TheHistoryScreenShowsAnEntryAndLeavesOnTheWheelPastTheEnd) {
    WriteHistoryScreenImages(folder);
    MessageHistoryLog& history = frame->History();
    if (history.Capacity() < 1) {
        ASSERT_EQ(history.SetCapacity(8), 0);
    }
    const std::vector<uint8_t> text = MessageBlobBuilder().Text("Hello").Bytes();
    ASSERT_EQ(history.AddText(text.data(), text.size(), 24, "Name", "", 0), 0);
    frame->MessageWindows().SetButtonState(7, 1);

    Sprite& window = frame->MessageWindows().HistoryWindow().GetSprite();
    const size_t children = gScriptUiContainer.ChildCount();
    bool shown = false;
    Watch([&] { shown = shown || window.GetOwnerList() != nullptr; });
    InputTimeline play(clock, app.inputManager);
    const uint32_t start = platform::timeGetTime();
    play.Wheel(start + 800, -120);

    EXPECT_EQ(frame->Player()->SystemCommand(7), SystemCommands::kHistoryShown);
    EXPECT_TRUE(play.Done());
    EXPECT_TRUE(shown) << "the history window was on the screen";
    EXPECT_EQ(window.GetOwnerList(), nullptr) << "and left it";
    EXPECT_EQ(gScriptUiContainer.ChildCount(), children);
    EXPECT_EQ(app.restartRequest, 0);
}

TEST_F(GameScreensTest, AHistoryPageKeepsItsLineBreaks) {
    constexpr int32_t kLineBreak = 14;
    WriteHistoryScreenImages(folder);
    MessageHistoryLog& history = frame->History();
    if (history.Capacity() < 1) {
        ASSERT_EQ(history.SetCapacity(8), 0);
    }
    const std::vector<uint8_t> text = MessageBlobBuilder().Text("ab").Record(kLineBreak).Text("cd").Bytes();
    ASSERT_EQ(history.AddText(text.data(), text.size(), 48, "", "", 0), 0);
    frame->MessageWindows().SetButtonState(7, 1);

    MessageTextWindow& window = frame->MessageWindows().HistoryWindow();
    int32_t lines = 0;
    Watch([&] { lines = std::max(lines, window.GetSprite().GetOwnerList() ? window.LineCount() : 0); });
    InputTimeline play(clock, app.inputManager);
    play.Wheel(platform::timeGetTime() + 800, -120);
    EXPECT_EQ(frame->Player()->SystemCommand(7), SystemCommands::kHistoryShown);
    EXPECT_EQ(lines, 2) << "the page's two lines, not one";
}

// A run that ended with a pending action handed it to the main script; the next run, resumed
// after it or fresh, must not end with it again at the first command that looks at it (here
// the system menu's text history entry, which would leave the run instead of showing it).
TEST_F(GameScreensTest, ANewRunStartsWithoutTheLastRunsPendingAction) {
    constexpr int32_t kHistoryEntry = 3;
    WriteSystemMenu();
    WriteHistoryScreenImages(folder);
    app.appConfig.SetByte(172, 0);  // back to the choice without a question
    for (const bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "resumed" : "fresh");
        frame->MessageWindows().SetButtonState(2, 1);
        ASSERT_EQ(frame->Player()->SystemCommand(2), SystemCommands::kBackToChoice);
        ASSERT_EQ(frame->Player()->PendingAction(), SystemCommands::kPendingChoice);
        frame->EndRun();
        ASSERT_EQ(frame->BeginRun(resume), 0);

        MessageHistoryLog& history = frame->History();
        if (history.Capacity() < 1) {
            ASSERT_EQ(history.SetCapacity(8), 0);
        }
        const std::vector<uint8_t> text = MessageBlobBuilder().Text("Hello").Bytes();
        ASSERT_EQ(history.AddText(text.data(), text.size(), 24, "", "", 0), 0);
        frame->MessageWindows().SetButtonState(7, 1);
        InputTimeline play(clock, app.inputManager);
        const uint32_t start = platform::timeGetTime();
        play.At(start + 800, [] { gScriptUiContainer.SetClickedValue(kHistoryEntry); });
        play.Wheel(start + 1600, -120);
        EXPECT_EQ(frame->Player()->SystemCommand(10), SystemCommands::kHistoryShown);
        EXPECT_TRUE(play.Done()) << "the history screen stayed until the wheel";
        EXPECT_EQ(frame->Player()->PendingAction(), 0);
    }
}

}  // namespace
}  // namespace pmk::testsupport
