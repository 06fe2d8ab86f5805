/*
 * Runs a message window that prints through a task and shows an animated cursor while waiting.
 * StartMessage makes sure the print task exists, prepares the cursor animation in a paused state
 * and then begins printing; ControlPrinting drives the task that is already there. Both tasks sit
 * in owner slots that can turn null when a task ends, so the slots are tested before use. The name
 * window, skip button and cursor player are looked up from their handles at each use.
 */
#include "script/natives/ScriptMessageWindowPart.h"

#include <cstring>
#include <new>

#include "framework/core/TimerResolution.h"
#include "framework/core/TimerTaskList.h"
#include "script/natives/CelAnimationService.h"
#include "script/natives/MessagePrintTask.h"
#include "script/natives/ScriptHandleTable.h"
#include "script/natives/ScriptObjects.h"
#include "text_ui/controls/ToggleButtonBase.h"
#include "text_ui/text/TextPrinterBase.h"

namespace pmk {

ScriptMessageWindowPart::ScriptMessageWindowPart(TextPrinterBase* printer, TimerTaskList* tasks)
    : printer_(printer), tasks_(tasks) {}

// Release empties both task slots, so a destructor call after an explicit Release finds no task
// left to kill.
ScriptMessageWindowPart::~ScriptMessageWindowPart() { Release(); }

MessagePrintTask* ScriptMessageWindowPart::PrintTask() const { return static_cast<MessagePrintTask*>(printTask_); }

TextListPart* ScriptMessageWindowPart::NameWindow() const {
    // The handle resolves for any UiElement, so the kind and the cast decide whether it really is
    // a text list.
    UiElement* part = ScriptHandles().Resolve<UiElement>(nameWindow_);
    return part && part->GetKind() == kUiKindTextList ? dynamic_cast<TextListPart*>(part) : nullptr;
}

ToggleButtonBase* ScriptMessageWindowPart::SkipButton() const {
    UiElement* part = ScriptHandles().Resolve<UiElement>(skipButton_);
    return part && part->GetKind() == kUiKindToggleButton ? dynamic_cast<ToggleButtonBase*>(part) : nullptr;
}

AnimationPlayer* ScriptMessageWindowPart::CursorPlayer() const { return gAnimationPlayerList.Find(cursorPlayer_); }

void ScriptMessageWindowPart::SetPosition(int32_t x, int32_t y) {
    // The name window moves by the same distance, so this must run before the base call changes
    // GetX and GetY: a window going from 100 to 130 takes a name at 110 to 140.
    if (TextListPart* name = NameWindow()) name->SetPosition(name->GetX() + x - GetX(), name->GetY() + y - GetY());
    TextWindowPart::SetPosition(x, y);
}

void ScriptMessageWindowPart::SetVisible(bool visible) {
    TextWindowPart::SetVisible(visible);
    // Showing the window brings the name back only if one was being shown; hiding it hides the
    // name in either case.
    if (TextListPart* name = NameWindow()) name->SetVisible(visible && nameShown_);
}

int ScriptMessageWindowPart::SetBackground(uint8_t style, uint32_t colour, uint8_t alpha, bool repaint) {
    if (TextListPart* name = NameWindow()) name->SetBackground(style, colour, alpha, repaint);
    const int result = TextWindowPart::SetBackground(style, colour, alpha, repaint);
    // Saved again after the base call, because the background under the cursor has just changed.
    if (cursorAnimation_ && gCelAnimationService) gCelAnimationService->SaveBackground(cursorAnimation_);
    return result;
}

void ScriptMessageWindowPart::Release() {
    if (tasks_) {
        // Kill clears the slots: neither task is reached again from here.
        if (printTask_) tasks_->Kill(printTask_);
        if (cursorAnimation_) tasks_->Kill(cursorAnimation_);
    }
    // A task still in its slot here, as when there is no task list, is unlinked so that it keeps
    // no tie to this window's slot.
    if (printTask_) printTask_->DetachOwnerLink();
    if (cursorAnimation_) cursorAnimation_->DetachOwnerLink();
    printTask_ = nullptr;
    cursorAnimation_ = nullptr;
    cursorShown_ = 0;
    TextWindowPart::Release();
}

void ScriptMessageWindowPart::NewPage() {
    ClearPage(true);
    if (TextListPart* name = NameWindow()) name->SetVisible(false);
    // Cleared so that a later SetVisible(true) does not bring back the old page's name.
    nameShown_ = 0;
}

void ScriptMessageWindowPart::KillCursorAnimation() {
    if (cursorAnimation_ && tasks_) tasks_->Kill(cursorAnimation_);
    if (cursorAnimation_) cursorAnimation_->DetachOwnerLink();
    cursorAnimation_ = nullptr;
    cursorShown_ = 0;
}

void ScriptMessageWindowPart::SetWaitCursor(int32_t player) {
    // StartMessage starts an animation only when the slot is empty, so the old one must go for the
    // new player to take effect at the next message.
    KillCursorAnimation();
    cursorPlayer_ = player;
}

void ScriptMessageWindowPart::LinkNameWindow(int32_t window, uint8_t mode) {
    nameWindow_ = window;
    nameMode_ = mode;
    nameShown_ = 0;
}

void ScriptMessageWindowPart::StopCursor() {
    if (!cursorAnimation_ || !cursorShown_) return;
    if (gCelAnimationService) gCelAnimationService->Finish(cursorAnimation_);
    // Finishing may end the task; the slot then reads null.
    if (cursorAnimation_) cursorAnimation_->Pause(NowMs());
    cursorShown_ = 0;
}

void ScriptMessageWindowPart::ShowCursor() {
    if (!cursorAnimation_ || cursorShown_) return;
    cursorAnimation_->Resume(NowMs());
    cursorShown_ = 1;
}

void ScriptMessageWindowPart::SetTextTag(const char* tag, size_t size) {
    std::memset(textTag_, 0, sizeof textTag_);
    // A size above 16 leaves the tag empty. A size of exactly 16 is copied, but its last byte is
    // then overwritten by the NUL.
    if (tag && size <= kTagSize) std::memcpy(textTag_, tag, size);
    textTag_[kTagSize - 1] = 0;
}

int ScriptMessageWindowPart::EnsurePrintTask() {
    if (!printer_ || !tasks_) return 1;
    if (printTask_) return 0;
    auto* task = new (std::nothrow) MessagePrintTask(this);
    if (!task) return 2;
    // A refused task was not taken over by the list, so it is deleted here.
    if (tasks_->Add(task, 0, 0, 0) != 0) {
        delete task;
        return 2;
    }
    printTask_ = task;
    // Once linked, the slot goes null when the task ends, and the next call here makes a new task.
    task->SetOwnerSlot(&printTask_);
    return 0;
}

int ScriptMessageWindowPart::StartMessage(bool allowFast) {
    if (const int r = EnsurePrintTask(); r != 0) return r;
    AnimationPlayer* player = CursorPlayer();
    // An animation left from an earlier message is kept and not started twice.
    if (player && !cursorAnimation_) {
        TaskBase* animation = gCelAnimationService ? gCelAnimationService->Start(tasks_, player) : nullptr;
        if (!animation) return 3;
        cursorAnimation_ = animation;
        animation->SetOwnerSlot(&cursorAnimation_);
        gCelAnimationService->SaveBackground(animation);
        // The animation waits paused until ShowCursor resumes it; the slot is tested again because
        // it may have been cleared since it was set.
        if (cursorAnimation_) cursorAnimation_->Pause(NowMs());
        cursorShown_ = 0;
    }
    return PrintTask()->Begin(false, allowFast);
}

int ScriptMessageWindowPart::ShowWholeMessage() {
    if (const int r = EnsurePrintTask(); r != 0) return r;
    // No cursor animation is started on this path; one from an earlier StartMessage stays in its
    // slot.
    return PrintTask()->Begin(true, true);
}

int ScriptMessageWindowPart::ControlPrinting(int32_t type) {
    // Unlike StartMessage, this does not create a print task, so a message must have been started
    // before.
    MessagePrintTask* task = PrintTask();
    if (!task) return 1;
    switch (type) {
    case 0: return task->Step(true);
    case 1: {
        int result = 0;
        // Each continuous step ends at a wait mark, the page's end or a bad token.
        do {
            result = task->Step(true);
        } while (result == 0 && task->GetLastToken() < 2);
        return result;
    }
    case 2: return task->PrintToPageEnd();
    case 3: return task->ResumeAfterWait();
    default: return 2;
    }
}

std::unique_ptr<TextWindowPart> MakeScriptMessageWindow(TextPrinterBase* printer, TimerTaskList* tasks) {
    // When memory runs out, the nothrow new gives an empty pointer, which the caller must check.
    return std::unique_ptr<TextWindowPart>(new (std::nothrow) ScriptMessageWindowPart(printer, tasks));
}

}  // namespace pmk
