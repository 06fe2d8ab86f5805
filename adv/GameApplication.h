#pragma once
// The game's application object over the framework's: the settings block
// of APP_CFG.DAT, the two task lists, the action map, the movie lock and
// bytes, the pacing and priority counters, the script host it starts and
// the frame loop that steps it. Stands in for the game layer's application
// until the story's own parts join it.
#include <cstdint>
#include <memory>
#include <string>

#include "adv/AppConfigBlock.h"
#include "adv/TextInputDialog.h"
#include "framework/app/Application.h"
#include "framework/core/FileDialog.h"
#include "framework/core/FramePacer.h"
#include "framework/core/RecursiveLock.h"
#include "framework/core/TimerTaskList.h"
#include "framework/input/ActionMap.h"
#include "script/host/GameScriptHost.h"

namespace pmk {

class GameApplication;

extern GameApplication* gGameApplication;
// The application's task lists: wipes, effects and script tasks; sound and
// BGM fades, cursor glides and BGM ducking.
extern TimerTaskList* gTaskList;
extern TimerTaskList* gFrameTaskList;

// Menu commands the natives send to the main window.
inline constexpr uint32_t kCmdTextInput = 40026;
inline constexpr uint32_t kCmdOpenFile = 40027;
inline constexpr uint32_t kCmdSaveFile = 40028;
inline constexpr uint32_t kCmdBrowseFolder = 40029;
inline constexpr uint32_t kCmdSoundFormat = 40030;

// The request block of commands 40027 (open) and 40028 (save); the result is
// written over the first word.
struct FileChooserRequest {
    intptr_t result;  // in: the title's place in the block; out: the chooser's answer
    const char* title;
    char* file;                 // 260 bytes
    char* fileTitle;            // 256 bytes or null
    const char* initialFolder;  // null: empty
    const char* filter;
    const char* defaultExtension;  // 40028 only
};
// The request block of command 40029.
struct FolderChooserRequest {
    intptr_t result;  // out: 1 when a folder was chosen (the buffer then ends in a backslash), else 0
    const char* title;
    const char* startFolder;  // null: empty
    char* buffer;             // 260 bytes
};
// The argument slots of command 40030: channels (0: the defaults 2, 44 kHz, 16 bits), rate code, bits; the
// result goes to slot 0.
struct SoundFormatRequest {
    int32_t slots[3];
};

// The menu bar's command switches by kind: 0 settings, 1 save, 2 load, 3 title, 4 window style.
class AppMenu {
public:
    void SetCommandEnabled(int kind, bool enabled) {
        if (kind >= 0 && kind < 5) enabled_[kind] = enabled;
    }
    bool IsCommandEnabled(int kind) const { return kind >= 0 && kind < 5 && enabled_[kind]; }

private:
    bool enabled_[5] = {true, true, true, true, true};
};

class GameApplication : public Application, public GameHostServices {
public:
    static constexpr uint32_t kActionButtons = 20;
    // Counted frames at or above this step the script once.
    static constexpr int32_t kFrameCountCap = 5;

    explicit GameApplication(std::unique_ptr<SystemFacts> facts = nullptr);
    ~GameApplication() override;

    // The action map of 20 buttons with the direction, decide and cancel keys bound.
    int InitDevices();
    // 0 running; 1 no memory for the host; 2 the program files; 3-5 "MAIN"
    // missing, broken or a debug build (the load code plus 2). Each failure
    // is shown.
    int StartScriptHost();
    void StopScriptHost();
    // One pass of the frame loop at the current tick: both task lists run,
    // and on a frame tick input is polled and the frame presented. The
    // frames counted (0 when no frame was due; 5 or more count as one).
    int RunFramePass();
    // Steps the script once per counted frame and handles a restart request;
    // false when the game ends (a failure is shown first).
    bool StepScript(int frames);
    // Draws and shows the frame.
    virtual void PresentFrame();

    void MainRoutine() override;
    int MainLoopBegin() override;
    int MainLoopStep() override;
    void MainLoopEnd() override;

    // Pacing and priority overrides, nested; the first begin and the last end act.
    int BeginVsyncWait();
    int EndVsyncWait();
    int BeginCoarsePacing();
    int EndCoarsePacing();
    int LowerGameThreadPriority();
    int RestoreGameThreadPriority();
    // Negative rate keeps the current one.
    void ApplyFramePacing(int32_t rate);
    int VsyncDepth() const { return vsyncDepth_; }
    int CoarseDepth() const { return coarseDepth_; }
    int PriorityDepth() const { return priorityDepth_; }

    // The monitor holding the window: 0, or 1 without monitors.
    int SelectMonitorDevice();
    // A dialog on the window thread: the answer; 0 without a window or text.
    int RequestDialog(const char* text, uint8_t kind);
    // Menu commands 40026-40030 with their request block; 0 when handled, 1
    // for another command or a missing block.
    int OnMenuCommand(uint32_t id, void* block);

    // GameHostServices.
    std::unique_ptr<TgsFrameBase> MakeFrame(GameScriptHost& host) override;
    TimerTaskList* FrameTaskList() override { return &frameTaskList; }
    void InitInGameDialog() override;
    void HideInGameNotice() override;
    void EndPacingOverrides() override;

    GameScriptHost* ScriptHost() const { return scriptHost_.get(); }

    AppConfigBlock appConfig;
    TimerTaskList taskList;
    TimerTaskList frameTaskList;
    ActionMap actionMap{&inputManager};
    FramePacer pacer{60, false};
    AppMenu appMenu;
    TextInputDialog textInput;
    FileDialog fileDialog;
    RecursiveLock movieLock;
    uint8_t movieState = 0;  // 0 none, 1 a window movie in its child window, 2 windowless
    uint8_t movieMode = 0;
    uint8_t soundWarning = 1;
    uint8_t globalFocus = 0;
    uint8_t softwareBuffers = 0;
    uint8_t streamPreload = 0;
    uint8_t clearEachFrame = 0;
    uint8_t imageCache = 0;
    uint8_t effectsOff = 0;
    // Set by the system menu's return to title: the restart flag plus 1.
    uint8_t restartRequest = 0;
    std::string saveFolder;
    bool codeGeneratorOn = false;
    // Where the script host reads and writes its files (null: the file manager and the save folder on disk).
    ScriptFileAccess* scriptFiles = nullptr;
    // Frames timed by the performance counter when no coarse pacing is asked for.
    bool counterPacing = false;

private:
    void Notify(const char* text);

    std::unique_ptr<GameScriptHost> scriptHost_;
    int vsyncDepth_ = 0;
    int coarseDepth_ = 0;
    int priorityDepth_ = 0;
};

}  // namespace pmk
