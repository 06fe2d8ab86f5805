/*
 * Passes a message box to the backend, running pending sent messages before and after; null text
 * or caption becomes an empty string.
 */
#include "platform/win/Dialog.h"

#include "platform/backend/Backend.h"
#include "platform/win/Message.h"

namespace platform {

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    ProcessSentMessages();
    MessageBoxRequest r{owner, text ? text : "", caption ? caption : "", type};
    int answer = GetBackend().ShowMessageBox(r);
    ProcessSentMessages();
    return answer;
}

}  // namespace platform
