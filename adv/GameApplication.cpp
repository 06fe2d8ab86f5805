/*
 * Drives the game from one loop: each pass runs the due timer tasks and, when the pacer ticks,
 * polls input, presents the frame and counts how many script steps to take. A script host made at
 * the start of the loop executes those steps, and the script's end or failure ends the loop. Menu
 * commands are answered by writing results back into the sender's request block. While the object
 * lives, global pointers lead to it and its two task lists.
 */
#include "adv/GameApplication.h"

#include <new>

#include "adv/InGameDialog.h"
#include "adv/TgsFrame.h"
#include "framework/core/PathHelpers.h"
#include "framework/core/TimerResolution.h"
#include "media/SoundDevice.h"
#include "platform/core/Clock.h"
#include "platform/text/ShiftJis.h"

namespace pmk {

GameApplication* gGameApplication = nullptr;
TimerTaskList* gTaskList = nullptr;
TimerTaskList* gFrameTaskList = nullptr;

namespace {

// "スクリプトを実行するためのメモリを確保出来ません"
constexpr char kNoScriptMemory[] =
    "\x83X\x83N\x83\x8A\x83v\x83g\x82\xF0\x8E\xC0\x8Ds\x82\xB7\x82\xE9\x82\xBD\x82\xDF\x82\xCC\x83\x81\x83\x82\x83\x8A"
    "\x82\xF0\x8Am\x95\xDB\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1";
// "スクリプト初期化ファイルのロードに失敗"
constexpr char kInitFileFailed[] =
    "\x83X\x83N\x83\x8A\x83v\x83g\x8F\x89\x8A\xFA\x89\xBB\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s";
// "メインスクリプトを開けません"
constexpr char kMainMissing[] =
    "\x83\x81\x83"
    "C\x83\x93\x83X\x83N\x83\x8A\x83v\x83g\x82\xF0\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1";
// "メインスクリプトが不正です"
constexpr char kMainBroken[] =
    "\x83\x81\x83"
    "C\x83\x93\x83X\x83N\x83\x8A\x83v\x83g\x82\xAA\x95s\x90\xB3\x82\xC5\x82\xB7";
// "デバッグモード用のスクリプトです"
constexpr char kMainDebug[] =
    "\x83"
    "f\x83o\x83"
    "b\x83O\x83\x82\x81[\x83h\x97p\x82\xCC\x83X\x83N\x83\x8A\x83v\x83g\x82\xC5\x82\xB7";
// "不正なスクリプトを実行しました"
constexpr char kBadScript[] =
    "\x95s\x90\xB3\x82\xC8\x83X\x83N\x83\x8A\x83v\x83g\x82\xF0\x8E\xC0\x8Ds\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "Jump命令でスクリプトのロードに失敗"
constexpr char kJumpFailed[] =
    "Jump\x96\xBD\x97\xDF\x82\xC5\x83X\x83N\x83\x8A\x83v\x83g\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s";
// "Call命令でスクリプトのロードに失敗"
constexpr char kCallFailed[] =
    "Call\x96\xBD\x97\xDF\x82\xC5\x83X\x83N\x83\x8A\x83v\x83g\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s";
// "スクリプト割り込みに失敗しました"
constexpr char kRestartFailed[] =
    "\x83X\x83N\x83\x8A\x83v\x83g\x8A\x84\x82\xE8\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

// DirectInput key numbers of the arrows, Enter, keypad Enter and Escape.
constexpr uint8_t kKeyUp = 0xC8, kKeyDown = 0xD0, kKeyLeft = 0xCB, kKeyRight = 0xCD;
constexpr uint8_t kKeyReturn = 0x1C, kKeyPadEnter = 0x9C, kKeyEscape = 0x01;
constexpr int32_t kKeyboard = 0, kFirstJoystick = 2;

// Ends a folder path in a backslash when it has room (a Shift-JIS trail byte 0x5C is no separator).
void AppendSeparator(char* path, size_t size) {
    size_t length = 0;
    bool endsInSeparator = false;
    while (path[length]) {
        // Only a walk from the front can tell a trail byte from a real backslash: a name ending in
        // 83 5C steps over both bytes at once and still gets a separator. A lead byte right before
        // the terminator counts as one byte, so the walk stops at the end.
        const bool lead = platform::IsDBCSLeadByte(path[length]) && path[length + 1];
        endsInSeparator = !lead && (path[length] == '\\' || path[length] == '/');
        length += lead ? 2 : 1;
    }
    if (!endsInSeparator && length + 1 < size) {
        path[length] = '\\';
        path[length + 1] = 0;
    }
}

}  // namespace

GameApplication::GameApplication(std::unique_ptr<SystemFacts> facts) : Application(std::move(facts)) {
    gGameApplication = this;
    gTaskList = &taskList;
    gFrameTaskList = &frameTaskList;
}

GameApplication::~GameApplication() {
    // The host goes first, while the globals and task lists still stand. Each pointer is cleared
    // only if it still refers to this object, so a later instance keeps its own.
    StopScriptHost();
    if (gTaskList == &taskList) gTaskList = nullptr;
    if (gFrameTaskList == &frameTaskList) gFrameTaskList = nullptr;
    if (gGameApplication == this) gGameApplication = nullptr;
}

int GameApplication::InitDevices() {
    if (actionMap.SetButtonCount(kActionButtons) != 0) return 1;
    const uint8_t directions[] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight};
    for (uint32_t b = 0; b < 4; ++b) {
        actionMap.Bind(b, kKeyboard, directions[b]);
        actionMap.Bind(b, kFirstJoystick, static_cast<uint8_t>(b));
    }
    actionMap.Bind(4, kKeyboard, kKeyReturn);
    actionMap.Bind(4, kKeyboard, kKeyPadEnter);
    actionMap.Bind(5, kKeyboard, kKeyEscape);
    return 0;
}

void GameApplication::Notify(const char* text) {
    if (SingleThreadMode() || !MainWindow()) {
        ShowMessage(text, 4, MainWindow());
    } else {
        RequestMessageBox(0, text, 4);
    }
}

int GameApplication::StartScriptHost() {
    // Dropping the old host first keeps two from existing at once; file access, save folder and
    // code generator are then set before anything loads through the new one.
    StopScriptHost();
    scriptHost_.reset(new (std::nothrow) GameScriptHost(this));
    if (!scriptHost_) {
        Notify(kNoScriptMemory);
        return 1;
    }
    if (scriptFiles) scriptHost_->SetFileAccess(scriptFiles);
    scriptHost_->SetSaveFolder(saveFolder);
    if (codeGeneratorOn) scriptHost_->Context().SetJitEnabled(true);
    if (scriptHost_->LoadProgram("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", "SCRIPT\\FUNC_LIB.SOB", true, true) !=
        0) {
        Notify(kInitFileFailed);
        return 2;
    }
    scriptHost_->LoadVoiceInfo("SCRIPT\\VOICEINF.DAT");
    const int loaded = scriptHost_->LoadScript("MAIN", nullptr);
    if (loaded != 0) {
        // Any failure other than 1 or 2 counts as a debug build. Adding 2 to the code keeps these
        // results apart from the 1 and 2 returned above, so a broken script returns 4.
        const char* text = loaded == 1 ? kMainMissing : loaded == 2 ? kMainBroken : kMainDebug;
        Notify(text);
        return loaded + 2;
    }
    return 0;
}

void GameApplication::StopScriptHost() { scriptHost_.reset(); }

void GameApplication::PresentFrame() { display.Present(); }

int GameApplication::RunFramePass() {
    const uint32_t now = NowMs();
    taskList.RunDue(now);
    frameTaskList.RunDue(now);
    if (!pacer.Tick()) return 0;
    inputManager.Poll();
    UpdateMousePosition();
    if (movieState == 0) PresentFrame();
    const int32_t frames = 1 + pacer.FramesToSkip();
    // With 2 frames to skip the script gets 3 steps; with 4 the count reaches 5 and drops to 1, so
    // a long stall does not make the script race to catch up.
    return frames >= kFrameCountCap ? 1 : frames;
}

bool GameApplication::StepScript(int frames) {
    if (!scriptHost_) return false;
    for (int i = 0; i < frames; ++i) {
        // Waiting is the one result that lets the loop go on. A normal end stops without a
        // message, and anything else is shown first.
        const int result = scriptHost_->RunUntilRequest();
        if (result == ScriptHostBase::kEnded) return false;
        if (result != ScriptHostBase::kWaiting) {
            Notify(result == ScriptHostBase::kJumpFailed   ? kJumpFailed
                   : result == ScriptHostBase::kCallFailed ? kCallFailed
                                                           : kBadScript);
            return false;
        }
        // A restart is taken only once a step has come to its wait, and any steps still owed run
        // after it. A request of 1 passes false and 2 passes true. It is cleared even if the
        // restart fails, so the failure is not shown again on the next step.
        if (restartRequest) {
            if (scriptHost_->RestartMain(restartRequest - 1 != 0) != 0) Notify(kRestartFailed);
            restartRequest = 0;
        }
    }
    return true;
}

void GameApplication::MainRoutine() {
    if (MainLoopBegin() != 0) return;
    // A 1 from the message pump, a fatal error or the end of the script leaves the loop. On a pass
    // without a frame the 1 ms sleep keeps it from spinning while messages are still pumped.
    while (PumpMessages(true) != 1 && FatalErrorCode() == 0) {
        const int frames = RunFramePass();
        if (frames == 0) {
            platform::Sleep(1);
            continue;
        }
        if (!StepScript(frames)) break;
    }
    MainLoopEnd();
}

int GameApplication::MainLoopBegin() {
    InitDevices();
    return StartScriptHost() == 0 ? 0 : 1;
}

// One turn of MainRoutine's loop without the message pump: 0 asks for another call, 1 says stop.
// MainLoopBegin has to come first, since without a host the first due frame returns 1.
int GameApplication::MainLoopStep() {
    if (FatalErrorCode() != 0) return 1;
    const int frames = RunFramePass();
    if (frames == 0) {
        platform::Sleep(1);
        return 0;
    }
    return StepScript(frames) ? 0 : 1;
}

void GameApplication::MainLoopEnd() { StopScriptHost(); }

int GameApplication::BeginVsyncWait() { return ++vsyncDepth_; }

int GameApplication::EndVsyncWait() {
    if (vsyncDepth_ > 0) --vsyncDepth_;
    return vsyncDepth_;
}

int GameApplication::BeginCoarsePacing() {
    // Only the outermost begin touches the pacer, and the frame rate is carried over. Begin,
    // begin, end, end gives depths 1, 2, 1, 0, with a switch at the first and last call.
    if (coarseDepth_++ == 0) pacer.SetRate(pacer.Fps(), false);
    return coarseDepth_;
}

int GameApplication::EndCoarsePacing() {
    // counterPacing is read at this point, so a setting changed during the override takes effect
    // now. An unmatched end leaves the pacer alone.
    if (coarseDepth_ > 0 && --coarseDepth_ == 0) pacer.SetRate(pacer.Fps(), counterPacing);
    return coarseDepth_;
}

int GameApplication::LowerGameThreadPriority() { return ++priorityDepth_; }

int GameApplication::RestoreGameThreadPriority() {
    if (priorityDepth_ > 0) --priorityDepth_;
    return priorityDepth_;
}

void GameApplication::ApplyFramePacing(int32_t rate) {
    if (rate >= 0) pacer.SetRate(rate, pacer.CounterMode());
}

int GameApplication::SelectMonitorDevice() { return monitorList.Count() == 0 ? 1 : 0; }

int GameApplication::RequestDialog(const char* text, uint8_t kind) {
    if (!text || !MainWindow()) return 0;
    return RequestMessageBox(kind, text, 0);
}

int GameApplication::OnMenuCommand(uint32_t id, void* block) {
    if (!block) return 1;
    switch (id) {
    case kCmdTextInput:
        // Without a dialog to ask, the initial text stands as the entry.
        textInput.SetText(*static_cast<const char* const*>(block));
        return 0;
    case kCmdOpenFile:
    case kCmdSaveFile: {
        auto* r = static_cast<FileChooserRequest*>(block);
        const char* folder = r->initialFolder ? r->initialFolder : "";
        BeginModal();
        intptr_t result = id == kCmdOpenFile
                              ? fileDialog.Open(MainWindow(), r->title, r->file, r->fileTitle, folder, r->filter, true)
                              : fileDialog.Save(MainWindow(), r->title, r->file, r->fileTitle, folder, r->filter,
                                                r->defaultExtension);
        EndModal();
        // The filter index rides on the save answer: 1 with filter 2 becomes 3, while 0 stays 0.
        if (id == kCmdSaveFile && result != 0) result += fileDialog.GetFilterIndex();
        r->result = result;
        return 0;
    }
    case kCmdBrowseFolder: {
        auto* r = static_cast<FolderChooserRequest*>(block);
        if (!r->buffer) return 1;
        BeginModal();
        // An empty buffer afterwards means no folder was chosen, so it must be cleared first. A
        // startFolder that points at this same buffer would be lost here.
        r->buffer[0] = 0;
        BrowseForFolder(MainWindow(), r->title, r->startFolder ? r->startFolder : "", r->buffer);
        EndModal();
        r->result = r->buffer[0] != 0 ? 1 : 0;
        if (r->result) AppendSeparator(r->buffer, kMaxPath);
        return 0;
    }
    case kCmdSoundFormat: {
        auto* r = static_cast<SoundFormatRequest*>(block);
        // A channel count of 0 selects the whole default set, whatever slots 1 and 2 hold. Slot 0
        // is also where the result goes, so a block used again needs its channel count set anew.
        const bool defaults = r->slots[0] == 0;
        const auto channels = static_cast<uint8_t>(defaults ? 2 : r->slots[0] & 0xFF);
        const int rate = defaults ? 44 : r->slots[1];
        const auto bits = static_cast<uint16_t>(defaults ? 16 : r->slots[2] & 0xFFFF);
        r->slots[0] = gSoundDevice ? gSoundDevice->SetPrimaryFormat(MainWindow(), globalFocus != 0,
                                                                    softwareBuffers != 0, nullptr, channels, rate, bits)
                                   : 1;
        return 0;
    }
    default: return 1;
    }
}

std::unique_ptr<TgsFrameBase> GameApplication::MakeFrame(GameScriptHost& host) {
    return std::make_unique<TgsFrame>(host.Arena(), host.Files());
}

void GameApplication::InitInGameDialog() {
    for (int n : {0, 1}) GetInGameDialog(n)->Init();
}

void GameApplication::HideInGameNotice() {
    for (int n : {0, 1}) GetInGameDialog(n)->HideNotice();
}

// Unwinding through the End calls, not by zeroing the depths, lets the last coarse end put the
// pacer's mode back. The priority depth is left as it is.
void GameApplication::EndPacingOverrides() {
    while (vsyncDepth_ > 0) EndVsyncWait();
    while (coarseDepth_ > 0) EndCoarsePacing();
}

}  // namespace pmk
