#pragma once
// The game application as the script natives reach it: the settings blocks,
// input, the main window and the frame loop's switches, and what the sound
// and movie natives need, and the display natives' task list and settings.
// The application installs them at start-up.
#include "script/natives/AppNativeServices.h"
#include "script/natives/GameCommandNatives.h"
#include "script/natives/DisplayNativeServices.h"
#include "script/natives/MediaNativeServices.h"

namespace pmk {

class GameApplication;

class GameAppNativeServices : public AppNativeServices {
public:
    explicit GameAppNativeServices(GameApplication& app) : app_(app) {}

    uint8_t* EngineBlock() override;
    uint8_t* SettingsBlock() override;
    bool WriteSettingsBlock() override;
    uint8_t* ScreenStateBlock() override;
    uint8_t* GameUserBlock() override;
    uint8_t* SettingsChangedFlag() override;
    void SetMenuCommandEnabled(int kind, bool enabled) override;
    bool IsMenuCommandEnabled(int kind) override;
    void SendWindowMessage(uint32_t message, uint32_t wParam, bool synchronous) override;
    void BeginModal() override;
    void EndModal() override;
    void SetFrameLoopRunning(bool running) override;
    uint8_t RequestDialog(const char* text, uint8_t style, const char* caption) override;
    uint8_t RequestMessageBox(uint8_t kind, const char* text, uint8_t iconKind, const char* caption) override;
    std::string Title() override;
    std::string SaveFolder() override;
    void SetFrameSkipping(bool on) override;
    int32_t FramesPerSecond() override;
    void SetGlyphCacheLimit(int32_t limit) override;
    int BeginVsyncWait() override;
    int EndVsyncWait() override;
    int BeginCoarsePacing() override;
    int EndCoarsePacing() override;
    int LowerGameThreadPriority() override;
    int RestoreGameThreadPriority() override;
    void ApplyFramePacing(int32_t rate) override;
    void SendCommandWithSlots(uint32_t command, uint32_t block) override;
    void* MainWindow() override;
    InputManager* Input() override;
    ActionMap* Actions() override;
    void GetCursorPosition(int32_t* x, int32_t* y) override;
    void SetCursorPosition(int32_t x, int32_t y) override;

    // The screen mode, the window switches and what native 6 reads of the
    // application and its display.
    uint8_t MenuShown() override;
    uint8_t MenuDialogState() override;
    bool ScreenModeSwitchOn() override;
    bool TakeScreenModeChanged() override;
    void SetWindowSwitch(int32_t selector, int32_t value) override;
    int32_t SystemValue(int32_t selector) override;
    void SetAppOption(bool on) override;
    uint8_t ScreenModeSwitching() override;
    bool FullScreenOnly() override;
    bool SelectMonitorDevice(int32_t depth, int32_t* chosenDepth) override;
    bool RequestScreenMode(int kind, int32_t depth) override;
    void SetExitRequest(int32_t code) override;
    void CenterWindowInWorkArea() override;
    DroppedFileList* DroppedFiles() override;
    void* ProgramModule() override;
    uint8_t CursorEdge() override;
    void SetMouseCursor(int32_t flag) override;
    void AttachTextInput(bool on) override;
    void SetInputTextDialog(const char* title, const char* prompt, uint8_t a, uint8_t b, uint8_t c, int32_t x,
                            int32_t y, int32_t z) override;

private:
    GameApplication& app_;
};

class GameMediaNativeServices : public MediaNativeServices {
public:
    explicit GameMediaNativeServices(GameApplication& app) : app_(app) {}

    uint8_t* SoundWarningFlag() override;
    uint8_t DefaultStreamPreload() override;
    void RequestDialog(uint8_t kind, const char* text, uint8_t* option, int32_t a, int32_t b) override;
    TimerTaskList* FrameTasks() override;
    int32_t DuckPercent() override;
    RecursiveLock* MovieLock() override;
    uint8_t* MovieStateByte() override;
    bool SpriteMovieMode() override;
    void* MainWindow() override;
    MovieDisplay* WindowMovieDisplay() override;
    MovieResourceDisplay* PrimMovieDisplay() override;

private:
    GameApplication& app_;
};

// The in-game dialogs native 57 hands out and native 58 shows on.
class GameCommandNativeServices : public GameCommandServices {
public:
    InGameDialog* GetInGameDialog(int n) override;
    int32_t ShowNotice(const char* text, int32_t delayMs) override;
    int32_t MoveCursorToItem(int32_t item, bool wait, int32_t* result) override;
    int32_t ShowDialog(uint32_t flags, const char* text, int32_t x, int32_t y, int32_t defaultButton,
                       ImageBase* canvas) override;
    // The running frame's cursor back to the arrow when its windows changed it.
    void RestoreCursor() override;
    // The running frame's skip mode or read-skip.
    bool FrameStateSet() override;
};

class GameDisplayNativeServices : public DisplayNativeServices {
public:
    explicit GameDisplayNativeServices(GameApplication& app) : app_(app) {}

    TimerTaskList* Tasks() override;
    uint8_t* ClearEachFrameFlag() override;
    uint8_t ImageCacheSetting() override;
    bool NoPriorityChanges() override;

private:
    GameApplication& app_;
};

}  // namespace pmk
