/*
 * Turns keys, typed letters, clicks and pointer moves into a walk through a menu tree, without
 * drawing. levels_ is the stack of open menus, with the bar or the first popup at the bottom and
 * the innermost popup on top; each level has a selected index, or -1 for none. Input is handled
 * while the outcome is Open; once it is Chosen or Closed, further input changes nothing. dropped_
 * remembers that a bar popup was opened, so moving along the bar opens the next one.
 */
#include "platform/win/MenuNavigator.h"

#include <utility>

#include "platform/text/ShiftJis.h"
#include "platform/win/KeyState.h"

namespace platform {

namespace {

constexpr int kVkF10 = 0x79;

// Only a to z change; bytes of two-byte characters and other letters pass through.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Splits off the shortcut at the first tab, then strips the mnemonic marks. "Save &As\tF12" gives
// label "Save As", shortcut "F12", mnemonic 'A' and mnemonicAt 5, a byte offset into the stripped
// label.
MenuLabel ParseMenuText(const std::string& text) {
    MenuLabel out;
    const size_t tab = text.find('\t');
    const std::string label = text.substr(0, tab);
    if (tab != std::string::npos) out.shortcut = text.substr(tab + 1);
    for (size_t i = 0; i < label.size(); ++i) {
        const auto b = static_cast<uint8_t>(label[i]);
        // Both bytes are copied as a pair, so a trail byte is not examined as a character of its
        // own.
        if (IsDBCSLeadByte(b) && i + 1 < label.size()) {
            out.label.append(label, i, 2);
            ++i;
            continue;
        }
        // An ampersand at the very end has nothing to mark and stays in the label.
        if (label[i] == '&' && i + 1 < label.size()) {
            ++i;
            // "&&" is a literal ampersand; the first other "&x" names the mnemonic.
            if (label[i] != '&' && out.mnemonic == 0) {
                out.mnemonic = UpperAscii(label[i]);
                out.mnemonicAt = out.label.size();
            }
        }
        out.label.push_back(label[i]);
    }
    return out;
}

MenuNavigator::MenuNavigator(std::vector<MenuView> items, bool bar, char mnemonic)
    : items_(std::move(items)), bar_(bar) {
    // Levels point into items_, so that tree must not change while they exist. Starting from -1
    // with step 1 selects the first item that is no separator.
    levels_.push_back({&items_, Step({&items_, -1}, -1, 1)});
    if (bar_) {
        if (mnemonic != 0) Char(mnemonic);
    } else if (levels_[0].selected < 0) {
        // A popup with nothing but separators, or no items, closes at once; a bar stays open.
        outcome_ = Outcome::Closed;
    }
}

int MenuNavigator::Step(const Level& level, int from, int step) const {
    const int n = static_cast<int>(level.items->size());
    if (n == 0) return -1;
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        // Adding n keeps the index from going negative: with 3 items, one step back from 0 gives
        // 2. Greyed items can be selected; only separators are skipped.
        i = ((i + step) % n + n) % n;
        if (!(*level.items)[static_cast<size_t>(i)].Separator()) return i;
    }
    return -1;
}

MenuNavigator::Outcome MenuNavigator::Choose(UINT id) {
    outcome_ = Outcome::Chosen;
    chosen_ = id;
    return outcome_;
}

void MenuNavigator::OpenSelected() {
    const Level& top = levels_.back();
    if (top.selected < 0) return;
    const MenuView& item = (*top.items)[static_cast<size_t>(top.selected)];
    if (!item.popup || (item.state & (MF_GRAYED | MF_DISABLED))) return;
    Level next{&item.items, -1};
    next.selected = Step(next, -1, 1);
    if (bar_ && levels_.size() == 1) dropped_ = true;
    // This may move the stack in memory, so top must not be used afterwards. next is unaffected,
    // as it points into the item tree.
    levels_.push_back(next);
}

void MenuNavigator::MoveBar(int step) {
    levels_.resize(1);
    levels_[0].selected = Step(levels_[0], levels_[0].selected, step);
    // dropped_ stays set when the new bar item is a plain command, so the popup of the item after
    // it opens again.
    if (dropped_) OpenSelected();
}

MenuNavigator::Outcome MenuNavigator::Activate(size_t level, int index, bool fromKey) {
    // Closes the popups below this level. The caller must have checked level and index. A greyed
    // command ends up selected, but the menu stays open.
    levels_.resize(level + 1);
    levels_[level].selected = index;
    const MenuView& item = (*levels_[level].items)[static_cast<size_t>(index)];
    if (item.popup) {
        OpenSelected();
        return outcome_;
    }
    if (item.Selectable()) return Choose(item.id);
    return outcome_;
}

MenuNavigator::Outcome MenuNavigator::Key(int vk) {
    if (outcome_ != Outcome::Open) return outcome_;
    Level& top = levels_.back();
    const bool onBar = bar_ && levels_.size() == 1;
    switch (vk) {
    case VK_ESCAPE:
        if (levels_.size() > 1) {
            levels_.pop_back();
            // Back on the bar with no popup, left and right now only move the selection.
            if (levels_.size() == 1) dropped_ = false;
        } else {
            outcome_ = Outcome::Closed;
        }
        break;
    case VK_MENU:
    case kVkF10: outcome_ = Outcome::Closed; break;
    case VK_LEFT:
        // On the bar or in its first popup this moves to the neighbouring bar item; deeper down it
        // closes one submenu.
        if (bar_ && levels_.size() <= 2) {
            MoveBar(-1);
        } else if (levels_.size() > 1) {
            levels_.pop_back();
        }
        break;
    case VK_RIGHT: {
        const MenuView* item = top.selected >= 0 ? &(*top.items)[static_cast<size_t>(top.selected)] : nullptr;
        // A submenu takes precedence over moving along the bar, and a greyed one neither opens nor
        // moves it.
        if (!onBar && item && item->popup) {
            OpenSelected();
        } else if (bar_) {
            MoveBar(1);
        }
        break;
    }
    case VK_UP:
    case VK_DOWN:
        if (onBar) {
            OpenSelected();
        } else {
            top.selected = Step(top, top.selected, vk == VK_UP ? -1 : 1);
        }
        break;
    case VK_RETURN:
        if (top.selected >= 0) return Activate(levels_.size() - 1, top.selected, true);
        break;
    default: break;
    }
    return outcome_;
}

MenuNavigator::Outcome MenuNavigator::Char(char c) {
    if (outcome_ != Outcome::Open) return outcome_;
    const char wanted = UpperAscii(c);
    const Level& top = levels_.back();
    for (size_t i = 0; i < top.items->size(); ++i) {
        const MenuView& item = (*top.items)[i];
        if (item.Separator() || ParseMenuText(item.text).mnemonic != wanted) continue;
        // The first match decides: with "&Save" and "&Search", 's' takes "&Save" even when it is
        // greyed.
        return Activate(levels_.size() - 1, static_cast<int>(i), true);
    }
    return outcome_;
}

MenuNavigator::Outcome MenuNavigator::Click(size_t level, int index) {
    if (outcome_ != Outcome::Open) return outcome_;
    // A click outside the open levels, or on no item, dismisses the menu.
    if (index < 0 || level >= levels_.size() || static_cast<size_t>(index) >= levels_[level].items->size()) {
        outcome_ = Outcome::Closed;
        return outcome_;
    }
    // A second click on the bar item whose popup is open closes the menu.
    if (bar_ && level == 0 && dropped_ && levels_[0].selected == index) {
        outcome_ = Outcome::Closed;
        return outcome_;
    }
    return Activate(level, index, false);
}

void MenuNavigator::Hover(size_t level, int index) {
    if (outcome_ != Outcome::Open || level >= levels_.size() || index < 0 ||
        static_cast<size_t>(index) >= levels_[level].items->size()) {
        return;
    }
    if ((*levels_[level].items)[static_cast<size_t>(index)].Separator()) return;
    if (bar_ && level == 0) {
        // Staying on the same bar item must not cut the stack, as that would close its open popup.
        if (levels_[0].selected == index) return;
        levels_.resize(1);
        levels_[0].selected = index;
        if (dropped_) OpenSelected();
        return;
    }
    // Inside popups hovering closes deeper levels and moves the selection, but opens no submenu;
    // that takes a click or a key.
    levels_.resize(level + 1);
    levels_[level].selected = index;
}

}  // namespace platform
