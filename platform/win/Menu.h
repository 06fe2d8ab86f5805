#pragma once
// Menus as data: menu bars and popups built from items, a module's menus
// registered by id (in place of resources), the window's menu bar and its
// system menu.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Window.h"

namespace platform {

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_SEPARATOR = 0x0800;
// GetMenuState's answer for a missing item or menu.
inline constexpr UINT kNoMenuItem = 0xFFFFFFFF;

inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

inline constexpr UINT SC_SIZE = 0xF000;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_MOUSEMENU = 0xF090;
inline constexpr UINT SC_KEYMENU = 0xF100;
inline constexpr UINT SC_RESTORE = 0xF120;
inline constexpr UINT SC_SCREENSAVE = 0xF140;

// An item's text may hold a mnemonic ("&D") and, after a tab, the shortcut shown at the right.
// A separator has MF_SEPARATOR in its state (or id 0, no text and no popup).
struct MenuItem {
    UINT id;
    std::string text;  // Shift-JIS
    HMENU popup;       // null for a command
    UINT state = 0;    // MF_GRAYED, MF_DISABLED, MF_SEPARATOR
};

// A copy of a menu for the host to show: no handles, popups inline.
struct MenuView {
    UINT id = 0;
    std::string text;  // Shift-JIS, as in MenuItem
    UINT state = 0;    // MF_GRAYED, MF_DISABLED, MF_SEPARATOR
    std::vector<MenuView> items;  // a popup's items; empty for a command
    bool popup = false;

    bool Separator() const { return (state & MF_SEPARATOR) != 0; }
    bool Selectable() const { return !Separator() && !(state & (MF_GRAYED | MF_DISABLED)); }
};

HMENU CreateMenu();
// Destroys the menu and its popups.
bool DestroyMenu(HMENU menu);
bool AppendMenuA(HMENU menu, UINT flags, uintptr_t idOrPopup, const char* text);
// Removes an item (and destroys its popup); RemoveMenu keeps the popup.
bool DeleteMenu(HMENU menu, UINT position, UINT flags);
bool RemoveMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
// The item ids in order (tests and the system menu checks).
std::vector<UINT> GetMenuItemIds(HMENU menu);

// Enables (MF_ENABLED) or greys (MF_GRAYED, MF_DISABLED) an item, found by command in the menu
// and its popups or by position; the item's previous MF_GRAYED | MF_DISABLED bits, or -1.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The item's state bits (a popup: MF_POPUP and its item count in bits 8-15), or kNoMenuItem.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The menu as the host shows it; empty for a dead menu.
std::vector<MenuView> SnapshotMenu(HMENU menu);
// The shown menu bar follows the window's menu after a change.
bool DrawMenuBar(HWND hwnd);

// Shows a popup menu at a screen point as a modal loop on the calling (window) thread: the owner
// gets WM_ENTERMENULOOP (wParam 1), WM_INITMENUPOPUP and WM_EXITMENULOOP. With TPM_RETURNCMD the
// chosen command is returned (0: none); otherwise it is posted as WM_COMMAND and 1 returned when
// one was chosen. Greyed items and separators are never chosen.
int TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* unused);
// The menu-bar loop that DefWindowProcA runs for SC_KEYMENU (lParam: the mnemonic typed with Alt,
// 0 for Alt or F10 alone) and SC_MOUSEMENU: WM_ENTERMENULOOP (wParam 0), WM_INITMENU, then the
// host's tracking, WM_EXITMENULOOP, and the chosen command posted as WM_COMMAND.
void RunMenuBarLoop(HWND hwnd, char mnemonic, bool byMouse);

// Makes a menu loadable by (module, id); each LoadMenuA returns a fresh copy.
void RegisterMenuResource(HINSTANCE module, uint16_t id, const std::vector<MenuItem>& items);
HMENU LoadMenuA(HINSTANCE module, uintptr_t id);

// The window's menu bar (null removes it; the old bar is not destroyed).
bool SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
// The window's own copy of the system menu (restore, move, size, minimise, maximise, close);
// revert true puts the standard one back and returns null.
HMENU GetSystemMenu(HWND hwnd, bool revert);

}  // namespace platform
