/*
 * Keeps the placement, visibility and stacking of windows in the shared window table and derives
 * client areas by taking frame insets off the stored rectangle. Showing, moving and sizing follow
 * one path: change the record under the mutex, release it, send the window its message, then hand
 * the backend a fresh snapshot through SyncHostWindow. The lock must be released before the send,
 * because a window procedure may call back into these functions. NoteHostMove is the opposite
 * direction, from host to record, and so sends nothing.
 */
#include "platform/win/WindowGeometry.h"

#include "platform/backend/Backend.h"
#include "platform/win/Menu.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowInternal.h"

namespace platform {
namespace {

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

Insets FrameInsets(uint32_t style, bool hasMenu, uint32_t exStyle) {
    Insets in;
    int side = 0;
    if (style & WS_THICKFRAME) {
        side = GetSystemMetrics(SM_CXFRAME);
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        // WS_CAPTION contains the WS_DLGFRAME bit, so a captioned window without WS_THICKFRAME
        // gets its side width here, not from WS_BORDER.
        side = GetSystemMetrics(SM_CXDLGFRAME);
    } else if (style & WS_BORDER) {
        side = GetSystemMetrics(SM_CXBORDER);
    }
    if (exStyle & WS_EX_CLIENTEDGE) side += 2;
    in.left = in.right = in.top = in.bottom = side;
    // WS_CAPTION is two bits and both must be set; a plain nonzero test would give a caption to a
    // window that has only WS_BORDER.
    if ((style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION);
    if (hasMenu) in.top += GetSystemMetrics(SM_CYMENU);
    return in;
}

// Runs f on a live window under the lock; false when hwnd is not one.
template <class F>
bool WithWindow(HWND hwnd, F f) {
    WindowState& s = State();
    // The mutex is not recursive: f, and whatever it calls (GetSystemMetrics, SnapshotMenu), must
    // not take it again.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.Live(hwnd)) return false;
    f(s, hwnd);
    return true;
}

}  // namespace

void SyncHostWindow(HWND hwnd) {
    HostWindow host;
    WithWindow(hwnd, [&](WindowState&, HWND w) {
        // Leaves host.hwnd unset, which the check after the lock uses to skip the backend call for
        // child windows and those being destroyed.
        if (w->destroying || (w->style & WS_CHILD)) return;
        Insets in = FrameInsets(w->style, w->menu != nullptr, w->exStyle);
        host.hwnd = w;
        host.title = w->title;
        host.icon = w->icon;
        host.frame = w->rect;
        host.client = {w->rect.left + in.left, w->rect.top + in.top, w->rect.right - in.right,
                       w->rect.bottom - in.bottom};
        host.style = w->style;
        host.exStyle = w->exStyle | (w->topmost ? WS_EX_TOPMOST : 0);
        host.visible = w->visible;
        host.minimized = w->minimized;
        if (w->menu) host.menuBar = SnapshotMenu(w->menu);
        host.owner = w->parent;
    });
    if (host.hwnd) GetBackend().WindowChanged(host);
}

bool AdjustWindowRectEx(RECT* rect, uint32_t style, bool hasMenu, uint32_t exStyle) {
    if (!rect) return false;
    // With sides of 4, a caption of 20 and no menu, a client of (0, 0, 640, 480) becomes (-4, -24,
    // 644, 484): the origin shifts too, so the window size is the difference, 648 by 508.
    Insets in = FrameInsets(style, hasMenu, exStyle);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return true;
}

bool ShowWindow(HWND hwnd, int command) {
    bool was = false;
    bool changed = false;
    WithWindow(hwnd, [&](WindowState&, HWND w) {
        was = w->visible;
        bool show = command != SW_HIDE;
        changed = was != show;
        w->visible = show;
        w->minimized = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED;
        // Both bits are cleared and then set from the two flags, so style agrees with visible and
        // minimized while the other style bits survive.
        w->style =
            (w->style & ~(WS_VISIBLE | WS_MINIMIZE)) | (show ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0);
    });
    // Sent only on a real change of visibility. The sync comes afterwards so that it picks up
    // whatever the procedure did to the window.
    if (changed) SendMessageA(hwnd, WM_SHOWWINDOW, command != SW_HIDE ? 1 : 0, 0);
    SyncHostWindow(hwnd);
    return was;
}

bool IsWindowVisible(HWND hwnd) {
    bool v = false;
    WithWindow(hwnd, [&](WindowState&, HWND w) { v = w->visible; });
    return v;
}

bool IsIconic(HWND hwnd) {
    bool v = false;
    WithWindow(hwnd, [&](WindowState&, HWND w) { v = w->minimized; });
    return v;
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect) return false;
    return WithWindow(hwnd, [&](WindowState&, HWND w) { *rect = w->rect; });
}

bool GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect) return false;
    return WithWindow(hwnd, [&](WindowState&, HWND w) {
        Insets in = FrameInsets(w->style, w->menu != nullptr, w->exStyle);
        // May go negative when the frame is larger than the window: a height of 20 less insets of
        // 24 and 4 gives -8, which is reported as 0.
        int width = w->rect.right - w->rect.left - in.left - in.right;
        int height = w->rect.bottom - w->rect.top - in.top - in.bottom;
        *rect = {0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
    });
}

bool ClientToScreen(HWND hwnd, POINT* point) {
    if (!point) return false;
    return WithWindow(hwnd, [&](WindowState&, HWND w) {
        Insets in = FrameInsets(w->style, w->menu != nullptr, w->exStyle);
        point->x += w->rect.left + in.left;
        point->y += w->rect.top + in.top;
    });
}

bool NoteHostMove(HWND hwnd, int x, int y) {
    return WithWindow(hwnd, [&](WindowState&, HWND w) {
        // Works back from the client origin to the frame and keeps the size. With insets of 4 left
        // and 24 top, a 648 by 508 window whose client lands at (200, 100) is stored as (196, 76,
        // 844, 584).
        Insets in = FrameInsets(w->style, w->menu != nullptr, w->exStyle);
        const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
        w->rect = {x - in.left, y - in.top, x - in.left + width, y - in.top + height};
    });
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool) {
    bool ok = WithWindow(hwnd, [&](WindowState&, HWND w) { w->rect = {x, y, x + width, y + height}; });
    // lParam carries no position data, so a handler has to read the new rectangle with
    // GetWindowRect.
    if (ok) SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, 0);
    SyncHostWindow(hwnd);
    return ok;
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    bool ok = WithWindow(hwnd, [&](WindowState&, HWND w) {
        // The size is taken before left and top change, so a move alone keeps it: (10, 10, 110,
        // 60) moved to (50, 50) with SWP_NOSIZE becomes (50, 50, 150, 100).
        int width = w->rect.right - w->rect.left;
        int height = w->rect.bottom - w->rect.top;
        if (!(flags & SWP_NOMOVE)) {
            w->rect.left = x;
            w->rect.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            width = cx;
            height = cy;
        }
        w->rect.right = w->rect.left + width;
        w->rect.bottom = w->rect.top + height;
        if (!(flags & SWP_NOZORDER)) {
            // Only the two topmost markers have an effect here. The flag and the style bit change
            // together because IsTopmost accepts either one.
            if (insertAfter == HWND_TOPMOST) {
                w->topmost = true;
                w->exStyle |= WS_EX_TOPMOST;
            } else if (insertAfter == HWND_NOTOPMOST) {
                w->topmost = false;
                w->exStyle &= ~WS_EX_TOPMOST;
            }
        }
    });
    if (ok) SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, 0);
    SyncHostWindow(hwnd);
    return ok;
}

bool IsTopmost(HWND hwnd) {
    bool v = false;
    WithWindow(hwnd, [&](WindowState&, HWND w) { v = w->topmost || (w->exStyle & WS_EX_TOPMOST); });
    return v;
}

bool SetForegroundWindow(HWND hwnd) {
    const bool ok = WithWindow(hwnd, [&](WindowState& s, HWND w) {
        s.foreground = w;
        // Counts up even when w is already the foreground window.
        ++w->raises;
    });
    if (ok) SyncHostWindow(hwnd);
    return ok;
}

HWND GetForegroundWindow() {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.foreground;
}

bool EnableWindow(HWND hwnd, bool enable) {
    bool wasDisabled = false;
    WithWindow(hwnd, [&](WindowState&, HWND w) {
        // The result is the earlier state, not success: true if the window was disabled, false if
        // it was enabled or is not live.
        wasDisabled = !w->enabled;
        w->enabled = enable;
    });
    return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
    bool v = false;
    WithWindow(hwnd, [&](WindowState&, HWND w) { v = w->enabled; });
    return v;
}

bool InvalidateRect(HWND hwnd, const RECT*, bool) {
    // These are handled apart because WithWindow accepts only live windows from the table.
    if (hwnd == nullptr || hwnd == GetDesktopWindow()) {
        WindowState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.desktopInvalidations;
        return true;
    }
    return WithWindow(hwnd, [&](WindowState&, HWND w) { ++w->invalidations; });
}

HWND GetWindow(HWND hwnd, UINT command) {
    if (command != GW_CHILD) return nullptr;
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.Live(hwnd)) return nullptr;
    for (HWND w : s.windows) {
        // parent also holds the owner of a top-level window, so WS_CHILD is what tells a child
        // from an owned window.
        if (w->parent == hwnd && (w->style & WS_CHILD)) return w;
    }
    return nullptr;
}

}  // namespace platform
