#include "adv/app/DialogPanel.h"

#include <utility>

#include "platform/text/ShiftJis.h"
#include "platform/win/KeyState.h"

namespace pmk {

namespace {

constexpr int kDefaultButton = 1;
constexpr int kCancelCommand = 2;
constexpr int kVkSpace = 0x20;
constexpr int kVkBack = 0x08;

bool Inside(const platform::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool IsButton(PanelItemKind kind) {
    return kind == PanelItemKind::PushButton || kind == PanelItemKind::CheckBox || kind == PanelItemKind::RadioButton;
}

}  // namespace

DialogPanel::DialogPanel(std::string caption, platform::RECT rect, std::vector<PanelItem> items, Procedure procedure)
    : caption_(std::move(caption)), rect_(rect), items_(std::move(items)), procedure_(std::move(procedure)) {}

void DialogPanel::Open() {
    ended_ = false;
    if (procedure_) procedure_(*this, Event::Init, 0);
    focus_ = 0;
    for (const PanelItem& item : items_) {
        if (TakesFocus(item)) {
            focus_ = item.id;
            break;
        }
    }
}

void DialogPanel::SetItems(std::vector<PanelItem> items) {
    items_ = std::move(items);
    focus_ = 0;
    for (const PanelItem& item : items_) {
        if (TakesFocus(item)) {
            focus_ = item.id;
            break;
        }
    }
}

PanelItem* DialogPanel::Find(int id) {
    for (PanelItem& item : items_) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

const PanelItem* DialogPanel::Find(int id) const { return const_cast<DialogPanel*>(this)->Find(id); }

bool DialogPanel::TakesFocus(const PanelItem& item) const {
    return item.enabled && (IsButton(item.kind) || item.kind == PanelItemKind::Edit);
}

int DialogPanel::HitTest(int x, int y) const {
    // Later controls lie over earlier ones (the frame holds the text).
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (it->kind != PanelItemKind::Frame && Inside(it->rect, x, y)) return it->id;
    }
    return 0;
}

bool DialogPanel::ClickAt(int x, int y) {
    const int id = HitTest(x, y);
    return id != 0 && Click(id);
}

bool DialogPanel::Click(int id) {
    if (ended_) return false;
    PanelItem* item = Find(id);
    if (!item || !item->enabled) return false;
    switch (item->kind) {
    case PanelItemKind::CheckBox: item->checked = !item->checked; break;
    case PanelItemKind::RadioButton:
        for (PanelItem& other : items_) {
            if (other.kind == PanelItemKind::RadioButton && other.group == item->group) other.checked = false;
        }
        item->checked = true;
        break;
    case PanelItemKind::Edit: focus_ = id; return true;
    case PanelItemKind::PushButton: break;
    default: return false;
    }
    focus_ = id;
    if (procedure_) procedure_(*this, Event::Command, id);
    return true;
}

bool DialogPanel::SetFocus(int id) {
    const PanelItem* item = Find(id);
    if (!item || !TakesFocus(*item)) return false;
    focus_ = id;
    return true;
}

bool DialogPanel::KeyDown(int virtualKey, bool shift) {
    if (ended_) return false;
    if (virtualKey == platform::VK_TAB) {
        std::vector<int> order;
        for (const PanelItem& item : items_) {
            if (TakesFocus(item)) order.push_back(item.id);
        }
        if (order.empty()) return false;
        size_t at = 0;
        while (at < order.size() && order[at] != focus_) ++at;
        if (at == order.size()) {
            focus_ = shift ? order.back() : order.front();
        } else {
            focus_ = order[(at + (shift ? order.size() - 1 : 1)) % order.size()];
        }
        return true;
    }
    if (virtualKey == platform::VK_RETURN) {
        const PanelItem* focused = Find(focus_);
        return Click(focused && focused->kind == PanelItemKind::PushButton ? focus_ : kDefaultButton);
    }
    if (virtualKey == platform::VK_ESCAPE) {
        if (procedure_) procedure_(*this, Event::Command, kCancelCommand);
        return true;
    }
    if (virtualKey == kVkBack) {
        PanelItem* edit = Find(focus_);
        if (!edit || edit->kind != PanelItemKind::Edit || !edit->enabled || edit->text.empty()) return false;
        // The last character goes whole, both bytes of a two-byte one.
        size_t last = 0;
        for (size_t at = 0; at < edit->text.size();) {
            last = at;
            at += platform::IsDBCSLeadByte(edit->text[at]) && at + 1 < edit->text.size() ? 2 : 1;
        }
        edit->text.resize(last);
        return true;
    }
    if (virtualKey == kVkSpace) {
        const PanelItem* focused = Find(focus_);
        return focused && IsButton(focused->kind) && Click(focus_);
    }
    return false;
}

bool DialogPanel::Type(std::string_view cp932) {
    PanelItem* item = Find(focus_);
    if (ended_ || !item || item->kind != PanelItemKind::Edit || !item->enabled) return false;
    item->text.append(cp932);
    return true;
}

void DialogPanel::Close() {
    if (!ended_ && procedure_) procedure_(*this, Event::Close, 0);
}

void DialogPanel::End(int result) {
    ended_ = true;
    result_ = result;
}

}  // namespace pmk
