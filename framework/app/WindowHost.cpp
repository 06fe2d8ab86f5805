/*
 * Creates a window, ties it to its host object and routes its messages. Create passes the host to
 * CreateWindowExA; WindowHostProc stores that pointer in the window at WM_NCCREATE and uses it to
 * call Dispatch for later messages. hwnd_ follows the window's life, being set during creation and
 * cleared at WM_NCDESTROY or by Destroy. ComputeWindowRect turns a client size into a placed
 * window, and AppWindowHost adds defaults for IME messages.
 */
#include "framework/app/WindowHost.h"

#include <cstring>

#include "display/MonitorList.h"
#include "platform/win/Cursor.h"
#include "platform/win/Icon.h"
#include "platform/win/Menu.h"
#include "platform/win/Message.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"

namespace pmk {

using namespace platform;

HWND WindowMessage::GetHwnd() const { return host ? host->GetHwnd() : nullptr; }

// Messages sent from here reach the base DefaultHandler even for an AppWindowHost, whose own part
// is already destroyed.
WindowHost::~WindowHost() { Destroy(); }

int WindowHost::DefaultHandler(WindowMessage& msg) {
    if (msg.message == WM_DESTROY && postQuitOnDestroy_) {
        PostQuitMessage(0);
        return 0;
    }
    return 1;
}

bool IsStandardControlClass(const char* className) {
    if (!className) return true;
    static const char* const kNames[] = {"BUTTON", "COMBOBOX", "EDIT", "LISTBOX", "MDICLIENT", "SCROLLBAR", "STATIC"};
    for (const char* n : kNames) {
        if (std::strcmp(n, className) == 0) return true;
    }
    return false;
}

// Registering a name twice for one instance fails with 0, so a second window of the same class is
// created with registerClass false.
ATOM RegisterWindowClass(HINSTANCE instance, const WindowDescription& desc) {
    WNDCLASSEXA wc{};
    wc.style = 0x0003;  // CS_VREDRAW | CS_HREDRAW
    wc.lpfnWndProc = &WindowHostProc;
    wc.hInstance = instance;
    // The game's own icon when it names one, else the program's.
    wc.hIcon = desc.iconId ? LoadIconA(instance, desc.iconId) : LoadIconA(nullptr, IDI_APPLICATION);
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = desc.background;
    wc.lpszClassName = desc.className ? desc.className : "";
    return RegisterClassExA(&wc);
}

LRESULT WindowHostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowHost* host = nullptr;
    if (msg == WM_NCCREATE) {
        host = static_cast<WindowHost*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (host) {
            host->hwnd_ = hwnd;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
        }
    } else {
        // Messages that arrive before WM_NCCREATE find no stored pointer and go straight to
        // DefWindowProcA.
        host = reinterpret_cast<WindowHost*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!host) return DefWindowProcA(hwnd, msg, wParam, lParam);
    WindowMessage m{host, msg, wParam, lParam, 0};
    host->Dispatch(m);
    // Cleared only after Dispatch, because the handlers and DefWindowProcA still need the handle
    // for this last message.
    if (msg == WM_NCDESTROY && host->hwnd_ == hwnd) host->hwnd_ = nullptr;
    return m.result;
}

void WindowHost::Dispatch(WindowMessage& msg) {
    auto it = handlers_.find(msg.message);
    MessageHandler* h = it == handlers_.end() ? nullptr : it->second.get();
    if (h && h->Invoke(msg) == 0) return;
    if (DefaultHandler(msg) == 0) return;
    msg.result = DefWindowProcA(msg.GetHwnd(), msg.message, msg.wParam, msg.lParam);
}

int WindowHost::Create(HINSTANCE instance, const WindowDescription& desc, HWND parent, bool postQuitOnDestroy,
                       bool registerClass) {
    if (!IsStandardControlClass(desc.className) && registerClass && RegisterWindowClass(instance, desc) == 0) {
        return 1;
    }
    // Both are set before the window exists: ComputeWindowRect reads the placement mode, and
    // messages can arrive while CreateWindowExA is still running.
    postQuitOnDestroy_ = postQuitOnDestroy;
    placementMode_ = desc.placementMode;
    RECT r{};
    ComputeWindowRect(&r, desc.clientWidth, desc.clientHeight, desc.style, desc.exStyle, desc.menuId != 0, true,
                      desc.left, desc.top);
    // r holds left, top, width and height here, not four edges.
    HWND w = CreateWindowExA(desc.exStyle, desc.className, desc.title, desc.style, r.left, r.top, r.right, r.bottom,
                             parent, nullptr, instance, this);
    if (!w) return 2;
    // WindowHostProc has already set this for classes registered here; a standard control runs the
    // system's procedure instead, so its handle is first stored at this point.
    hwnd_ = w;
    return 0;
}

void WindowHost::SetMessageHandler(UINT message, std::unique_ptr<MessageHandler> handler) {
    // A null handler keeps its entry, but Dispatch treats it as none.
    handlers_[message] = std::move(handler);
}

LRESULT WindowHost::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return IsAlive() ? SendMessageA(hwnd_, message, wParam, lParam) : 0;
}

LRESULT WindowHost::Post(UINT message, WPARAM wParam, LPARAM lParam) {
    return IsAlive() ? PostMessageA(hwnd_, message, wParam, lParam) : 0;
}

bool WindowHost::IsAlive() const { return hwnd_ && IsWindow(hwnd_); }

void WindowHost::Destroy() {
    // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so the handlers must
    // still be in place and are cleared last.
    if (IsAlive()) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    handlers_.clear();
}

void WindowHost::ComputeWindowRect(RECT* out, int clientWidth, int clientHeight, uint32_t style, uint32_t exStyle,
                                   bool hasMenu, bool computePlacement, int left, int top) const {
    RECT r{0, 0, clientWidth, clientHeight};
    bool menu = false;
    if (style & WS_SYSMENU) {
        menu = hasMenu || (IsAlive() && GetMenu(hwnd_) != nullptr);
        // Changes only the local copy used for measuring; the window itself is created with the
        // style in its description.
        if (!menu) style &= ~WS_SYSMENU;
    }
    AdjustWindowRectEx(&r, style, menu, exStyle);
    // Without placement the result is edges relative to the client origin, so left and top are
    // usually negative.
    if (!computePlacement) {
        *out = r;
        return;
    }
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int workW = work.right - work.left;
    int workH = work.bottom - work.top;
    bool centre = false;
    // With several monitors the list does the placing, forced for modes other than 1. Mode 0 keeps
    // left and top as passed.
    if (placementMode_ != 0 && gMonitorList && gMonitorList->Count() > 1) {
        bool force = placementMode_ - 1 != 0;
        gMonitorList->FitWindowRect(&left, &top, width, height, force, true);
    } else if (placementMode_ == 1) {
        // Mode 1 keeps a position that fits wholly in the work area: at width 646 in 1920, left
        // may be 0 to 1274. The unplaced -1 fails the test and is centred.
        centre = !(left >= 0 && left <= workW - width && top >= 0 && top <= workH - height);
    } else if (placementMode_ == 2) {
        centre = true;
    }
    if (centre) {
        // A 646x509 window in a 1920x1040 work area gets left 960 - 323 = 637 and top 520 - 254 =
        // 266. If either is negative, both become 0.
        left = (workW >> 1) - (width >> 1);
        top = (workH >> 1) - (height >> 1);
        if (left < 0 || top < 0) left = top = 0;
    }
    *out = {left, top, width, height};
}

int AppWindowHost::DefaultHandler(WindowMessage& msg) {
    switch (msg.message) {
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION: return 0;
    // Finished text goes on to DefWindowProcA, which turns it into character messages; composition
    // still in progress stops here.
    case WM_IME_COMPOSITION: return (msg.lParam & GCS_RESULTSTR) ? 1 : 0;
    // Clears the flags that ask for the IME's own composition and candidate windows. Dispatch
    // passes on the same message struct, so DefWindowProcA sees the changed lParam.
    case WM_IME_SETCONTEXT: msg.lParam &= 0x3FFFFFF0; return 1;
    case WM_IME_NOTIFY:
        // Returning 0 in full screen keeps the request for the IME status window from
        // DefWindowProcA.
        if (msg.wParam == IMN_OPENSTATUSWINDOW) return fullScreen ? 0 : 1;
        if (msg.wParam == IMN_CLOSECANDIDATE) candidateOpen = false;
        if (msg.wParam == IMN_OPENCANDIDATE) candidateOpen = true;
        return 1;
    default: return WindowHost::DefaultHandler(msg);
    }
}

}  // namespace pmk
