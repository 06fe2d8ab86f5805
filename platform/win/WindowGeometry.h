#pragma once
// Window styles, showing, placement and the window's menu bar. Styles map to
// a framed window (caption, frame), a borderless popup (full screen) and the
// topmost layer; sizes of frames come from the system metrics.
#include <cstdint>

#include "platform/win/Window.h"

namespace platform {

inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));

// Adds the frame, caption and menu bar that style and hasMenu call for around a client rectangle.
bool AdjustWindowRectEx(RECT* rect, uint32_t style, bool hasMenu, uint32_t exStyle);
// Shows or hides (SW_*); returns whether it was visible before. Minimising keeps it visible and sets WS_MINIMIZE.
bool ShowWindow(HWND hwnd, int command);
bool IsWindowVisible(HWND hwnd);
bool IsIconic(HWND hwnd);
// The frame rectangle in screen coordinates.
bool GetWindowRect(HWND hwnd, RECT* rect);
// The client rectangle, (0, 0, width, height): the frame less what the style and menu add.
bool GetClientRect(HWND hwnd, RECT* rect);
// Client (0, 0) in screen coordinates, added to the point.
bool ClientToScreen(HWND hwnd, POINT* point);
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
// The desktop moved the window (a window manager framing it, the player dragging it): its client
// area now starts at (x, y) on the screen. Only the record follows; the host is not told again.
bool NoteHostMove(HWND hwnd, int x, int y);
// Moves, sizes and changes the z-order (HWND_TOPMOST / HWND_NOTOPMOST) as the flags allow.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// True when the window is in the topmost layer.
bool IsTopmost(HWND hwnd);
bool SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
// Marks (part of) the window for repainting; the desktop window is accepted.
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
inline constexpr UINT GW_CHILD = 5;
// GW_CHILD: the first window created with hwnd as parent.
HWND GetWindow(HWND hwnd, UINT command);

}  // namespace platform
