#pragma once
// What a backend's event pump feeds into the platform layer, on its window
// thread. The user's actions (KeyEvent ...) do what the window system does:
// the state tables first (key state, DirectInput devices, cursor), then the
// window message to the window (none for a null window). The table setters
// below them are the single steps, for a host that reports state directly.
// Other host events (a close button, activation, a user's move) are posted to
// the window as its messages.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/InputSource.h"
#include "platform/win/Window.h"

namespace platform {

// ---- The user's actions ----
// A key (DIK scan code) goes down or up; down again while down is an auto-repeat (lParam bit 30
// set). WM_SYSKEYDOWN / WM_SYSKEYUP while Alt is down, and for F10. A key that types into an open input method
// (toInputMethod) goes down as VK_PROCESSKEY, so its character is not made twice: the input
// method's text comes through CommitImeText.
void KeyEvent(HWND hwnd, uint8_t scanCode, bool down, bool toInputMethod = false);
// A key that went down while no window of ours had the keyboard (with another program, or with
// none) and that the desktop reports to us: held from now on, but it posts nothing, and its
// release alone opens no menu.
void KeyPressedElsewhere(uint8_t scanCode);
// The keyboard left the window of ours that had it: to another program, or for a moment to the
// desktop's key shortcut that took the keys pressed meanwhile (a window manager's Alt+Tab). The Alt
// down now opens no menu when it comes up: its chord went elsewhere.
void KeyboardTakenAway();
// Whether the last Alt press went up without another key pressed meanwhile (it opens the menu bar).
bool AltReleasedAlone();
// Buttons 0 left, 1 right, 2 middle; others are ignored.
void MouseButtonEvent(HWND hwnd, int button, bool down);
// One WM_MOUSEWHEEL with the delta in the high word of wParam (120 per notch).
void MouseWheelEvent(HWND hwnd, int16_t delta);
// The user moved the pointer to a screen point (also DirectInput movement). Posts no message, but
// ends event waits as all input here does (win/Message.h HostInputCount).
void MouseMoveEvent(int screenX, int screenY);
// The program became active (the keyboard went to one of its windows while none of them had it)
// or inactive (the keyboard went to no window of it): WM_ACTIVATEAPP to each of its top-level
// windows. A focus moving between its own windows is neither.
void ActivateAppEvent(bool active);
// The pointer moved over the window's client area, or was put there: WM_SETCURSOR, so the window
// sets the shape it wants there.
void PointerOverClientEvent(HWND hwnd);
// Typed or composed text arrives through CommitImeText below.
// Files dropped on the window at a client point (host paths, UTF-8): one WM_DROPFILES with a drop
// record (win/DropFiles.h) when the window accepts files. A name with no Shift-JIS form or with
// control characters is left out with a line on stderr; with none left nothing is posted.
void DropFilesEvent(HWND hwnd, const std::vector<std::string>& hostPaths, int clientX, int clientY);

// ---- Key state ----
// The key went down (each auto-repeat too) or up. A press that was up flips the key's toggle.
void SetKeyDown(int vk, bool down);
// The host's lock-key toggle.
void SetKeyToggle(int vk, bool on);
// Every key up, no toggles, no pending presses (focus loss).
void ResetKeyState();

// ---- DirectInput devices ----
// A key (DIK scan code) went down or up. Keeps the virtual-key table in step: a virtual key
// shared by several scan codes is down while any of them is.
void SetScanCodeDown(uint8_t scanCode, bool down);
void AddMouseMotion(int32_t dx, int32_t dy);
// Buttons 0 left, 1 right, 2 middle, 3 fourth; the first three also feed VK_LBUTTON ... VK_MBUTTON.
void SetMouseButton(int button, bool down);
void AddMouseWheel(int32_t delta);
// Plugs a joystick into the first free index (returns it) or -1 when all 16 are taken.
int AttachJoystick(const JoystickSpec& spec);
void DetachJoystick(int index);
void SetJoystickAxes(int index, int32_t x, int32_t y);
void SetJoystickButton(int index, int button, bool down);
// The first hat switch: hundredths of a degree clockwise from up (0 ... 35999), or kPovCentred.
void SetJoystickPov(int index, uint32_t pov);
// The main window holds (or lost) the input focus; foreground devices lose their acquisition.
void SetInputFocus(bool focused);
// Nothing held, no joysticks, focus held, every key up.
void ResetInputSource();

// ---- Cursor ----
// The user moved the cursor to a screen point.
void MoveCursorTo(int x, int y);
// Show count 0, arrow shape, position (0, 0), no module cursors.
void ResetCursor();

// ---- Input method ----
struct ImeComposition {
    std::string text;  // CP932
    uint32_t firstClauseEnd = 0;
    int32_t cursor = 0;
    int32_t deltaStart = 0;
};
// The composition shown in the window's context; empty text ends it.
void SetImeComposition(HWND hwnd, const ImeComposition& composition);
// Ends the composition and posts the CP932 bytes to the window as WM_CHAR messages, one per byte.
void CommitImeText(HWND hwnd, const std::string& cp932);
// The user switched the input method's modes for the window's context (conversion: native 0x01,
// katakana 0x02, full shape 0x08, roman 0x10, no conversion 0x100; sentence: plural clause 0x01,
// single 0x02, automatic 0x04, phrase prediction 0x08).
void SetImeConversionStatus(HWND hwnd, uint32_t conversion, uint32_t sentence);
// Forgets every window's input context.
void ResetImeContexts();

}  // namespace platform
