#pragma once
// The framework's application: owns everything that lives for the whole run,
// brings the program up in a fixed order with one failure code per step, and
// takes it down again. The game's application derives from it and plugs in
// through the virtual hooks and the settings records it fills before
// Initialize reads them. Window work from the game thread goes through the
// private messages 0x9000-0x9008, sent to the main window.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "display/MonitorList.h"
#include "display/device/Display.h"
#include "framework/app/AppSettings.h"
#include "framework/app/MessageLoopApp.h"
#include "framework/app/SystemInfo.h"
#include "framework/app/WindowHost.h"
#include "framework/core/RecursiveLock.h"
#include "framework/core/WorkerThread.h"
#include "framework/input/InputManager.h"
#include "framework/input/KeyboardHook.h"
#include "framework/input/LogicalMousePosition.h"
#include "framework/input/MouseDevice.h"
#include "platform/core/Sync.h"
#include "resources/FileManager.h"
#include "resources/ImageLoaderManager.h"

namespace pmk {

// Private window messages.
inline constexpr platform::UINT kMsgShowCursor = 0x9000;  // wParam 1 show, 0 hide
inline constexpr platform::UINT kMsgMessageBox = 0x9001;  // wParam: MessageBoxRequest*
inline constexpr platform::UINT kMsgScreenMode = 0x9002;  // wParam packed, lParam: int32_t* result
// 0x9003 kMsgShowFullScreenMenu and 0x9004 kMsgHideFullScreenMenu come with the logical mouse position.
inline constexpr platform::UINT kMsgWorkerFinished = 0x9005;
inline constexpr platform::UINT kMsgImeEnable = 0x9007;  // wParam enable
inline constexpr platform::UINT kMsgImeOpen = 0x9008;    // wParam open, to the text-input window

// mode << 16 | depth << 8 | how.
inline platform::WPARAM PackScreenModeRequest(int mode, int depth, int how) {
    return static_cast<platform::WPARAM>((static_cast<uint32_t>(mode & 0xFFFF) << 16) |
                                         (static_cast<uint32_t>(depth & 0xFF) << 8) |
                                         static_cast<uint32_t>(how & 0xFF));
}

// The record sent with 0x9001; lives on the sender's stack.
struct MessageBoxRequest {
    uint8_t kind;  // 0 OK, 1 Yes/No, 2 OK/Cancel, 3 Yes/No with No the default
    const char* text;
    const char* caption;  // null: the application name
    uint8_t iconKind;     // 1 exclamation, 2 information, 3 question, 4 stop, other none
    uint8_t answer;       // 1 before sending
};

// The MessageBoxA style for a box kind and icon kind; a desktop owner adds system-modal and foreground.
uint32_t MessageBoxStyle(uint8_t kind, uint8_t iconKind, bool desktopOwner);

class Application : public MessageLoopApp, public KeyboardHookHost, public MousePositionHost {
public:
    // Null facts: the running machine's.
    explicit Application(std::unique_ptr<SystemFacts> facts = nullptr);
    ~Application() override;

    int Initialize() override;
    void Terminate(int code) override;
    bool PreTranslateMessage(platform::MSG msg) override;
    const char* GetTitle() const override { return appInfo.appName.c_str(); }

    // Hooks for the game layer: a body here does nothing, or answers "go on", until the game gives one.
    virtual int PreInitialize();
    virtual const char* GetLogDirectory() { return nullptr; }
    virtual int OnCreateWindow() { return 0; }
    virtual int OnStartupComplete() { return 0; }
    virtual void OnTerminate(int code) {}
    virtual void OnTerminated(int code) {}
    virtual int OnCreateFullScreenMenu() { return 0; }
    virtual void WorkerMain();
    virtual int MainLoopBegin() { return 0; }
    virtual int MainLoopStep();
    virtual void MainLoopEnd() {}
    // -> 0 ended by EndWaitModal, 1 called on the worker, -1 WM_QUIT, -2 the worker was asked to stop.
    virtual int WaitModal(platform::HWND* owner);
    virtual int EndWaitModal(platform::HWND* owner);
    virtual void OnScreenModeChanging() {}
    virtual void OnEnteredFullScreen() {}
    virtual void OnEnteredWindowed() {}
    virtual void OnModalBegin() {}
    virtual void OnModalEnd() {}
    virtual void OnFullScreenActivated() {}
    virtual void OnFullScreenDeactivated() {}
    virtual void OnWindowActivated() {}
    virtual void OnWindowDeactivated() {}

    // Window-message handlers: 0 handled, non-zero lets the default handling run.
    virtual int OnActivateApp(WindowMessage& m);
    virtual int OnActivate(WindowMessage& m);
    virtual int OnDisplayChange(WindowMessage& m);
    virtual int OnPaint(WindowMessage& m);
    virtual int OnClose(WindowMessage& m);
    virtual int OnKeyDown(WindowMessage& m);
    virtual int OnSysKeyUp(WindowMessage& m);
    virtual int OnMouseWheel(WindowMessage& m);
    virtual int OnSetCursor(WindowMessage& m);
    virtual int OnEnterMenuLoop(WindowMessage& m);
    virtual int OnExitMenuLoop(WindowMessage& m);
    virtual int OnEnterSizeMove(WindowMessage& m);
    virtual int OnExitSizeMove(WindowMessage& m);
    virtual int OnKeyUp(WindowMessage& m);
    virtual int OnSysKeyDown(WindowMessage& m);
    virtual int OnLButtonDown(WindowMessage& m);
    virtual int OnLButtonUp(WindowMessage& m);
    virtual int OnRButtonDown(WindowMessage& m);
    virtual int OnRButtonUp(WindowMessage& m);
    virtual int OnMButtonDown(WindowMessage& m);
    virtual int OnMButtonUp(WindowMessage& m);
    virtual int OnShowCursorRequest(WindowMessage& m);
    virtual int OnMessageBoxRequest(WindowMessage& m);
    virtual int OnScreenModeRequest(WindowMessage& m);
    virtual int OnShowFullScreenMenuRequest(WindowMessage& m);
    virtual int OnHideFullScreenMenuRequest(WindowMessage& m);
    virtual int OnImeEnableRequest(WindowMessage& m);
    virtual int OnWorkerFinished(WindowMessage& m);
    virtual void SetImeEnabled(bool enabled) { imeEnabled_ = enabled; }

    // Screen modes.
    void CheckDisplayFit(bool* highColour, bool* fits);
    // 0, or 1 (window only, desktop not high-colour), 2 (window only, window does not fit).
    int ChooseScreenMode();
    // how: 0 request, 1 forced, 2 first switch at start-up. 0 done, 1 no main window, else the display's code
    // (positive codes plus 1).
    int SwitchScreenMode(int mode, int depth, int how);
    // The same from any thread through 0x9002.
    int RequestScreenMode(int mode, int depth, int how);
    // -1 shown again, 0 created and shown, 1 refused by the hook, 2 window creation failed.
    int ShowFullScreenMenu();
    int OnMenuWindowSysCommand(WindowMessage& m);

    // A start that fails with CODE, for WHY (what Run prints on stderr): CODE.
    int StartFailed(int code, const char* why) {
        SetExitCode(code, why);
        return code;
    }

    // Services.
    void ShowMessage(const char* text, uint8_t iconKind, platform::HWND owner = nullptr, const char* caption = nullptr);
    bool AskYesNo(const char* text, uint8_t iconKind, platform::HWND owner = nullptr, const char* caption = nullptr);
    bool AskOkCancel(const char* text, uint8_t iconKind, platform::HWND owner = nullptr, const char* caption = nullptr);
    // Yes/No with No the default: Return, and a box no one can answer, say no.
    bool AskYesNoDefaultNo(const char* text, uint8_t iconKind, platform::HWND owner = nullptr,
                           const char* caption = nullptr);
    // From any thread: the answer, or 0 when there is no live main window.
    uint8_t RequestMessageBox(uint8_t kind, const char* text, uint8_t iconKind, const char* caption = nullptr);
    void BeginModal();
    void EndModal();
    void DisableScreenSaver();
    void RestoreScreenSaver();
    bool CentreWindow(platform::HWND window);
    void GetClientRectOnScreen(platform::RECT* out) const;

    // What the system-key hook reads.
    bool IsNtPlatform() const override { return systemInfo.IsNt(); }
    bool IsFullScreen() const override { return screenState.Mode() == 1; }
    uint8_t GetSystemKeyMode() const override { return screenModeFlags_ & 0x03; }
    bool HasFullScreenMenuCondition() const override { return windowSettings.FullScreenMenuKind() == 1; }
    bool IsFullScreenMenuShown() const override { return fullScreenMenuShown_; }
    bool IsModalUiUp() const override { return modal_; }
    platform::HINSTANCE GetInstance() const override { return MessageLoopApp::GetInstance(); }

    // What the logical mouse position reads.
    bool IsActive() const override { return appActive_; }
    bool InMenuOrModal() const override { return menuLoop_ || modal_; }
    bool IsModal() const override { return modal_; }
    bool IsIconic() const override;
    uint8_t GetScreenMode() const override { return screenState.Mode(); }
    uint16_t GetLogicalWidth() const override { return windowSettings.Width(); }
    uint16_t GetLogicalHeight() const override { return windowSettings.Height(); }
    uint32_t GetMenuResourceId() const override { return windowSettings.MenuId(); }
    uint8_t GetFullScreenMenuKind() const override { return windowSettings.FullScreenMenuKind(); }
    uint16_t GetMenuShowDelay() const override { return screenState.MenuShowDelay(); }
    int32_t GetMenuBarHeight() const override { return menuBarHeight_; }
    void SetFullScreenMenuShown(bool shown) override { fullScreenMenuShown_ = shown; }
    PictureGeometry GetPictureGeometry() const override;
    uint8_t GetDisplayDriverKind() const override { return static_cast<uint8_t>(display.GetBackendKind()); }
    void BeginGdiAccess() override { display.BeginGdiAccess(); }
    void EndGdiAccess() override { display.EndGdiAccess(); }
    void SendToMainWindow(platform::UINT message, platform::WPARAM wParam) override {
        SendToMainWindow(message, wParam, 0);
    }
    platform::RECT GetClientRectOnScreen() const override;
    void ScreenToClient(platform::POINT* p) const override;
    void ClientToScreen(platform::POINT* p) const override;
    MouseDevice* GetMouse() const override { return inputManager.GetMouse(); }

    // Once per frame: the logical mouse position (and the full-screen menu strip).
    bool UpdateMousePosition() { return mouseTracker.UpdateMousePosition(); }
    // A logical-screen point to screen coordinates.
    void ClientToScreenPoint(platform::POINT* p) const { mouseTracker.ClientToScreenPoint(p); }
    MousePoint MousePosition() const { return mouseTracker.GetPosition(); }

    platform::HWND MainWindow() const { return mainHost.GetHwnd(); }
    bool SingleThreadMode() const { return GetRunMode() == 0; }

    // Members, in construction order.
    AppWindowHost mainHost;
    FileManager fileManager;
    ImageLoaderManager imageLoaderManager;

private:
    std::unique_ptr<SystemFacts> systemFacts_;

public:
    SystemInfo systemInfo;
    // The one display (gDisplay); its lock is the one the window thread and the game thread share.
    Display display;
    RecursiveLock& displayLock;
    InputManager inputManager;
    WorkerThread workerThread;
    MonitorList monitorList;
    WindowSettings windowSettings;
    ApplicationInfo appInfo;
    EngineSettings engineSettings;
    ScreenState screenState;
    AppWindowHost menuHost;
    RecursiveLock textInputLock;
    KeyboardHook keyboardHook{this};
    LogicalMousePosition mouseTracker{this};

    // Run-time state.
    bool InMenuLoop() const { return menuLoop_; }
    // Cleared while a modal interface is up in single-thread mode and while a box is asked for.
    bool IsRunning() const { return running_; }
    // Cleared around a synchronous send to the window, so the window repaints the picture meanwhile.
    void SetRunning(bool running) { running_ = running; }
    bool InModalWait() const { return modalWait_ != 0; }
    // The worker's side of the handshake: it has stopped for the main thread's modal window
    // (the byte goes from 1 to 2). 2 until EndWaitModal clears it.
    void AcknowledgeModalWait() {
        uint8_t asked = 1;
        modalWait_.compare_exchange_strong(asked, 2);
    }
    uint8_t ModalWaitState() const { return modalWait_; }
    // 1 or 2 after the display mode was given back on deactivation.
    uint8_t FullScreenLeft() const { return fullScreenLeft_; }
    uint32_t LastMenuExitTick() const { return lastMenuExitTick_; }
    bool IsSwitchingMode() const { return switchingMode_; }
    bool ImeEnabled() const { return imeEnabled_; }
    bool ImeStatusShown() const { return imeStatusShown_; }
    bool WindowFits() const { return windowFits_; }
    bool LogWritten() const { return logWritten_; }
    const char* OwnBaseFolder() const { return ownBaseFolder_; }
    // Non-zero ends the game loops and is shown by Terminate; the game layer may clear it.
    uint8_t FatalErrorCode() const { return fatalErrorCode_; }
    void ClearFatalError() { fatalErrorCode_ = 0; }
    void SetFatalError(uint8_t code) { fatalErrorCode_ = code; }

    // Set by the game layer: before Initialize, or before it asks for a switch.
    bool PendingSwitch() const { return pendingSwitch_; }
    void SetPendingSwitch(bool pending) { pendingSwitch_ = pending; }
    platform::HMENU MenuBar() const { return menuBar_; }
    void SetMenuBar(platform::HMENU bar) { menuBar_ = bar; }
    void SetFullScreenPaintOption(bool on) { fullScreenPaintOption_ = on; }
    void SetFullScreenTopmost(bool on) { fullScreenTopmost_ = on; }
    void SetUseDirectDrawForDeviceList(bool on) { useDirectDrawForDeviceList_ = on; }
    // Bits 0/1 system keys pass, bit 2 the maximise box may stay, bit 3 set by every switch.
    // The game layer sets them before Initialize; then only start-up and the switch change them.
    uint8_t ScreenModeFlags() const { return screenModeFlags_; }
    void SetScreenModeFlags(uint8_t flags) { screenModeFlags_ = flags; }

    // Runs in Initialize between finding no running copy and taking the instance lock, so that
    // tests can start a rival copy there. Null: nothing runs.
    static void SetInstanceCheckStepForTesting(std::function<void()> step);

protected:
    // For handler overrides, on the window thread.
    void SetAppActive(bool active) { appActive_ = active; }
    void SetLastMenuExitTick(uint32_t tick) { lastMenuExitTick_ = tick; }
    // Before Initialize: the folder the CD-ROM check asks about.
    void SetOwnBaseFolder(const char* folder);

private:
    // Start-up and shutdown, on the window thread before the worker starts or after it ended.
    platform::HANDLE instanceMutex_ = nullptr;
    char ownBaseFolder_[260] = {};
    bool logWritten_ = false;
    bool windowFits_ = false;
    int32_t menuBarHeight_ = 0;
    int32_t savedScreenSaver_ = 0;
    int32_t savedLowPower_ = 0;
    int32_t savedPowerOff_ = 0;
    uint32_t savedExecutionState_ = 0;
    bool executionStateKept_ = false;

    // The game layer's options (see the setters).
    bool pendingSwitch_ = false;
    platform::HMENU menuBar_ = nullptr;
    bool fullScreenPaintOption_ = false;
    bool fullScreenTopmost_ = true;
    bool useDirectDrawForDeviceList_ = true;
    uint8_t screenModeFlags_ = 0x05;

    // The window thread: its message handlers and the screen-mode switch, which runs there.
    std::atomic<bool> appActive_{false};
    std::atomic<bool> menuLoop_{false};
    uint8_t fullScreenLeft_ = 0;
    uint32_t lastMenuExitTick_ = 0;
    bool moving_ = false;
    bool switchingMode_ = false;
    bool imeEnabled_ = true;
    bool imeStatusShown_ = true;

    // Whichever thread opens a modal interface (a box, or the window thread's menu loop) and closes it.
    std::atomic<bool> modal_{false};
    std::atomic<bool> running_{true};
    bool modalFromBox_ = false;
    bool saverOffByModal_ = false;

    // Set by WaitModal on the window thread, ended by EndWaitModal from either thread.
    std::atomic<uint8_t> modalWait_{0};
    // Set by start-up and the window thread's handlers, cleared by the game layer.
    std::atomic<uint8_t> fatalErrorCode_{0};
    // Set by the game thread's mouse step; the keyboard hook reads it on the window thread.
    std::atomic<bool> fullScreenMenuShown_{false};

    void RegisterHandlers();
    int CreateMainWindow();
    void SetPowerSettings();
    void RestorePowerSettings();
    // The text of a message with one %d filled in.
    static std::string Format(const char* pattern, int value);
    int ShowBox(uint8_t kind, const char* text, uint8_t iconKind, platform::HWND owner, const char* caption);
    void PlaceCursorAfterSwitch(const MousePoint& remembered);

public:
    // Sends to the main window with every level of the display lock this thread holds let go
    // meanwhile: the window thread's handlers take that lock.
    platform::LRESULT SendToMainWindow(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);
    // The worker waits in such a send now: it runs no frame until the window thread has answered.
    bool WorkerSending() const { return workerSends_.load() > 0; }

private:
    std::atomic<int> workerSends_{0};
};

// The one application object, from the end of its constructor on.
extern Application* gApplication;

}  // namespace pmk
