#pragma once
// The game's application object over the framework's: it reads the game's
// settings files and mounts its archives at start-up, starts the devices,
// holds the two task lists, the action map, the movie lock and the pacing
// and priority nests, starts the script host on MAIN and runs it frame by
// frame in either run mode, and writes the settings back at the end.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "adv/app/AppMenu.h"
#include "adv/app/GameDialogHost.h"
#include "adv/app/InGameDialog.h"
#include "adv/app/MessageBoxDialog.h"
#include "adv/app/TextInputDialog.h"
#include "adv/app/WindowDialog.h"
#include "adv/app/GameNativeServices.h"
#include "adv/app/AppConfig.h"
#include "adv/app/GameMessageServices.h"
#include "adv/app/GamePlayerServices.h"
#include "display/movie/DisplayMovieBridge.h"
#include "effects/wipes/WipeEffect.h"
#include "framework/app/Application.h"
#include "framework/core/DroppedFileList.h"
#include "framework/core/FileDialog.h"
#include "framework/core/FramePacer.h"
#include "framework/core/RecursiveLock.h"
#include "framework/core/RefreshClock.h"
#include "framework/core/TimerTaskList.h"
#include "framework/input/ActionMap.h"
#include "framework/input/TextInput.h"
#include "graphics/TrigTables.h"
#include "graphics/TvpglLibrary.h"
#include "media/SoundDevice.h"
#include "media/movie/MovieModuleLoader.h"
#include "resources/DcpObjectManager.h"
#include "resources/SllDecoderManager.h"
#include "resources/TcpObjectManager.h"
#include "script/host/GameScriptHost.h"

namespace pmk {

class GameApplication;

extern GameApplication* gGameApplication;
// The application's task lists: gMainTaskList runs on every frame pass (sound
// and BGM fades, cursor glides, ducking); gEffectTaskList on drawn frames
// only (effects, wipes, path and cel actions, the screens' fades).
extern TimerTaskList* gMainTaskList;
extern TimerTaskList* gEffectTaskList;
// The application's configuration, published when the script host starts.
extern AppConfig* gAppConfig;

// A message-box request sent to the main window (wParam: the DialogRequest).
inline constexpr platform::UINT kMsgDialogRequest = 0x9009;

// Menu commands the natives send to the main window.
inline constexpr uint32_t kCmdTextInput = 40026;
inline constexpr uint32_t kCmdOpenFile = 40027;
inline constexpr uint32_t kCmdSaveFile = 40028;
inline constexpr uint32_t kCmdBrowseFolder = 40029;
inline constexpr uint32_t kCmdSoundFormat = 40030;

// Commands 40026-40030 read their request from the native call's 32-bit
// argument slots in script memory and answer in slot 0. 40026: slot 0 the
// text buffer. 40027/40028: title, file buffer (260 bytes), file-title buffer,
// initial folder, filter, default extension (40028). 40029: title, start
// folder, buffer (260 bytes). 40030: channels (0: the defaults), rate code, bits.
inline constexpr uint32_t kCommandSlots = 6;

// The program's own cursors 120 and 121, which cursor shapes 13 and 14 name, and the module they
// are kept under.
void RegisterGameCursorResources();
void* GameCursorModule();

class GameApplication : public Application, public GameHostServices {
public:
    static constexpr uint32_t kActionButtons = 20;
    // Late frames above this step the script once.
    static constexpr int32_t kLateFrameCap = 4;

    explicit GameApplication(std::unique_ptr<SystemFacts> facts = nullptr);
    ~GameApplication() override;

    // Start-up (the framework's hooks).
    // 0 go on; 1 QL_APP.SYS, 2 QL_APP.INF, 3 USER.CFG unreadable or refused, 4 no save folder.
    int PreInitialize() override;
    const char* GetLogDirectory() override { return saveFolder.c_str(); }
    int OnCreateWindow() override;
    // Device start-up, then the check of the program-wide pointers: 0, or 3 when one is unset.
    int OnStartupComplete() override {
        const int r = InitDevices();
        return r != 0 ? r : GlobalsPublished() ? 0 : 3;
    }
    // Device start-up: 0, 1 no keyboard or mouse, 2 no action map.
    int InitDevices();
    void OnTerminate(int code) override;
    void OnTerminated(int code) override { SaveConfig(code); }

    // Settings files. ReadSettings: steps of start-up from QL_APP.SYS to APP_CFG.DAT.
    int ReadSettings();
    // Writes USER.CFG and APP_CFG.DAT (nothing for a non-zero flag or kind 5). 0, or 1 / 2 when
    // the first / second file could not be written (the old one is kept).
    int SaveConfig(int flag);
    // APP_CFG.DAT alone, without a message on failure; true with nothing written for a game
    // that keeps no settings files.
    bool WriteAppConfig();
    // The folder's leaf name: saveFolderName, else appName + " SaveData".
    std::string SaveFolderLeaf() const;
    // Application Data\leaf.
    std::string AppDataFolder() const;
    // Reads SET_UP.IFG; installInfo stays 0 without the registry.
    void ReadInstallRecord();
    // The registrations of the built-in transitions and effects.
    void RegisterNamedObjects();
    // The name of the first program-wide pointer the game publishes (tables, registries, task
    // lists, devices, the natives' services; with a script host also its sound manager and the
    // shared random generators) that does not point at the game's own object; null when all do.
    const char* UnpublishedGlobal() const;
    // Checked once, when device start-up is through: false (and shown) when one is unset.
    bool GlobalsPublished();

    // System keys 0-13 of the script natives: reading answers the value (0 for an unknown
    // key); writing 0, or -1 for an unknown or read-only key.
    int32_t ReadSystemKey(int32_t key) const;
    int32_t WriteSystemKey(int32_t key, int32_t value);

    // Buttons 0-5: arrows and the joystick directions, decide, cancel.
    void BindFixedButtons();
    // Input bindings of AppConfig: the keyboard keys of buttons 4-19, then the
    // joystick buttons and the mouse buttons.
    void ApplyKeyBindings();
    void ApplyPadAndMouseBindings();

    // 0 running; 1 no memory for the host; 2 the program files; 3-5 "MAIN" missing, broken or a
    // debug build; the load code plus 2 otherwise. Each of the first five is shown.
    int StartScriptHost();
    void StopScriptHost();
    bool ApplySoundSettings();

    // Single-thread mode: starts the host and runs the script frame by frame until it ends.
    void MainRoutine() override;
    // Worker-thread mode: 1 when the host did not start.
    int RestartScripts();
    // One worker pass with its script steps: 0 go on, -1 the script ended, 3-5 (and r + 1) a failed step,
    // 6 a failed restart, 1 the error byte.
    int StepFrame();
    int MainLoopBegin() override { return RestartScripts(); }
    int MainLoopStep() override { return StepFrame(); }
    void MainLoopEnd() override;

    // One frame pass, by the run mode and by whether the display has a screen canvas now: 0 the
    // game must stop, else the late frames to account for (1-4), -1 for none or more than four.
    int RunFramePass();
    // A pass for a wait that only answers input and its own time-out (a tick; none without), called
    // again after a pass that drew: on the window's thread the loop sleeps past the frames in which
    // nothing is due (no task, no time-out), waking early for the host's events.
    int RunFramePassResting(std::optional<uint32_t> timeOut);
    // One script step with its result handling: 0 go on, -1 ended, r + 1 for a failed step
    // (shown for 2-4), 6 a failed restart; restarted tells a return to the title.
    int StepScriptOnce(bool* restarted = nullptr);
    // Steps the script frames times; false when the game ends.
    bool StepScript(int frames);

    // Pacing and priority nests: the first begin and the last end act.
    int BeginVsyncWait();
    int EndVsyncWait();
    int BeginCoarsePacing();
    int EndCoarsePacing();
    int LowerGameThreadPriority();
    int RestoreGameThreadPriority();
    // Negative rate keeps the current one.
    void ApplyFramePacing(int32_t rate);
    int32_t VsyncDepth() const { return vsyncDepth_; }
    int32_t CoarseDepth() const { return coarseDepth_; }
    int32_t PriorityDepth() const { return priorityDepth_; }

    // Chooses the full-screen display device and depth (0 automatic): the configured monitor, else
    // the one nearest the window (null: the stored placement). 0, or 1 when none can be chosen.
    int SelectMonitorDevice(platform::HWND window, int32_t depth);
    // A dialog panel run in front of the game's picture on the window thread, the worker stopped at
    // its next frame meanwhile: the panel's result, -1 without a window or when the loop was quit.
    int RunWindowDialog(DialogPanel& panel, bool centre = true,
                        const std::function<void(WindowDialog&)>& shown = nullptr);
    // A message-box dialog run on the calling (window) thread, modal-wrapped unless a modal
    // interface is up: 0 for kinds 0 and 1 and without text, else the answer (1 yes, 0 no).
    int ShowDialogBox(const char* text, uint8_t kind, uint8_t* checkFlag = nullptr, const char* caption = nullptr,
                      uint8_t fitText = 0);
    // Menu command 40004: the version dialog with the system report.
    void ShowVersionDialog();
    // Menu commands 40005 and 40006: the settings sheet, opened on its start page.
    void ShowSettingsSheet();
    // A message-box dialog asked from any thread and run on the window thread: the answer (1 for
    // kinds 0 and 1); 0 without a window or text.
    int RequestDialog(const char* text, uint8_t kind, uint8_t* checkFlag = nullptr, const char* caption = nullptr,
                      uint8_t fitText = 0);
    // The window thread's side (message 0x9009): 1 for a request without text, else 0 with the
    // answer stored for the Yes/No kinds. Nothing runs while another modal interface is open.
    int RunDialogRequest(DialogRequest* request);
    // Runs only the request RequestDialog is sending: any other value (a script's word) is never
    // taken for a pointer.
    int OnDialogRequest(WindowMessage& m);
    // Menu commands 40026-40030 on the argument slots at block (script memory): 0 when
    // handled, 1 for another command, no script host, or a block outside script memory.
    int OnMenuCommand(uint32_t id, uint32_t block);

    // The main window's commands. WM_CREATE keeps the menu; WM_CLOSE asks before the game ends
    // (ConfirmExit); WM_SYSCOMMAND turns maximise and restore into the screen-mode switch;
    // WM_COMMAND runs the menu's commands.
    int OnCreate(WindowMessage& m);
    int OnClose(WindowMessage& m) override { return ConfirmExit(); }
    // The scripts' edit boxes type while the scripts attach the window.
    bool TextBoxHasKeyboard() const override { return typedInput.GetAttachedWindow() != nullptr; }
    int OnSysCommand(WindowMessage& m);
    int OnCommand(WindowMessage& m);
    // The window goes: hidden, its place kept for the next start (windowed only), and the loop ends.
    int OnDestroy(WindowMessage& m);
    // The session ends: the scripts' logs and the settings are saved, and the end is allowed.
    int OnQueryEndSession(WindowMessage& m);
    // Files dropped on the window: the window comes to the front and the list takes the drop.
    int OnDropFiles(WindowMessage& m);
    // The window movie's notification: its events (the end: stop or loop) are acted on, under the movie lock.
    int OnMovieEvent(WindowMessage& m);
    // Also paints a windowless window movie over the picture.
    int OnPaint(WindowMessage& m) override;
    // A window movie the game paints, painted into the window now, under the movie lock.
    void PaintWindowMovie();
    // 0 handled (or ignored), 1 for a command without an action.
    int RunMenuCommand(uint32_t id);
    int ConfirmExit();
    void SwitchScreenModeCommand();
    void ReturnToTitleCommand();
    void OnFullScreenActivated() override;
    // A full-screen game that loses the focus stops its window movie: the movie goes and the
    // picture is the game's again.
    void OnFullScreenDeactivated() override;
    void OnEnteredWindowed() override;
    // OnScreenModeChanging keeps the framework's empty body: nothing reads a state remembered there.
    // Which modal interface is open: 0 none, 1 settings, 4 the exit question, 6 version,
    // 7 the return-to-title question, 8 a dialog request.
    uint8_t modalState = 0;
    // WM_CLOSE came while minimised in exclusive full screen: asked when the window is active again.
    bool closePending = false;

    // GameHostServices.
    std::unique_ptr<TgsFrameBase> MakeFrame(GameScriptHost& host) override;
    TimerTaskList* FrameTaskList() override { return &mainTaskList; }
    // The part factory's caret list, IME context and page actions are the game's.
    void ConfigurePartFactory() override;
    void InitInGameDialog() override;
    void HideInGameNotice() override;
    // The host deletes the factory's parts and indicator itself; the game keeps none of its own.
    void EndPacingOverrides() override;
    // A scenario that cannot load or go on is shown, and the script hears of it and may go on.
    // The process ends with kScenarioFailed, saying why on the terminal, only when no scenario
    // loaded after the last such failure: the game ended on it.
    void ShowFrameMessage(const char* text) override;
    void ScenarioLoaded() override;
    static constexpr int kScenarioFailed = 7;
    // A return to the title ends the frame loops.
    bool EndRequested() override { return restartRequest != 0; }

    GameScriptHost* ScriptHost() const { return scriptHost_.get(); }

    // The drawing code's sine and cosine tables, built first: gTrigTables points here.
    TrigTables trigTables;
    // Settings beside the framework's records.
    AppConfig appConfig;
    GameUserOptions userOptions;
    std::string customSaveFolder;  // empty: none
    std::string saveFolder;        // with a trailing backslash
    uint8_t installInfo = 0;
    std::string installSourcePath;  // empty: none
    uint8_t savedVsyncMode = 1;
    uint8_t savedPrecisePacing = 1;
    // The settings, save, load, return-to-title and screen-mode commands. The scripts set them on
    // the game thread while the window thread's commands read them.
    std::atomic<uint8_t> menuEnabled[5] = {1, 0, 0, 0, 1};
    // What start-up asked of the display, compared with what it got by device start-up.
    uint8_t startupScreenMode = 0;
    uint8_t startupScalingMethod = 0;

    TimerTaskList mainTaskList;
    TimerTaskList effectTaskList;
    // The scripts' image wipes run on the main list.
    WipeFactory wipeFactory{&mainTaskList};
    TcpObjectManager transitionRegistry;
    DcpObjectManager effectRegistry;
    ActionMap actionMap{&inputManager};
    FramePacer pacer{60, false};
    AppMenu appMenu{menuEnabled, [this] { return windowSettings.ScreenModesOffered(); },
                    [this] { return windowSettings.FullScreenMenuKind(); }, [this] { return menuHost.GetHwnd(); }};
    TextInputDialog textInput;
    DroppedFileList droppedFiles;
    // What the main window types for the script UI's edit boxes while the scripts attach it.
    TextInput typedInput;
    // The sound output and the scripts' loose sounds; the scripts' sound-format request opens it.
    SoundDevice soundDevice;
    // The sound formats the game decodes: the built-in Ogg Vorbis one and the folder's plug-ins.
    SllDecoderManager soundDecoders;
    FileDialog fileDialog;
    RecursiveLock taskLock;
    RecursiveLock movieLock;
    // The display as the movie players see it.
    DisplayMovieBridge movieDisplay{display};
    uint8_t movieState = 0;  // 0 none, 1 a window movie in its child window, 2 windowless
    uint8_t movieMode = 0;
    // The sound device's flags from USER.CFG, taken at device start-up.
    uint8_t globalFocus = 0;
    uint8_t softwareBuffers = 0;
    // Set by a native: the back surface is cleared before each drawing.
    uint8_t clearEachFrame = 0;
    // Set by a native: the vertical-blank yield is Sleep(0).
    uint8_t vsyncBusyWait = 0;
    // The request RequestDialog is sending, null otherwise.
    std::atomic<DialogRequest*> sentDialogRequest{nullptr};
    // Set by the system menu's return to title on the window thread: the restart flag plus 1.
    std::atomic<uint8_t> restartRequest = 0;
    // The menu's save and load: the input action of the key that opens the same screen, set on the
    // window thread and taken by the next input poll, which triggers it for that poll alone.
    std::atomic<uint32_t> menuAction{0};
    uint32_t polledMenuAction = 0;
    // Set when the settings sheet applies a page; cleared when the user settings are applied again.
    uint8_t settingsChanged = 0;
    // Where the script host reads and writes its files (null: the file manager and the save folder on disk).
    ScriptFileAccess* scriptFiles = nullptr;

protected:
    // Waits while the window is inactive and the game pauses: WaitMessage, or 50 ms on the worker.
    virtual void WaitWhileInactive(bool worker);

public:
    // The pixel-operation library and the movie modules, from the executable's folder.
    void LoadEngineModules();
    void UnloadEngineModules();
    void InstallPriorityHooks();
    // The base folder a command line names: after "/L" or "/l", leading blanks skipped; empty for none.
    static std::string BaseFolderOf(const char* commandLine);
    // A "/L" folder: an engine path ("X:..."), else a host path.
    bool UseBaseFolder(const char* folder);
    // The mouse inputs' remembered buttons (right, wheel button, wheel up, wheel down; 0 none).
    const uint8_t* MouseBindings() const { return mouseBound_; }

private:
    void Notify(const char* text);
    // At the end of the game: kScenarioFailed, with its reason on the terminal, when the game
    // ended on a scenario failure (see ShowFrameMessage).
    void EndOnScenarioFailure();
    // StartScriptHost and StepScriptOnce without recording their failure as the exit code.
    int LoadScriptHost();
    int RunScriptStep(bool* restarted);
    // What a failure code of LoadScriptHost and of RunScriptStep says on stderr.
    static const char* ScriptStartFailure(int code);
    static const char* ScriptStepFailure(int code);
    // The main script again from its start for the pending return to the title, the request
    // consumed; false (after its message) when MAIN cannot be loaded again.
    bool RestartMainScript();
    // The input devices polled for the frame, the menu's pending action with them.
    void PollInput();
    // The pacer's skip flag from frameSkip; the display's colour-key and culling states on.
    void PrepareFrameLoop();
    bool HasCanvas() const { return display.GetScreenCanvas() != nullptr; }
    bool MoviePresented() const { return movieState == 2; }
    bool PausedWhileInactive();
    void RunMainTasks(bool worker);
    // The effect tasks and the drawing of one frame (the canvas variants present too).
    void DrawFrame(bool canvas, bool worker);
    // Between ticks: waits until the pacer's next frame is due (on the window's thread, or until a
    // host event comes).
    void WaitForNextFrame(bool worker);
    // In a resting pass, the tick to sleep to when it comes after the pacer's next frame (read
    // without the clock, so a pass that cannot rest reads it no more often).
    bool RestUntil(uint32_t* wake) const;
    // Whether the pacer's next frame is due by the next free refresh.
    bool TickBeforeRefresh() const;
    // While the priority nest is held: the redraw for the next refresh, or the wait for the tick
    // when that comes first.
    void RedrawForRefresh(bool canvas, bool worker);
    void NoteInputPolled();
    // The monitor's refresh period on the counter, else the pacer's frame.
    void UpdateRefreshPeriod();
    // Without the pacer's beat, waits for a refresh that has no picture yet. Returns the tick the
    // picture is drawn for (the clock is read once either way).
    uint32_t WaitForRefresh();
    // The thread that runs the game; null while the worker is not running.
    platform::HANDLE GameThread();
    int FramePass(bool worker, bool canvas);
    // The folder and USER.CFG path by kind; 0 or the failure code.
    int FindUserConfig(std::string* settingsFile, std::string* folder);
    int ChooseSaveFolder(const std::string& folder);
    std::string UserConfigTarget() const;

    std::unique_ptr<GameScriptHost> scriptHost_;
    // What the frame's message windows read of the game (frames outlive no application).
    GameMessageServices messageServices_{*this};
    MessageWindowSettings messageSettings_;
    GamePlayerServices playerServices_{*this};
    int32_t vsyncDepth_ = 0;
    int32_t coarseDepth_ = 0;
    int32_t priorityDepth_ = 0;
    // The resting pass's time-out tick; rested_: the pass slept past frames, so its tick is not late.
    bool resting_ = false;
    bool rested_ = false;
    // The script stepped since the last picture was drawn: a rest draws it first.
    bool drawOwed_ = false;
    std::optional<uint32_t> restDeadline_;
    // The host's input count at the last poll: what came after it ends a rest. pollOwed_: that poll
    // took new input, so the next pass polls at its frame rather than resting.
    uint64_t inputSeen_ = 0;
    bool pollOwed_ = false;
    // Without the pacer's beat (a priority nest, a free-running pacer) pictures wait for a refresh here.
    RefreshClock refresh_;
    std::string baseFolder_;  // the base folder when start-up read the settings
    bool newCustomFolder_ = false;
    bool settingsFromGame_ = false;  // USER.CFG was just copied from the game folder's defaults
    uint8_t mouseBound_[4] = {};
    std::unique_ptr<TvpglLibrary> tvpgl_;
    std::unique_ptr<DShowSpriteDll> spriteMovies_;
    std::unique_ptr<DShowPrimDll> primMovies_;
    std::unique_ptr<DShowMovieDll> windowMovies_;
    GameAppNativeServices appServices_{*this};
    GameMediaNativeServices mediaServices_{*this};
    GameDisplayNativeServices displayServices_{*this};
    GameCommandNativeServices commandServices_;
    // The in-game dialogs 0 and 1: made when the script host starts, gone when it stops.
    GameDialogHost dialogHost_{*this};
    std::unique_ptr<InGameDialog> dialogs_[2];

    // The request's dialog drawn in the window (the system's box before there is one).
    void RunBox(DialogRequest& request);
    // The worker stops at its next frame while a dialog is drawn over its picture (nested dialogs
    // share one stop); it is not waited for while it is blocked sending to the window thread.
    void ParkWorker();
    void ReleaseWorker();
    bool ParkRequested() const { return dialogPark_.load() != 0; }
    void AcknowledgePark() {
        uint8_t asked = 1;
        dialogPark_.compare_exchange_strong(asked, 2);
    }
    std::atomic<uint8_t> dialogPark_{0};  // 1 asked, 2 the worker stopped
    int parkDepth_ = 0;
    // The dialog drawn in the window now, which takes the window's close.
    DialogPanel* openPanel_ = nullptr;
    // The last scenario failure no scenario load has followed (empty: none); the game thread
    // writes it, the end of the game reads it.
    std::mutex scenarioFailureLock_;
    std::string scenarioFailure_;
    std::string scenarioFailureReason_;  // the exit's reason, printed when the run ends
};

}  // namespace pmk
