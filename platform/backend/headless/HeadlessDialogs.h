#pragma once
// The headless dialog service: answers boxes from a script and records every
// box shown, so tests can check text, caption, style and owner. Without a
// script installed, the headless backend prints each box to the terminal and
// answers its first button.
#include <deque>
#include <mutex>
#include <vector>

#include "platform/win/Dialog.h"

namespace platform {

class ScriptedDialogs {
public:
    // Answers in order; when they run out, each box's first button (IDOK, IDABORT, IDYES, IDRETRY).
    void Answer(int button);
    int ShowMessageBox(const MessageBoxRequest& request);
    std::vector<MessageBoxRequest> Shown() const;
    size_t ShownCount() const;

    static int FirstButton(UINT type);

private:
    mutable std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<MessageBoxRequest> shown_;
};

// Installs the script the headless backend answers boxes from (null: none).
void SetDialogService(ScriptedDialogs* service);
ScriptedDialogs* GetDialogService();

// Installs a script for the scope.
class ScopedDialogService {
public:
    explicit ScopedDialogService(ScriptedDialogs* service) : previous_(GetDialogService()) {
        SetDialogService(service);
    }
    ~ScopedDialogService() { SetDialogService(previous_); }
    ScopedDialogService(const ScopedDialogService&) = delete;
    ScopedDialogService& operator=(const ScopedDialogService&) = delete;

private:
    ScriptedDialogs* previous_;
};

}  // namespace platform
