/*
 * Turns a box type into an ordered list of buttons and keeps a focused index and an answer, where
 * 0 means the box is still open. Keys move the focus or answer, a click does both at once, and
 * closing acts as Escape. The first answer stands: later input changes nothing.
 */
#include "platform/win/MessageBoxNavigator.h"

#include "platform/win/Dialog.h"
#include "platform/win/KeyState.h"

namespace platform {

namespace {

// The labels in Shift-JIS: "キャンセル", "はい", "いいえ", "中止", "再試行", "無視".
constexpr const char* kOk = "OK";
// A hex escape swallows every hex digit after it, so a second byte that reads as 0-9, A-F or a-f
// must be escaped too; L, Z, ~ and s can stand as they are.
constexpr const char* kCancel = "\x83L\x83\x83\x83\x93\x83Z\x83\x8B";
constexpr const char* kYes = "\x82\xCD\x82\xA2";
constexpr const char* kNo = "\x82\xA2\x82\xA2\x82\xA6";
constexpr const char* kAbort = "\x92\x86\x8E~";
constexpr const char* kRetry = "\x8D\xC4\x8E\x8E\x8Ds";
constexpr const char* kIgnore = "\x96\xB3\x8E\x8B";

constexpr int kVkSpace = 0x20;

}  // namespace

std::vector<MessageBoxButton> MessageBoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, kOk}, {IDCANCEL, kCancel}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, kAbort}, {IDRETRY, kRetry}, {IDIGNORE, kIgnore}};
    case MB_YESNOCANCEL: return {{IDYES, kYes}, {IDNO, kNo}, {IDCANCEL, kCancel}};
    case MB_YESNO: return {{IDYES, kYes}, {IDNO, kNo}};
    case MB_RETRYCANCEL: return {{IDRETRY, kRetry}, {IDCANCEL, kCancel}};
    default: return {{IDOK, kOk}};
    }
}

MessageBoxNavigator::MessageBoxNavigator(UINT type) : buttons_(MessageBoxButtons(type)) {
    // A box with one button ignores MB_DEFBUTTON2, which keeps the index in range.
    default_ = (type & MB_DEFBUTTON2) && buttons_.size() > 1 ? 1 : 0;
    focused_ = default_;
}

int MessageBoxNavigator::EscapeAnswer() const {
    for (const MessageBoxButton& b : buttons_) {
        if (b.id == IDCANCEL) return IDCANCEL;
    }
    // OK alone gives IDOK; Yes/No gives 0, which leaves the box open.
    return buttons_.size() == 1 ? buttons_[0].id : 0;
}

void MessageBoxNavigator::Key(int vk, bool shift) {
    if (Answered()) return;
    const size_t n = buttons_.size();
    switch (vk) {
    case VK_RETURN:
    case kVkSpace: answer_ = buttons_[focused_].id; break;
    case VK_ESCAPE: answer_ = EscapeAnswer(); break;
    case VK_LEFT:
    // Adding n first keeps the unsigned index from going below zero: with 3 buttons and focus 0,
    // (0 + 3 - 1) % 3 = 2.
    case VK_UP: focused_ = (focused_ + n - 1) % n; break;
    case VK_TAB: focused_ = shift ? (focused_ + n - 1) % n : (focused_ + 1) % n; break;
    case VK_RIGHT:
    case VK_DOWN: focused_ = (focused_ + 1) % n; break;
    default: break;
    }
}

void MessageBoxNavigator::Click(int index) {
    if (Answered() || index < 0 || static_cast<size_t>(index) >= buttons_.size()) return;
    focused_ = static_cast<size_t>(index);
    answer_ = buttons_[focused_].id;
}

void MessageBoxNavigator::Close() {
    if (!Answered()) answer_ = EscapeAnswer();
}

}  // namespace platform
