// The main window's menu, system and window commands.
#include <cstdio>
#include <string>

#include "adv/app/GameApplication.h"
#include "adv/app/GameMessages.h"
#include "framework/core/RecursiveLock.h"
#include "media/movie/DShowMovieObject.h"
#include "script/natives/MovieNatives.h"
#include "platform/win/Menu.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"

namespace pmk {

using namespace platform;

namespace {
constexpr uint8_t kDikReturn = 0x1C;
constexpr uint8_t kDikKeypadEnter = 0x9C;
// The input actions of the save screen's and the load screen's keys.
constexpr uint32_t kSaveScreenAction = 7;
constexpr uint32_t kLoadScreenAction = 8;
}  // namespace

int GameApplication::OnMovieEvent(WindowMessage&) {
    LockGuard guard(movieLock);
    if (DShowMovieObject* movie = WindowMovie()) movie->ProcessEvents();
    return 0;
}

int GameApplication::OnPaint(WindowMessage& m) {
    const int result = Application::OnPaint(m);
    if (movieState == 2) PaintWindowMovie();
    return result;
}

void GameApplication::PaintWindowMovie() {
    LockGuard guard(movieLock);
    DShowMovieObject* movie = WindowMovie();
    if (!movie || !movie->GetMovieObject()) return;
    if (platform::HDC dc = platform::GetDC(MainWindow())) {
        movie->Paint(dc);
        platform::ReleaseDC(MainWindow(), dc);
    }
}

int GameApplication::OnCreate(WindowMessage& m) {
    HWND window = m.GetHwnd();
    HMENU bar = nullptr;
    if (windowSettings.MenuId() != 0) {
        bar = LoadMenuA(GetInstance(), windowSettings.MenuId());
        if (bar) {
            SetMenu(window, bar);
            SetMenuBar(bar);
        }
    }
    appMenu.Attach(window, bar);
    return 1;
}

int GameApplication::OnSysCommand(WindowMessage& m) {
    const auto command = static_cast<UINT>(m.wParam & 0xFFF0);
    HWND window = MainWindow();
    if (command == SC_MAXIMIZE) {
        if (platform::IsIconic(window)) ShowWindow(window, SW_RESTORE);
        SendMessageA(window, WM_COMMAND, kCmdScreenMode, 0);
        return 0;
    }
    if (command == SC_RESTORE && !platform::IsIconic(window) && IsActive()) {
        SendMessageA(window, WM_COMMAND, kCmdScreenMode, 0);
        return 0;
    }
    return 1;
}

int GameApplication::OnCommand(WindowMessage& m) {
    const auto id = static_cast<uint32_t>(m.wParam & 0xFFFF);
    // The request forms carry their argument slots' script address, checked before any use.
    if (id >= kCmdTextInput && id <= kCmdSoundFormat) {
        OnMenuCommand(id, static_cast<uint32_t>(m.lParam));
        return 0;
    }
    if (id == kCmdScreenMode && (m.wParam >> 16) == 1) {
        // Alt+Enter's Enter is the window's: it must not also turn the page.
        if (KeyboardDevice* keyboard = inputManager.GetKeyboard()) {
            keyboard->HoldBackUntilReleased(kDikReturn);
            keyboard->HoldBackUntilReleased(kDikKeypadEnter);
        }
    }
    RunMenuCommand(id);
    return 0;
}

int GameApplication::RunMenuCommand(uint32_t id) {
    switch (id) {
    case kCmdScreenMode:
        if (appMenu.ScreenModeAvailable()) SwitchScreenModeCommand();
        return 0;
    case kCmdReturnToTitle:
        if (!IsModal() && modalState == 0 && appMenu.IsCommandEnabled(3)) ReturnToTitleCommand();
        return 0;
    case kCmdExit: SendMessageA(MainWindow(), WM_CLOSE, 0, 0); return 0;
    case kCmdVersion: ShowVersionDialog(); return 0;
    case kCmdSettings:
    case kCmdSettingsInPopup:
        if (!IsModal() && modalState == 0 && appMenu.IsCommandEnabled(0)) ShowSettingsSheet();
        return 0;
    case kCmdSave:
    case kCmdLoad:
        // The screens are the running scenario's, on the game's thread: the menu presses their key.
        if (!IsModal() && modalState == 0 && appMenu.IsCommandEnabled(id == kCmdSave ? 1 : 2))
            menuAction = id == kCmdSave ? kSaveScreenAction : kLoadScreenAction;
        return 0;
    default: return 0;  // the accelerator-only commands have no action
    }
}

void GameApplication::SwitchScreenModeCommand() {
    // The worker's frames read the mode, the display's state, the pacing and the mouse that the
    // switch changes: it waits at its next frame until the switch is over.
    struct Parked {
        GameApplication& app;
        explicit Parked(GameApplication& a) : app(a) { app.ParkWorker(); }
        ~Parked() { app.ReleaseWorker(); }
    } parked{*this};
    displayLock.Lock();
    const uint8_t mode = screenState.Mode();
    const uint8_t depth = screenState.FullScreenDepth();
    const uint8_t next = mode == 2 ? 1 : 2;
    bool ok = true;
    if (next == 1) {
        if (SelectMonitorDevice(MainWindow(), 0) != 0) {
            displayLock.Unlock();
            ShowMessage(gamemsg::kScreenModeFailed, 4);
            screenState.SetMode(mode);
            screenState.SetFullScreenDepth(depth);
            return;
        }
        // A window drawn through GDI has no mode depth of its own: the chosen device's depth stands
        // in, so the depth kept for the next start is one the device offers.
        const DisplayState state = display.State();
        const uint8_t current = state.modeDepth != 0 ? state.modeDepth : state.fullScreenDepth;
        if (current != 0) screenState.SetFullScreenDepth(current);
    }
    if (SwitchScreenMode(next, screenState.FullScreenDepth(), 1) != 0) {
        screenState.SetMode(mode);
        screenState.SetFullScreenDepth(depth);
        SetFatalError(2);
        ok = false;
    }
    // A window movie covers only its part of the picture, and the frame loop puts up no picture
    // while it plays: the rest is put up whole in the new mode now, or the window would keep what
    // it showed in the old one (the movie where the old mode placed it among it).
    const bool movieShown = ok && MoviePresented();
    if (movieShown) HasCanvas() ? display.Present() : display.PresentSurfaces();
    displayLock.Unlock();
    if (movieShown) PaintWindowMovie();
    if (ok) ApplyFramePacing(-1);
}

void GameApplication::ReturnToTitleCommand() {
    modalState = 7;
    bool yes = ShowDialogBox(gamemsg::kAskReturnToTitle, 2) != 0;
    if (!appMenu.IsCommandEnabled(3)) {
        // The scripts took the command away while the question was open.
        ShowDialogBox(gamemsg::kCannotReturnToTitle, 0);
        yes = false;
    }
    modalState = 0;
    if (yes) restartRequest = 1;
}

int GameApplication::ConfirmExit() {
    if (openPanel_) {
        // A dialog is up: the window's close box is the dialog's.
        openPanel_->Close();
        return 0;
    }
    HWND window = MainWindow();
    if (platform::IsIconic(window)) {
        SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
        if (display.State().cooperativeLevel == 1) {
            // Asked once the full-screen window is active again.
            closePending = true;
            return 0;
        }
    }
    modalState = 4;
    char text[512];
    std::snprintf(text, sizeof text, gamemsg::kAskExit, appInfo.appName.c_str());
    const bool yes = ShowDialogBox(text, 2) != 0;
    modalState = 0;
    if (!yes) return 0;
    WindowMessage close{&mainHost, WM_CLOSE, 0, 0, 0};
    return Application::OnClose(close);
}

int GameApplication::OnDestroy(WindowMessage& m) {
    HWND window = m.GetHwnd();
    ShowWindow(window, SW_HIDE);
    // Where the player left the window is where the next start puts it; a full-screen window's
    // place is the monitor's, and the switch into full screen already kept the windowed one.
    RECT r{};
    if (screenState.Mode() == 2 && GetWindowRect(window, &r)) screenState.SetWindowPosition(r.left, r.top);
    PostQuitMessage(0);
    return 0;
}

int GameApplication::OnQueryEndSession(WindowMessage& m) {
    if (scriptHost_) {
        if (TgsFrameBase* frame = scriptHost_->Frame()) frame->SaveLog(nullptr);
        scriptHost_->SaveHostState();
    }
    SaveConfig(0);
    m.result = 1;
    return 0;
}

int GameApplication::OnDialogRequest(WindowMessage& m) {
    DialogRequest* sent = sentDialogRequest.load();
    if (sent && m.wParam == reinterpret_cast<WPARAM>(sent) && !IsModal() && modalState == 0) RunDialogRequest(sent);
    return 0;
}

void GameApplication::OnFullScreenActivated() {
    if (!closePending) return;
    closePending = false;
    PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
}

void GameApplication::OnFullScreenDeactivated() {
    LockGuard guard(movieLock);
    CloseWindowMovie();
    movieState = 0;
}

void GameApplication::OnEnteredWindowed() {
    if (appMenu.ScreenModeAvailable()) return;
    HWND window = MainWindow();
    const auto style = static_cast<uint32_t>(GetWindowLongPtrA(window, GWL_STYLE));
    SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(style & ~WS_MAXIMIZEBOX));
    if (GetMenu(window)) DrawMenuBar(window);
}

}  // namespace pmk
