/*
 * Builds the message-box layouts and grows them to hold their text. MessageBoxTemplate gives fixed
 * rectangles for a kind, MeasureMessageText sizes the text in the dialog font, and FitMessageBox
 * adds the excess to the text, frame and dialog while moving the controls below. Fitting changes
 * the layout in place and adds to what is there, so it belongs on a fresh template.
 */
#include "adv/app/MessageBoxLayout.h"

#include "adv/app/GameMessages.h"
#include "text_ui/fonts/GdiFont.h"

namespace pmk {

using platform::RECT;

namespace {

constexpr int kDialogPoints = 9;
constexpr int kScreenDpi = 96;

void Move(RECT& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

}  // namespace

// The pointer goes into items, so it is good only until that vector is changed.
DialogItem* MessageBoxLayout::Find(int id) {
    for (DialogItem& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

const DialogItem* MessageBoxLayout::Find(int id) const { return const_cast<MessageBoxLayout*>(this)->Find(id); }

MessageBoxLayout MessageBoxTemplate(uint32_t kind) {
    if (kind > 3) kind = 0;
    const bool check = kind == 1 || kind == 3;
    const bool yesNo = kind >= 2;
    // Below the frame: the check box, then the buttons.
    const int buttonsTop = check ? 100 : 82;
    MessageBoxLayout l;
    l.dialog = {0, 0, 300, buttonsTop + 34};
    l.items.push_back({kBoxFrame, DialogItemKind::Frame, {8, 8, 292, 72}, nullptr});
    l.items.push_back({kBoxText, DialogItemKind::Text, {16, 20, 284, 60}, nullptr});
    if (check) l.items.push_back({kBoxCheck, DialogItemKind::CheckBox, {16, 78, 284, 94}, gamemsg::kDontShowAgain});
    if (yesNo) {
        l.items.push_back({kBoxYes, DialogItemKind::PushButton, {70, buttonsTop, 140, buttonsTop + 22}, gamemsg::kYes});
        l.items.push_back({kBoxNo, DialogItemKind::PushButton, {160, buttonsTop, 230, buttonsTop + 22}, gamemsg::kNo});
    } else {
        l.items.push_back({kBoxYes, DialogItemKind::PushButton, {115, buttonsTop, 185, buttonsTop + 22}, "OK"});
    }
    return l;
}

void FitMessageBox(MessageBoxLayout& layout, const MeasuredText& text) {
    DialogItem* body = layout.Find(kBoxText);
    // Zero lines is what a failed or null measurement returns, and it leaves the template as it
    // is.
    if (!body || text.lines <= 0) return;
    RECT& r = body->rect;
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int dx = text.width > width ? text.width - width : 0;
    // The template's text area is 268 by 40, so a text 300 wide and 48 high on four lines gives dx
    // 32 and dy 8. Two lines do not add height, however tall they are.
    const int dy = text.lines >= 3 && text.height > height ? text.height - height : 0;
    if (text.lines == 1) {
        // One line sits in the middle of the text area.
        r.top += text.height / 2;
    }
    if (dx == 0 && dy == 0) return;
    r.right += dx;
    r.bottom += dy;
    for (DialogItem& item : layout.items) {
        if (item.kind == DialogItemKind::PushButton || item.kind == DialogItemKind::CheckBox) {
            // Half the extra width keeps the buttons centred: dx 32 moves them by 16 while the
            // dialog goes from 300 to 332.
            Move(item.rect, dx / 2, dy);
        }
    }
    if (DialogItem* frame = layout.Find(kBoxFrame)) {
        frame->rect.right += dx;
        frame->rect.bottom += dy;
    }
    layout.dialog.right += dx;
    layout.dialog.bottom += dy;
}

MeasuredText MeasureMessageText(const char* text) {
    MeasuredText out;
    if (!text) return out;
    GdiFont font;
    // MulDiv(9, LOGPIXELSY, 72) at the screen's 96 dpi.
    const int32_t pixels = (kDialogPoints * kScreenDpi + 36) / 72;
    // The sum above is 900 / 72, which is 12 in whole pixels.
    if (font.SetFont(-pixels, false, false, gamemsg::kDialogFace) != 0) return out;
    platform::SIZE size{};
    int32_t ox = 0, oy = 0;
    out.lines = font.MeasureText(text, &size, &ox, &oy, false, nullptr);
    out.width = size.cx;
    out.height = size.cy;
    return out;
}

}  // namespace pmk
