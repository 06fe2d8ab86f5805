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

inline constexpr UINT SC_SIZE = 0xF000;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_KEYMENU = 0xF100;
inline constexpr UINT SC_RESTORE = 0xF120;
inline constexpr UINT SC_SCREENSAVE = 0xF140;

struct MenuItem {
    UINT id;
    std::string text;  // Shift-JIS
    HMENU popup;       // null for a command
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
