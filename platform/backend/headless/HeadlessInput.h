#pragma once
// Input as tests inject it: each call is the user's action as the host's
// event pump would report it (backend/HostEvents.h, whose single steps tests
// may call as well).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/HostEvents.h"
#include "platform/win/Window.h"

namespace platform {

class HeadlessInput {
public:
    // A key (DIK scan code) goes down; calling it again while the key is down
    // is an auto-repeat (lParam bit 30 set). WM_SYSKEYDOWN while Alt is down.
    static void KeyDown(HWND hwnd, uint8_t scanCode) { KeyEvent(hwnd, scanCode, true); }
    static void KeyUp(HWND hwnd, uint8_t scanCode) { KeyEvent(hwnd, scanCode, false); }
    // Buttons 0 left, 1 right, 2 middle.
    static void MouseButton(HWND hwnd, int button, bool down) { MouseButtonEvent(hwnd, button, down); }
    // One message with the delta in the high word of wParam (120 per notch).
    static void MouseWheel(HWND hwnd, int16_t delta) { MouseWheelEvent(hwnd, delta); }
    // The user moves the cursor to a screen point (also DirectInput movement).
    static void MoveMouse(int screenX, int screenY) { MouseMoveEvent(screenX, screenY); }
    // Committed IME text: WM_CHAR per CP932 byte.
    static void TypeText(HWND hwnd, const std::string& cp932) { CommitImeText(hwnd, cp932); }
    // The user switched the input method's conversion and sentence modes.
    static void SetImeModes(HWND hwnd, uint32_t conversion, uint32_t sentence) {
        SetImeConversionStatus(hwnd, conversion, sentence);
    }
    // Host files (UTF-8 paths) dropped on the window at a client point.
    static void DropFiles(HWND hwnd, const std::vector<std::string>& hostPaths, int x = 0, int y = 0) {
        DropFilesEvent(hwnd, hostPaths, x, y);
    }
    // The keyboard goes to the window, or to no window of the program (null), as the desktop
    // reports a focus change: WM_ACTIVATE and WM_KILLFOCUS to the window that had it, WM_ACTIVATE
    // and WM_SETFOCUS to the one that gets it, and WM_ACTIVATEAPP to every top-level window when
    // the program becomes active or inactive.
    static void Focus(HWND hwnd);
    // The pointer moves over the window's client area to a screen point: WM_SETCURSOR to it, then
    // the move.
    static void MoveMouseOver(HWND hwnd, int screenX, int screenY) {
        PointerOverClientEvent(hwnd);
        MouseMoveEvent(screenX, screenY);
    }
    // Everything released, no joysticks, focus held, cursor at (0, 0), no warps; no window of the
    // program has the keyboard.
    static void Reset();
};

}  // namespace platform
