/*
 * Plays back queued answers to message boxes and file choosers, recording each request first. The
 * backend finds the installed script through one global pointer, and each script guards its queues
 * and records with its own mutex.
 */
#include "platform/backend/headless/HeadlessDialogs.h"

#include <atomic>

#include "platform/win/MessageBoxNavigator.h"

namespace platform {
namespace {

// Not owned: the script must stay alive while installed.
std::atomic<ScriptedDialogs*> gService{nullptr};

}  // namespace

void SetDialogService(ScriptedDialogs* service) { gService.store(service); }
ScriptedDialogs* GetDialogService() { return gService.load(); }

void ScriptedDialogs::Answer(int button) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(button);
}

int ScriptedDialogs::DefaultButton(UINT type) {
    // The navigator works out the buttons from the type; its default index picks the one whose id
    // is returned.
    const MessageBoxNavigator nav(type);
    return nav.Buttons()[nav.DefaultIndex()].id;
}

int ScriptedDialogs::ShowMessageBox(const MessageBoxRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back(request);
    // An empty queue still leaves the box recorded. Answers aren't checked against the box's
    // buttons.
    if (answers_.empty()) return DefaultButton(request.type);
    int a = answers_.front();
    answers_.pop_front();
    return a;
}

std::vector<MessageBoxRequest> ScriptedDialogs::Shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy, so callers can read it while more boxes are shown.
    return shown_;
}

size_t ScriptedDialogs::ShownCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_.size();
}

void ScriptedDialogs::AnswerFile(const FileDialogAnswer& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    fileAnswers_.push_back(answer);
}

FileDialogAnswer ScriptedDialogs::ShowFileDialog(const FileDialogRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    fileRequests_.push_back(request);
    // A default-constructed answer means cancelled.
    if (fileAnswers_.empty()) return {};
    FileDialogAnswer a = fileAnswers_.front();
    fileAnswers_.pop_front();
    return a;
}

std::vector<FileDialogRequest> ScriptedDialogs::FileRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fileRequests_;
}

}  // namespace platform
