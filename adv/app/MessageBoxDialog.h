#pragma once
// What the message-box dialogs do with their request: the layout fitted to
// the text, the check flag, where the cursor goes, and how each button ends
// the dialog. Drawing them is the window's business.
#include <cstdint>

#include <string>

#include "adv/app/DialogPanel.h"
#include "adv/app/MessageBoxLayout.h"

namespace pmk {

// A dialog request sent to the window thread; the dialog keeps a pointer to it while it runs.
struct DialogRequest {
    uint32_t kind = 0;             // 0 OK, 1 OK with check box, 2 Yes/No, 3 Yes/No with check box
    const char* text = nullptr;    // Shift-JIS; a request without text is refused
    const char* caption = nullptr;  // null: the game's name
    uint8_t* checkFlag = nullptr;  // the check box's state (kinds 1 and 3); may be null
    uint8_t fitText = 0;
    uint8_t answer = 1;  // kinds 2 and 3: 1 yes, 0 no
};

class MessageBoxDialog {
public:
    explicit MessageBoxDialog(DialogRequest& request);

    // On opening: the template, fitted when the request asks with the text as measured; the
    // check flag cleared for the check-box kinds.
    void Init(const MeasuredText& measured);
    // Where the cursor goes when it follows the dialogs: on the first button, whose rect is
    // given in screen pixels.
    platform::POINT CursorOnFirstButton(const platform::RECT& button) const;
    // A click: true when it ends the dialog, with the result (1 OK or yes, 0 no). The check box
    // stores its state at every click; "no" clears it in the Yes/No form.
    bool Click(int id, bool checked, int* result);
    // The window's close box: only the plain OK box ends, with 0.
    bool Close(int* result) const;

    const MessageBoxLayout& Layout() const { return layout_; }
    // The dialog as a panel of its layout after Init: the request's caption (or gameName), the
    // text, and a procedure that answers through Click and Close. The panel must not outlive this.
    DialogPanel MakePanel(const std::string& gameName);

private:
    DialogRequest& request_;
    MessageBoxLayout layout_;
};

}  // namespace pmk
