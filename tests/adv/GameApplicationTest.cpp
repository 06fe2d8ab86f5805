// The game application stand-in: its settings block, the script host it
// starts and steps, the frame loop over both task lists and the pacing counters.
#include "adv/app/GameApplication.h"
#include "display/scene/Layer.h"
#include "display/device/Canvas.h"
#include "adv/tgs/GameTgsFrame.h"
#include "effects/wipes/WipeEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adv/app/AppConfig.h"
#include "adv/app/GameMessageServices.h"
#include "adv/app/InGameDialog.h"
#include "adv/app/GameMessages.h"
#include "adv/tgs/TgsFrame.h"
#include "media/SoundDevice.h"
#include "adv/app/GameNativeServices.h"
#include "resources/SllDecoderManager.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/core/Clock.h"
#include "script/host/NativeTable.h"
#include "script/natives/GameCommandNatives.h"
#include "script/natives/ScriptGlobals.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/adv/GameFrameFixture.h"
#include "tests/support/GameWindow.h"
#include "tests/support/ReadLogWriter.h"
#include "tests/support/ScriptTestPrograms.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TobWriter.h"
#include "tests/support/WindowDialogScript.h"
#include "platform/win/Ime.h"
#include "platform/win/Message.h"

namespace pmk {
namespace {

using namespace testsupport;

TEST(AppConfigTest, DefaultsSitAtTheirOffsets) {
    AppConfig c;
    struct Field {
        size_t offset;
        bool word;
        int32_t value;
    } fields[] = {
        {3, false, 0},          {4, false, 1},    {16, false, 1},   {20, true, 750},    {25, false, 30},
        {29, false, 100},       {32, true, 1000}, {68, false, 1},   {70, false, 2},     {74, false, 255},
        {76, true, 0x00FD95A4}, {81, false, 1},   {88, true, 256},  {92, true, 150},    {96, true, 160},
        {100, true, 170},       {104, true, 256}, {113, false, 65}, {114, false, 0x2C}, {129, false, 0xD1},
        {130, false, 1},        {133, false, 0},  {149, false, 1},  {153, false, 1},    {158, false, 0},
        {159, false, 1},        {165, false, 1},  {166, false, 1},  {168, true, 256},   {172, false, 1},
        {186, false, 0},        {190, false, 1},  {191, false, 1},
    };
    for (const Field& f : fields) EXPECT_EQ(f.word ? c.Word(f.offset) : c.Byte(f.offset), f.value) << f.offset;
    EXPECT_STREQ(reinterpret_cast<const char*>(c.Bytes() + 36),
                 "\x82l\x82r \x83S\x83V\x83"
                 "b\x83N");
}

TEST(AppConfigTest, FileRoundTripsAndBrokenFilesKeepTheBlock) {
    AppConfig c;
    c.SetWord(92, 99);
    c.SetByte(130, 0);
    const auto file = c.File();
    ASSERT_EQ(file.size(), 196u);
    AppConfig d;
    ASSERT_TRUE(d.Load(file.data(), file.size()));
    EXPECT_EQ(d.Word(92), 99);
    EXPECT_EQ(d.Byte(130), 0);
    // Too short for the length word: the block stays as it was.
    AppConfig e;
    EXPECT_FALSE(e.Load(file.data(), 3));
    EXPECT_EQ(e.Word(92), 150);
}

class Task : public TaskBase {
public:
    explicit Task(std::vector<uint32_t>* runs) : runs_(runs) {}
    int Update(uint32_t now) override {
        runs_->push_back(now);
        return 0;
    }
    void Finish() override {}

private:
    std::vector<uint32_t>* runs_;
};

// The game's parts of the frame fixture, its scripts given by each test.
class GameAppTest : public testsupport::GameFrameTest {
protected:
    void SetUp() override {
        app.scriptFiles = &files;
        app.saveFolder = "Z:\\SAVE\\";
    }
    void Main(const HostModuleSource& s) { files.files["SCRIPT\\MAIN.SOB"] = HostModule(s).Module(); }
    std::string LastMessage() const {
        const auto shown = dialogs.Shown();
        return shown.empty() ? std::string() : shown.back().text;
    }
};

TEST_F(GameAppTest, StartScriptHostReportsEachFailure) {
    struct Case {
        const char* name;
        void (*setup)(MemoryScriptFiles&);
        int result;
        const char* message;
    } cases[] = {
        {"no main script", [](MemoryScriptFiles&) {}, 3,
         "\x83\x81\x83"
         "C\x83\x93\x83X\x83N\x83\x8A\x83v\x83g\x82\xF0\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1"},
        {"a broken main script",
         [](MemoryScriptFiles& f) {
             f.files["SCRIPT\\MAIN.SOB"] = {'X', 'X', 'X', 'X'};
         },
         4,
         "\x83\x81\x83"
         "C\x83\x93\x83X\x83N\x83\x8A\x83v\x83g\x82\xAA\x95s\x90\xB3\x82\xC5\x82\xB7"},
        {"a broken library",
         [](MemoryScriptFiles& f) {
             f.files["SCRIPT\\FUNC_LIB.SOB"] = {'S', 'O', 'B', '0'};
         },
         2,
         "\x83X\x83N\x83\x8A\x83v\x83g\x8F\x89\x8A\xFA\x89\xBB\x83t\x83@\x83"
         "C\x83\x8B\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s"},
    };
    for (const Case& c : cases) {
        files.files.clear();
        c.setup(files);
        EXPECT_EQ(app.StartScriptHost(), c.result) << c.name;
        EXPECT_EQ(LastMessage(), c.message) << c.name;
    }
    files.files.clear();
    Main({1, -1, "", true});
    EXPECT_EQ(app.StartScriptHost(), 0);
    ASSERT_NE(app.ScriptHost(), nullptr);
    EXPECT_EQ(app.ScriptHost()->SaveFolder(), "Z:\\SAVE\\");
}

TEST_F(GameAppTest, FramePassRunsTheMainListEveryPassAndEffectsOnDrawnFrames) {
    std::vector<uint32_t> effects, mainTasks;
    app.effectTaskList.Add(new Task(&effects), 0, 0, 0);
    app.mainTaskList.Add(new Task(&mainTasks), 0, 0, 0);
    EXPECT_EQ(gEffectTaskList, &app.effectTaskList);
    EXPECT_EQ(gMainTaskList, &app.mainTaskList);
    ASSERT_NE(gWipeFactory, nullptr);
    EXPECT_EQ(gWipeFactory->TaskList(), &app.mainTaskList);  // the scripts' wipes run there
    app.pacer.SetRate(50, false);  // 20 ms a frame; the waits advance the injected clock
    for (int i = 0; i < 3; ++i) EXPECT_EQ(app.RunFramePass(), -1);  // on time: one step
    EXPECT_EQ(effects.size(), 3u);
    EXPECT_GE(mainTasks.size(), effects.size());
    for (size_t i = 1; i < effects.size(); ++i) EXPECT_GE(effects[i] - effects[i - 1], 20u);
}

TEST_F(GameAppTest, ScriptStepsEndTheGameWithTheirMessages) {
    Main({1, 1, "MISSING"});  // jumps to a module that is not there
    ASSERT_EQ(app.StartScriptHost(), 0);
    EXPECT_FALSE(app.StepScript(1));
    EXPECT_EQ(
        LastMessage(),
        "Jump\x96\xBD\x97\xDF\x82\xC5\x83X\x83N\x83\x8A\x83v\x83g\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s");
    Main({1, -1, "", true});
    ASSERT_EQ(app.StartScriptHost(), 0);
    const size_t before = dialogs.ShownCount();
    EXPECT_TRUE(app.StepScript(1));   // yields
    EXPECT_FALSE(app.StepScript(1));  // returns: the game ends quietly
    EXPECT_EQ(dialogs.ShownCount(), before);
}

TEST_F(GameAppTest, AScriptThatNeverYieldsHandsEachFrameBack) {
    SobAssembler spin;
    spin.Label("l").Op(6, {Ref("l")});
    files.files["SCRIPT\\MAIN.SOB"] = spin.Module();
    ASSERT_EQ(app.StartScriptHost(), 0);
    EXPECT_TRUE(app.StepScript(3));
}

TEST_F(GameAppTest, RestartRequestRestartsMainAndEndsThePacingOverrides) {
    Main({1, -1, "", true});
    ASSERT_EQ(app.StartScriptHost(), 0);
    app.BeginVsyncWait();
    app.BeginVsyncWait();
    app.BeginCoarsePacing();
    app.restartRequest = 1;  // back to the title with the flag clear
    EXPECT_TRUE(app.StepScript(1));
    EXPECT_EQ(app.restartRequest, 0);
    EXPECT_EQ(app.ScriptHost()->ScriptBootFlag(), -1);
    EXPECT_EQ(app.VsyncDepth(), 0);
    EXPECT_EQ(app.CoarseDepth(), 0);
}

TEST_F(GameAppTest, TheHostMakesTheGamesFrameAndTearsDownTheDialogs) {
    Main({1, -1, "", true});
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 1, 0}}).bytes;
    EXPECT_EQ(GetInGameDialog(0), nullptr);  // none before the host
    ASSERT_EQ(app.StartScriptHost(), 0);
    ASSERT_NE(GetInGameDialog(0), nullptr);
    ASSERT_NE(GetInGameDialog(1), nullptr);
    EXPECT_NE(GetInGameDialog(0), GetInGameDialog(1));
    EXPECT_TRUE(GetInGameDialog(0)->IsInitialised());
    EXPECT_TRUE(GetInGameDialog(1)->IsInitialised());
    EXPECT_EQ(GetInGameDialog(2), nullptr);
    ASSERT_EQ(app.ScriptHost()->CreateFrame(), 0);
    EXPECT_NE(dynamic_cast<TgsFrame*>(app.ScriptHost()->Frame()), nullptr);
    EXPECT_EQ(app.ScriptHost()->Sound().FadeList(), &app.mainTaskList);
    const int32_t handle = ScriptHandles().HandleOf(GetInGameDialog(0));
    app.StopScriptHost();
    EXPECT_EQ(GetInGameDialog(0), nullptr);
    EXPECT_EQ(GetInGameDialog(1), nullptr);
    EXPECT_EQ(ScriptHandles().Resolve<InGameDialog>(handle), nullptr);
}

TEST_F(GameAppTest, TheGamesFrameDrivesTheScreenCanvasScene) {
    MemoryCanvas screen, next;
    ASSERT_EQ(screen.Create(64, 32, 32, true), 0);
    ASSERT_EQ(next.Create(64, 32, 32, true), 0);
    ASSERT_EQ(screen.SetNextScene(&next), 0);
    ASSERT_EQ(app.display.SetScreenCanvas(&screen), 0);
    Main({1, -1, "", true});
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 1, 0}}).bytes;
    ASSERT_EQ(app.StartScriptHost(), 0);
    EXPECT_EQ(screen.GetOwnerTag(), 0xFFFFFFFFu) << "no owner tag the scripts destroy by takes the screen";
    // The script hands the frame its screen canvas.
    ASSERT_EQ(app.ScriptHost()->CreateFrame(&screen), 0);
    auto* frame = dynamic_cast<GameTgsFrame*>(app.ScriptHost()->Frame());
    ASSERT_NE(frame, nullptr);
    // A scenario's background colour reaches the layers of both scenes.
    EXPECT_EQ(frame->Ops().SetBgColour(0x123456, 0), 0);
    EXPECT_EQ(screen.GetLayer()->GetBackgroundPixel() & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(frame->Ops().SetBgColour(0x654321, 1), 0);
    EXPECT_EQ(next.GetLayer()->GetBackgroundPixel() & 0xFFFFFF, 0x654321u);
    // Music by number goes to the scripts' player; the scene remembers the number asked for.
    frame->Ops().PlayBgmNumber(7, 0, 1);
    EXPECT_EQ(frame->Ops().RememberedBgmNumber(), 7);
    frame->Ops().PlayBgmNumber(0, 0, 1);
    EXPECT_EQ(frame->Ops().RememberedBgmNumber(), 0);
    // Waiting for the music's end makes the player forget the track, so that it can be asked for again.
    frame->Ops().PlayBgmNumber(7, 0, 1);
    EXPECT_GE(frame->Ops().WaitBgmEnd(0), 0);
    EXPECT_EQ(CurrentBgmNumber(), 0);
    EXPECT_EQ(frame->Ops().RememberedBgmNumber(), 0);
    // The scripts' cursor restore reaches the running frame's windows.
    frame->MessageWindows().cursorChanged = true;
    GameCommandNativeServices commands;
    commands.RestoreCursor();
    EXPECT_FALSE(frame->MessageWindows().cursorChanged);
    app.StopScriptHost();
    app.display.SetScreenCanvas(nullptr);
}

// A system screen aims the scripts' parts at the screen; a frame made anew (the main script run
// again for a return to the title) frees the old frame's own screen, whose layer the part
// factory must then no longer aim at: the next run's bar buttons went through it into freed lists.
TEST_F(GameAppTest, AFrameMadeAnewLeavesNoPartAimedAtTheOldScreen) {
    Main({1, -1, "", true});
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 1, 0}}).bytes;
    ASSERT_EQ(app.StartScriptHost(), 0);
    ASSERT_EQ(app.ScriptHost()->CreateFrame(), 0);
    Canvas* first = app.display.GetScreenCanvas();
    ASSERT_NE(first, nullptr);
    gPartFactory.SetTarget(first->GetLayer());
    ASSERT_EQ(app.ScriptHost()->CreateFrame(), 0);
    EXPECT_EQ(gPartFactory.GetTarget(), nullptr) << "the factory still aims at the freed screen's layer";
    auto* frame = dynamic_cast<GameTgsFrame*>(app.ScriptHost()->Frame());
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(frame->BeginRun(false), 0);
    EXPECT_EQ(gPartFactory.GetTarget(), nullptr);
    app.StopScriptHost();
}

#include "adv/app/AppConfig.h"
#include "adv/app/GameMessageServices.h"
#include "adv/app/InGameDialog.h"
TEST_F(GameAppTest, SoundSettingsReachTheHostsSoundManager) {
    EXPECT_FALSE(app.ApplySoundSettings());  // no host yet
    app.appConfig.SetWord(AppConfig::kMasterVolume, 200);
    app.appConfig.SetWord(AppConfig::kBgmVolume, 90);
    app.appConfig.SetByte(AppConfig::kBgmEnabled, 0);
    app.appConfig.SetByte(AppConfig::kKind1Enabled, 0);
    Main({1, -1, "", true});
    ASSERT_EQ(app.StartScriptHost(), 0);
    EXPECT_EQ(gAppConfig, &app.appConfig);
    const SoundManager& sound = app.ScriptHost()->Sound();
    EXPECT_EQ(sound.MasterVolume(), 200);
    EXPECT_EQ(sound.MusicVolume(), 90);
    EXPECT_FALSE(sound.MusicEnabled());
    EXPECT_FALSE(sound.KindEnabled(1));
    EXPECT_TRUE(sound.KindEnabled(2));
    EXPECT_TRUE(sound.OutputEnabled());
}

TEST_F(GameAppTest, TheHostsSoundManagerFindsVoicesThroughTheHostsTable) {
    VoiceInfoSpec spec;
    spec.characters = {{"Akane", 0, "", {"AK"}}, {"Bunta", 0, "", {"BU"}}};
    files.files["SCRIPT\\VOICEINF.DAT"] = WriteVoiceInfo(spec).bytes;
    Main({1, -1, "", true});
    ASSERT_EQ(app.StartScriptHost(), 0);
    ASSERT_EQ(app.ScriptHost()->Sound().VoiceTable(), &app.ScriptHost()->Voices());
    // The message window's speaker: the character of the entry owning the voice.
    GameMessageServices messages(app);
    EXPECT_EQ(messages.VoiceSpeaker("BU001"), 1);
    EXPECT_EQ(messages.VoiceSpeaker("ZZ001"), -1);
    app.StopScriptHost();
}

// Runs a look on every frame pass, then ends the game on the pass given.
class LookTask : public TaskBase {
public:
    LookTask(GameApplication& app, std::function<void()> look, int endOnPass)
        : app_(app), look_(std::move(look)), endOnPass_(endOnPass) {}
    int Update(uint32_t) override {
        look_();
        if (++passes_ == endOnPass_) app_.restartRequest = 1;
        return 0;
    }
    void Finish() override {}

private:
    GameApplication& app_;
    std::function<void()> look_;
    int endOnPass_;
    int passes_ = 0;
};

// A scene change through a colour waits for its cross-fades: while frames may be skipped, the pacer
// counts no late frames during the wait, so every frame of it is drawn.
TEST_F(GameAppTest, TransitionWaitsDrawEveryFrameWhileFramesMayBeSkipped) {
    app.RegisterNamedObjects();
    DcCanvas screen, next;
    ASSERT_EQ(screen.Create(64, 32, 32, 2), 0);
    ASSERT_EQ(next.Create(64, 32, 32, 1), 0);
    ASSERT_EQ(screen.SetNextScene(&next), 0);
    ASSERT_EQ(app.display.SetScreenCanvas(&screen), 0);
    Main({1, -1, "", true});
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 1, 0}}).bytes;
    ASSERT_EQ(app.StartScriptHost(), 0);
    ASSERT_EQ(app.ScriptHost()->CreateFrame(&screen), 0);
    auto* frame = dynamic_cast<GameTgsFrame*>(app.ScriptHost()->Frame());
    ASSERT_NE(frame, nullptr);
    for (const uint8_t frameSkip : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(frameSkip));
        app.userOptions.SetFrameSkip(frameSkip);
        app.pacer.countSkips = frameSkip != 0;
        app.restartRequest = 0;
        std::vector<bool> counting;
        app.mainTaskList.Add(new LookTask(app, [&] { counting.push_back(app.pacer.countSkips); }, 3), 0, 0, 0);
        EXPECT_EQ(frame->Ops().FlashToColour(600, 0xFFFFFF), -1) << "the game ended during the wait";
        ASSERT_FALSE(counting.empty()) << "the wait ran no frame pass";
        EXPECT_EQ(counting, std::vector<bool>(counting.size(), false));
        EXPECT_EQ(app.pacer.countSkips, frameSkip != 0) << "the pacer counts as before once the wait is over";
        app.mainTaskList.Clear();
    }
    app.restartRequest = 0;
    app.StopScriptHost();
    app.display.SetScreenCanvas(nullptr);
}

// Native 58's query 3 reads the running frame's skipping: skip mode or read-skip.
TEST_F(GameAppTest, TheFrameStateQueryAnswersWhileTheFrameSkips) {
    Main({1, -1, "", true});
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 1, 0}}).bytes;
    ASSERT_EQ(app.StartScriptHost(), 0);
    GameCommandNativeServices commands;
    EXPECT_FALSE(commands.FrameStateSet()) << "no frame";
    ASSERT_EQ(app.ScriptHost()->CreateFrame(), 0);
    auto* frame = dynamic_cast<GameTgsFrame*>(app.ScriptHost()->Frame());
    ASSERT_NE(frame, nullptr);
    struct Case {
        bool skipMode, readSkip, set;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const Case& c : cases) {
        frame->MessageWindows().skipMode = c.skipMode;
        frame->MessageWindows().readSkip = c.readSkip;
        EXPECT_EQ(commands.FrameStateSet(), c.set) << c.skipMode << c.readSkip;
    }
    app.StopScriptHost();
}

// The stream-preload setting reaches the sound side at device start-up, before any script asks.
TEST_F(GameAppTest, DeviceStartUpGivesTheSoundSideItsStreamPreload) {
    for (const uint8_t preload : {0, 1, 0}) {
        app.engineSettings.SetU8(22, preload);
        app.InitDevices();
        ASSERT_NE(gSoundDecoderManager, nullptr);
        EXPECT_EQ(gSoundDecoderManager->NoStreaming(), preload != 0) << static_cast<int>(preload);
    }
}

// Banded repaint follows the second layer-drawing byte; the first changes neither switch.
TEST_F(GameAppTest, DeviceStartUpSetsBandedRedrawFromTheSecondLayerByte) {
    const uint8_t banded = gBandedRedraw, merge = gMergeDirtyRects;
    app.inputManager.CreateDevices(nullptr, 2, 2);
    struct Case {
        uint8_t a, b, banded;
    } cases[] = {{0, 1, 1}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        gBandedRedraw = static_cast<uint8_t>(1 - c.banded);
        app.userOptions.SetU8(14, c.a);
        app.userOptions.SetU8(16, c.b);
        ASSERT_EQ(app.InitDevices(), 0);
        EXPECT_EQ(gBandedRedraw, c.banded) << int{c.a} << int{c.b};
        EXPECT_EQ(gMergeDirtyRects, 1) << int{c.a} << int{c.b};
    }
    gBandedRedraw = banded;
    gMergeDirtyRects = merge;
}

TEST_F(GameAppTest, DeviceStartUpNeedsKeyboardAndMouse) {
    EXPECT_EQ(app.InitDevices(), 1);
    EXPECT_EQ(LastMessage(), gamemsg::kNoInputDevices);
}

TEST_F(GameAppTest, ActionMapHasTwentyButtonsWithTheirDefaultBindings) {
    app.inputManager.CreateDevices(nullptr, 2, 2);
    app.userOptions.SetU8(10, 3);  // imageCacheSize
    ASSERT_EQ(app.InitDevices(), 0);
    EXPECT_EQ(app.actionMap.GetButtonCount(), GameApplication::kActionButtons);
    struct Case {
        uint32_t button;
        int32_t device;
        std::vector<uint8_t> keys;
    } cases[] = {
        {0, 0, {200}}, {1, 0, {208}},  {2, 0, {203}}, {3, 0, {205}}, {4, 0, {28, 156, 44}}, {5, 0, {1, 45}},
        {6, 0, {30}},  {19, 0, {209}}, {14, 1, {3}},  {12, 1, {1}},  {19, 1, {4}},
    };  // without a joystick its bindings have no device to go to
    for (const Case& c : cases) {
        ASSERT_EQ(app.actionMap.CountBindings(c.button, c.device), static_cast<int>(c.keys.size()))
            << c.button << "/" << c.device;
        for (uint32_t n = 0; n < c.keys.size(); ++n) {
            uint8_t key = 0;
            ASSERT_EQ(app.actionMap.GetBinding(c.button, c.device, n, &key, nullptr), 0);
            EXPECT_EQ(key, c.keys[n]) << c.button << "/" << c.device << " #" << n;
        }
    }
    // A changed key replaces the old one; a 0 removes it.
    app.appConfig.SetByte(AppConfig::kKeyboardKeys + 2, 0x10);
    app.appConfig.SetByte(AppConfig::kKeyboardKeys + 3, 0);
    app.appConfig.SetByte(150, 1);  // wheel up rewinds the text
    app.ApplyKeyBindings();
    app.ApplyPadAndMouseBindings();
    uint8_t key = 0;
    ASSERT_EQ(app.actionMap.GetBinding(6, 0, 0, &key, nullptr), 0);
    EXPECT_EQ(key, 0x10);
    EXPECT_EQ(app.actionMap.CountBindings(7, 0), 0);
    EXPECT_EQ(app.actionMap.CountBindings(14, 1), 0);
    EXPECT_EQ(app.actionMap.CountBindings(18, 1), 1);
}

// The commands' requests live in script memory, as the natives leave their argument slots.
class GameAppCommandTest : public GameAppTest {
protected:
    void SetUp() override {
        GameAppTest::SetUp();
        Main({1, -1, "", true});
        ASSERT_EQ(app.StartScriptHost(), 0);
    }
    ScriptArena& Arena() { return app.ScriptHost()->Arena(); }
    uint32_t Buffer(const std::string& text, uint32_t size) {
        const uint32_t a = Arena().Allocate(size);
        std::memcpy(Arena().Ptr(a), text.c_str(), text.size() + 1);
        return a;
    }
    uint32_t Slots(std::vector<uint32_t> values) {
        const uint32_t a = Arena().Allocate(static_cast<uint32_t>(4 * values.size()));
        for (size_t k = 0; k < values.size(); ++k)
            Arena().Write32(a + 4 * static_cast<uint32_t>(k), static_cast<int32_t>(values[k]));
        return a;
    }
    int32_t Slot0(uint32_t block) {
        int32_t v = 0;
        Arena().Read32(block, v);
        return v;
    }
    std::string Text(uint32_t a) { return reinterpret_cast<const char*>(Arena().Ptr(a)); }
};

TEST_F(GameAppCommandTest, ChooserCommandsAnswerInSlotZero) {
    const uint32_t file = Buffer("save", 260);
    const uint32_t fileTitle = Buffer("", 8);  // shorter than the chooser's own
    const uint32_t folder = Buffer("stale", 260);
    const uint32_t open = Slots({Buffer("Load", 8), file, fileTitle, 0, Buffer("Saves\t*.sav\t\t", 16), 0});
    dialogs.AnswerFile({true, "Z:\\out\\a_much_longer_name.sav", 1});
    ASSERT_EQ(app.OnMenuCommand(kCmdOpenFile, open), 0);
    EXPECT_EQ(Slot0(open), 1);
    EXPECT_EQ(Text(file), "Z:\\out\\a_much_longer_name.sav");
    // Cut to the script's buffer.
    EXPECT_EQ(Text(fileTitle), std::string("a_much_longer_name.sav").substr(0, Arena().BlockRoom(fileTitle) - 1));
    ASSERT_EQ(app.OnMenuCommand(kCmdOpenFile, open), 0);  // cancelled
    EXPECT_EQ(Slot0(open), 0);

    const uint32_t save =
        Slots({Buffer("Store", 8), file, fileTitle, 0, Buffer("A\t*.a\tSaves\t*.sav\t\t", 32), Buffer("sav", 4)});
    dialogs.AnswerFile({true, "Z:\\out\\b", 2});
    ASSERT_EQ(app.OnMenuCommand(kCmdSaveFile, save), 0);
    EXPECT_EQ(Slot0(save), 1 + 2);  // chosen, plus the filter index
    EXPECT_EQ(Text(file), "Z:\\out\\b.sav");

    const uint32_t browse = Slots({Buffer("Folder", 8), 0, folder});
    dialogs.AnswerFile({true, "Z:\\games\\data", 0});
    ASSERT_EQ(app.OnMenuCommand(kCmdBrowseFolder, browse), 0);
    EXPECT_EQ(Slot0(browse), 1);
    EXPECT_EQ(Text(folder), "Z:\\games\\data\\");
    ASSERT_EQ(app.OnMenuCommand(kCmdBrowseFolder, browse), 0);
    EXPECT_EQ(Slot0(browse), 0);
    EXPECT_EQ(Text(folder), "");

    // Requests without a folder start in the base folder; a given one is kept.
    const uint32_t given = Slots({Buffer("Load", 8), file, fileTitle, Buffer("Z:\\saves", 16), Buffer("Saves\t*.sav\t\t", 16), 0});
    ASSERT_EQ(app.OnMenuCommand(kCmdOpenFile, given), 0);
    const auto requests = dialogs.FileRequests();
    ASSERT_EQ(requests.size(), 6u);
    const std::string base = app.OwnBaseFolder();
    for (size_t k : {0, 1, 2}) EXPECT_EQ(requests[k].initialFolder, base) << k;
    // The folder browser takes its start without the trailing separator.
    for (size_t k : {3, 4}) EXPECT_EQ(requests[k].initialFolder + "\\", base) << k;
    EXPECT_EQ(requests[5].initialFolder, "Z:\\saves");
    EXPECT_NE(std::string(app.OwnBaseFolder()), "");

    const uint32_t format = Slots({0, 5, 6});
    ASSERT_EQ(app.OnMenuCommand(kCmdSoundFormat, format), 0);
    EXPECT_EQ(Slot0(format), 1);  // no sound device
    // Device start-up publishes the application's own device (input devices or not): the request opens it.
    app.InitDevices();
    ASSERT_EQ(gSoundDevice, &app.soundDevice);
    ASSERT_EQ(app.OnMenuCommand(kCmdSoundFormat, format), 0);
    EXPECT_EQ(Slot0(format), 0);
    EXPECT_NE(app.soundDevice.GetDirectSound(), nullptr);
}

TEST_F(GameAppCommandTest, RequestsOutsideScriptMemoryAreRefused) {
    const uint32_t small = Buffer("x", 16);
    struct Case {
        const char* what;
        uint32_t id;
        uint32_t block;
    } cases[] = {
        {"null block", kCmdOpenFile, 0},
        {"below the arena", kCmdBrowseFolder, 0x100},
        {"past the top", kCmdSoundFormat, 0x3FFFFFF0},
        {"handle range", kCmdTextInput, 0x40000010},
        {"unknown command", 12345, small},
    };
    for (const Case& c : cases) EXPECT_EQ(app.OnMenuCommand(c.id, c.block), 1) << c.what;
    // A file buffer shorter than a path is not handed to the chooser.
    const uint32_t open = Slots({0, small, small, 0, 0, 0});
    Arena().Write32(open, 77);
    ASSERT_EQ(app.OnMenuCommand(kCmdOpenFile, open), 0);
    EXPECT_EQ(Slot0(open), 0);
    EXPECT_EQ(Text(small), "x");
}

TEST_F(GameAppCommandTest, TextInputCommandKeepsTheInitialText) {
    const uint32_t buffer = Buffer("name", 16);
    const uint32_t request = Slots({buffer});
    EXPECT_EQ(app.OnMenuCommand(kCmdTextInput, request), 0);
    EXPECT_EQ(app.textInput.Text(), "name");
    EXPECT_EQ(Text(buffer), "name");
    EXPECT_EQ(Slot0(request), 0);
}

TEST_F(GameAppCommandTest, TextInputIsAskedInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(OpenGameWindow(app, "Pmk Input Window"));
    // The entry lands in the script's buffer, cut to its block on a whole character; the
    // request answers 0 for an entry and 1 for none.
    const std::string kSix = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9";  // あいうえおか
    struct Case {
        const char* name;
        uint8_t fullWidthOnly;
        uint8_t maxLength;
        std::string typed;
        std::string result;
        uint32_t bufferSize;
        std::string buffer;
        int32_t answer;
    } cases[] = {
        {"appended to the default text", 0, 0, "abc", "nameabc", 16, "nameabc", 0},
        {"full-width only refuses ASCII", 1, 0, "abc", "", 16, "", 1},
        {"cut to the maximum", 0, 5, "\x82\xA0", "name", 16, "name", 0},  // never half a character
        // Six two-byte characters after the default's four bytes fill 16; the NUL leaves room for five.
        {"cut to the buffer", 0, 0, kSix, "name" + kSix, 16, "name" + kSix.substr(0, 10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WindowDialogScript dialogs;
        dialogs.Answer(kInputOk, c.typed);
        app.textInput.SetTexts("Title", "Prompt", c.fullWidthOnly, c.maxLength, 0, 0, -1, -1);
        const uint32_t buffer = Buffer("name", c.bufferSize);
        ASSERT_EQ(Arena().BlockRoom(buffer), c.bufferSize);
        const uint32_t request = Slots({buffer});
        platform::SendMessageA(app.MainWindow(), platform::WM_COMMAND, kCmdTextInput, request);
        ASSERT_EQ(dialogs.ShownCount(), 1u);
        EXPECT_EQ(dialogs.Dialogs()[0].caption, "Title");
        EXPECT_EQ(dialogs.Dialogs()[0].text, "Prompt");
        EXPECT_EQ(app.textInput.Text(), c.result);
        EXPECT_EQ(Text(buffer), c.buffer);
        EXPECT_EQ(Slot0(request), c.answer);
        EXPECT_FALSE(app.IsModal());
    }
    // With the open-IME flag the input method is open while the dialog asks, and closed again after.
    bool openMeanwhile = false;
    WindowDialog::SetStepForTesting([&](WindowDialog& dialog) {
        platform::HIMC context = platform::ImmGetContext(app.MainWindow());
        openMeanwhile = context && platform::ImmGetOpenStatus(context);
        platform::ImmReleaseContext(app.MainWindow(), context);
        dialog.Panel().Click(kInputOk);
    });
    app.textInput.SetTexts(nullptr, nullptr, 0, 0, 1, 0, -1, -1);
    platform::SendMessageA(app.MainWindow(), platform::WM_COMMAND, kCmdTextInput, Slots({Buffer("x", 4)}));
    WindowDialog::SetStepForTesting(nullptr);
    EXPECT_TRUE(openMeanwhile);
    platform::HIMC context = platform::ImmGetContext(app.MainWindow());
    EXPECT_FALSE(context && platform::ImmGetOpenStatus(context));
    platform::ImmReleaseContext(app.MainWindow(), context);
    platform::DestroyWindow(app.MainWindow());
    platform::UnregisterClassA("Pmk Input Window", nullptr);
}

}  // namespace
}  // namespace pmk
