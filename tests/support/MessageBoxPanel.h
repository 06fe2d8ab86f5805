#pragma once
// A message box of a request as the game shows it (unfitted, named "Game"),
// its panel ready to run in a window.
#include "adv/app/DialogPanel.h"
#include "adv/app/MessageBoxDialog.h"

namespace pmk::testsupport {

struct MessageBoxPanel {
    explicit MessageBoxPanel(DialogRequest& request) : box(request), panel(Made(box)) {}
    // The panel answers through the box, so neither may move.
    MessageBoxPanel(const MessageBoxPanel&) = delete;
    MessageBoxPanel& operator=(const MessageBoxPanel&) = delete;

    MessageBoxDialog box;
    DialogPanel panel;

private:
    static DialogPanel Made(MessageBoxDialog& box) {
        box.Init({});
        return box.MakePanel("Game");
    }
};

}  // namespace pmk::testsupport
