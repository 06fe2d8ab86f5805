#pragma once
// Answers the dialogs the game draws in its window, as a player would, and
// keeps what each one showed: its caption, its text (control 1012, or the
// prompt 1014) and its push buttons, which tell an OK box from a Yes/No one.
// Each answer is a control clicked at its centre in the next dialog that
// opens, through the panel's own input; 0 is its close box.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adv/app/WindowDialog.h"
#include "tests/support/DialogDriver.h"

namespace pmk::testsupport {

class WindowDialogScript {
public:
    struct Shown {
        std::string caption;
        std::string text;
        platform::RECT firstButton{};  // control 1 on the screen
        platform::IconImage picture;   // the first control's showing one
        std::vector<std::string> buttons;  // the push buttons' captions, in order
    };

    WindowDialogScript() {
        WindowDialog::SetStepForTesting([this](WindowDialog& d) { Step(d); });
    }
    ~WindowDialogScript() { WindowDialog::SetStepForTesting(nullptr); }
    WindowDialogScript(const WindowDialogScript&) = delete;
    WindowDialogScript& operator=(const WindowDialogScript&) = delete;

    // The control to click in the next dialog; typed first into its focused edit when text is given.
    void Answer(int id, std::string typed = {}) { answers_.push_back({id, std::move(typed)}); }
    const std::vector<Shown>& Dialogs() const { return shown_; }
    size_t ShownCount() const { return shown_.size(); }

private:
    struct Reply {
        int id;
        std::string typed;
    };
    void Step(WindowDialog& d) {
        DialogPanel& panel = d.Panel();
        Shown seen{panel.Caption(), {}, d.ScreenRectOf(1), {}};
        for (int id : {1012, 1014}) {
            const PanelItem* item = panel.Find(id);
            if (item && item->kind == PanelItemKind::Text) seen.text = item->text;
        }
        for (const PanelItem& item : panel.Items()) {
            if (!item.picture.pixels.empty() && seen.picture.pixels.empty()) seen.picture = item.picture;
            if (item.kind == PanelItemKind::PushButton) seen.buttons.push_back(item.text);
        }
        // A dialog answered over several passes (or one holding a nested dialog) counts once.
        if (std::find(open_.begin(), open_.end(), &panel) == open_.end()) {
            open_.push_back(&panel);
            shown_.push_back(seen);
        }
        if (answers_.empty()) {
            ADD_FAILURE() << "a dialog nobody answers: " << seen.text;
            panel.End(-2);
            return;
        }
        const Reply reply = answers_.front();
        answers_.pop_front();
        DialogDriver driver(panel);
        if (!reply.typed.empty()) driver.Type(reply.typed);
        if (reply.id == 0) {
            driver.CloseBox();
        } else {
            EXPECT_TRUE(driver.Click(reply.id)) << "no control " << reply.id;
        }
        if (panel.Ended()) open_.erase(std::find(open_.begin(), open_.end(), &panel));
    }

    std::deque<Reply> answers_;
    std::vector<Shown> shown_;
    std::vector<const DialogPanel*> open_;
};

}  // namespace pmk::testsupport
