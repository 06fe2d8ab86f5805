/*
 * Carries one message box from request to answer. Init builds the layout and clears the check
 * flag, MakePanel turns that layout into a panel, and the panel's events come back through Click
 * and Close, which decide whether the box ends and with what result. Click also writes the check
 * flag and the answer into the caller's request. The request is held by reference, so it must stay
 * alive as long as the dialog does.
 */
#include "adv/app/MessageBoxDialog.h"

namespace pmk {

MessageBoxDialog::MessageBoxDialog(DialogRequest& request)
    : request_(request), layout_(MessageBoxTemplate(request.kind)) {}

void MessageBoxDialog::Init(const MeasuredText& measured) {
    // Starting again from the template keeps a repeated Init from fitting a layout that has
    // already grown.
    layout_ = MessageBoxTemplate(request_.kind);
    if (request_.fitText) FitMessageBox(layout_, measured);
    const bool check = request_.kind == 1 || request_.kind == 3;
    if (check && request_.checkFlag) *request_.checkFlag = 0;
}

platform::POINT MessageBoxDialog::CursorOnFirstButton(const platform::RECT& button) const {
    // A button rect starting at 500, 400 gives 556, 408 for kinds 0 and 1, and 560, 408 for kinds
    // 2 and 3.
    return {button.left + (request_.kind >= 2 ? 60 : 56), button.top + 8};
}

bool MessageBoxDialog::Click(int id, bool checked, int* result) {
    const bool yesNo = request_.kind == 2 || request_.kind == 3;
    if (id == kBoxCheck) {
        if (request_.checkFlag && (request_.kind == 1 || request_.kind == 3)) *request_.checkFlag = checked ? 1 : 0;
        return false;
    }
    if (id == kBoxYes) {
        *result = 1;
    } else if (id == kBoxNo && yesNo) {
        *result = 0;
        // Not showing again is only taken with a yes.
        if (request_.kind == 3 && request_.checkFlag) *request_.checkFlag = 0;
    } else {
        // kBoxNo on an OK box lands here too; the result is left unwritten and the box stays open.
        return false;
    }
    // The OK kinds leave answer as the caller set it.
    if (yesNo) request_.answer = static_cast<uint8_t>(*result != 0);
    return true;
}

DialogPanel MessageBoxDialog::MakePanel(const std::string& gameName) {
    std::vector<PanelItem> items;
    for (const DialogItem& d : layout_.items) {
        PanelItem item;
        item.id = d.id;
        item.rect = d.rect;
        if (d.text) item.text = d.text;
        switch (d.kind) {
        case DialogItemKind::PushButton: item.kind = PanelItemKind::PushButton; break;
        case DialogItemKind::CheckBox: item.kind = PanelItemKind::CheckBox; break;
        case DialogItemKind::Frame: item.kind = PanelItemKind::Frame; break;
        case DialogItemKind::Text:
            item.kind = PanelItemKind::Text;
            // The template's text item has no string of its own; a null request text becomes empty
            // because std::string cannot be built from null.
            item.text = request_.text ? request_.text : "";
            break;
        }
        items.push_back(std::move(item));
    }
    std::string caption = request_.caption ? request_.caption : gameName;
    return DialogPanel(std::move(caption), layout_.dialog, std::move(items),
                       [this](DialogPanel& panel, DialogPanel::Event event, int id) {
                           int result = 0;
                           if (event == DialogPanel::Event::Close) {
                               if (Close(&result)) panel.End(result);
                               return;
                           }
                           if (event != DialogPanel::Event::Command) return;
                           const PanelItem* item = panel.Find(id);
                           // An id the panel cannot find counts as unchecked.
                           if (Click(id, item && item->checked, &result)) panel.End(result);
                       });
}

bool MessageBoxDialog::Close(int* result) const {
    if (request_.kind != 0) return false;
    *result = 0;
    return true;
}

}  // namespace pmk
