#pragma once
// Headless menus: every menu the layer tracks is recorded, and answered in
// order from the answers tests give (a command, or keys fed to the menu as a
// user would type them); without an answer the menu is closed.
#include <vector>

#include "platform/backend/Backend.h"

namespace platform {

// The next menu answers this command (it still has to be enabled to count).
void AnswerMenu(UINT command);
// The next menu is driven by these keys: VK_LEFT/UP/RIGHT/DOWN, VK_RETURN, VK_ESCAPE, VK_MENU and
// VK_F10 as keys, anything else as a typed character (a mnemonic).
void AnswerMenuKeys(const std::vector<int>& keys);
// The menus tracked since the last reset, oldest first.
std::vector<MenuTrack> TrackedMenus();
// No answers waiting and nothing recorded.
void ResetMenus();

// The backend's side: records the menu and gives the next answer.
UINT TrackHeadlessMenu(const MenuTrack& track);

}  // namespace platform
