#pragma once
// How a menu responds to the keyboard and the mouse while it is open: which
// popups are open, which item is highlighted, and what was chosen. Kept apart
// from drawing so every host drives the same rules.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/Menu.h"

namespace platform {

// An item's text split for drawing: the label without '&', the shortcut after a tab, and the
// mnemonic (upper-cased ASCII, 0 for none) with its byte offset in the label.
struct MenuLabel {
    std::string label;
    std::string shortcut;
    char mnemonic = 0;
    size_t mnemonicAt = 0;
};
MenuLabel ParseMenuText(const std::string& text);

class MenuNavigator {
public:
    enum class Outcome { Open, Chosen, Closed };
    struct Level {
        const std::vector<MenuView>* items;
        int selected;  // -1: none highlighted
    };

    // A bar opens with its first item highlighted, or, with a mnemonic, that item's popup open
    // (a bar command with it is chosen at once: see Result()). A popup opens on its first item.
    MenuNavigator(std::vector<MenuView> items, bool bar, char mnemonic = 0);
    MenuNavigator(const MenuNavigator&) = delete;
    MenuNavigator& operator=(const MenuNavigator&) = delete;

    // VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN, VK_ESCAPE; VK_MENU and F10 close.
    Outcome Key(int vk);
    // A typed character: the item of the open level with that mnemonic.
    Outcome Char(char c);
    // A click on an item of an open level; index -1 (or a level not open) is outside the menus.
    Outcome Click(size_t level, int index);
    // The pointer over an item: highlights it; over the bar it moves an open popup along.
    void Hover(size_t level, int index);

    Outcome Result() const { return outcome_; }
    // The chosen command once Result() is Chosen, else 0.
    UINT Chosen() const { return chosen_; }
    bool IsBar() const { return bar_; }
    // The bar or popup first, then each open popup.
    const std::vector<Level>& Levels() const { return levels_; }

private:
    Outcome Activate(size_t level, int index, bool fromKey);
    void OpenSelected();
    void MoveBar(int step);
    int Step(const Level& level, int from, int step) const;
    Outcome Choose(UINT id);

    std::vector<MenuView> items_;
    std::vector<Level> levels_;
    bool bar_;
    // A popup was opened from the bar: moving along the bar opens each item's popup.
    bool dropped_ = false;
    Outcome outcome_ = Outcome::Open;
    UINT chosen_ = 0;
};

}  // namespace platform
