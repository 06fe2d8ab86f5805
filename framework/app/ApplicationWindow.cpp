// The main window's message handlers and the pre-translate filter.
#include "framework/app/Application.h"

#include "framework/core/TimerResolution.h"
#include "platform/backend/HostEvents.h"
#include "platform/core/Clock.h"
#include "platform/win/Cursor.h"
#include "platform/win/Menu.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"

namespace pmk {

using namespace platform;

namespace {

constexpr int VK_F4 = 0x73;
constexpr int VK_F10 = 0x79;
constexpr LPARAM HTCLIENT = 1;

}  // namespace

// Fills the main window's handler table from up to three row sets: the common one, the key and
// button messages when InputKind is 2, and one set chosen by the run mode. A handler missing from
// these tables is not reached through a window message, so a new one needs a row here.
void Application::RegisterHandlers() {
    struct Row {
        UINT message;
        int (Application::*handler)(WindowMessage&);
    };
    static const Row kAlways[] = {
        {WM_ACTIVATEAPP, &Application::OnActivateApp},
        {WM_ACTIVATE, &Application::OnActivate},
        {WM_DISPLAYCHANGE, &Application::OnDisplayChange},
        {WM_PAINT, &Application::OnPaint},
        {WM_CLOSE, &Application::OnClose},
        {WM_KEYDOWN, &Application::OnKeyDown},
        {WM_SYSKEYUP, &Application::OnSysKeyUp},
        {WM_MOUSEWHEEL, &Application::OnMouseWheel},
        {WM_SETCURSOR, &Application::OnSetCursor},
        {WM_ENTERMENULOOP, &Application::OnEnterMenuLoop},
        {WM_EXITMENULOOP, &Application::OnExitMenuLoop},
        {kMsgShowCursor, &Application::OnShowCursorRequest},
        {kMsgMessageBox, &Application::OnMessageBoxRequest},
        {kMsgScreenMode, &Application::OnScreenModeRequest},
        {kMsgShowFullScreenMenu, &Application::OnShowFullScreenMenuRequest},
        {kMsgHideFullScreenMenu, &Application::OnHideFullScreenMenuRequest},
        {kMsgImeEnable, &Application::OnImeEnableRequest},
    };
    static const Row kWindowMessageInput[] = {
        {WM_KEYUP, &Application::OnKeyUp},
        {WM_SYSKEYDOWN, &Application::OnSysKeyDown},
        {WM_LBUTTONDOWN, &Application::OnLButtonDown},
        {WM_LBUTTONUP, &Application::OnLButtonUp},
        {WM_RBUTTONDOWN, &Application::OnRButtonDown},
        {WM_RBUTTONUP, &Application::OnRButtonUp},
        {WM_MBUTTONDOWN, &Application::OnMButtonDown},
        {WM_MBUTTONUP, &Application::OnMButtonUp},
    };
    // In worker mode the thread's end arrives as a message; in single-thread mode the size-move
    // pair is needed instead, because dragging the window holds up the one thread and OnPaint has
    // to know of it.
    static const Row kWorker[] = {{kMsgWorkerFinished, &Application::OnWorkerFinished}};
    static const Row kSingle[] = {
        {WM_ENTERSIZEMOVE, &Application::OnEnterSizeMove},
        {WM_EXITSIZEMOVE, &Application::OnExitSizeMove},
    };
    // Each handler calls its member through the object, so a game override is reached.
    auto install = [this](const Row* rows, size_t n) {
        for (size_t i = 0; i < n; ++i) mainHost.SetMessageHandler(rows[i].message, BindHandler(this, rows[i].handler));
    };
    install(kAlways, std::size(kAlways));
    if (engineSettings.InputKind() == 2) install(kWindowMessageInput, std::size(kWindowMessageInput));
    // The run mode is still the settings' here: MessageLoopApp takes it over later in start-up.
    if (engineSettings.RunMode() != 0) {
        install(kWorker, std::size(kWorker));
    } else {
        install(kSingle, std::size(kSingle));
    }
}

// Returning true drops the message before accelerators and dispatch see it. Messages sent directly
// to the window do not pass through here.
bool Application::PreTranslateMessage(MSG msg) {
    if (msg.message == WM_SYSKEYUP && msg.wParam == VK_F10) return true;
    // With both low flag bits clear, Alt combinations are dropped except for the presses of Alt,
    // F4 and F10, so Alt+F4 still gets through while releases do not.
    if ((screenModeFlags_ & 0x03) == 0) {
        if (msg.message == WM_SYSKEYUP) return true;
        if (msg.message == WM_SYSKEYDOWN && msg.wParam != VK_MENU && msg.wParam != VK_F4 && msg.wParam != VK_F10) {
            return true;
        }
    }
    if (screenState.Mode() == 1 && msg.message == WM_SYSKEYUP && msg.wParam == VK_ESCAPE) return true;
    return false;
}

// Handles the program gaining or losing the foreground. Outside screen mode 1, with no mode
// waiting to be restored, only the windowed hooks run. Otherwise the full-screen mode and its menu
// window are given up on leaving and the mode is set again on return, with fullScreenLeft_
// carrying the state between the two calls.
int Application::OnActivateApp(WindowMessage& m) {
    appActive_ = m.wParam != 0;
    const DisplayState ds = display.State();
    if (ds.currentMode != 1 && fullScreenLeft_ == 0) {
        if (appActive_) {
            OnWindowActivated();
        } else {
            OnWindowDeactivated();
        }
        return 0;
    }
    if (appActive_) {
        {
            LockGuard guard(displayLock);
            // 1 means the plain full-screen size was left, 2 the scaled size. The value is cleared
            // even if setting the mode fails, so the attempt is not repeated at the next
            // activation; the failure is kept in fatalErrorCode_.
            if (fullScreenLeft_ == 1 || fullScreenLeft_ == 2) {
                int w = fullScreenLeft_ == 1 ? ds.fullModeWidth : ds.scaledWidth;
                int h = fullScreenLeft_ == 1 ? ds.fullModeHeight : ds.scaledHeight;
                if (display.SetFullscreenMode(MainWindow(), w, h, ds.modeDepth, ds.refresh) != 0) fatalErrorCode_ = 2;
                fullScreenLeft_ = 0;
            }
            if (display.RestoreLostSurfaces() > 1) fatalErrorCode_ = 1;
        }
        if (menuHost.IsAlive() && windowSettings.FullScreenMenuKind() != 2) {
            SetWindowLongPtrA(menuHost.GetHwnd(), GWL_STYLE,
                              GetWindowLongPtrA(menuHost.GetHwnd(), GWL_STYLE) | WS_MAXIMIZE);
        }
        OnFullScreenActivated();
        return 0;
    }
    // Losing the foreground with the full-screen menu open runs the menu's exit path by hand, so
    // that GDI access ends and modal_ is released before the display mode is changed below.
    if (menuLoop_) {
        WindowMessage exit{&mainHost, WM_EXITMENULOOP, 0, 0, 0};
        OnExitMenuLoop(exit);
    }
    if (display.ExclusiveFullScreen()) {
        // The system gives an exclusive mode back by itself; only the menu window goes, keeping its menu bar.
        if (windowSettings.MenuId() != 0 && menuHost.IsAlive()) {
            SetMenu(menuHost.GetHwnd(), nullptr);
            menuHost.Destroy();
        }
    } else if (display.FullScreenModeSet() && engineSettings.GiveModeBackOnDeactivate()) {
        {
            LockGuard guard(displayLock);
            display.RestoreWindowedMode(false);
            // ds was read on entry, before RestoreWindowedMode, so it still tells which of the two
            // sizes was in use.
            fullScreenLeft_ = ds.scaledInUse ? 2 : 1;
        }
        ShowWindow(MainWindow(), SW_MINIMIZE);
    }
    OnFullScreenDeactivated();
    return 0;
}

// The lock keeps the input devices from being activated or released while another thread is inside
// a section guarded by displayLock.
int Application::OnActivate(WindowMessage& m) {
    LockGuard guard(displayLock);
    if (m.wParam != 0) {
        inputManager.Activate();
    } else {
        inputManager.Deactivate();
    }
    return 1;
}

// Ignored in screen mode 1. Otherwise the monitor list and the stored screen data are refreshed.
int Application::OnDisplayChange(WindowMessage& m) {
    if (screenState.Mode() == 1) return 0;
    monitorList.Enumerate();
    // lParam packs the width in the low word and the height in the high word: 0x04380780 is 1920
    // by 1080. wParam is the colour depth in bits.
    const auto size = static_cast<uint32_t>(m.lParam);
    systemInfo.SetScreen(static_cast<uint16_t>(size & 0xFFFF), static_cast<uint16_t>(size >> 16),
                         static_cast<uint8_t>(m.wParam));
    systemInfo.UpdateRefreshRate();
    if (!SingleThreadMode() && display.State().primarySurface) {
        LockGuard guard(displayLock);
        if (display.RestoreLostSurfaces() != 0) fatalErrorCode_ = 1;
    }
    return 0;
}

// BeginPaint and EndPaint run even when nothing is drawn, because they validate the update region;
// without them Windows would keep producing WM_PAINT.
int Application::OnPaint(WindowMessage& m) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(MainWindow(), &paint);
    const DisplayState ds = display.State();
    // The window repaints itself when a presentation device exists, or when the normal drawing may
    // be standing still: during a move, a modal state, a pause outside a mode switch, or while
    // inactive with GameByte13 set.
    bool consider = ds.presentationDevice || moving_ || (!running_ && !switchingMode_) ||
                    (!appActive_ && screenState.GameByte13() && (running_ || switchingMode_)) || modalWait_ != 0;
    if (consider) {
        bool skip =
            screenState.Mode() == 1 && fullScreenPaintOption_ && (!ds.presentationDevice || ds.hardwarePresentation);
        if (!skip && dc != nullptr) display.Repaint(dc, &paint.rcPaint);
    }
    if (dc != nullptr) EndPaint(MainWindow(), &paint);
    // The child window covers part of the picture and gets its own paint request; the background
    // is not erased, which avoids a flash.
    if (fullScreenPaintOption_ && ds.hardware) {
        if (HWND child = GetWindow(MainWindow(), GW_CHILD)) InvalidateRect(child, nullptr, false);
    }
    return 0;
}

int Application::OnClose(WindowMessage& m) {
    if (SingleThreadMode()) {
        DestroyWindow(MainWindow());
    } else {
        // The window goes only when the worker has left its loop and sent 0x9005.
        workerThread.RequestStop();
    }
    return 0;
}

int Application::OnKeyDown(WindowMessage& m) {
    inputManager.OnKeyDown(static_cast<uint32_t>(m.wParam), m.lParam);
    return 0;
}

// The input manager hears of the release first, whatever is decided about the menu, so no key
// stays down in its state. After that, a lone Alt or F10 in screen mode 1 may open the full-screen
// menu.
int Application::OnSysKeyUp(WindowMessage& m) {
    inputManager.OnKeyUp(static_cast<uint32_t>(m.wParam), m.lParam);
    if (screenState.Mode() != 1) return 1;
    if ((screenModeFlags_ & 0x03) == 0) return 0;
    if (m.wParam != VK_MENU && m.wParam != VK_F10) return 1;
    // The Alt of a combination (Alt+Enter's) leaves the menu shut: only an Alt released alone opens it.
    if (m.wParam == VK_MENU && !platform::AltReleasedAlone()) return 0;
    // The 250 ms pause keeps the key release that closed the menu from opening it again. If the
    // menu closed at tick 10000, a release at 10200 is ignored and one at 10251 opens it.
    if (windowSettings.MenuId() == 0 || windowSettings.FullScreenMenuKind() == 0 || modal_ || !appActive_ ||
        NowMs() - lastMenuExitTick_ <= 250) {
        return 0;
    }
    // menuLoop_ has to be set before SC_KEYMENU is sent: OnEnterMenuLoop returns at once in screen
    // mode 1 without it, and OnExitMenuLoop uses it to know that the GDI access begun here must be
    // ended.
    menuLoop_ = true;
    modal_ = true;
    if (display.FullScreenModeSet()) display.BeginGdiAccess();
    ShowFullScreenMenu();
    menuHost.Send(WM_SYSCOMMAND, SC_KEYMENU, 0);
    return 1;
}

int Application::OnMouseWheel(WindowMessage& m) {
    inputManager.OnMouseWheel(m.wParam);
    return 0;
}

// The low word of lParam is the hit-test result, so borders and caption are left alone and only
// the client area gets the mouse device's cursor.
int Application::OnSetCursor(WindowMessage& m) {
    if ((m.lParam & 0xFFFF) != HTCLIENT) return 1;
    if (MouseDevice* mouse = inputManager.GetMouse()) SetCursor(mouse->GetCursor());
    return 0;
}

// Puts the program into the modal state while a menu is open; OnExitMenuLoop is its counterpart.
int Application::OnEnterMenuLoop(WindowMessage& m) {
    if (screenState.Mode() == 1 && !menuLoop_) return 0;
    modal_ = true;
    if (SingleThreadMode()) {
        running_ = false;
        OnModalBegin();
    }
    if (MouseDevice* mouse = inputManager.GetMouse()) {
        mouse->ShowSystemCursor(true);
    } else {
        // ShowCursor changes a counter and the cursor is visible from 0 upwards, so one call may
        // not be enough: starting at -2 it takes two.
        while (ShowCursor(true) < 0) {}
    }
    // A menu opened from the keyboard in full screen: the cursor jumps onto the menu bar when it
    // was over the picture, so the user finds it there.
    if (screenState.KeepCursor() && screenState.Mode() == 1 && menuLoop_ && windowSettings.MenuId() != 0 &&
        windowSettings.FullScreenMenuKind() != 0) {
        const DisplayState ds = display.State();
        int x = 0, y = 0;
        GetCursorPos(&x, &y);
        POINT origin{0, 0};
        platform::ClientToScreen(MainWindow(), &origin);
        // The picture's size on screen is the scaled size when scaling is in use, otherwise the
        // window settings' size. The cursor is moved only if it lies inside that area, so one
        // already on the menu bar stays put.
        int width = ds.scaledInUse ? ds.scaledWidth : windowSettings.Width();
        int height = ds.scaledInUse ? ds.scaledHeight : windowSettings.Height();
        int cx = x - origin.x;
        int cy = y - origin.y;
        if (cx >= 0 && cy >= 0 && cx < width && cy < height) {
            SetCursorPos(ds.fullScreenWindow.left + 28,
                         ds.fullScreenWindow.top + menuBarHeight_ - GetSystemMetrics(SM_CYMENU) + 1);
        }
    }
    return 0;
}

// Reached by the system's message and also directly from OnActivateApp.
int Application::OnExitMenuLoop(WindowMessage& m) {
    if (screenState.Mode() == 1) {
        MouseDevice* mouse = inputManager.GetMouse();
        if (mouse && !mouse->SystemCursorWish()) mouse->ShowSystemCursor(false);
        if (menuLoop_) {
            // Cleared before anything else is undone, so that a second exit, such as the system's
            // own after the call from OnActivateApp, does not hide the menu or end GDI access
            // twice.
            menuLoop_ = false;
            mainHost.Send(kMsgHideFullScreenMenu, 0, 0);
            if (display.FullScreenModeSet()) display.EndGdiAccess();
            lastMenuExitTick_ = NowMs();
        }
    }
    if (SingleThreadMode()) {
        running_ = true;
        OnModalEnd();
    }
    // A message box still open keeps modal_ set; EndModal clears it later.
    if (!modalFromBox_) modal_ = false;
    return 0;
}

// moving_ makes OnPaint redraw the picture while the window is dragged or resized.
int Application::OnEnterSizeMove(WindowMessage&) {
    moving_ = true;
    return 0;
}

int Application::OnExitSizeMove(WindowMessage&) {
    moving_ = false;
    return 0;
}

int Application::OnKeyUp(WindowMessage& m) {
    inputManager.OnKeyUp(static_cast<uint32_t>(m.wParam), m.lParam);
    return 0;
}

int Application::OnSysKeyDown(WindowMessage& m) {
    inputManager.OnKeyDown(static_cast<uint32_t>(m.wParam), m.lParam);
    return 1;
}

int Application::OnLButtonDown(WindowMessage&) {
    inputManager.OnLButtonDown();
    return 0;
}
int Application::OnLButtonUp(WindowMessage&) {
    inputManager.OnLButtonUp();
    return 0;
}
int Application::OnRButtonDown(WindowMessage&) {
    inputManager.OnRButtonDown();
    return 0;
}
int Application::OnRButtonUp(WindowMessage&) {
    inputManager.OnRButtonUp();
    return 0;
}
int Application::OnMButtonDown(WindowMessage&) {
    inputManager.OnMButtonDown();
    return 0;
}
int Application::OnMButtonUp(WindowMessage&) {
    inputManager.OnMButtonUp();
    return 0;
}

int Application::OnShowCursorRequest(WindowMessage& m) {
    if (MouseDevice* mouse = inputManager.GetMouse()) mouse->ShowSystemCursor(m.wParam != 0);
    return 0;
}

// The receiving end of RequestMessageBox, run on the window's thread. The null owner makes ShowBox
// use the main window. Kind 0 and unknown kinds leave the answer as the sender set it.
int Application::OnMessageBoxRequest(WindowMessage& m) {
    auto* r = reinterpret_cast<MessageBoxRequest*>(m.wParam);
    if (!r) return 0;
    switch (r->kind) {
    case 0: ShowMessage(r->text, r->iconKind, nullptr, r->caption); break;
    case 1: r->answer = AskYesNo(r->text, r->iconKind, nullptr, r->caption) ? 1 : 0; break;
    case 2: r->answer = AskOkCancel(r->text, r->iconKind, nullptr, r->caption) ? 1 : 0; break;
    case 3: r->answer = AskYesNoDefaultNo(r->text, r->iconKind, nullptr, r->caption) ? 1 : 0; break;
    default: break;
    }
    return 0;
}

// wParam packs the mode in bits 16 to 31, the depth in bits 8 to 15 and the manner in bits 0 to 7:
// 0x00012002 is mode 1, depth 32, how 2. lParam may be 0; otherwise it points to an int32_t for
// the result, which must stay valid until this returns.
int Application::OnScreenModeRequest(WindowMessage& m) {
    int mode = static_cast<int>((m.wParam >> 16) & 0xFFFF);
    int depth = static_cast<int>((m.wParam >> 8) & 0xFF);
    int how = static_cast<int>(m.wParam & 0xFF);
    int r = SwitchScreenMode(mode, depth, how);
    if (m.lParam) *reinterpret_cast<int32_t*>(m.lParam) = r;
    return 0;
}

int Application::OnShowFullScreenMenuRequest(WindowMessage&) {
    ShowFullScreenMenu();
    return 0;
}

int Application::OnHideFullScreenMenuRequest(WindowMessage&) {
    // The menu window may already be gone, since OnActivateApp destroys it when an exclusive mode
    // loses the foreground.
    if (menuHost.IsAlive()) ShowWindow(menuHost.GetHwnd(), SW_HIDE);
    return 0;
}

int Application::OnImeEnableRequest(WindowMessage& m) {
    SetImeEnabled(m.wParam != 0);
    return 0;
}

// Completes the close begun in OnClose. Windows lets only the thread that created a window destroy
// it, so the worker has to ask for this by message.
int Application::OnWorkerFinished(WindowMessage&) {
    DestroyWindow(MainWindow());
    return 0;
}

}  // namespace pmk
