#pragma once
// Windows, window classes and window procedures. A window belongs to the
// thread that created it; its procedure runs only on that thread (sends from
// other threads are carried over, see Message.h). Every slot that may carry a
// pointer (wParam, lParam, user data, procedures) is pointer-sized.
#include <cstdint>
#include <string>

#include "platform/win/KeyState.h"

namespace platform {

struct WindowObject;
struct MenuObject;
using HWND = WindowObject*;
using HMENU = MenuObject*;
using HINSTANCE = void*;
using HICON = void*;
using HBRUSH = void*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using ATOM = uint16_t;

struct POINT {
    int32_t x;
    int32_t y;
};
struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    bool operator==(const RECT&) const = default;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSEXA {
    UINT style;
    WNDPROC lpfnWndProc;
    HINSTANCE hInstance;
    HICON hIcon;
    const void* hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
    HICON hIconSm;
};

struct CREATESTRUCTA {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int32_t cy;
    int32_t cx;
    int32_t y;
    int32_t x;
    uint32_t style;
    const char* lpszName;
    const char* lpszClass;
    uint32_t dwExStyle;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_DISPLAYCHANGE = 0x007E;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Registers a class; 0 when the name is taken or the procedure is missing. Names compare case-insensitively.
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
// Removes a class; false while it is unknown.
bool UnregisterClassA(const char* className, HINSTANCE instance);
// Creates a window on the calling thread: WM_NCCREATE (0 refuses) then WM_CREATE (-1 refuses), with a
// CREATESTRUCTA in lParam; shown when WS_VISIBLE is in the style. Null on failure.
HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* windowName, uint32_t style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Destroys the window and its owned windows on their thread: WM_DESTROY, WM_NCDESTROY; its posted messages go.
bool DestroyWindow(HWND hwnd);
// True while hwnd names a live window.
bool IsWindow(HWND hwnd);
// The id of the thread that owns the window (0 for none).
uint32_t GetWindowThreadProcessId(HWND hwnd);
// Sets a pointer-sized window slot (GWLP_USERDATA, GWLP_WNDPROC, GWL_STYLE, GWL_EXSTYLE, GWLP_ID); returns the old
// value.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
// Calls a (subclassed) procedure directly.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The default handling: WM_CLOSE destroys the window, WM_NCCREATE accepts, the rest answer 0.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The first live window of that class (and title, when given); null when none. Case-insensitive class.
HWND FindWindowA(const char* className, const char* windowName);
// The owner given at creation.
HWND GetParent(HWND hwnd);
// Stands for the desktop: a valid owner for boxes, never a real window.
HWND GetDesktopWindow();
bool SetWindowTextA(HWND hwnd, const char* text);
std::string GetWindowTextA(HWND hwnd);
// The class name the window was created with.
std::string GetClassNameA(HWND hwnd);

// The live top-level windows (not WS_CHILD), oldest handle order not promised;
// the callback runs without the window lock and stops the walk by returning false.
using WNDENUMPROC = bool (*)(HWND, LPARAM);
bool EnumWindows(WNDENUMPROC callback, LPARAM param);

}  // namespace platform
