// Screen modes: choosing one at start-up, switching, and the full-screen menu window.
#include "framework/app/Application.h"

#include "platform/win/Cursor.h"
#include "platform/win/Menu.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"

namespace pmk {

using namespace platform;

namespace {

// Puts the main window into full screen (mode 1) or a window (mode 2) and runs the separate window
// that carries the menu bar in full screen. ChooseScreenMode settles the start-up mode from
// CheckDisplayFit; SwitchScreenMode does the change on the window thread, and RequestScreenMode
// reaches it from other threads by message. The switch reshapes the window and opens the display,
// then stores the mode the display reports. One menu bar handle is shared: it sits on the main
// window or on the menu window, and moves between them with the mode.
constexpr uint32_t kFullScreenStyle = 0x900A0000;  // popup, visible, system menu, minimise box
// Set after the first successful creation, so later menu windows don't register the window class
// again.
bool gMenuClassRegistered = false;

}  // namespace

// The test uses the outer window size, with frame and menu, not the picture size: a picture as
// large as the monitor fails once a border is added. Either out pointer may be null; the fit is
// also kept in windowFits_.
void Application::CheckDisplayFit(bool* highColour, bool* fits) {
    bool hc = systemInfo.BitsPerPixel() > 8;
    RECT r{};
    mainHost.ComputeWindowRect(&r, windowSettings.Width(), windowSettings.Height(), windowSettings.Style(),
                               windowSettings.ExStyle(), windowSettings.MenuId() != 0, false, 0, 0);
    bool f = monitorList.FindBySize(r.right - r.left, r.bottom - r.top) != nullptr;
    windowFits_ = f;
    if (highColour) *highColour = hc;
    if (fits) *fits = f;
}

int Application::ChooseScreenMode() {
    bool highColour = false;
    bool fits = false;
    CheckDisplayFit(&highColour, &fits);
    if (windowSettings.ScreenModesOffered() != 0) {
        // With a choice of modes, a windowed wish that can't be met drops to 0 and is no error.
        // Only a window-only program gets the failure codes below.
        if (screenState.Mode() == 2 && !(fits && highColour)) screenState.SetMode(0);
        return 0;
    }
    if (!highColour) return 1;
    if (!fits) return 2;
    screenState.SetMode(2);
    return 0;
}

int Application::SwitchScreenMode(int mode, int depth, int how) {
    // Only a plain request stops here. A forced or start-up switch goes on even when the stored
    // mode already equals the wanted one.
    if (how == 0 && mode == screenState.Mode()) return 0;
    if (!mainHost.IsAlive()) return 1;
    HWND w = MainWindow();
    // Taken before anything changes, while the position still belongs to the old mode.
    MousePoint remembered = mouseTracker.GetPosition();
    OnScreenModeChanging();
    switchingMode_ = true;
    // Only a windowed position is worth keeping; it is read before the style and size change, and
    // the way back to a window uses it.
    if (display.State().currentMode == 2) {
        RECT wr{};
        GetWindowRect(w, &wr);
        screenState.SetWindowPosition(wr.left, wr.top);
    }
    int oldMode = screenState.Mode();
    screenState.SetMode(static_cast<uint8_t>(mode));
    // Puts the stored mode back. Positive display codes move up by one, so a display code 1
    // returns as 2 and can't be mistaken for 1, no main window; negative codes pass unchanged.
    auto fail = [&](int code) {
        screenState.SetMode(static_cast<uint8_t>(oldMode));
        switchingMode_ = false;
        return code > 0 ? code + 1 : code;
    };
    const bool triple = engineSettings.TripleBuffer() != 0;
    const bool zbuffer = engineSettings.ZBuffer() != 0;
    if (mode == 1) {
        // Detaching doesn't destroy the bar, so menuBar_ stays valid for the menu window.
        if (windowSettings.MenuId() != 0) SetMenu(w, nullptr);
        SetWindowLongPtrA(w, GWL_STYLE, kFullScreenStyle);
        HMENU sys = GetSystemMenu(w, false);
        DeleteMenu(sys, SC_MOVE, MF_BYCOMMAND);
        DeleteMenu(sys, SC_SIZE, MF_BYCOMMAND);
        DeleteMenu(sys, SC_MAXIMIZE, MF_BYCOMMAND);
        SetWindowLongPtrA(w, GWL_EXSTYLE, 0);
        // Windows caches frame data, so style changes made through SetWindowLongPtrA need
        // SWP_FRAMECHANGED to take effect.
        SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        // The device chosen before the switch (the monitor, whether its mode changes, the fit) stands;
        // without one the first monitor's record decides the mode, the depth and the fit.
        if (display.Selected() == nullptr) display.SelectDevice(true, nullptr, 0, depth, &monitorList);
        int r = display.Open(w, false, triple, zbuffer);
        if (r != 0) return fail(r);
        ShowWindow(w, SW_SHOW);
        const DisplayRect fr = display.State().fullScreenWindow;
        MoveWindow(w, fr.left, fr.top, fr.width, fr.height, true);
        SetWindowPos(w, fullScreenTopmost_ ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        if (fullScreenPaintOption_ && display.State().hardware) {
            if (HWND child = GetWindow(w, GW_CHILD)) InvalidateRect(child, nullptr, false);
        }
        mainHost.fullScreen = true;
        OnEnteredFullScreen();
        systemInfo.UpdateRefreshRate();
        keyboardHook.Install();
        imeStatusShown_ = false;
    } else {
        int r = display.Open(w, true, triple, zbuffer);
        if (r != 0) return fail(r);
        // At start-up the window is only shown: the style, placement and OnEnteredWindowed steps
        // are left out.
        if (how == 2) {
            ShowWindow(w, SW_SHOW);
        } else {
            if (windowSettings.MenuId() != 0) {
                if (menuHost.IsAlive()) {
                    // The bar must come off first: destroying a window also destroys the menu
                    // attached to it, and the main window takes this same bar next.
                    SetMenu(menuHost.GetHwnd(), nullptr);
                    menuHost.Destroy();
                }
                SetMenu(w, menuBar_);
            }
            // True resets the system menu to the default, bringing back the move, size and
            // maximise entries deleted for full screen.
            GetSystemMenu(w, true);
            uint32_t style = windowSettings.Style();
            if (!(windowSettings.ScreenModesOffered() == 2 && (screenModeFlags_ & 0x04))) style &= ~WS_MAXIMIZEBOX;
            SetWindowLongPtrA(w, GWL_STYLE, style | WS_VISIBLE);
            SetWindowLongPtrA(w, GWL_EXSTYLE, windowSettings.ExStyle());
            SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
            RECT wr{};
            mainHost.ComputeWindowRect(&wr, windowSettings.Width(), windowSettings.Height(), style,
                                       windowSettings.ExStyle(), windowSettings.MenuId() != 0, true,
                                       screenState.WindowLeft(), screenState.WindowTop());
            ShowWindow(w, SW_SHOW);
            MoveWindow(w, wr.left, wr.top, wr.right, wr.bottom, true);
            SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            InvalidateRect(GetDesktopWindow(), nullptr, true);
            mainHost.fullScreen = false;
            OnEnteredWindowed();
            systemInfo.UpdateRefreshRate();
            imeStatusShown_ = true;
        }
    }
    if (mode != 1) keyboardHook.Remove();
    SetForegroundWindow(w);
    screenModeFlags_ |= 0x08;
    uint8_t now = display.State().currentMode;
    // The display's own report wins over the requested mode. The depth is kept only for full
    // screen; otherwise 3 is stored.
    screenState.SetMode(now);
    screenState.SetFullScreenDepth(now == 1 ? static_cast<uint8_t>(depth) : 3);
    if (screenState.KeepCursor()) PlaceCursorAfterSwitch(remembered);
    switchingMode_ = false;
    pendingSwitch_ = false;
    return 0;
}

// Runs after the switch, so the remembered logical point is converted with the new layout. A
// negative coordinate means no usable point, and the real cursor position serves instead. A point
// outside the window goes to its centre: edges 100 and 740 give x = 420.
void Application::PlaceCursorAfterSwitch(const MousePoint& remembered) {
    HWND w = MainWindow();
    POINT p{};
    if (remembered.x >= 0 && remembered.y >= 0) {
        p = {remembered.x, remembered.y};
        ClientToScreenPoint(&p);
    } else {
        int x = 0, y = 0;
        GetCursorPos(&x, &y);
        p = {x, y};
    }
    RECT wr{};
    GetWindowRect(w, &wr);
    if (p.x < wr.left || p.x >= wr.right || p.y < wr.top || p.y >= wr.bottom) {
        p = {(wr.left + wr.right) / 2, (wr.top + wr.bottom) / 2};
    }
    SetCursorPos(p.x, p.y);
}

// The three values travel packed in wParam: mode 1, depth 2, how 1 gives 0x10201. The result lives
// on this stack, so the message must be sent and not posted; it stays 0 unless the handler writes
// it.
int Application::RequestScreenMode(int mode, int depth, int how) {
    int32_t result = 0;
    SendToMainWindow(kMsgScreenMode, PackScreenModeRequest(mode, depth, how), reinterpret_cast<LPARAM>(&result));
    return result;
}

int Application::ShowFullScreenMenu() {
    if (menuHost.IsAlive()) {
        ShowWindow(menuHost.GetHwnd(), SW_HIDE);
        ShowWindow(menuHost.GetHwnd(), SW_SHOW);
        return -1;
    }
    // Handlers are bound before creation, so they are in place from the window's first messages.
    menuHost.SetMessageHandler(WM_SYSCOMMAND, BindHandler(this, &Application::OnMenuWindowSysCommand));
    menuHost.SetMessageHandler(WM_ENTERMENULOOP, BindHandler(this, &Application::OnEnterMenuLoop));
    menuHost.SetMessageHandler(WM_EXITMENULOOP, BindHandler(this, &Application::OnExitMenuLoop));
    if (OnCreateFullScreenMenu() != 0) return 1;
    const DisplayRect fr = display.State().fullScreenWindow;
    WindowDescription d;
    d.className = "PMK DX FullScreenMenu";
    d.title = appInfo.appName.c_str();
    d.left = fr.left;
    d.top = fr.top;
    d.clientWidth = fr.width;
    d.clientHeight = GetSystemMetrics(SM_CYMENU);
    d.style = windowSettings.Style();
    d.exStyle = WS_EX_TOPMOST;
    d.iconId = windowSettings.IconId();
    d.placementMode = 1;
    uint8_t kind = windowSettings.FullScreenMenuKind();
    // Kind 1 gives up a dialog frame on both sides: 800 wide with a 3 pixel frame leaves 794.
    if (kind == 1) d.clientWidth -= 2 * GetSystemMetrics(SM_CXDLGFRAME);
    if (kind == 2) d.style = (d.style & ~WS_CAPTION) | WS_POPUP;
    if (!(windowSettings.ScreenModesOffered() == 2 && (screenModeFlags_ & 0x04))) d.style &= ~WS_MAXIMIZEBOX;
    if (menuHost.Create(GetInstance(), d, MainWindow(), false, !gMenuClassRegistered) != 0) return 2;
    gMenuClassRegistered = true;
    HWND mw = menuHost.GetHwnd();
    SetMenu(mw, menuBar_);
    if (kind != 2) {
        DeleteMenu(GetSystemMenu(mw, false), SC_MOVE, MF_BYCOMMAND);
        SetWindowLongPtrA(mw, GWL_STYLE, GetWindowLongPtrA(mw, GWL_STYLE) | WS_MAXIMIZE);
    }
    ShowWindow(mw, SW_SHOW);
    return 0;
}

int Application::OnMenuWindowSysCommand(WindowMessage& m) {
    // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so 0xF063 must be masked to
    // match SC_CLOSE, 0xF060.
    UINT command = static_cast<UINT>(m.wParam & ~static_cast<WPARAM>(0xF));
    switch (command) {
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_CLOSE:
    case SC_RESTORE: {
        // These commands are meant for the program, not the menu strip. Menu-loop exit is run by
        // hand first, then the untouched command is posted, so the main window handles it after
        // this handler returns.
        WindowMessage exit{&mainHost, WM_EXITMENULOOP, 0, 0, 0};
        OnExitMenuLoop(exit);
        PostMessageA(MainWindow(), WM_SYSCOMMAND, m.wParam, m.lParam);
        return 0;
    }
    // Reported as handled, so the default handling never starts the screen saver.
    case SC_SCREENSAVE: return 0;
    default: return 1;
    }
}

}  // namespace pmk
