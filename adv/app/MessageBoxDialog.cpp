#include "adv/app/MessageBoxDialog.h"

namespace pmk {

MessageBoxDialog::MessageBoxDialog(DialogRequest& request)
    : request_(request), layout_(MessageBoxTemplate(request.kind)) {}

void MessageBoxDialog::Init(const MeasuredText& measured) {
    layout_ = MessageBoxTemplate(request_.kind);
    if (request_.fitText) FitMessageBox(layout_, measured);
    const bool check = request_.kind == 1 || request_.kind == 3;
    if (check && request_.checkFlag) *request_.checkFlag = 0;
}

platform::POINT MessageBoxDialog::CursorOnFirstButton(const platform::RECT& button) const {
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
        return false;
    }
    if (yesNo) request_.answer = static_cast<uint8_t>(*result != 0);
    return true;
}

bool MessageBoxDialog::Close(int* result) const {
    if (request_.kind != 0) return false;
    *result = 0;
    return true;
}

}  // namespace pmk
