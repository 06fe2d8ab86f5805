#pragma once
// The headless dialog service: answers boxes and file choosers from a script
// and records every one shown, so tests can check what was asked. Without a
// script installed, the headless backend prints each box to the terminal and
// answers its default button, and cancels every file chooser.
#include <deque>
#include <mutex>
#include <vector>

#include "platform/win/Dialog.h"

namespace platform {

class ScriptedDialogs {
public:
    // Answers in order; when they run out, each box's default button (as Return would answer): the
    // first (IDOK, IDABORT, IDYES, IDRETRY), or the second with MB_DEFBUTTON2.
    void Answer(int button);
    int ShowMessageBox(const MessageBoxRequest& request);
    std::vector<MessageBoxRequest> Shown() const;
    size_t ShownCount() const;
    // File choosers answer in order; when the answers run out, cancelled.
    void AnswerFile(const FileDialogAnswer& answer);
    FileDialogAnswer ShowFileDialog(const FileDialogRequest& request);
    std::vector<FileDialogRequest> FileRequests() const;

    static int DefaultButton(UINT type);

private:
    mutable std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<MessageBoxRequest> shown_;
    std::deque<FileDialogAnswer> fileAnswers_;
    std::vector<FileDialogRequest> fileRequests_;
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
