#include "adv/app/GameApplication.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "adv/tgs/GameTgsFrame.h"
#include "adv/app/GameMessages.h"
#include "display/device/Canvas.h"
#include "framework/core/PathHelpers.h"
#include "framework/core/TimerResolution.h"
#include "media/SoundDevice.h"
#include "platform/core/Clock.h"
#include "platform/core/Sync.h"
#include "platform/text/CodePage.h"
#include "platform/text/ShiftJis.h"
#include "platform/win/Ime.h"
#include "platform/win/Message.h"
#include "platform/win/Monitor.h"
#include "platform/win/WindowGeometry.h"
#include "script/natives/AnimationNatives.h"
#include "script/natives/RenderItemNatives.h"
#include "script/natives/ScriptGlobals.h"
#include "script/natives/SoundNatives.h"

namespace pmk {

GameApplication* gGameApplication = nullptr;
TimerTaskList* gMainTaskList = nullptr;
TimerTaskList* gEffectTaskList = nullptr;
AppConfig* gAppConfig = nullptr;

namespace {

using namespace gamemsg;

// Jumps, calls and returns a script may take in one frame before it has to
// wait for the next: a few milliseconds of interpreting.
constexpr uint64_t kScriptTransfersPerFrame = uint64_t{1} << 22;
// A rest with no end still wakes once an hour: its wake tick stays well inside the half of the
// clock's range that signed tick comparisons can tell from the past.
constexpr uint32_t kLongestRestMs = 60 * 60 * 1000;

void RaisePriorityHook() {
    if (gGameApplication) gGameApplication->LowerGameThreadPriority();
}
void LowerPriorityHook() {
    if (gGameApplication) gGameApplication->RestoreGameThreadPriority();
}

// Ends a folder path in a backslash when it has room (a Shift-JIS trail byte 0x5C is no separator).
void AppendSeparator(char* path, size_t size) {
    size_t length = 0;
    bool endsInSeparator = false;
    while (path[length]) {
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
    inputSeen_ = platform::HostInputCount();  // input from before the game owes its first poll nothing
    gTrigTables = &trigTables;
    gSoundDecoderManager = &soundDecoders;
    gMainTaskList = &mainTaskList;
    gEffectTaskList = &effectTaskList;
    gWipeFactory = &wipeFactory;
    gTaskList = &mainTaskList;
    gItemMotionTaskList = &mainTaskList;
    savedVsyncMode = userOptions.VsyncMode();
    savedPrecisePacing = userOptions.PrecisePacing();
}

GameApplication::~GameApplication() {
    // A worker started by Initialize runs the game's own hooks: it ends before the members they use.
    workerThread.Join();
    StopScriptHost();
    if (gAppNativeServices == &appServices_) gAppNativeServices = nullptr;
    if (gMediaNativeServices == &mediaServices_) gMediaNativeServices = nullptr;
    if (gDisplayNativeServices == &displayServices_) gDisplayNativeServices = nullptr;
    if (gGameCommandServices == &commandServices_) gGameCommandServices = nullptr;
    UnloadEngineModules();
    if (gRaisePriorityCallback == &RaisePriorityHook) gRaisePriorityCallback = nullptr;
    if (gLowerPriorityCallback == &LowerPriorityHook) gLowerPriorityCallback = nullptr;
    if (gTransitionRegistry == &transitionRegistry) gTransitionRegistry = nullptr;
    if (gEffectRegistry == &effectRegistry) gEffectRegistry = nullptr;
    if (gAppConfig == &appConfig) gAppConfig = nullptr;
    if (gMainTaskList == &mainTaskList) gMainTaskList = nullptr;
    if (gEffectTaskList == &effectTaskList) gEffectTaskList = nullptr;
    if (gWipeFactory == &wipeFactory) gWipeFactory = nullptr;
    if (gTaskList == &mainTaskList) gTaskList = nullptr;
    if (gItemMotionTaskList == &mainTaskList) gItemMotionTaskList = nullptr;
    if (gSoundDevice == &soundDevice) gSoundDevice = nullptr;
    if (gSoundDecoderManager == &soundDecoders) gSoundDecoderManager = nullptr;
    if (gTrigTables == &trigTables) gTrigTables = nullptr;
    if (gGameApplication == this) gGameApplication = nullptr;
}

void GameApplication::InstallPriorityHooks() {
    gRaisePriorityCallback = &RaisePriorityHook;
    gLowerPriorityCallback = &LowerPriorityHook;
}

void GameApplication::Notify(const char* text) {
    if (SingleThreadMode() || !MainWindow()) {
        ShowMessage(text, 4, MainWindow());
    } else {
        RequestMessageBox(0, text, 4);
    }
}

void GameApplication::ShowFrameMessage(const char* text) {
    {
        std::lock_guard<std::mutex> lock(scenarioFailureLock_);
        scenarioFailure_ = text ? text : "";
    }
    ShowFrameMessageBox(text);
}

void GameApplication::ScenarioLoaded() {
    std::lock_guard<std::mutex> lock(scenarioFailureLock_);
    scenarioFailure_.clear();
}

void GameApplication::EndOnScenarioFailure() {
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(scenarioFailureLock_);
        failure.swap(scenarioFailure_);
    }
    // An earlier failure or a fatal error is the exit code already, and says so itself.
    if (failure.empty() || ExitCode() != 0 || FatalErrorCode() != 0) return;
    std::string printed;
    if (!platform::Cp932ToUtf8(failure, &printed)) printed = failure;
    scenarioFailureReason_ = "a scenario failed and none loaded since: " + printed;
    SetExitCode(kScenarioFailed, scenarioFailureReason_.c_str());
}

int GameApplication::StartScriptHost() {
    const int code = LoadScriptHost();
    // The process ends with it: a game that cannot start is not a game that finished.
    if (code != 0) SetExitCode(code, ScriptStartFailure(code));
    return code;
}

const char* GameApplication::ScriptStartFailure(int code) {
    switch (code) {
    case 1: return "no memory for its script host";
    case 2: return "SCRIPT\\SOB_INIT.DAT, USER_VAR.SOB or FUNC_LIB.SOB could not be loaded";
    case 3: return "its MAIN script is missing";
    case 4: return "its MAIN script is broken";
    case 5: return "its MAIN script is a debug build";
    default: return "its MAIN script could not be loaded";
    }
}

const char* GameApplication::ScriptStepFailure(int code) {
    switch (code) {
    case ScriptHostBase::kBadScript + 1: return "its script failed";
    case ScriptHostBase::kJumpFailed + 1: return "a jump of its script found no script";
    case ScriptHostBase::kCallFailed + 1: return "a call of its script found no script";
    case 6: return "its MAIN script could not start again for the title";
    default: return "its script stopped with an error";
    }
}

int GameApplication::LoadScriptHost() {
    StopScriptHost();
    scriptHost_.reset(new (std::nothrow) GameScriptHost(this));
    if (!scriptHost_) {
        Notify(kNoScriptMemory);
        return 1;
    }
    if (scriptFiles) scriptHost_->SetFileAccess(scriptFiles);
    scriptHost_->SetSaveFolder(saveFolder);
    typedInput.SetMainWindow(MainWindow());
    gScriptUiContainer.SetTextInput(&typedInput);
    if (userOptions.UseScriptCompiler()) scriptHost_->Context().SetJitEnabled(true);
    // A script that never yields still hands each frame back, so input, the exit question and SIGTERM get through.
    scriptHost_->Context().SetRunAllowance(kScriptTransfersPerFrame);
    if (scriptHost_->LoadProgram("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", "SCRIPT\\FUNC_LIB.SOB", true, true) !=
        0) {
        Notify(kInitFileFailed);
        return 2;
    }
    scriptHost_->LoadVoiceInfo("SCRIPT\\VOICEINF.DAT");
    gAppConfig = &appConfig;
    ApplySoundSettings();
    const int loaded = scriptHost_->LoadScript("MAIN", nullptr);
    if (loaded != 0) {
        if (loaded == 3) {
            // Only a relocation section that goes on after its lists is how a debug build looks;
            // any other refusal is a broken file, and the terminal says what the linker found.
            const bool debugBuild = scriptHost_->LastLinkFault() == ScriptVm::LinkFault::kTerminator;
            std::fprintf(stderr, "pellmark: SCRIPT\\MAIN.SOB cannot be linked: %s\n",
                         scriptHost_->LastLinkFaultText().c_str());
            Notify(debugBuild ? kMainDebug : kMainBroken);
        } else if (loaded >= 1 && loaded <= 2) {
            Notify(loaded == 1 ? kMainMissing : kMainBroken);
        }
        return loaded + 2;
    }
    return 0;
}

void GameApplication::StopScriptHost() {
    typedInput.AttachTextInput(nullptr);
    scriptHost_.reset();
    gScriptUiContainer.SetTextInput(nullptr);
    // The dialogs hold the host's fonts and buttons in its UI root: they go with it.
    InstallInGameDialogs(nullptr, nullptr);
    for (auto& dialog : dialogs_) dialog.reset();
}

bool GameApplication::ApplySoundSettings() {
    if (!scriptHost_) return false;
    SoundManager& sound = scriptHost_->Sound();
    const AppConfig& c = appConfig;
    sound.SetOutputEnabled(c.Byte(AppConfig::kSoundEnabled) != 0, true);
    sound.SetMasterVolume(c.Word(AppConfig::kMasterVolume), true);
    sound.SetBgmVolume(-1, c.Word(AppConfig::kBgmVolume), true);
    sound.SetBgmEnabled(c.Byte(AppConfig::kBgmEnabled) != 0, false);
    sound.SetKindEnabled(c.Byte(AppConfig::kKind1Enabled) != 0, 1, true, false);
    sound.SetDefaultVolumes(c.Word(AppConfig::kKind1Volume), c.Word(AppConfig::kKind2Volume), 256);
    sound.SetKindEnabled(c.Byte(AppConfig::kKind2Enabled) != 0, 2, true, false);
    sound.SetKind4Scale(c.Word(AppConfig::kVoiceVolume));
    sound.SetKindEnabled(c.Byte(AppConfig::kVoiceEnabled) != 0, 4, true, false);
    return true;
}

int GameApplication::StepScriptOnce(bool* restarted) {
    const int code = RunScriptStep(restarted);
    if (code > 0) SetExitCode(code, ScriptStepFailure(code));
    return code;
}

int GameApplication::RunScriptStep(bool* restarted) {
    if (restarted) *restarted = false;
    if (!scriptHost_) return -1;
    const int result = scriptHost_->RunUntilRequest();
    if (result == ScriptHostBase::kEnded) return -1;
    if (result != ScriptHostBase::kWaiting) {
        if (result == ScriptHostBase::kJumpFailed) {
            Notify(kJumpFailed);
        } else if (result == ScriptHostBase::kCallFailed) {
            Notify(kCallFailed);
        } else if (result == 2) {
            Notify(kBadScript);
        }
        return result + 1;
    }
    if (restartRequest) {
        if (!RestartMainScript()) return 6;
        if (restarted) *restarted = true;
    }
    return 0;
}

bool GameApplication::RestartMainScript() {
    if (scriptHost_->RestartMain(restartRequest - 1 != 0) != 0) {
        Notify(kRestartFailed);
        return false;
    }
    restartRequest = 0;
    return true;
}

bool GameApplication::StepScript(int frames) {
    for (int i = 0; i < frames; ++i) {
        if (StepScriptOnce() != 0) return false;
    }
    return true;
}

void GameApplication::PrepareFrameLoop() {
    pacer.countSkips = userOptions.FrameSkip() != 0;
    UpdateRefreshPeriod();
    display.SetColorKeyEnable(1);
    display.SetCullMode(1);
}

void GameApplication::MainRoutine() {
    PrepareFrameLoop();
    if (StartScriptHost() != 0) return;
    for (;;) {
        const int n = RunFramePass();
        if (n == 0) {
            // A return to the title asked while the script waited for this pass.
            if (!restartRequest || QuitSeen() || FatalErrorCode() != 0) return;
            if (!RestartMainScript()) {
                SetExitCode(6, ScriptStepFailure(6));
                return;
            }
            continue;
        }
        if (!StepScript(n < 0 ? 1 : n)) return;
    }
}

int GameApplication::RestartScripts() {
    PrepareFrameLoop();
    return StartScriptHost() == 0 ? 0 : 1;
}

void GameApplication::MainLoopEnd() {
    if (gSoundDevice) gSoundDevice->DestroyAllSounds();
}

bool GameApplication::PausedWhileInactive() {
    if (IsActive()) return false;
    return screenState.GameByte13() != 0 || IsIconic() || display.ExclusiveFullScreen();
}

void GameApplication::WaitWhileInactive(bool worker) {
    if (worker) {
        platform::Sleep(50);
    } else {
        platform::WaitMessage();
    }
}

void GameApplication::RunMainTasks(bool worker) {
    const uint32_t now = NowMs();
    if (worker) {
        LockGuard guard(taskLock);
        mainTaskList.RunDueCatchingUp(now);
    } else {
        mainTaskList.RunDueCatchingUp(now);
    }
}

void GameApplication::DrawFrame(bool canvas, bool worker) {
    const uint32_t now = WaitForRefresh();
    LockGuard guard(displayLock);
    (void)worker;
    if (clearEachFrame) display.ClearBackSurface();
    effectTaskList.RunDueCatchingUp(now);
    if (canvas) {
        display.Present();
    } else {
        const Rect screen{0, 0, display.ScreenWidth(), display.ScreenHeight()};
        display.RenderAll(display.GetBackSurface(), &screen, &display);
    }
}

int GameApplication::FramePass(bool worker, bool canvas) {
    bool eventCame = false;  // a resting pass ends with the tick after a host event
    if (!canvas && !MoviePresented()) {
        LockGuard guard(displayLock);
        if (display.PresentSurfaces() == 2 && display.RestoreLostSurfaces() != 0) {
            SetFatalError(1);
            return 0;
        }
    }
    for (;;) {
        if (worker) {
            if (!workerThread.ShouldContinue()) return 0;
            if (InModalWait() || ParkRequested()) {
                AcknowledgeModalWait();
                AcknowledgePark();
                platform::Sleep(50);
                continue;
            }
        } else {
            // Input pumped now is polled at the pacer's next frame: the pass does not rest over it.
            if (platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_NOREMOVE)) eventCame = true;
            if (PumpMessages(userOptions.DispatchMouseMoves() != 0) == 1) return 0;
        }
        if (FatalErrorCode() != 0) return 0;
        if (restartRequest != 0) return 0;
        RunMainTasks(worker);
        if (PausedWhileInactive()) {
            WaitWhileInactive(worker);
            continue;
        }
        if (pacer.Tick()) {
            if (display.vblankMode != 0 && !canvas) platform::Sleep(vsyncBusyWait ? 0 : 3);
            UpdateMousePosition();
            PollInput();
            if (!MoviePresented()) DrawFrame(canvas, worker);
            drawOwed_ = true;  // the script steps after this picture
            const int32_t n = pacer.FramesToSkip();
            if (n == 0) return -1;
            // Frames slept through at rest were not late: no catching up.
            if (std::exchange(rested_, false)) return -1;
            if (pacer.WaitHint() != 0) platform::Sleep(pacer.WaitHint());
            return n > kLateFrameCap ? -1 : n;
        }
        if (priorityDepth_ != 0) {
            RedrawForRefresh(canvas, worker);
            continue;
        }
        if (uint32_t wake = 0; !eventCame && !pollOwed_ && RestUntil(&wake)) {
            if (std::exchange(drawOwed_, false) && !MoviePresented()) {
                // What the script did after the last picture (a row lit under the pointer, a page
                // put up) shows now, not at the input that ends the rest.
                DrawFrame(canvas, worker);
                if (!canvas) {
                    LockGuard guard(displayLock);
                    display.PresentSurfaces();
                }
            }
            // Ends at the deadline, at input that came since the last poll (the window's thread
            // takes it in worker-thread mode), a message, or an alert (a stop, a modal window); the
            // wait sees its input at the pacer's next frame.
            const uint32_t now = NowMs();
            if (TickReached(now, wake)) continue;
            eventCame = platform::MsgWaitForInput(inputSeen_, wake - now) == platform::WAIT_OBJECT_0;
            rested_ = true;
            continue;
        }
        WaitForNextFrame(worker);
    }
}

int GameApplication::RunFramePassResting(std::optional<uint32_t> timeOut) {
    resting_ = true;
    restDeadline_ = timeOut;
    const int r = RunFramePass();
    resting_ = false;
    rested_ = false;
    return r;
}

void GameApplication::NoteInputPolled() {
    // A poll that takes new input owes the script one more: a tap read down at this one reads up
    // only at the next, and a press on a row is taken at its release.
    const uint64_t seen = platform::HostInputCount();
    pollOwed_ = seen != inputSeen_;
    inputSeen_ = seen;
}

bool GameApplication::RestUntil(uint32_t* wake) const {
    if (!resting_ || MoviePresented() || pacer.freeRunning) return false;
    // A transition on the screen canvas moves with each picture the canvas composes, not by a task.
    if (const Canvas* screen = display.GetScreenCanvas(); screen && screen->IsTransitioning()) return false;
    const uint32_t nextFrame =
        pacer.CounterMode()
            ? static_cast<uint32_t>(pacer.NextFrameCounter() / (platform::QueryPerformanceFrequency() / 1000))
            : pacer.NextFrameTick();
    // Tasks due by the next frame count as due then.
    uint32_t soonest = restDeadline_.value_or(nextFrame + kLongestRestMs);
    for (const TimerTaskList* list : {&mainTaskList, &effectTaskList}) {
        uint32_t due = 0;
        if (list->NextDue(nextFrame, &due) && static_cast<int32_t>(due - soonest) < 0) soonest = due;
    }
    if (static_cast<int32_t>(soonest - nextFrame) <= 0) return false;
    *wake = soonest;
    return true;
}

void GameApplication::UpdateRefreshPeriod() {
    platform::DEVMODEA mode{};
    uint32_t hz = platform::EnumDisplaySettingsExA(nullptr, platform::ENUM_CURRENT_SETTINGS, &mode, 0)
                      ? mode.dmDisplayFrequency
                      : 0;
    // 0 and 1 stand for the device's default, which says nothing of its rate.
    if (hz <= 1) hz = pacer.Fps() > 0 ? static_cast<uint32_t>(pacer.Fps()) : 60;
    refresh_.SetPeriod(platform::QueryPerformanceFrequency() / hz);
}

uint32_t GameApplication::WaitForRefresh() {
    // Without the pacer's beat nothing else keeps pictures to one a refresh.
    if (priorityDepth_ == 0 && !pacer.freeRunning) return NowMs();
    if (refresh_.Period() == 0) UpdateRefreshPeriod();
    return static_cast<uint32_t>(refresh_.WaitAndTake() / (platform::QueryPerformanceFrequency() / 1000));
}

bool GameApplication::TickBeforeRefresh() const {
    if (pacer.CounterMode()) return pacer.NextFrameCounter() <= refresh_.Next();
    // The millisecond clock is the counter in whole milliseconds: compared there, nothing is read.
    const auto refreshTick = static_cast<uint32_t>(refresh_.Next() / (platform::QueryPerformanceFrequency() / 1000));
    return static_cast<int32_t>(pacer.NextFrameTick() - refreshTick) <= 0;
}

void GameApplication::WaitForNextFrame(bool worker) {
    // Nothing runs before the pacer's next frame: the window's thread waits in the host's event
    // wait until then rather than polling, the worker sleeps.
    if (!pacer.CounterMode()) {
        if (worker) {
            platform::Sleep(pacer.WaitHint());
        } else {
            platform::MsgWaitForMultipleObjects(0, nullptr, false, pacer.WaitHint(), platform::QS_ALLINPUT);
        }
        return;
    }
    // The counter-timed pacer hints 0 through the second half of a frame: sleeping to its
    // deadline, not yielding on that hint, keeps the loop from spinning.
    const int64_t due = pacer.NextFrameCounter();
    if (!worker) {
        const int64_t ticksPerMs = platform::QueryPerformanceFrequency() / 1000;
        const int64_t left = due - platform::QueryPerformanceCounter();
        if (left >= ticksPerMs &&
            platform::MsgWaitForMultipleObjects(0, nullptr, false, static_cast<uint32_t>(left / ticksPerMs),
                                                platform::QS_ALLINPUT) == platform::WAIT_OBJECT_0)
            return;
    }
    platform::SleepUntilCounter(due);
}

void GameApplication::RedrawForRefresh(bool canvas, bool worker) {
    // A tick due by the next refresh draws that refresh's picture itself.
    if (refresh_.Next() != 0 && TickBeforeRefresh()) {
        WaitForNextFrame(worker);
        return;
    }
    DrawFrame(canvas, worker);
    if (!canvas) {
        LockGuard guard(displayLock);
        display.PresentSurfaces();
    }
}

void GameApplication::PollInput() {
    NoteInputPolled();
    inputManager.Poll();
    polledMenuAction = menuAction.exchange(0);
}

int GameApplication::RunFramePass() {
    // Asked at every pass: a message-window frame makes its own canvas the screen for as long as it
    // lives, in a game that started without one.
    return FramePass(!SingleThreadMode(), HasCanvas());
}

int GameApplication::StepFrame() {
    const bool canvas = HasCanvas();
    if (!workerThread.ShouldContinue()) return 0;
    if (InModalWait() || ParkRequested()) {
        AcknowledgeModalWait();
        AcknowledgePark();
        platform::Sleep(50);
        return 0;
    }
    if (FatalErrorCode() != 0) return 1;
    RunMainTasks(true);
    if (PausedWhileInactive()) {
        WaitWhileInactive(true);
        return 0;
    }
    if (!pacer.Tick()) {
        if (priorityDepth_ != 0) {
            RedrawForRefresh(canvas, true);
        } else {
            WaitForNextFrame(true);
        }
        return 0;
    }
    if (display.vblankMode != 0 && engineSettings.ScreenCanvas() == 0) platform::Sleep(vsyncBusyWait ? 0 : 3);
    UpdateMousePosition();
    PollInput();
    if (!canvas && !MoviePresented()) DrawFrame(false, true);
    drawOwed_ = true;
    int32_t n = pacer.FramesToSkip();
    if (n > kLateFrameCap) n = 0;
    if (n != 0 && pacer.WaitHint() != 0) platform::Sleep(pacer.WaitHint());
    for (int32_t i = 0; i <= n; ++i) {
        bool restarted = false;
        const int r = StepScriptOnce(&restarted);
        if (r != 0) return r;
        if (restarted) return 0;
    }
    const uint32_t now = canvas ? WaitForRefresh() : 0;
    LockGuard guard(displayLock);
    if (canvas) {
        effectTaskList.RunDueCatchingUp(now);
        if (!MoviePresented()) display.Present();
    } else if (!MoviePresented()) {
        display.PresentSurfaces();
    }
    return 0;
}

int GameApplication::BeginVsyncWait() {
    ++vsyncDepth_;
    if (display.vblankMode != 0 || userOptions.AllowScriptVsync() == 0) return 0;
    if (HasCanvas()) {
        display.vblankMode = 1;
    } else {
        userOptions.SetVsyncMode(2);
        ApplyFramePacing(-1);
    }
    return 1;
}

int GameApplication::EndVsyncWait() {
    // An end without its begin leaves the nest at 0, so that the next begin still acts.
    if (vsyncDepth_ == 0) return 0;
    const int32_t before = vsyncDepth_--;
    if (before != 1 || userOptions.AllowScriptVsync() == 0) return 0;
    if (HasCanvas()) {
        display.vblankMode = 0;
    } else {
        userOptions.SetVsyncMode(savedVsyncMode);
        ApplyFramePacing(-1);
    }
    return 1;
}

int GameApplication::BeginCoarsePacing() {
    ++coarseDepth_;
    if (!pacer.CounterMode() || userOptions.PrecisePacing() == 0) return 0;
    userOptions.SetPrecisePacing(0);
    ApplyFramePacing(-1);
    return 1;
}

int GameApplication::EndCoarsePacing() {
    if (coarseDepth_ == 0) return 0;
    const int32_t before = coarseDepth_--;
    if (before != 1 || savedPrecisePacing == 0) return 0;
    userOptions.SetPrecisePacing(1);
    ApplyFramePacing(-1);
    return 1;
}

platform::HANDLE GameApplication::GameThread() {
    if (SingleThreadMode()) return platform::GetCurrentThread();
    return workerThread.IsRunning() ? workerThread.GetHandle() : nullptr;
}

int GameApplication::LowerGameThreadPriority() {
    if (userOptions.NoPriorityChanges() != 0) return -1;
    if (priorityDepth_ != 0) {
        ++priorityDepth_;
        return 1;
    }
    ++priorityDepth_;
    platform::HANDLE thread = GameThread();
    if (!thread) return 2;
    platform::SetThreadPriority(thread, platform::THREAD_PRIORITY_LOWEST);
    return 0;
}

int GameApplication::RestoreGameThreadPriority() {
    if (userOptions.NoPriorityChanges() != 0) return priorityDepth_;
    if (priorityDepth_ == 0) return 0;
    const int32_t before = priorityDepth_--;
    if (before == 1) {
        if (platform::HANDLE thread = GameThread())
            platform::SetThreadPriority(thread, platform::THREAD_PRIORITY_NORMAL);
    }
    return before;
}

void GameApplication::ApplyFramePacing(int32_t rate) {
    if (rate < 0) rate = pacer.Fps();
    uint8_t wait = 0;
    if (!display.Emulated()) {
        const uint8_t mode = userOptions.VsyncMode();
        if (mode == 2 || (mode == 0 && systemInfo.RefreshRate() == 60)) {
            wait = static_cast<uint8_t>(userOptions.VsyncMethod() + 1);
        }
    }
    display.vblankMode = wait;
    pacer.SetRate(rate, wait == 0 && userOptions.PrecisePacing() != 0);
    pacer.freeRunning = wait > 0;
    UpdateRefreshPeriod();
}


int GameApplication::RequestDialog(const char* text, uint8_t kind, uint8_t* checkFlag, const char* caption,
                                   uint8_t fitText) {
    if (!text || !MainWindow()) return 0;
    DialogRequest request{kind, text, caption, checkFlag, fitText};
    OnModalBegin();
    sentDialogRequest.store(&request);
    SendToMainWindow(kMsgDialogRequest, reinterpret_cast<platform::WPARAM>(&request), 0);
    sentDialogRequest.store(nullptr);
    OnModalEnd();
    return request.answer;
}

namespace {

// A request's slots as the handler sees them: strings and buffers by script
// address, each checked against script memory before use.
class CommandSlots {
public:
    CommandSlots(ScriptArena& arena, uint32_t block) : arena_(arena), block_(block) {}

    bool Readable(uint32_t count) const { return arena_.Valid(block_, count * 4); }
    int32_t Slot(uint32_t k) const {
        int32_t v = 0;
        arena_.Read32(block_ + k * 4, v);
        return v;
    }
    void Answer(int32_t value) { arena_.Write32(block_, value); }
    // A NUL-terminated string, null for address 0 or one that runs out of script memory.
    const char* Text(uint32_t k) const {
        const auto address = static_cast<uint32_t>(Slot(k));
        if (address == 0 || arena_.StringLength(address) < 0) return nullptr;
        return reinterpret_cast<const char*>(arena_.Ptr(address));
    }
    // A buffer of size bytes inside one live block, else null.
    char* Buffer(uint32_t k, uint32_t size) const {
        const auto address = static_cast<uint32_t>(Slot(k));
        if (address == 0 || arena_.BlockRoom(address) < size) return nullptr;
        return reinterpret_cast<char*>(arena_.Ptr(address));
    }
    uint32_t Room(uint32_t k) const {
        const auto address = static_cast<uint32_t>(Slot(k));
        return address ? arena_.BlockRoom(address) : 0;
    }

private:
    ScriptArena& arena_;
    uint32_t block_;
};

constexpr uint32_t kChooserPath = 260;
constexpr uint32_t kChooserFileTitle = 256;

}  // namespace

int GameApplication::OnMenuCommand(uint32_t id, uint32_t block) {
    if (id < kCmdTextInput || id > kCmdSoundFormat || !scriptHost_) return 1;
    CommandSlots slots(scriptHost_->Arena(), block);
    if (!slots.Readable(id == kCmdSoundFormat ? 3 : id == kCmdBrowseFolder ? 3 : id == kCmdTextInput ? 1 : 6)) return 1;
    switch (id) {
    case kCmdTextInput: {
        platform::HWND window = MainWindow();
        if (window && workerThread.IsRunning() && workerThread.GetThreadId() == platform::GetCurrentThreadId()) {
            // Drawn by the window thread; the worker waits in its send meanwhile.
            SendToMainWindow(platform::WM_COMMAND, kCmdTextInput, static_cast<platform::LPARAM>(block));
            return 0;
        }
        // Without a window to ask in, the initial text stands as the entry.
        const char* initial = slots.Text(0);
        textInput.SetText(initial);
        if (window && platform::IsWindow(window)) {
            platform::RECT client{};
            platform::GetClientRect(window, &client);
            DialogPanel panel = textInput.MakePanel(initial, &client, client.right, client.bottom);
            // The input method opens for the dialog (the host starts its text input) and goes back after.
            platform::HIMC context = textInput.OpensInputMethod() ? platform::ImmGetContext(window) : nullptr;
            const bool wasOpen = context && platform::ImmGetOpenStatus(context);
            if (context) platform::ImmSetOpenStatus(context, true);
            const bool wrap = !IsModal();
            if (wrap) BeginModal();
            RunWindowDialog(panel, false);
            if (wrap) EndModal();
            if (context) {
                platform::ImmSetOpenStatus(context, wasOpen);
                platform::ImmReleaseContext(window, context);
            }
        }
        // The entry goes back into the script's buffer (the initial text's), as much as its block holds.
        const bool entered = textInput.CopyText(slots.Buffer(0, 1), slots.Room(0));
        slots.Answer(entered ? 0 : 1);
        return 0;
    }
    case kCmdOpenFile:
    case kCmdSaveFile: {
        char* file = slots.Buffer(1, kChooserPath);
        const uint32_t titleRoom = slots.Room(2);
        if (!file) {
            slots.Answer(0);
            return 0;
        }
        const char* title = slots.Text(0);
        // A request without a folder starts in the game's base folder.
        const char* folder = slots.Text(3);
        if (!folder || !*folder) folder = OwnBaseFolder();
        const char* filter = slots.Text(4);
        // The chooser fills a whole file-title buffer; the script's may be shorter.
        char fileTitle[kChooserFileTitle] = {};
        BeginModal();
        int32_t result =
            id == kCmdOpenFile
                ? fileDialog.Open(MainWindow(), title, file, fileTitle, folder, filter, true)
                : fileDialog.Save(MainWindow(), title, file, fileTitle, folder, filter, slots.Text(5));
        EndModal();
        if (id == kCmdSaveFile && result != 0) result += static_cast<int32_t>(fileDialog.GetFilterIndex());
        if (titleRoom > 0) {
            char* out = slots.Buffer(2, 1);
            const size_t n = std::min<size_t>(std::strlen(fileTitle), titleRoom - 1);
            std::memcpy(out, fileTitle, n);
            out[n] = 0;
        }
        slots.Answer(result);
        return 0;
    }
    case kCmdBrowseFolder: {
        char* buffer = slots.Buffer(2, kChooserPath);
        if (!buffer) {
            slots.Answer(0);
            return 0;
        }
        const char* title = slots.Text(0);
        const char* start = slots.Text(1);
        if (!start || !*start) start = OwnBaseFolder();
        BeginModal();
        buffer[0] = 0;
        BrowseForFolder(MainWindow(), title, start, buffer);
        EndModal();
        const int32_t result = buffer[0] != 0 ? 1 : 0;
        if (result) AppendSeparator(buffer, kChooserPath);
        slots.Answer(result);
        return 0;
    }
    case kCmdSoundFormat: {
        const int32_t request[3] = {slots.Slot(0), slots.Slot(1), slots.Slot(2)};
        slots.Answer(gSoundDevice ? OpenSoundDeviceWithSlots(*gSoundDevice, MainWindow(), globalFocus != 0,
                                                             softwareBuffers != 0, request)
                                  : 1);
        return 0;
    }
    default: return 1;
    }
}

std::unique_ptr<TgsFrameBase> GameApplication::MakeFrame(GameScriptHost& host) {
    SceneDeps scene;
    // The scene is shown by the screen canvas and moves to its next scene.
    scene.screen = display.GetScreenCanvas();
    scene.back = scene.screen ? scene.screen->GetNextScene() : nullptr;
    scene.effects = &effectRegistry;
    scene.transitions = &transitionRegistry;
    scene.effectTasks = &effectTaskList;
    scene.mainTasks = &mainTaskList;
    scene.sound = &host.Sound();
    auto frame = std::make_unique<GameTgsFrame>(host, messageServices_, messageSettings_, scene);
    frame->AttachPlayer(playerServices_.Services(), appConfig.Bytes());
    return frame;
}

void GameApplication::InitInGameDialog() {
    for (auto& dialog : dialogs_) {
        if (!dialog) dialog = std::make_unique<InGameDialog>(dialogHost_);
        dialog->Init();
    }
    InstallInGameDialogs(dialogs_[0].get(), dialogs_[1].get());
}

void GameApplication::HideInGameNotice() {
    for (auto& dialog : dialogs_)
        if (dialog) dialog->HideNotice();
}

void GameApplication::EndPacingOverrides() {
    while (vsyncDepth_ > 0) EndVsyncWait();
    while (coarseDepth_ > 0) EndCoarsePacing();
}

}  // namespace pmk
