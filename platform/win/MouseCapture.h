#pragma once
// Mouse capture: while a window holds it, the mouse's moves and buttons go to
// that window wherever the pointer is, so a drag that leaves the window still
// ends in it.
#include "platform/win/Window.h"

namespace platform {

inline constexpr UINT WM_CAPTURECHANGED = 0x0215;

// The window takes the mouse; the previous holder (returned) gets WM_CAPTURECHANGED with the new
// one in lParam. A window that is not live takes nothing (null returned).
HWND SetCapture(HWND hwnd);
// No window holds the mouse any more; the holder gets WM_CAPTURECHANGED. False when none held it.
bool ReleaseCapture();
// The live window holding the mouse, or null.
HWND GetCapture();

}  // namespace platform
