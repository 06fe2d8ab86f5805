/*
 * Keeps the process's table of window classes and windows and runs a window's life from creation
 * to destruction. One mutex guards the shared state; it is released before a window procedure, an
 * enumeration callback or SyncHostWindow runs, because these may come back into functions that
 * lock it. A class is registered first, a window created from it copies what it needs, and later
 * changes of style or title are passed on through SyncHostWindow. Only the creating thread can
 * destroy a window.
 */
#include "platform/win/Window.h"

#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/HostEvents.h"
#include "platform/core/Sync.h"
#include "platform/gdi/Screen.h"
#include "platform/win/KeyState.h"
#include "platform/win/Menu.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowInternal.h"

namespace platform {

// Built on first use, so code that runs during static initialisation can already reach it.
WindowState& State() {
    static WindowState state;
    return state;
}

// Folds only a to z, whatever the locale, so that class names compare without regard to case; null
// becomes an empty string.
std::string UpperAscii(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

namespace {

constexpr WPARAM kVkF4 = 0x73;
constexpr WPARAM kVkF10 = 0x79;

constexpr uint32_t kWsVisible = 0x10000000u;

// Only the address of this object is used: it gives the desktop a handle of its own, which is
// never put in the window table and must not be read as a WindowObject.
struct DesktopTag {};
DesktopTag gDesktop;

// Takes a destroyed window out of the tables (lock held); the caller frees it.
void Remove(WindowState& s, HWND hwnd) {
    s.windows.erase(hwnd);
    if (s.foreground == hwnd) s.foreground = nullptr;
    if (hwnd->systemMenu) DestroyMenu(hwnd->systemMenu);
    ThreadQueue& q = s.QueueFor(hwnd->thread);
    // Posted messages go too, or the thread could later be handed one for a freed window.
    std::erase_if(q.posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    // Senders still waiting on this window get 0.
    q.sent.RemoveIf([hwnd](const SentMessage* m) { return m->hwnd == hwnd; },
                    [&s](SentMessage* m) {
                        m->done = true;
                        s.QueueFor(m->senderThread).cv.notify_all();
                    });
}

}  // namespace

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || !*wc->lpszClassName) return 0;
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string key = UpperAscii(wc->lpszClassName);
    // Names are keyed in upper case, so "Main" and "MAIN" are the same class and the second
    // registration gets 0.
    if (s.classes.count(key)) return 0;
    WindowClass c{wc->lpszClassName, *wc};
    c.wc.lpszClassName = nullptr;  // the caller's text may not outlive the class
    c.wc.lpszMenuName = nullptr;
    s.classes.emplace(key, c);
    return static_cast<ATOM>(0xC000 + s.classes.size());
}

bool UnregisterClassA(const char* className, HINSTANCE) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.classes.erase(UpperAscii(className)) != 0;
}

HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* windowName, uint32_t style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    WindowState& s = State();
    auto* w = new WindowObject;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.classes.find(UpperAscii(className));
        if (it == s.classes.end() || (parent && !s.Live(parent))) {
            delete w;
            return nullptr;
        }
        // Copied, so unregistering the class later leaves its windows working.
        w->className = it->second.name;
        w->proc = it->second.wc.lpfnWndProc;
        w->icon = it->second.wc.hIcon ? it->second.wc.hIcon : it->second.wc.hIconSm;
        w->title = windowName ? windowName : "";
        w->instance = instance;
        // The visible bit is held back until WM_CREATE has been handled, so a window refused there
        // is not marked as shown first.
        w->style = style & ~kWsVisible;
        w->exStyle = exStyle;
        w->thread = GetCurrentThreadId();
        w->parent = parent;
        w->menu = menu;
        w->rect = {x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y, 0, 0};
        // Sizes count from the resolved corner: x 100 with a default width gives left 100 and
        // right 740.
        w->rect.right = w->rect.left + (width == CW_USEDEFAULT ? 640 : width);
        w->rect.bottom = w->rect.top + (height == CW_USEDEFAULT ? 480 : height);
        s.windows.insert(w);
        s.QueueFor(w->thread);
    }
    // The handlers see the caller's own values, with CW_USEDEFAULT not yet replaced and the
    // visible bit included.
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, style, windowName, className, exStyle};
    LPARAM lp = reinterpret_cast<LPARAM>(&cs);
    // A handler may destroy the window itself, so it is looked up between the two messages and
    // WM_CREATE does not go to a freed one. In that case DestroyWindow finds the handle gone and
    // does nothing.
    if (w->proc(w, WM_NCCREATE, 0, lp) == 0 || !IsWindow(w) || w->proc(w, WM_CREATE, 0, lp) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    if (!IsWindow(w)) return nullptr;
    if (style & kWsVisible) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            w->style |= kWsVisible;
            w->visible = true;
        }
        w->proc(w, WM_SHOWWINDOW, 1, 0);
    }
    if (!IsWindow(w)) return nullptr;
    SyncHostWindow(w);
    return w;
}

bool DestroyWindow(HWND hwnd) {
    WindowState& s = State();
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.Live(hwnd) || hwnd->destroying) return false;
        if (hwnd->thread != GetCurrentThreadId()) return false;  // only the owning thread destroys
        // Set under the lock before a message goes out: a second DestroyWindow from a WM_DESTROY
        // handler returns false instead of recursing, and FindWindowA and EnumWindows pass the
        // window over.
        hwnd->destroying = true;
        for (HWND w : s.windows) {
            if (w->parent == hwnd) owned.push_back(w);
        }
    }
    // Windows with this one as parent go first, while its handle is still valid. They were listed
    // beforehand because each call takes the lock and erases from the table walked above.
    for (HWND w : owned) DestroyWindow(w);
    hwnd->proc(hwnd, WM_DESTROY, 0, 0);
    hwnd->proc(hwnd, WM_NCDESTROY, 0, 0);
    bool onHost = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        onHost = !(hwnd->style & WS_CHILD);
    }
    // Told while the handle is still taken, so it cannot name a newer window yet.
    if (onHost) GetBackend().WindowDestroyed(hwnd);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        Remove(s, hwnd);
    }
    // After the handle is gone, so no drawing can make the window a new frame.
    ForgetScreen(hwnd);
    delete hwnd;
    return true;
}

bool IsWindow(HWND hwnd) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.Live(hwnd);
}

uint32_t GetWindowThreadProcessId(HWND hwnd) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.Live(hwnd) ? hwnd->thread : 0;
}

namespace {

LONG_PTR SetSlot(HWND hwnd, int index, LONG_PTR value) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.Live(hwnd)) return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_USERDATA:
        old = hwnd->userData;
        hwnd->userData = value;
        break;
    case GWLP_WNDPROC:
        // A null procedure is refused, so the window keeps the one it has.
        if (!value) return 0;
        old = reinterpret_cast<LONG_PTR>(hwnd->proc);
        hwnd->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_STYLE:
        old = hwnd->style;
        hwnd->style = static_cast<uint32_t>(value);
        // The flag mirrors the style bit: a new style without 0x10000000 marks the window as
        // hidden.
        hwnd->visible = (hwnd->style & kWsVisible) != 0;
        break;
    case GWL_EXSTYLE:
        old = hwnd->exStyle;
        hwnd->exStyle = static_cast<uint32_t>(value);
        break;
    case GWLP_ID:
        old = hwnd->id;
        hwnd->id = value;
        break;
    default: return 0;
    }
    return old;
}

}  // namespace

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    LONG_PTR old = SetSlot(hwnd, index, value);
    if (index == GWL_STYLE || index == GWL_EXSTYLE) SyncHostWindow(hwnd);
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.Live(hwnd)) return 0;
    switch (index) {
    case GWLP_USERDATA: return hwnd->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(hwnd->proc);
    case GWL_STYLE: return hwnd->style;
    case GWL_EXSTYLE: return hwnd->exStyle;
    case GWLP_ID: return hwnd->id;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(hwnd->instance);
    default: return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Commands travel as messages the window can catch at each step: Alt+F4 becomes WM_SYSCOMMAND with
// SC_CLOSE, that becomes WM_CLOSE, and a WM_CLOSE passed on to here destroys the window. Messages
// not named here get 0.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: return 1;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION: return 1;  // a window with nothing to keep lets the session end
    case WM_SYSKEYDOWN:
        // Alt+F4 is the window's close command, whether or not a desktop takes the key first.
        if (wParam == kVkF4) SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
        if ((wParam == static_cast<WPARAM>(VK_MENU) && AltReleasedAlone()) || wParam == kVkF10) {
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam & 0xFF));
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off, as Windows keeps them for its own use:
        // 0xF063 still counts as 0xF060, SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_KEYMENU) RunMenuBarLoop(hwnd, static_cast<char>(lParam & 0xFF), false);
        if ((wParam & 0xFFF0) == SC_MOUSEMENU) RunMenuBarLoop(hwnd, 0, true);
        if ((wParam & 0xFFF0) == SC_RESTORE) ShowWindow(hwnd, SW_RESTORE);
        if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hwnd, SW_MINIMIZE);
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    default: return 0;
    }
}

HWND FindWindowA(const char* className, const char* windowName) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string key = UpperAscii(className);
    // A null filter matches anything. Class names match in any case, titles only exactly; with
    // several matches the first in the table's order is returned.
    for (HWND w : s.windows) {
        if (className && UpperAscii(w->className.c_str()) != key) continue;
        if (windowName && w->title != windowName) continue;
        if (w->destroying) continue;
        return w;
    }
    return nullptr;
}

HWND GetParent(HWND hwnd) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.Live(hwnd) ? hwnd->parent : nullptr;
}

bool EnumWindows(WNDENUMPROC callback, LPARAM param) {
    if (!callback) return false;
    // The walk goes over a copy of the handles, so the callback may create or destroy windows
    // without upsetting the loop.
    std::vector<HWND> top;
    {
        WindowState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (HWND w : s.windows) {
            if (!(w->style & WS_CHILD) && !w->destroying) top.push_back(w);
        }
    }
    for (HWND w : top) {
        if (!callback(w, param)) break;
    }
    // A callback that stops the walk early still gives true; false means there was no callback.
    return true;
}

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(&gDesktop); }

bool SetWindowTextA(HWND hwnd, const char* text) {
    {
        WindowState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.Live(hwnd)) return false;
        hwnd->title = text ? text : "";
    }
    SyncHostWindow(hwnd);
    return true;
}

std::string GetWindowTextA(HWND hwnd) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.Live(hwnd) ? hwnd->title : std::string();
}

std::string GetClassNameA(HWND hwnd) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The name is spelled as at registration, not as it was passed to CreateWindowExA.
    return s.Live(hwnd) ? hwnd->className : std::string();
}

}  // namespace platform
