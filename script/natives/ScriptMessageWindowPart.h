#pragma once
// A text window that prints the script text printer's current message by
// itself, character by character, through a print task on the task list, with
// an animated wait cursor at wait marks, the speaker's name in a linked name
// window and a linked skip button that prints pages at once. The second text
// part of a message becomes its text tag, which scripts read.
//
// The cursor player, name window and skip button belong to scripts, which may
// release them at any time: they are kept as handles and resolved at each use.
// The print task and the cursor animation belong to the task list; they are
// linked through owner slots, so a task killed by anyone reads as none here.
#include <cstdint>
#include <memory>

#include "text_ui/text/TextWindowPart.h"

namespace pmk {

class AnimationPlayer;
class MessagePrintTask;
class TaskBase;
class TextPrinterBase;
class TimerTaskList;
class ToggleButtonBase;

class ScriptMessageWindowPart : public TextWindowPart {
public:
    // A tag is at most 15 characters and its NUL.
    static constexpr size_t kTagSize = 16;

    ScriptMessageWindowPart(TextPrinterBase* printer, TimerTaskList* tasks);
    ~ScriptMessageWindowPart() override;

    int GetKind() const override { return kUiKindGameTextWindow; }
    void SetPosition(int32_t x, int32_t y) override;
    void SetVisible(bool visible) override;
    int SetBackground(uint8_t style, uint32_t colour, uint8_t alpha, bool repaint) override;
    // Kills the print task and the cursor animation, then releases the window.
    void Release() override;

    // Clears the page with a redraw and hides the name window.
    void NewPage();
    // A player handle of the script's animation players; 0 none.
    void SetWaitCursor(int32_t player);
    // 0; 1 no printer or task list; 2 the task list refused the print task;
    // 3 the wait cursor could not start; 2 also for a text tag above 15 characters.
    int StartMessage(bool allowFast);
    int ShowWholeMessage();
    // 1 without a print task; 2 an unknown type.
    int ControlPrinting(int32_t type);

    // A text window part handle (kind 5) and how names are placed: above 3
    // spread over the whole window, else PrintAligned's mode.
    void LinkNameWindow(int32_t window, uint8_t mode);
    // A check button part handle (kind 1).
    void LinkSkipButton(int32_t button) { skipButton_ = button; }
    void SetAdvanceOnInput(bool on) { advanceOnInput_ = on ? 1 : 0; }

    TextPrinterBase* Printer() const { return printer_; }
    TimerTaskList* Tasks() const { return tasks_; }
    MessagePrintTask* PrintTask() const;
    TaskBase* CursorAnimation() const { return cursorAnimation_; }
    bool AdvanceOnInput() const { return advanceOnInput_ != 0; }
    const char* TextTag() const { return textTag_; }
    bool IsCursorShown() const { return cursorShown_ != 0; }
    bool IsNameShown() const { return nameShown_ != 0; }
    uint8_t NameMode() const { return nameMode_; }
    // The linked parts and player when they still exist and are of their kind; else null.
    TextListPart* NameWindow() const;
    ToggleButtonBase* SkipButton() const;
    AnimationPlayer* CursorPlayer() const;

private:
    friend class MessagePrintTask;

    // 0 ready; 1 or 2 as StartMessage.
    int EnsurePrintTask();
    void KillCursorAnimation();
    // Wait-cursor steps shared with the print task.
    void StopCursor();
    void ShowCursor();
    void SetTextTag(const char* tag, size_t size);
    void SetNameShown(bool shown) { nameShown_ = shown ? 1 : 0; }

    TextPrinterBase* printer_;
    TimerTaskList* tasks_;
    TaskBase* printTask_ = nullptr;        // owner slot of the print task
    TaskBase* cursorAnimation_ = nullptr;  // owner slot of the cursor's animation
    uint8_t advanceOnInput_ = 1;
    char textTag_[kTagSize] = {};
    uint8_t cursorShown_ = 0;
    int32_t cursorPlayer_ = 0;
    int32_t nameWindow_ = 0;
    int32_t skipButton_ = 0;
    uint8_t nameMode_ = 0;
    uint8_t nameShown_ = 0;
};

// The part factory's maker for message windows.
std::unique_ptr<TextWindowPart> MakeScriptMessageWindow(TextPrinterBase* printer, TimerTaskList* tasks);

}  // namespace pmk
