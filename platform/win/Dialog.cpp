#include "platform/win/Dialog.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/text/CodePage.h"
#include "platform/win/Message.h"

namespace platform {
namespace {

// Shift-JIS text as UTF-8 for the terminal; the raw bytes when it does not convert.
std::string ForTerminal(const std::string& text) {
    std::string utf8;
    return Cp932ToUtf8(text, &utf8) ? utf8 : text;
}

// Without a service the box text goes to stderr and the first button answers.
class DefaultDialogs : public ScriptedDialogs {
public:
    int ShowMessageBox(const MessageBoxRequest& r) override {
        std::fprintf(stderr, "[%s] %s\n", ForTerminal(r.caption).c_str(), ForTerminal(r.text).c_str());
        return FirstButton(r.type);
    }
};

DefaultDialogs gDefault;
std::atomic<DialogService*> gService{nullptr};

}  // namespace

void SetDialogService(DialogService* service) { gService.store(service); }

DialogService* GetDialogService() {
    DialogService* s = gService.load();
    return s ? s : &gDefault;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    ProcessSentMessages();
    MessageBoxRequest r{owner, text ? text : "", caption ? caption : "", type};
    int answer = GetDialogService()->ShowMessageBox(r);
    ProcessSentMessages();
    return answer;
}

}  // namespace platform
