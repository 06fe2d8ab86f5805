#pragma once
// What the system, settings and input natives reach of the game application,
// which lives in a higher layer and installs itself here at start-up. Without
// one every native answers its no-object result.
#include <cstdint>
#include <string>

namespace pmk {

class ActionMap;
class DroppedFileList;
class InputManager;

class AppNativeServices {
public:
    virtual ~AppNativeServices() = default;

    // USER.CFG's first block (engine settings, 72 bytes).
    virtual uint8_t* EngineBlock() = 0;
    // APP_CFG.DAT's 192-byte settings block.
    virtual uint8_t* SettingsBlock() = 0;
    // Writes APP_CFG.DAT now, as the block stands (a game without settings files writes nothing),
    // so that the automatic save slots' counters outlive a killed run; false when the write failed.
    virtual bool WriteSettingsBlock() = 0;
    // USER.CFG's second (screen state, 14 bytes) and third (the game's, 17 bytes) blocks.
    virtual uint8_t* ScreenStateBlock() = 0;
    virtual uint8_t* GameUserBlock() = 0;
    // The application's settings-changed byte: the settings sheet sets it,
    // whoever applies the user settings again clears it.
    virtual uint8_t* SettingsChangedFlag() = 0;

    // Menu command switches by kind: 0 settings, 1 save, 2 load, 3 title, 4 window style.
    virtual void SetMenuCommandEnabled(int kind, bool enabled) = 0;
    virtual bool IsMenuCommandEnabled(int kind) = 0;
    virtual uint8_t MenuShown() = 0;
    virtual uint8_t MenuDialogState() = 0;
    // Whether the screen-mode command may be sent (the switch flag of native 3).
    virtual bool ScreenModeSwitchOn() = 0;
    // A message to the main window: sent (waiting for its handler) or posted.
    virtual void SendWindowMessage(uint32_t message, uint32_t wParam, bool synchronous) = 0;
    // The hooks around a modal wait, and the frame loop's running flag.
    virtual void BeginModal() = 0;
    virtual void EndModal() = 0;
    virtual void SetFrameLoopRunning(bool running) = 0;
    // A message box on the window thread (kind 0 OK, 1 Yes/No, 2 OK/Cancel, 3 Yes/No with No the
    // default): the answer byte, 0 when no box can be shown.
    virtual uint8_t RequestMessageBox(uint8_t kind, const char* text, uint8_t iconKind, const char* caption) = 0;
    // The game's own dialog (style 0 OK, 2 Yes/No) under its caption (null: the game's name): the
    // result byte.
    virtual uint8_t RequestDialog(const char* text, uint8_t style, const char* caption) = 0;

    virtual std::string Title() = 0;
    virtual std::string SaveFolder() = 0;

    virtual void SetFrameSkipping(bool on) = 0;
    virtual int32_t FramesPerSecond() = 0;
    virtual void SetGlyphCacheLimit(int32_t limit) = 0;
    // Reads and clears the screen-mode-changed bit.
    virtual bool TakeScreenModeChanged() = 0;

    // Native 3: selector 0 the screen-mode switch (menu command, maximise
    // box and flag, as the application's switching setting allows; on when
    // value is not 0), selector 1 the window-control bits (value's low two)
    // and the keyboard hook.
    virtual void SetWindowSwitch(int32_t selector, int32_t value) = 0;
    // Native 6 selectors the application and its display answer (0-3, 5, 11-22).
    virtual int32_t SystemValue(int32_t selector) = 0;
    virtual void SetAppOption(bool on) = 0;
    // Frame pacing and thread priority (natives 15-21).
    virtual int BeginVsyncWait() = 0;
    virtual int EndVsyncWait() = 0;
    virtual int BeginCoarsePacing() = 0;
    virtual int EndCoarsePacing() = 0;
    virtual int LowerGameThreadPriority() = 0;
    virtual int RestoreGameThreadPriority() = 0;
    virtual void ApplyFramePacing(int32_t rate) = 0;

    // The screen mode (native 13). Switching: the application's setting (0
    // none, 1 menu only, 2 with the maximise box).
    virtual uint8_t ScreenModeSwitching() = 0;
    virtual bool FullScreenOnly() = 0;
    // Chooses the monitor's device for a full-screen depth (0 automatic); false on failure.
    virtual bool SelectMonitorDevice(int32_t depth, int32_t* chosenDepth) = 0;
    // kind 1 full screen, 2 windowed; false on failure.
    virtual bool RequestScreenMode(int kind, int32_t depth) = 0;
    virtual void SetExitRequest(int32_t code) = 0;
    // Centres the window in the monitor's work area when it fits and may move.
    virtual void CenterWindowInWorkArea() = 0;

    // A menu command whose handler reads its request from the argument slots
    // at block (script memory) and answers in slot 0; sent and waited for,
    // inside the modal hooks where the command shows a dialog.
    virtual void SendCommandWithSlots(uint32_t command, uint32_t block) = 0;
    // The game's text-input dialog: its texts, three bytes and three values.
    virtual void SetInputTextDialog(const char* title, const char* prompt, uint8_t a, uint8_t b, uint8_t c, int32_t x,
                                    int32_t y, int32_t z) = 0;

    // The files dropped on the main window, and the window that accepts them.
    virtual DroppedFileList* DroppedFiles() = 0;
    virtual void* MainWindow() = 0;

    // Input: the devices, the virtual buttons and the program module whose
    // cursor resources shapes 13 and up name.
    virtual InputManager* Input() = 0;
    virtual ActionMap* Actions() = 0;
    virtual void* ProgramModule() = 0;
    // The cursor in logical screen coordinates, and its edge byte (keypad directions).
    virtual void GetCursorPosition(int32_t* x, int32_t* y) = 0;
    virtual void SetCursorPosition(int32_t x, int32_t y) = 0;
    virtual uint8_t CursorEdge() = 0;
    virtual void SetMouseCursor(int32_t flag) = 0;
    // Native 719: the main window's keys and characters go to the UI root's edit boxes (on), or not.
    virtual void AttachTextInput(bool on) = 0;
};

extern AppNativeServices* gAppNativeServices;

}  // namespace pmk
