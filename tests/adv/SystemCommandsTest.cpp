// The player's commands and waits from scripted play: keys, clicks, actions
// and UI clicks by frame pass on the injected clock, against the real message
// windows and a recording of sound, dialog, saves, screens and choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "adv/app/AppConfig.h"
#include "adv/tgs/MessageWindowFrame.h"
#include "adv/tgs/SystemCommands.h"
#include "adv/tgs/TgsFrameOpsRouter.h"
#include "display/scene/DrawList.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "tests/adv/TgsFrameFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/FakeMessageWindowHost.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/InputScript.h"
#include "tests/support/RecordingPlayerServices.h"
#include "tests/support/RecordingSystemButton.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using namespace testsupport;

// Shift-JIS texts the player sees.
const std::string kSavedToSlot3 =  // "スロット３にセーブしました"
    "\x83\x58\x83\x8D\x83\x62\x83\x67\x82\x52\x82\xC9\x83\x5A\x81\x5B\x83\x75\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
const std::string kLoadedFromSlot3 =  // "スロット３からロードしました"
    "\x83\x58\x83\x8D\x83\x62\x83\x67\x82\x52\x82\xA9\x82\xE7\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
const std::string kNoDataSlot3 =  // "スロット３にデータは存在しません"
    "\x83\x58\x83\x8D\x83\x62\x83\x67\x82\x52\x82\xC9\x83\x66\x81\x5B\x83\x5E\x82\xCD\x91\xB6\x8D\xDD\x82\xB5\x82\xDC"
    "\x82\xB9\x82\xF1";
const std::string kNoQuickData =  // "クイックセーブデータは存在しません"
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xCD\x91\xB6\x8D\xDD\x82\xB5"
    "\x82\xDC\x82\xB9\x82\xF1";
const std::string kDamagedSlot3 =  // "スロット３のデータは壊れています"
    "\x83\x58\x83\x8D\x83\x62\x83\x67\x82\x52\x82\xCC\x83\x66\x81\x5B\x83\x5E\x82\xCD\x89\xF3\x82\xEA\x82\xC4"
    "\x82\xA2\x82\xDC\x82\xB7";
const std::string kDamagedQuickData =  // "クイックセーブデータは壊れています"
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xCD\x89\xF3\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
const std::string kQuickLoadedAuto =  // "クイックロードを実行しました"
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x8D\x81\x5B\x83\x68\x82\xF0\x8E\xC0\x8D\x73\x82\xB5\x82\xDC\x82\xB5"
    "\x82\xBD";
const std::string kQuickSaveFailed =  // "クイックセーブに失敗しました"
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x5A\x81\x5B\x83\x75\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
const std::string kLoadQuestion = "\x82\xF0\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";

// The DirectInput code of F3. Function keys address slots counted from 0, so F3 works on slot 2,
// which the notices show to the player as slot 3.
constexpr uint8_t kF3 = 0x3D;

// A history log of some pages.
class CountedHistory final : public MessageHistorySink {
public:
    int32_t Capacity() override { return 100; }
    int32_t PageCount() override { return count; }
    void AddPage(std::span<const uint8_t>, int32_t, const std::string&, const std::string&, uint8_t) override {}
    int32_t count = 0;
};

// A frame that records how it is asked to apply the live user settings.
class SettingsRecordingFrame final : public testsupport::ScreenlessTgsFrame {
public:
    using ScreenlessTgsFrame::ScreenlessTgsFrame;
    using TgsFrame::ApplyUserConfig;
    // Only records, so a test sees that the settings were to be applied without any effect on the
    // frame. The five flags become digits in parameter order: 00111 means history size, only if
    // changed, and clear the changed mark, with choice list and fonts left out.
    int ApplyUserConfig(bool choiceList, bool fonts, bool historySize, bool onlyIfChanged,
                        bool clearChanged) override {
        applied.push_back(std::to_string(choiceList) + std::to_string(fonts) + std::to_string(historySize) +
                          std::to_string(onlyIfChanged) + std::to_string(clearChanged));
        return 0;
    }
    std::vector<std::string> applied;
};

// Puts real commands and message windows over a frame whose other operations are recorded. The
// commands refer to the windows and the windows to the frame, so they are built in that order and
// torn down in reverse. Time comes from the injected clock, moved by scripted input passes or by
// hand.
class SystemCommandsTest : public TgsFrameTest {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        TgsFrameTest::SetUp();
        // Everything goes to the recorder first; window operations and queries are pointed at the
        // real windows further down, so this call must come before those.
        RouteAllToRecorder(router);
        auto recording = std::make_unique<SettingsRecordingFrame>(*host, &router);
        // A plain pointer for reading the recordings. The frame member owns the object, so the
        // pointer must not be used once that frame is replaced or torn down.
        settingsFrame = recording.get();
        frame = std::move(recording);
        frame->SetScriptDirectory("SCRIPT\\");
        ASSERT_EQ(frame->LoadInitData("TGS_INIT.DAT"), 0);
        windows = std::make_unique<MessageWindowFrame>(*frame, input, settings);
        router.SetWindows(&windows->WindowOps());
        router.SetWindowQueries(windows.get());
        windows->SetHistory(&history);
        for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
            ASSERT_EQ(windows->Window(i).Create(&list, 10000, 416, 200, 0, 0, &font, nullptr, 0), 0);
        }
        Fresh();
        // Parameters 1-5 point at main-script words (parameter 1 is a pair).
        for (int k = 1; k <= 5; ++k) {
            // The parameters hold arena addresses, not values. Eight bytes make two 32-bit words,
            // so offset 4 reaches the second half of the pair in parameter 1. Fresh does not clear
            // these words.
            frame->parameters[k] = static_cast<int32_t>(host->Arena().Allocate(8));
            ASSERT_NE(frame->parameters[k], 0);
        }
        // The frame passes bring the windows' reveals on.
        input.onPass = [this] {
            for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
                // The scripted passes drive the reveals through this hook. A test that installs
                // its own onPass and still needs text to appear has to call this one from it.
                windows->Window(i).UpdateReveal(platform::timeGetTime());
            }
        };
    }
    void TearDown() override {
        commands.reset();
        windows.reset();
        TgsFrameTest::TearDown();
    }
    // New commands and input over the same frame and windows, a fresh run.
    void Fresh() {
        // The old commands were built on the services of player, so they are dropped before player
        // is replaced. config is left alone: a test that loops over cases sets the bytes it
        // depends on again.
        commands.reset();
        input.Reset();
        player = RecordingPlayerServices();
        windows->ResetRun(false);
        // State 1 is an enabled button, 0 a disabled one, and 2 one whose mode is switched on.
        for (int i = 0; i < 10; ++i) windows->SetButtonState(i, 1);
        // The commands get a pointer to the live configuration bytes, so a SetByte after Fresh
        // still takes effect.
        commands = std::make_unique<SystemCommands>(*frame, *windows, input, player.Services(&input), config.Bytes());
        router.SetPlayer(commands.get());
    }
    int32_t Parameter(int k, uint32_t offset = 0) {
        int32_t v = 0;
        host->Arena().Read32(static_cast<uint32_t>(frame->parameters[k]) + offset, v);
        return v;
    }
    void SetParameter(int k, int32_t v, uint32_t offset = 0) {
        host->Arena().Write32(static_cast<uint32_t>(frame->parameters[k]) + offset, v);
    }
    // One pass of scripted input, then a polled command.
    int Poll() {
        input.RunFramePass();
        // -1 asks for whatever the keys, mapped actions and clicks of this pass select; 0 to 11
        // name a command directly.
        return commands->SystemCommand(-1);
    }
    // What a command left behind, to tell commands apart.
    std::string Trace(int result) {
        std::string t = "r=" + std::to_string(result) + " p=" + std::to_string(commands->PendingAction()) + " b=";
        for (int i = 0; i < 10; ++i) t += std::to_string(windows->ButtonState(i));
        t += " w=" + std::to_string(Parameter(1)) + "," + std::to_string(Parameter(1, 4));
        t += " bar=" + std::to_string(windows->IsBarVisible());
        for (const std::string& c : player.calls) t += " " + c;
        return t;
    }
    // Puts text in window 0 with a reveal of ms per character.
    void RevealPage(int32_t msPerCharacter) {
        MessageTextWindow& w = windows->Window(0);
        const char text[] = "abcdefgh";
        ASSERT_EQ(w.SetText(reinterpret_cast<const uint8_t*>(text), 8), 0);
        w.SetTextSpeed(msPerCharacter);
        w.SetCurrent(true);
        w.AdvanceText(true);
    }

    RecordingTvpgl tvpgl;
    DrawList list;
    BoxGlyphFont font{24};
    TgsFrameOpsRouter router;
    InputScript input{clock};
    RecordingPlayerServices player;
    MessageWindowSettings settings;
    CountedHistory history;
    AppConfig config;
    std::unique_ptr<MessageWindowFrame> windows;
    std::unique_ptr<SystemCommands> commands;
    SettingsRecordingFrame* settingsFrame = nullptr;
};

// Slot 2 is saved with a modifier and loaded without one. The modifier is whichever of Shift and
// Ctrl does not fast-forward, so byte 130 decides: with 1, Shift+F3 saves and Ctrl+F3 loads. A
// save returns -1, a load 6.
TEST_F(SystemCommandsTest, FunctionKeysQuickSaveAndLoadBySlot) {
    struct Case {
        std::vector<uint8_t> held;
        uint8_t fastForwardKey;
        int result;
        std::string call;  // the save call, or none
        std::string notice;
    };
    const Case cases[] = {
        // Ctrl fast-forwards, so Shift is the quick-save modifier.
        {{0x2A}, 1, -1, "WriteSaveFile(11,2)", kSavedToSlot3},
        {{0x36}, 1, -1, "WriteSaveFile(11,2)", kSavedToSlot3},
        {{}, 1, 6, "FindSaveFile(11,2)", kLoadedFromSlot3},
        {{0x1D}, 1, 6, "FindSaveFile(11,2)", kLoadedFromSlot3},
        // Shift fast-forwards: Ctrl saves.
        {{0x1D}, 0, -1, "WriteSaveFile(11,2)", kSavedToSlot3},
        {{0x9D}, 0, -1, "WriteSaveFile(11,2)", kSavedToSlot3},
        // Alt keeps the function keys for the system.
        {{0x38}, 1, 0, "", ""},
        {{0xB8, 0x2A}, 1, 0, "", ""},
    };
    for (const Case& c : cases) {
        Fresh();
        config.SetByte(130, c.fastForwardKey);
        config.SetByte(173, 0);
        player.files[2] = "";
        // The modifier goes down one pass before F3, so it is already held when the key press is
        // judged.
        for (uint8_t k : c.held) input.KeyDown(1, k);
        input.KeyDown(2, kF3);
        EXPECT_EQ(Poll(), 0) << "the modifier alone";
        const int r = Poll();
        EXPECT_EQ(r, c.result) << Trace(r);
        if (c.call.empty()) {
            EXPECT_TRUE(player.calls.empty()) << Trace(r);
            continue;
        }
        EXPECT_TRUE(player.Called(c.call)) << Trace(r);
        EXPECT_EQ(player.calls.back(), "Notice(" + c.notice + "," + (c.result == 6 ? "850" : "100") + ")");
        // Held down, the key does not repeat.
        player.calls.clear();
        EXPECT_EQ(Poll(), 0);
        EXPECT_TRUE(player.calls.empty());
    }
}

TEST_F(SystemCommandsTest, MappedActionsSelectTheirCommands) {
    // The index is the action minus 6: action 9 gives commandOf[3], command 0, and action 17 gives
    // command 11. The test runs each command both ways, by action and by number, and compares what
    // is left behind.
    const int32_t commandOf[] = {6, 3, 4, 0, 1, 9, 10, 8, 7, 5, 2, 11};
    std::set<std::string> traces;
    for (uint32_t action = 6; action <= 17; ++action) {
        const int32_t command = commandOf[action - 6];
        // The erase waits for a click; the system scripts are missing (the game ends).
        Fresh();
        // Poll uses pass 1 to deliver the action, so the click that ends the erase comes in pass
        // 2. The direct call below has spent no pass yet, so its click is in pass 1.
        input.Click(2);
        input.Action(1, action);
        const int byAction = Poll();
        const std::string t1 = Trace(byAction);
        Fresh();
        input.Click(1);
        const std::string t2 = Trace(commands->SystemCommand(command));
        EXPECT_EQ(t1, t2) << "action " << action;
        traces.insert(t1);
        // Fresh keeps the parameter words, and the trace includes parameter 1; without clearing
        // it, a command could show what the one before it wrote.
        SetParameter(1, 0);
        SetParameter(1, 0, 4);
    }
    // Matching pairs alone would also hold if several actions did nothing. Twelve different traces
    // show that no command stands in for another.
    EXPECT_EQ(traces.size(), 12u) << "every command leaves its own trace";
}

TEST_F(SystemCommandsTest, DisabledButtonsIgnoreTheirCommands) {
    struct Case {
        uint32_t action;
        int button;
    };
    // Actions 9, 15, 6 and 14 map to commands 0, 5, 6 and 7, and each of these shares its number
    // with its button. State 0 on the button blocks the command even when a mapped action asks for
    // it.
    for (const Case c : {Case{9, 0}, Case{15, 5}, Case{6, 6}, Case{14, 7}}) {
        Fresh();
        windows->SetButtonState(c.button, 0);
        input.Action(1, c.action);
        EXPECT_EQ(Poll(), 0) << c.action;
        EXPECT_TRUE(player.calls.empty()) << c.action;
        EXPECT_EQ(windows->ButtonState(c.button), 0);
    }
    // Above 11 nothing runs; the menu and the title have no button to disable.
    EXPECT_EQ(commands->SystemCommand(12), 0);
    input.titleReturn = false;
    EXPECT_EQ(commands->SystemCommand(11), -1) << "the menu does not allow it";
    EXPECT_TRUE(player.calls.empty());
}

TEST_F(SystemCommandsTest, QuickSaveReportsFailure) {
    player.Answer("WriteSaveFile", {1});
    EXPECT_EQ(commands->SystemCommand(0), -1);
    EXPECT_EQ(player.calls, (std::vector<std::string>{"WriteSaveFile(11,-1)", "Notice(" + kQuickSaveFailed + ",100)"}));
    EXPECT_EQ(commands->PendingAction(), 0);
}

// Result 6 with pending action 2 means a load goes ahead, -1 that play goes on, -2 that the game
// ends. The file is looked up before anything is asked, so a missing or damaged one ends in a
// notice even when confirmation is on.
TEST_F(SystemCommandsTest, QuickLoadWithAndWithoutConfirmation) {
    enum File { kNone, kWhole, kDamaged };
    struct Case {
        const char* name;
        uint8_t confirm, option0_0;
        int32_t slot;  // -1: the automatic slot, which resolves to slot 7
        File file;
        int answer;
        int result;
        int32_t pending;
        std::vector<std::string> calls;
    };
    const std::string ask = "Ask(Comment" + kLoadQuestion + ")";
    const Case cases[] = {
        {"F3, no question", 0, 0, 2, kWhole, 1, 6, 2,
         {"FindSaveFile(11,2)", "SetMessageString(SAVE11_2)", "Notice(" + kLoadedFromSlot3 + ",850)"}},
        {"F3, no question, short notice", 0, 1, 2, kWhole, 1, 6, 2,
         {"FindSaveFile(11,2)", "SetMessageString(SAVE11_2)", "Notice(" + kLoadedFromSlot3 + ",100)"}},
        {"F3, asked, yes", 1, 0, 2, kWhole, 1, 6, 2,
         {"FindSaveFile(11,2)", "PlayChannel(1)", ask, "SetMessageString(SAVE11_2)", "HideNotice()",
          "PlayChannel(0)"}},
        {"F3, asked, no", 1, 0, 2, kWhole, 0, -1, 0, {"FindSaveFile(11,2)", "PlayChannel(1)", ask}},
        {"F3, asked, the game ends", 1, 0, 2, kWhole, -1, -2, 0, {"FindSaveFile(11,2)", "PlayChannel(1)", ask}},
        // A missing slot only shows its notice.
        {"F3, asked, missing", 1, 0, 2, kNone, 1, -1, 0, {"FindSaveFile(11,2)", "Notice(" + kNoDataSlot3 + ",100)"}},
        {"F3, missing", 0, 0, 2, kNone, 1, -1, 0, {"FindSaveFile(11,2)", "Notice(" + kNoDataSlot3 + ",100)"}},
        // A broken file is named as broken, never as missing, and nothing is asked or loaded.
        {"F3, asked, damaged", 1, 0, 2, kDamaged, 1, -1, 0,
         {"FindSaveFile(11,2)", "Notice(" + kDamagedSlot3 + ",100)"}},
        {"F3, damaged", 0, 0, 2, kDamaged, 1, -1, 0, {"FindSaveFile(11,2)", "Notice(" + kDamagedSlot3 + ",100)"}},
        // The automatic slot is the newest written: resolved before its comment is read.
        {"F10, asked, yes", 1, 0, -1, kWhole, 1, 6, 2,
         {"FindSaveFile(11,-1)", "PlayChannel(1)", ask, "SetMessageString(SAVE11_7)", "HideNotice()",
          "PlayChannel(0)"}},
        {"F10, no question", 0, 0, -1, kWhole, 1, 6, 2,
         {"FindSaveFile(11,-1)", "SetMessageString(SAVE11_7)", "Notice(" + kQuickLoadedAuto + ",850)"}},
        {"F10, missing", 1, 0, -1, kNone, 1, -1, 0, {"FindSaveFile(11,-1)", "Notice(" + kNoQuickData + ",100)"}},
        {"F10, damaged", 1, 0, -1, kDamaged, 1, -1, 0,
         {"FindSaveFile(11,-1)", "Notice(" + kDamagedQuickData + ",100)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        config.SetByte(173, c.confirm);
        config.SetByte(3, c.option0_0);
        const int32_t stored = c.slot < 0 ? 7 : c.slot;
        player.newestAutoSlot = c.file == kNone ? -1 : 7;
        if (c.file == kWhole) player.files[stored] = "Comment";
        if (c.file == kDamaged) player.damaged.insert(stored);
        player.Answer("Ask", {c.answer});
        const int r = c.slot < 0 ? commands->SystemCommand(1) : (input.KeyDown(1, kF3), Poll());
        EXPECT_EQ(r, c.result) << Trace(r);
        EXPECT_EQ(commands->PendingAction(), c.pending);
        EXPECT_EQ(player.calls, c.calls) << Trace(r);
    }
    config.SetByte(3, 0);
}

TEST_F(SystemCommandsTest, TheLoadQuestionLeavesOutTheBracketsOfAnUntitledSave) {
    // The slot's comment: 『title』, a line break, 【記録日時 date】.
    const std::string date = "\x81\x79\x8b\x4c\x98\x5e\x93\xfa\x8e\x9e d\x81\x7a";
    struct Case {
        const char* name;
        std::string comment;
        std::string asked;
    } cases[] = {
        {"titled", "\x81\x77t\x81\x78\n" + date, "\x81\x77t\x81\x78\n" + date},
        {"untitled", "\x81\x77\x81\x78\n" + date, date},
    };
    // An empty bracket pair is dropped together with the line break after it, so the question
    // starts at the date; a titled comment goes through unchanged. Answer 0 refuses the load,
    // which keeps each case to the question text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        config.SetByte(173, 1);
        player.newestAutoSlot = 7;
        player.files[7] = c.comment;
        player.Answer("Ask", {0});
        EXPECT_EQ(commands->SystemCommand(1), -1);
        EXPECT_TRUE(player.Called("Ask(" + c.asked + kLoadQuestion + ")")) << Trace(-1);
    }
    config.SetByte(173, 0);
}

TEST(SystemCommandsPan, VoicePanFollowsTheSpeaker) {
    struct Case {
        int32_t x, pan;
    };
    // The values fit x * 10000 / 1024 - 5000 with x held to 0 to 1024. The division cuts off
    // before 5000 is taken away: x = 1 gives 9 - 5000 = -4991 and x = 511 gives 4990 - 5000 = -10.
    // Centring x before dividing would round these differently.
    for (const Case c : {Case{-3, -5000}, Case{0, -5000}, Case{1, -4991}, Case{511, -10}, Case{512, 0},
                         Case{1023, 4990}, Case{1024, 5000}, Case{4000, 5000}}) {
        EXPECT_EQ(SystemCommands::VoicePan(c.x), c.pan) << c.x;
    }
}

TEST_F(SystemCommandsTest, SkipAcrossAChoice) {
    for (const uint8_t keep : {0, 1}) {
        Fresh();
        // Byte 6 decides whether skip mode comes back once the choice is made. In either case it
        // is switched off while the choice waits.
        config.SetByte(6, keep);
        EXPECT_EQ(commands->SystemCommand(5), 3) << "skip on";
        EXPECT_TRUE(windows->skipMode);
        input.ClickUi(3, 21);
        bool skipDuringChoice = true;
        input.onPass = [&] { skipDuringChoice = skipDuringChoice && windows->skipMode; };
        EXPECT_EQ(commands->WaitForChoice(), 0);
        EXPECT_FALSE(skipDuringChoice);
        EXPECT_EQ(commands->Chosen(), 1);
        EXPECT_EQ(windows->skipMode, keep != 0);
        EXPECT_EQ(windows->ButtonState(5), keep != 0 ? 2 : 1);
        EXPECT_EQ(windows->ButtonState(6), 1);
        EXPECT_TRUE(player.Called("GatherItems(1,400)"));
        EXPECT_TRUE(player.Called("CloseChoices()"));
        EXPECT_EQ(windows->ButtonState(2), 1) << "the state at the choice was remembered";
    }
    Fresh();
    player.choiceCount = 0;
    EXPECT_EQ(commands->WaitForChoice(), 0);
    EXPECT_EQ(input.passes, 0) << "no list on the screen: nothing to wait for";
    config.SetByte(6, 0);
}

TEST_F(SystemCommandsTest, APickHidesTheQuestionsWaitCursor) {
    // The question's page ends with its cursor shown; the next page must place it anew.
    RecordingWaitCursor cursor;
    MessageTextWindow& w = windows->Window(0);
    ASSERT_EQ(w.SetWaitCursor(&cursor, true), 0);
    w.ShowWaitCursor(true);
    ASSERT_TRUE(w.IsWaitCursorShown());
    input.ClickUi(3, 20);
    EXPECT_EQ(commands->WaitForChoice(), 0);
    EXPECT_FALSE(w.IsWaitCursorShown());
    w.ShowWaitCursor(true);
    // rfind with position 0 tests whether the string starts with "move". The first show places the
    // cursor once, and the second places it again because the pick hid it in between; a cursor
    // still shown would leave the count at 1.
    EXPECT_EQ(std::count_if(cursor.calls.begin(), cursor.calls.end(),
                            [](const std::string& c) { return c.rfind("move", 0) == 0; }),
              2)
        << "placed again on the next page";
    // cursor is local to this test while the window lives until TearDown, so the wait cursor is
    // stopped before it goes out of scope.
    w.StopWaitCursor();
}

TEST_F(SystemCommandsTest, AutoModeWaitsForTheVoiceThenTheDelay) {
    struct Case {
        uint8_t waitsForVoice;
        uint32_t ended;  // ms after the wait began, give or take a frame
    };
    // The voice lasts 1000 ms and the delay is 2000 ms.
    for (const Case c : {Case{1, 3000}, Case{0, 2000}}) {
        Fresh();
        config.SetWord(32, 2000);
        config.SetByte(112, c.waitsForVoice);
        settings.unreadTextInstant = 1;
        windows->recordText = false;
        commands->SetAutoMode(true);
        player.voiceMs = 1000;
        player.speaker = 1;
        frame->EndRun();
        ASSERT_EQ(Run(ScenarioAssembler().Text("ab").End()), 0);
        frame->voice = "v001";
        ASSERT_EQ(windows->FlushText(), 0);
        const uint32_t start = platform::timeGetTime();
        EXPECT_EQ(commands->WaitForClick(2, true), 0);
        const uint32_t took = platform::timeGetTime() - start;
        EXPECT_GE(took, c.ended) << int(c.waitsForVoice);
        EXPECT_LE(took, c.ended + 32) << int(c.waitsForVoice);
        EXPECT_TRUE(player.Called("LoadVoice(v001,-1,-1,-1,-1,-1)"));
        EXPECT_TRUE(player.Called("PlayVoice()"));
        EXPECT_FALSE(commands->PageVoice()) << "the page's voice ended with it";
        EXPECT_EQ(commands->VoiceWaitState(), 0);
    }
}

TEST_F(SystemCommandsTest, AClickDuringARevealCompletesItAndTheNextEndsTheWait) {
    RevealPage(100);
    ASSERT_NE(windows->Window(0).GetRevealState(), 0);
    // Pass 3 falls while letters are still appearing, so this click is spent on showing the rest.
    // The one in pass 6 finds the text complete and ends the wait.
    input.Click(3);
    input.Click(6);
    EXPECT_EQ(commands->WaitForClick(2, true), 0);
    EXPECT_EQ(input.passes, 6) << "the first click only finished the text";
    EXPECT_EQ(windows->Window(0).GetRevealState(), 0);
    EXPECT_EQ(input.cursorHides, 1) << "the click ending the page hides the cursor";
    EXPECT_EQ(settingsFrame->applied, std::vector<std::string>{"00111"})
        << "a finished wait resizes the history when the settings changed";
}

TEST_F(SystemCommandsTest, PendingActionsEndTheRun) {
    struct Case {
        int32_t word;  // the bar button clicked
        int32_t pending;
    };
    // Back to the title, a quick load, back to the previous choice.
    for (const Case c : {Case{11, 1}, Case{1, 2}, Case{2, 3}}) {
        // The clicked word is a command number. Commands 11, 1 and 2 leave pending actions 1, 2
        // and 3, and Run hands that value back, which tells its caller why the script stopped.
        Fresh();
        config.SetByte(173, 0);
        // An empty comment still makes an existing save. The quick load asks for the automatic
        // slot as -1 and no newest slot is set here, so the entry sits under -1.
        player.files[-1] = "";
        input.ClickUi(2, c.word);
        frame->EndRun();
        // The page end's wait returns the pending action and the run stops with it.
        EXPECT_EQ(Run(ScenarioAssembler().Text("t").Record(16).Text("next").End()), c.pending) << c.word;
        EXPECT_EQ(commands->PendingAction(), c.pending);
        EXPECT_EQ(input.passes, 2);
        EXPECT_EQ(Text(), "") << "nothing after the page ran";
    }
}

TEST_F(SystemCommandsTest, CommandResults) {
    struct Case {
        int32_t command;
        int answer;  // the dialog's
        int result;
        int32_t pending;
    };
    // Commands 2 and 11 ask first. Yes gives 5 with pending action 3, or 7 with pending action 1;
    // no gives -1; a dialog answer of -1 means the game is ending and becomes -2. Nothing is
    // pending unless the answer was yes.
    for (const Case c : {Case{2, 1, 5, 3}, Case{2, 0, -1, 0}, Case{2, -1, -2, 0}, Case{11, 1, 7, 1},
                         Case{11, 0, -1, 0}, Case{11, -1, -2, 0}}) {
        Fresh();
        player.Answer("Ask", {c.answer});
        EXPECT_EQ(commands->SystemCommand(c.command), c.result) << c.command;
        EXPECT_EQ(commands->PendingAction(), c.pending) << c.command;
    }
    // Skip toggles; history shown; the game ending in the history screen.
    Fresh();
    EXPECT_EQ(commands->SystemCommand(5), 3);
    EXPECT_EQ(commands->SystemCommand(5), 4);
    EXPECT_EQ(commands->SystemCommand(7), 2);
    player.Answer("ShowTextHistory", {-1});
    EXPECT_EQ(commands->SystemCommand(7), -2);
}

TEST_F(SystemCommandsTest, SystemMenuResultsGoOnAsCommands) {
    struct Case {
        int menu;
        int result;
        std::string call;
    };
    // Menu results 8 to 10 are a command number plus 3: 8 runs command 5 and returns its 3, 9 runs
    // command 6, and 10 runs command 7 and returns its 2. The results -2 and 2 come back
    // unchanged.
    const Case cases[] = {{-2, -2, ""}, {2, 2, ""}, {8, 3, "PlayChannel(3)"}, {10, 2, "ShowTextHistory()"},
                          {9, -1, "PlayChannel(3)"}};
    for (const Case& c : cases) {
        Fresh();
        player.Answer("ShowSystemMenu", {c.menu});
        EXPECT_EQ(commands->SystemCommand(10), c.result) << c.menu;
        if (!c.call.empty()) {
            EXPECT_TRUE(player.Called(c.call)) << c.menu;
        }
    }
    EXPECT_TRUE(windows->autoMode) << "result 9 ran the auto command";
}

TEST_F(SystemCommandsTest, AMissingSystemScreenIsToldAndTheGameGoesOn) {
    // "画面を開けませんでした"
    const std::string missing =
        "\x89\xE6\x96\xCA\x82\xF0\x8A\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD";
    struct Case {
        const char* name;
        int32_t command;
        const char* module;
        int32_t mode;  // parameter 1 as the command set it
    } cases[] = {
        {"save screen", 3, "SaveLoad", 1},
        {"load screen", 4, "SaveLoad", 0},
        {"settings", 8, "Config1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        SetParameter(3, 0);
        for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) windows->Window(i).SetVisible(true);
        // The player sees a general notice, while the name of the missing module goes to stderr,
        // so that output is captured around the call.
        testing::internal::CaptureStderr();
        EXPECT_EQ(commands->SystemCommand(c.command), -1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.module), std::string::npos) << said;
        EXPECT_TRUE(player.Called("Notice(" + missing + ",100)"));
        EXPECT_EQ(Parameter(1), c.mode);
        EXPECT_EQ(commands->PendingAction(), 0);
        EXPECT_TRUE(windows->Window(0).IsVisible()) << "the windows come back";
    }
}

TEST_F(SystemCommandsTest, SaveScreenHandsBackALoad) {
    // The screen names a file to load through the result word.
    SobAssembler screen;
    // The small script stores 2 at the address held by parameter 2 and ends. The command takes
    // that word as a request to load, which gives result 6 and pending action 2, just as a quick
    // load does.
    screen.Op(31, {Val(2), Val(frame->parameters[2])}).Op(1);
    files.files["SCRIPT\\SaveLoad.SOB"] = screen.Module();
    EXPECT_EQ(commands->SystemCommand(4), 6);
    EXPECT_EQ(Parameter(1), 0) << "load mode";
    EXPECT_EQ(commands->PendingAction(), 2);
    files.files.erase("SCRIPT\\SaveLoad.SOB");
}

TEST_F(SystemCommandsTest, EraseTheWindowUntilAClick) {
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) windows->Window(i).SetVisible(true);
    bool hidden = false;
    // The window is hidden and shown again within one call, so only a look during the passes can
    // catch it hidden.
    input.onPass = [&] { hidden = hidden || !windows->Window(0).IsVisible(); };
    input.Click(4, 1);
    EXPECT_EQ(commands->SystemCommand(9), -1);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(windows->Window(0).IsVisible());
    // The wait runs one pass beyond the event that ends it: a click in pass 4 gives 5 passes, and
    // below, the pointer leaving in pass 3 gives 4.
    EXPECT_EQ(input.passes, 5);
    EXPECT_EQ(player.Count("PlayChannel(3)"), 2);

    // On the bottom edge: no sounds, back when the pointer leaves.
    Fresh();
    config.SetByte(10, 1);
    input.Zone(1, 2);
    input.Zone(3, 0);
    EXPECT_EQ(Poll(), -1);
    EXPECT_EQ(input.passes, 4);
    EXPECT_EQ(player.Count("PlayChannel(3)"), 0);
    config.SetByte(10, 0);
}

TEST_F(SystemCommandsTest, SettingsScreenLaysTheWindowsOutAgain) {
    struct Case {
        uint8_t option8_2;
        int32_t page;  // parameter 3: "Config1" or "Config2"
        bool fades;
    };
    for (const Case c : {Case{0, 0, true}, Case{1, 1, false}}) {
        Fresh();
        // Byte 189 at 0 lets the screen change fade, which takes frame passes; at 1 no pass is
        // run. The pass count therefore shows which way the change was made.
        config.SetByte(189, c.option8_2);
        // The settings script reports a change through parameter 4.
        SobAssembler screen;
        screen.Op(31, {Val(1), Val(frame->parameters[4])}).Op(1);
        files.files[c.page == 0 ? "SCRIPT\\Config1.SOB" : "SCRIPT\\Config2.SOB"] = screen.Module();
        SetParameter(3, c.page);
        SetParameter(4, 0);
        // A reveal is still running when the screen opens. Laying the page out again has to show
        // the whole text, which the reveal state of 0 below checks.
        RevealPage(100);
        for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) windows->Window(i).SetVisible(true);
        EXPECT_EQ(commands->SystemCommand(8), -1);
        EXPECT_EQ(Parameter(4), 1) << "the settings script ran";
        EXPECT_EQ(Parameter(1), 0);
        EXPECT_EQ(Parameter(1, 4), 1);
        EXPECT_EQ(input.passes > 0, c.fades);
        EXPECT_TRUE(windows->Window(0).IsVisible());
        EXPECT_TRUE(windows->Window(0).HasText());
        EXPECT_EQ(windows->Window(0).GetRevealState(), 0) << "laid out again at once";
        EXPECT_TRUE(windows->Window(0).IsCurrent());
        EXPECT_FALSE(windows->Window(1).IsCurrent());
        files.files.erase("SCRIPT\\Config1.SOB");
        files.files.erase("SCRIPT\\Config2.SOB");
    }
}

TEST_F(SystemCommandsTest, SkippingEndsPagesAtOnceUntilAClickOrAModalWindow) {
    struct Case {
        const char* name;
        bool skipMode, readSkip, ctrl, click;
        uint8_t modal;
        bool stillSkipping;
        int passes;  // before the page ended
    };
    const Case cases[] = {
        {"skip mode", true, false, false, false, 0, true, 1},
        {"read-skip", false, true, false, false, 0, true, 1},
        {"the fast-forward key", false, false, true, false, 0, true, 1},
        {"a click stops skip mode", true, false, false, true, 0, false, 2},
        {"a modal window stops it", true, false, false, false, 4, false, 2},
    };
    for (const Case& c : cases) {
        Fresh();
        if (c.skipMode) commands->SystemCommand(5);
        windows->readSkip = c.readSkip;
        if (c.ctrl) input.KeyDown(1, 0x1D);
        // One pass before the wait lets the fast-forward key go down first. It is not part of the
        // wait, hence the -1 in the pass count below.
        input.RunFramePass();
        if (c.click) input.Click(2);
        input.Modal(2, c.modal);
        // Ends the page where skipping was stopped in pass 2: pass 3 minus the first one gives 2.
        // Where skipping goes on, the page ends in pass 2 already, giving 1, and this click is not
        // reached.
        input.Click(3);
        RevealPage(100);
        EXPECT_EQ(commands->WaitForClick(2, true), 0) << c.name;
        EXPECT_EQ(input.passes - 1, c.passes) << c.name;
        EXPECT_EQ(windows->Window(0).GetRevealState(), 0) << c.name;
        // Read-skip and the fast-forward key end pages without setting skipMode, so it is expected
        // only in cases that switched it on.
        EXPECT_EQ(windows->skipMode, c.skipMode && c.stillSkipping) << c.name;
        // Skipping, or a modal window open, keeps the cursor.
        EXPECT_EQ(input.cursorHides, !c.stillSkipping && c.modal == 0 ? 1 : 0) << c.name;
    }
}

TEST_F(SystemCommandsTest, ARightClickEndsAutoMode) {
    struct Case {
        uint8_t stops, rightButtonAction;
        bool autoAfter;
    };
    // Auto mode ends here when byte 151 allows it and byte 149 gives the right button action 1.
    // With action 3, or with byte 151 at 0, it goes on and button 6 keeps state 2.
    for (const Case c : {Case{1, 1, false}, Case{1, 3, true}, Case{0, 1, true}}) {
        Fresh();
        config.SetByte(151, c.stops);
        config.SetByte(149, c.rightButtonAction);
        commands->SetAutoMode(true);
        input.Click(1, 1);
        Poll();
        EXPECT_EQ(windows->autoMode, c.autoAfter) << int(c.stops) << "/" << int(c.rightButtonAction);
        EXPECT_EQ(windows->ButtonState(6), c.autoAfter ? 2 : 1);
    }
}

TEST_F(SystemCommandsTest, PausedWindowClocksHoldTheReveal) {
    for (const bool paused : {false, true}) {
        Fresh();
        RevealPage(100);
        input.RunFramePass();
        ASSERT_EQ(windows->Window(0).GetRevealState(), MessageTextWindow::kRevealRunning);
        if (paused) commands->PauseWindowClocks();
        // Eight letters at 100 ms need 800 ms, so a minute finishes the reveal unless its clock is
        // held. With the clocks paused, that minute does not count for the text.
        clock.AdvanceMs(60000);
        if (paused) {
            windows->skipMode = true;
            EXPECT_EQ(commands->ResumeWindowClocks(), 1) << "skipping stops";
            EXPECT_EQ(input.inputResets, 1);
        }
        input.RunFramePass();
        EXPECT_EQ(windows->Window(0).GetRevealState() != 0, paused) << "the text goes on where it was";
    }
}

TEST_F(SystemCommandsTest, TheBarFollowsTheCursor) {
    struct Case {
        uint8_t option0_9;
        int32_t y;
        bool bar;
    };
    // With byte 11 at 1 the bar appears from y = 550 down: 549 is just outside, 550 just inside.
    // With 0 it shows even at y = 100.
    for (const Case c : {Case{1, 549, false}, Case{1, 550, true}, Case{1, 575, true}, Case{0, 100, true}}) {
        Fresh();
        config.SetByte(11, c.option0_9);
        input.cursor = {300, c.y};
        EXPECT_TRUE(commands->TrackCursor());
        EXPECT_EQ(windows->IsBarVisible(), c.bar) << c.y;
        EXPECT_FALSE(commands->TrackCursor()) << "it stayed";
        EXPECT_EQ(input.cursorRestores, 1) << "a move restores the cursor shape";
    }
}

TEST_F(SystemCommandsTest, WithTheBarAtTheBottomItFadesInAndOutOver200Ms) {
    ImageFolder folder;
    folder.Write("SYS/MS_BAR.OZG", BuildBmp(BmpSpec{32, 1024, 26}, std::vector<uint32_t>(1024 * 26, 0xFF204060)));
    TimerTaskList tasks;
    ASSERT_EQ(windows->CreateSystemBar(&list), 0);
    ASSERT_EQ(windows->StartBarFader(&tasks), 0);
    config.SetByte(11, 1);
    const Sprite& bar = windows->BarSprite();
    // Advancing the clock alone does not move the fade; its steps run as timer tasks, so the due
    // ones have to be run after each jump.
    auto after = [&](uint32_t ms) {
        clock.AdvanceMs(ms);
        tasks.RunDue(platform::timeGetTime());
    };
    input.cursor = {300, 575};
    commands->TrackCursor();
    EXPECT_EQ(bar.GetAlpha(), 0) << "it fades in from nothing";
    // 1 + 100 ms lies inside the 200 ms fade, so alpha is between its ends; 150 ms more makes 251
    // and the fade is over. The way out is measured the same, and the bar is hidden only once that
    // fade has ended.
    after(1);
    EXPECT_TRUE(bar.IsVisible());
    after(100);
    EXPECT_GT(bar.GetAlpha(), 0);
    EXPECT_LT(bar.GetAlpha(), 255);
    after(150);
    EXPECT_EQ(bar.GetAlpha(), 255);
    input.cursor = {300, 100};
    commands->TrackCursor();
    after(1);
    after(100);
    EXPECT_TRUE(bar.IsVisible()) << "still fading out";
    EXPECT_LT(bar.GetAlpha(), 255);
    after(150);
    EXPECT_FALSE(bar.IsVisible());
    // The fader works on the bar and is driven by tasks, a local of this test, so it stops before
    // the bar is released and before tasks is gone.
    windows->StopBarFader();
    windows->ReleaseSystemBar();
}

TEST_F(SystemCommandsTest, APressOnABarButtonRunsItsCommandAndLeavesThePageWaiting) {
    RecordingSystemButton history7;
    std::vector<SystemButton*> bar(8, nullptr);
    bar[7] = &history7;
    // The bar is given plain pointers to buttons that the test owns. Clear at the end drops them
    // before history7 goes out of scope.
    windows->Buttons().Take(bar);
    history.count = 2;
    // Pressed on the history button in pass 2 and let go there in pass 4, where its click reports
    // its command; then a press on the page in pass 6.
    input.Click(2);
    input.ClickUi(4, 7);
    input.Click(6);
    const auto reveal = input.onPass;
    input.onPass = [&] {
        reveal();
        // True up to pass 4, so the press in pass 2 belongs to the button and does not end the
        // page. By pass 6 the pointer has left it, and the press counts for the page.
        history7.underPointer = input.passes < 5;
    };
    EXPECT_EQ(commands->WaitForClick(2, true), 0);
    EXPECT_EQ(input.passes, 6) << "only the press on the page ended it";
    EXPECT_TRUE(player.Called("ShowTextHistory()"));
    input.onPass = reveal;
    windows->Buttons().Clear();
}

TEST_F(SystemCommandsTest, TheHistoryButtonNeedsTwoPages) {
    for (const int32_t count : {0, 1, 2}) {
        Fresh();
        history.count = count;
        EXPECT_EQ(commands->WaitForClick(0, false), 0);
        // Fresh set the button to 1, so a 0 here was put there by the wait itself.
        EXPECT_EQ(windows->ButtonState(7), count > 1 ? 1 : 0) << count;
    }
}

}  // namespace
}  // namespace pmk
