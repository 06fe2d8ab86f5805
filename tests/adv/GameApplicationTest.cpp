// The game application stand-in: its settings block, the script host it
// starts and steps, the frame loop over both task lists and the pacing counters.
#include "adv/GameApplication.h"

#include <gtest/gtest.h>

#include <cstring>

#include "adv/InGameDialog.h"
#include "adv/TgsFrame.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/core/Clock.h"
#include "script/host/NativeTable.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/support/ScriptTestPrograms.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TobWriter.h"

namespace pmk {
namespace {

using namespace testsupport;

TEST(AppConfigBlockTest, DefaultsSitAtTheirOffsets) {
    AppConfigBlock c;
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

TEST(AppConfigBlockTest, FileRoundTripsAndBrokenFilesKeepTheBlock) {
    AppConfigBlock c;
    c.SetWord(92, 99);
    c.SetByte(130, 0);
    const auto file = c.File();
    ASSERT_EQ(file.size(), 196u);
    AppConfigBlock d;
    ASSERT_TRUE(d.Load(file.data(), file.size()));
    EXPECT_EQ(d.Word(92), 99);
    EXPECT_EQ(d.Byte(130), 0);
    auto wrongLength = file;
    wrongLength[0] = 100;
    AppConfigBlock e;
    EXPECT_FALSE(e.Load(wrongLength.data(), wrongLength.size()));
    EXPECT_FALSE(e.Load(file.data(), file.size() - 1));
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

class GameAppTest : public ::testing::Test {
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

    platform::ManualClock clock{10000};
    platform::ScopedClock scopedClock{&clock};
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogService scopedDialogs{&dialogs};
    MemoryScriptFiles files;
    GameApplication app;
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

TEST_F(GameAppTest, FramePassRunsBothTaskListsAndCountsFrames) {
    std::vector<uint32_t> effects, fades;
    app.taskList.Add(new Task(&effects), 0, 0, 0);
    app.frameTaskList.Add(new Task(&fades), 0, 0, 0);
    EXPECT_EQ(gTaskList, &app.taskList);
    EXPECT_EQ(gFrameTaskList, &app.frameTaskList);
    app.pacer.SetRate(50, false);  // 20 ms a frame
    int frames = 0;
    for (int i = 0; i < 3; ++i) {
        frames += app.RunFramePass();
        clock.AdvanceMs(20);
    }
    EXPECT_EQ(effects.size(), 3u);
    EXPECT_EQ(fades, effects);
    EXPECT_GE(frames, 2);
    clock.AdvanceMs(2000);  // far behind: counted as one frame
    EXPECT_EQ(app.RunFramePass(), 1);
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

TEST_F(GameAppTest, CountersNestAndNeverGoBelowZero) {
    struct Pair {
        const char* name;
        int (GameApplication::*begin)();
        int (GameApplication::*end)();
    } pairs[] = {
        {"vsync", &GameApplication::BeginVsyncWait, &GameApplication::EndVsyncWait},
        {"coarse", &GameApplication::BeginCoarsePacing, &GameApplication::EndCoarsePacing},
        {"priority", &GameApplication::LowerGameThreadPriority, &GameApplication::RestoreGameThreadPriority},
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ((app.*p.begin)(), 1) << p.name;
        EXPECT_EQ((app.*p.begin)(), 2) << p.name;
        EXPECT_EQ((app.*p.end)(), 1) << p.name;
        EXPECT_EQ((app.*p.end)(), 0) << p.name;
        EXPECT_EQ((app.*p.end)(), 0) << p.name;
    }
}

TEST_F(GameAppTest, TheHostMakesTheGamesFrameAndTearsDownTheDialogs) {
    Main({1, -1, "", true});
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 1, 0}}).bytes;
    ASSERT_EQ(app.StartScriptHost(), 0);
    EXPECT_TRUE(GetInGameDialog(0)->IsInitialised());
    EXPECT_TRUE(GetInGameDialog(1)->IsInitialised());
    EXPECT_EQ(GetInGameDialog(2), nullptr);
    ASSERT_EQ(app.ScriptHost()->CreateFrame(), 0);
    EXPECT_NE(dynamic_cast<TgsFrame*>(app.ScriptHost()->Frame()), nullptr);
    EXPECT_EQ(app.ScriptHost()->Sound().FadeList(), &app.frameTaskList);
    GetInGameDialog(0)->ShowNotice("saved");
    app.StopScriptHost();
    EXPECT_EQ(GetInGameDialog(0)->Notice(), "");
}

TEST(InGameDialogTest, ItsHandleGoesStaleWithIt) {
    auto dialog = std::make_unique<InGameDialog>();
    const int32_t handle = ScriptHandles().HandleOf(dialog.get());
    EXPECT_EQ(ScriptHandles().Resolve<InGameDialog>(handle), dialog.get());
    dialog.reset();
    EXPECT_EQ(ScriptHandles().Resolve<InGameDialog>(handle), nullptr);
}

TEST_F(GameAppTest, ActionMapHasTwentyButtons) {
    EXPECT_EQ(app.InitDevices(), 0);
    EXPECT_EQ(app.actionMap.GetButtonCount(), GameApplication::kActionButtons);
}

TEST_F(GameAppTest, ChooserCommandsWriteTheirAnswerOverTheBlock) {
    char file[260] = "save";
    char folder[260] = "stale";
    FileChooserRequest open{0, "Load", file, nullptr, nullptr, "Saves\t*.sav\t\t", nullptr};
    dialogs.AnswerFile({true, "Z:\\out\\a.sav", 1});
    ASSERT_EQ(app.OnMenuCommand(kCmdOpenFile, &open), 0);
    EXPECT_EQ(open.result, 1);
    EXPECT_STREQ(file, "Z:\\out\\a.sav");
    ASSERT_EQ(app.OnMenuCommand(kCmdOpenFile, &open), 0);  // cancelled
    EXPECT_EQ(open.result, 0);

    FileChooserRequest save{0, "Store", file, nullptr, nullptr, "A\t*.a\tSaves\t*.sav\t\t", "sav"};
    dialogs.AnswerFile({true, "Z:\\out\\b", 2});
    ASSERT_EQ(app.OnMenuCommand(kCmdSaveFile, &save), 0);
    EXPECT_EQ(save.result, 1 + 2);  // chosen, plus the filter index
    EXPECT_STREQ(file, "Z:\\out\\b.sav");

    FolderChooserRequest browse{0, "Folder", nullptr, folder};
    dialogs.AnswerFile({true, "Z:\\games\\data", 0});
    ASSERT_EQ(app.OnMenuCommand(kCmdBrowseFolder, &browse), 0);
    EXPECT_EQ(browse.result, 1);
    EXPECT_STREQ(folder, "Z:\\games\\data\\");
    ASSERT_EQ(app.OnMenuCommand(kCmdBrowseFolder, &browse), 0);
    EXPECT_EQ(browse.result, 0);
    EXPECT_STREQ(folder, "");

    SoundFormatRequest format{{0, 5, 6}};
    ASSERT_EQ(app.OnMenuCommand(kCmdSoundFormat, &format), 0);
    EXPECT_EQ(format.slots[0], 1);  // no sound device
    EXPECT_EQ(app.OnMenuCommand(kCmdOpenFile, nullptr), 1);
}

TEST_F(GameAppTest, TextInputCommandKeepsTheInitialText) {
    const char* initial = "name";
    EXPECT_EQ(app.OnMenuCommand(kCmdTextInput, &initial), 0);
    EXPECT_EQ(app.textInput.Text(), "name");
    EXPECT_NE(app.OnMenuCommand(12345, nullptr), 0);
}

}  // namespace
}  // namespace pmk
