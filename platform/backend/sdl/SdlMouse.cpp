#include "platform/backend/sdl/SdlMouse.h"

#include <cstdio>
#include <utility>

#include "platform/backend/HostEvents.h"
#include "platform/win/KeyState.h"
#include "platform/win/Message.h"

namespace platform::sdl {
namespace {

constexpr WPARAM kMkLButton = 0x1, kMkRButton = 0x2, kMkShift = 0x4, kMkControl = 0x8, kMkMButton = 0x10;

// Mouse-message key flags from the state tables.
WPARAM MouseKeyFlags() {
    WPARAM flags = 0;
    if (GetKeyState(VK_LBUTTON) & 0x8000) flags |= kMkLButton;
    if (GetKeyState(VK_RBUTTON) & 0x8000) flags |= kMkRButton;
    if (GetKeyState(VK_MBUTTON) & 0x8000) flags |= kMkMButton;
    if (GetKeyState(VK_SHIFT) & 0x8000) flags |= kMkShift;
    if (GetKeyState(VK_CONTROL) & 0x8000) flags |= kMkControl;
    return flags;
}

}  // namespace

void SdlMouse::Warp(int x, int y) {
    std::lock_guard<std::mutex> lock(mutex_);
    warp_ = {true, x, y};
}

void SdlMouse::Capture(HWND hwnd) {
    std::lock_guard<std::mutex> lock(mutex_);
    capture_ = {true, hwnd};
}

void SdlMouse::ApplyPending() {
    WarpRequest warp;
    CaptureRequest capture;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        warp = std::exchange(warp_, WarpRequest());
        capture = std::exchange(capture_, CaptureRequest());
    }
    if (cursorChanged_.exchange(false)) ApplyCursor();
    if (warp.pending) ApplyWarp(warp.x, warp.y);
    // SDL captures for the window with the keyboard focus, which is the engine's window here.
    if (capture.pending && SDL_CaptureMouse(capture.hwnd ? SDL_TRUE : SDL_FALSE) != 0 && capture.hwnd) {
        std::fprintf(stderr, "pellmark: the mouse cannot be captured (%s)\n", SDL_GetError());
    }
}

void SdlMouse::Release() {
    for (auto& [id, cursor] : cursors_) SDL_FreeCursor(cursor);
    for (auto& [shape, cursor] : colourCursors_) SDL_FreeCursor(cursor);
    cursors_.clear();
    colourCursors_.clear();
}

void SdlMouse::Moved(Uint32 windowId, int x, int y) {
    HWND hwnd = windows_.HwndOf(windowId);
    if (!hwnd) return;
    const Shown& s = windows_.At(hwnd);
    const RECT& c = s.host.client;
    y -= s.strip;
    // As the desktop does, the window is asked for its shape before each move over its client.
    if (y >= 0) PointerOverClientEvent(hwnd);
    MouseMoveEvent(c.left + x, c.top + y);
    PostMessageA(hwnd, WM_MOUSEMOVE, MouseKeyFlags(), PointLParam(x, y));
}

void SdlMouse::Button(const SDL_MouseButtonEvent& b) {
    static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    int button = -1;
    switch (b.button) {
    case SDL_BUTTON_LEFT: button = 0; break;
    case SDL_BUTTON_RIGHT: button = 1; break;
    case SDL_BUTTON_MIDDLE: button = 2; break;
    case SDL_BUTTON_X1: button = 3; break;
    default: return;
    }
    bool down = b.type == SDL_MOUSEBUTTONDOWN;
    HWND hwnd = windows_.HwndOf(b.windowID);
    const int strip = hwnd ? windows_.At(hwnd).strip : 0;
    if (hwnd && b.y < strip) {
        // A click on the bar opens it; the loop starts at the item clicked.
        if (down && button == 0) {
            barClickX_ = b.x;
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, PointLParam(b.x, b.y));
        }
        return;
    }
    if (hwnd) Moved(b.windowID, b.x, b.y);
    SetMouseButton(button, down);
    if (hwnd && button < 3) {
        PostMessageA(hwnd, down ? kDown[button] : kUp[button], MouseKeyFlags(), PointLParam(b.x, b.y - strip));
    }
}

void SdlMouse::ApplyCursor() {
    SDL_ShowCursor(IsCursorShown() ? SDL_ENABLE : SDL_DISABLE);
    static const std::pair<uint32_t, SDL_SystemCursor> kSystem[] = {
        {IDC_ARROW, SDL_SYSTEM_CURSOR_ARROW},
        {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM},
        {IDC_WAIT, SDL_SYSTEM_CURSOR_WAIT},
        {IDC_CROSS, SDL_SYSTEM_CURSOR_CROSSHAIR},
        {IDC_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
        {IDC_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW},
        {IDC_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
        {IDC_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},
        {IDC_SIZEALL, SDL_SYSTEM_CURSOR_SIZEALL},
        {IDC_NO, SDL_SYSTEM_CURSOR_NO},
        {IDC_APPSTARTING, SDL_SYSTEM_CURSOR_WAITARROW},
    };
    HCURSOR shape = GetCursor();
    if (shape && shape->image) {
        SDL_Cursor*& colour = colourCursors_[shape];
        if (!colour) colour = MakeColourCursor(*shape->image);
        if (colour) {
            SDL_SetCursor(colour);
            return;
        }
    }
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    for (const auto& [win, sdl] : kSystem) {
        if (shape == LoadCursorA(nullptr, win)) id = sdl;
    }
    SDL_Cursor*& cursor = cursors_[id];
    if (!cursor) cursor = SDL_CreateSystemCursor(id);
    if (cursor) SDL_SetCursor(cursor);
}

SDL_Cursor* SdlMouse::MakeColourCursor(const CursorImage& c) {
    SDL_Surface* surface = PictureSurface(c.image);
    if (!surface) return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, c.hotX, c.hotY);
    SDL_FreeSurface(surface);
    if (!cursor) std::fprintf(stderr, "pellmark: colour cursor not made (%s)\n", SDL_GetError());
    return cursor;
}

void SdlMouse::ApplyWarp(int x, int y) {
    for (auto& [hwnd, s] : windows_.All()) {
        const RECT& c = s.host.client;
        if (s.window && x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
            // The picture sits below the bar's strip, scaled in full screen: the
            // renderer's logical points are what mouse events come back in.
            int wx = x - c.left, wy = y - c.top + s.strip;
            if (s.renderer) SDL_RenderLogicalToWindow(s.renderer, float(wx), float(wy), &wx, &wy);
            SDL_WarpMouseInWindow(s.window, wx, wy);
            // A pointer put where it already is moves nothing on the server: the window is asked
            // for its shape all the same, which is how a new shape shows at once.
            PointerOverClientEvent(hwnd);
            return;
        }
    }
    SDL_WarpMouseGlobal(x, y);
}

}  // namespace platform::sdl
