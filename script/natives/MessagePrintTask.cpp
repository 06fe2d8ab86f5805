/*
 * Prints message text into a script message window piece by piece, at a pace the settings choose
 * for read and unread text. Begin prepares the page, name and tag and either completes the page at
 * once or leaves it to Update, which on each call skips ahead, waits for input or takes the next
 * timed step. Step and PrintToPageEnd both pull tokens from the printer and put them on the
 * window. They share state_, the deferred page change in pageDue_, the saved font height and the
 * flag that the clock is paused. Begin has to run before Update, as it resets these for the new
 * text.
 */
#include "script/natives/MessagePrintTask.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/TimerResolution.h"
#include "framework/input/ActionMap.h"
#include "framework/input/MouseDevice.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/InputNatives.h"
#include "script/natives/ScriptGlobals.h"
#include "script/natives/ScriptMessageWindowPart.h"
#include "script/natives/SystemNatives.h"
#include "text_ui/controls/ToggleButtonBase.h"
#include "text_ui/text/TextPrinterBase.h"

namespace pmk {

namespace {

// Settings the printing follows (group, item of the settings natives).
struct SettingItem {
    int32_t group;
    int32_t item;
};
constexpr SettingItem kSkipLock{0, 2};
constexpr SettingItem kUnreadStepMode{1, 0};
constexpr SettingItem kUnreadInterval{1, 1};
constexpr SettingItem kReadStepMode{1, 2};
constexpr SettingItem kReadInterval{1, 3};
constexpr SettingItem kAutoSkipRead{1, 4};
constexpr SettingItem kSkipReadOnly{4, 1};

// Virtual buttons that advance the text besides a click.
constexpr uint32_t kAdvanceButton = 19;

// Answers 0 when there are no services, no settings block or no such field, which a negative
// offset marks.
uint8_t Setting(SettingItem s) {
    uint8_t* block = gAppNativeServices ? gAppNativeServices->SettingsBlock() : nullptr;
    const SettingField f = FindSettingField(s.group, s.item);
    return block && f.offset >= 0 ? block[f.offset] : 0;
}

// Caption part n; its size with the NUL in *length (0 when absent or empty).
std::string TextPart(const TextPrinterBase& printer, int32_t n, int32_t* length) {
    *length = printer.GetTextPart(n, nullptr, 0);
    // The first call measures, the second fills. The NUL is counted in the string's size: a
    // two-character caption gives length 3, which is why callers compare with 1 or 2 and not with
    // 0.
    std::string text(*length > 0 ? static_cast<size_t>(*length) : 0, '\0');
    if (*length > 0) printer.GetTextPart(n, text.data(), text.size());
    return text;
}

bool MenuDialogRuns() { return gAppNativeServices && gAppNativeServices->MenuDialogState() != 0; }

// Skip buttons are check buttons: on in states 3 to 5.
bool IsOn(const ToggleButtonBase* button) {
    // No button counts as state 0, which is off.
    const uint8_t state = button ? button->GetState() : 0;
    return state >= 3 && state <= 5;
}

}  // namespace

TextPrinterBase* MessagePrintTask::Printer() const { return window_ ? window_->Printer() : nullptr; }

void MessagePrintTask::PauseNow() { Pause(NowMs()); }

void MessagePrintTask::ResumeNow() { Resume(NowMs()); }

// Completing a page can be reached several times, for instance on every Update while the skip key
// is held; the flag lets just the first one pause. Begin resumes the clock and clears it.
void MessagePrintTask::PauseClockOnce() {
    if (clockPaused_) return;
    PauseNow();
    clockPaused_ = 1;
}

void MessagePrintTask::SetFontHeightBy(int32_t delta) {
    FontBase* font = window_->MainFont();
    if (!font) return;
    // The height before the first change is kept, and later changes count from it instead of
    // adding up: with 24 saved, +4 gives 28 and a following -2 gives 22, not 26. The sign is
    // dropped because a Windows font height may be negative.
    if (savedFontHeight_ == 0) savedFontHeight_ = std::abs(font->logFont.lfHeight);
    font->SetHeight(savedFontHeight_ + delta);
    window_->UpdateLineHeight();
}

// A saved height of 0 means that nothing was changed, so this can be called freely. It is cleared
// last, so that the next change saves the height anew.
void MessagePrintTask::RestoreFontHeight() {
    if (savedFontHeight_ == 0) return;
    if (FontBase* font = window_->MainFont()) font->SetHeight(savedFontHeight_);
    window_->UpdateLineHeight();
    savedFontHeight_ = 0;
}

bool MessagePrintTask::SkipOn() const { return IsOn(window_->SkipButton()); }

// Returns 1 without a window, 2 when the tag is longer than the window can hold, and 0 otherwise.
// By the time 2 is returned the page is already cleared and the name printed, but the printing
// state has not been set up.
int MessagePrintTask::Begin(bool showAll, bool allowFast) {
    if (!window_) return 1;
    TextPrinterBase* printer = Printer();
    RestoreFontHeight();
    pageDue_ = false;
    window_->NewPage();
    window_->StopCursor();
    if (!window_->IsVisible()) window_->SetVisible(true);

    if (printer) {
        int32_t length = 0;
        const std::string name = TextPart(*printer, 1, &length);
        if (TextListPart* nameWindow = window_->NameWindow()) {
            nameWindow->ClearPage(true);
            // A length of 1 is just the NUL, so the name window is hidden for it as for a missing
            // name.
            if (length > 1) {
                const uint8_t mode = window_->NameMode();
                if (mode > 3) {
                    const Rect whole{0, 0, nameWindow->GetWidth(), nameWindow->GetHeight()};
                    nameWindow->PrintSpread(name.c_str(), &whole);
                } else {
                    nameWindow->PrintAligned(name.c_str(), mode);
                }
                if (!nameWindow->IsVisible()) nameWindow->SetVisible(true);
            } else {
                nameWindow->SetVisible(false);
            }
        }
        window_->SetNameShown(length > 1);
        const std::string tag = TextPart(*printer, 2, &length);
        if (length < 2) {
            window_->SetTextTag(nullptr, 0);
        } else if (length > static_cast<int32_t>(ScriptMessageWindowPart::kTagSize)) {
            // The limit includes the NUL, since length does.
            return 2;
        } else {
            window_->SetTextTag(tag.c_str(), static_cast<size_t>(length));
        }
        alreadyRead_ = printer->WasReadBefore() ? 1 : 0;
    }

    // PrintToPageEnd leaves state_ at page complete here, unlike the skip path below, which marks
    // the page as completed at once.
    if (showAll) {
        PrintToPageEnd();
        return 0;
    }
    bool key = FastForwardKeyDown();
    bool skip = SkipOn();
    // Automatic skipping needs text read before, the setting and the caller's consent together.
    fast_ = alreadyRead_ && Setting(kAutoSkipRead) && allowFast ? 1 : 0;
    ToggleButtonBase* skipButton = window_->SkipButton();
    if (alreadyRead_) {
        stepMode_ = Setting(kReadStepMode);
        interval_ = Setting(kReadInterval);
        // Input that asks to advance, or a running menu dialog, turns automatic skipping off for
        // this text.
        if (IsAdvanceRequested() || MenuDialogRuns()) fast_ = 0;
        if (skipButton) skipButton->SetEnabled(true);
    } else {
        // For unread text the settings can rule out the skip key and the skip button separately.
        // The button is unchecked as well as disabled, since SkipOn reads its state and Update
        // would otherwise go on skipping.
        if (Setting(kSkipReadOnly)) key = false;
        if (Setting(kSkipLock)) {
            if (skipButton) {
                if (skip) skipButton->SetChecked(false);
                skipButton->SetEnabled(false);
            }
            skip = false;
        } else if (skipButton) {
            skipButton->SetEnabled(true);
        }
        stepMode_ = Setting(kUnreadStepMode);
        interval_ = Setting(kUnreadInterval);
    }
    if (fast_ || skip || key) {
        PrintToPageEnd();
        // Set after the call, because PrintToPageEnd writes its own state.
        state_ = kCompletedAtOnce;
        return 0;
    }
    state_ = kNewPage;
    nextStep_ = 0;
    // With no step timed yet, the first Update that gets as far as the timer prints at once,
    // whatever nextStep_ holds.
    stepTimed_ = false;
    if (clockPaused_) {
        ResumeNow();
        clockPaused_ = 0;
    }
    return 0;
}

// The order of the tests sets the priority: skipping beats everything, then input that hurries the
// printing, then a wait, then the timer. A missing or disabled window stops the task without
// changing its state. The result is 0 in every case.
int MessagePrintTask::Update(uint32_t now) {
    if (!window_ || !window_->IsEnabled()) return 0;
    // The key setting is checked again here, since the key may go down long after Begin. The skip
    // button needs no such check, as Begin disables it where it is locked.
    const bool key = FastForwardKeyDown() && (!Setting(kSkipReadOnly) || alreadyRead_);
    if (key || SkipOn()) {
        PrintToPageEnd();
        state_ = kCompletedAtOnce;
        return 0;
    }
    // Input during printing runs on to the next stop in one go instead of being kept for the wait
    // that follows.
    if (state_ == kPrinting && window_->AdvanceOnInput() && IsAdvanceRequested()) {
        Step(true);
        return 0;
    }
    if (state_ == kWaiting) {
        if (!IsAdvanceRequested()) return 0;
        // After the wait the code goes on to the timer test, so the next text can appear in this
        // same call if its time has come.
        window_->StopCursor();
        state_ = kPrinting;
    }
    // A signed difference, as the task list compares: across the clock's wrap
    // the next step neither stalls for weeks nor comes at once.
    if (!stepTimed_ || static_cast<int32_t>(now - nextStep_) >= 0) {
        state_ = kPrinting;
        Step(stepMode_ != 0);
        // The sum may wrap: now 0xFFFFFFF0 with interval 30 gives 0x0E. At 0xFFFFFFFF the signed
        // difference is -15, so the step is not yet due.
        nextStep_ = now + interval_;
        stepTimed_ = true;
    }
    return 0;
}

// The token is kept so that the kind of wait can be told later; a full page is recorded as a wait
// at text end.
void MessagePrintTask::Wait(uint8_t token) {
    lastToken_ = token;
    state_ = kWaiting;
    window_->ShowCursor();
}

// Puts the token that begins at at on the window and returns false when the page has no room left.
// A backslash (0x5C) moves to the next line instead of being drawn and is reported through
// newLine, so that Step does not count it as a character.
bool MessagePrintTask::PutCharacter(const char* at, bool* newLine) {
    TextPrinterBase* printer = Printer();
    const char* end = printer->ReadPointer();
    // "<<" stands for one '<'.
    if (end - at == 2 && at[0] == '<' && at[1] == '<') ++at;
    *newLine = static_cast<uint8_t>(*at) == 0x5C;
    if (*newLine) return !window_->NextLine();
    // The body ends in a NUL, so the window never reads past it.
    const char* p = at;
    const int result = window_->PutChar(&p);
    // A picture code ('@' and digits) is one unit on the page but several characters to the
    // reader: the reader follows, or the digits would be printed once more.
    if (p > end) printer->SetReadPointer(p);
    return result < 1;
}

// Prints one unit, or with continuous everything up to the next wait, full page or text end. Line
// breaks, page ends, font commands and data groups do not use up a step; the loop goes on to
// something visible. Returns 1 for a missing window or printer or an unknown token, otherwise 0.
int MessagePrintTask::Step(bool continuous) {
    TextPrinterBase* printer = Printer();
    if (!window_ || !printer) return 1;
    // The page change was put off so that the full page stays readable during the wait; it takes
    // place now, before new text arrives.
    if (pageDue_) {
        pageDue_ = false;
        window_->NewPage();
    }
    while (true) {
        const char* at = printer->ReadPointer();
        const int token = printer->NextToken();
        switch (token) {
        case kTokenCharacter: {
            bool newLine = false;
            if (!PutCharacter(at, &newLine)) {
                // The page is full: the rest of it is passed over and the next step starts a new one.
                pageDue_ = printer->NextCommand(-1) == 1;
                Wait(kTokenWaitTextEnd);
                return 0;
            }
            if (!newLine && !continuous) {
                lastToken_ = kTokenCharacter;
                return 0;
            }
            break;
        }
        case kTokenWait:
        case kTokenWaitPageEnd:
        case kTokenWaitTextEnd: Wait(static_cast<uint8_t>(token)); return 0;
        case kTokenPageEnd: window_->NewPage(); break;
        case kTokenTextEnd:
            // The text is over: the clock stops until the next Begin, and a font height changed by
            // a command is undone so that it does not carry over.
            PauseClockOnce();
            lastToken_ = kTokenTextEnd;
            state_ = kPageComplete;
            RestoreFontHeight();
            return 0;
        case kTokenQuoted:
            window_->PrintAt(printer->QuotedString(), -1, -1, true);
            // A quoted string is printed whole and counts as one character step.
            if (!continuous) {
                lastToken_ = kTokenCharacter;
                return 0;
            }
            break;
        case kTokenCommand: SetFontHeightBy(printer->CommandValue()); break;
        case kTokenDataGroup: break;  // nothing is done with data groups here
        default: lastToken_ = kBadToken; return 1;
        }
    }
}

// Prints without stopping at waits, so no cursor is shown and no input is needed on the way. It
// serves Begin and Update for skipping; both overwrite the state it leaves when they skip.
int MessagePrintTask::PrintToPageEnd() {
    TextPrinterBase* printer = Printer();
    int result = 0;
    if (window_ && printer) {
        if (pageDue_) {
            pageDue_ = false;
            window_->NewPage();
        }
        bool done = false;
        while (!done) {
            const char* at = printer->ReadPointer();
            const int token = printer->NextToken();
            switch (token) {
            case kTokenCharacter: {
                bool newLine = false;
                if (!PutCharacter(at, &newLine)) {
                    // As in Step, a full page puts off the new page, but here it ends the run
                    // instead of starting a wait.
                    pageDue_ = printer->NextCommand(-1) == 1;
                    done = true;
                }
                break;
            }
            case kTokenWait:
            case kTokenWaitPageEnd:
            case kTokenWaitTextEnd: break;
            case kTokenPageEnd:
            case kTokenTextEnd: done = true; break;
            case kTokenQuoted:
                window_->PrintAt(printer->QuotedString(), -1, -1, true);
                done = true;
                break;
            case kTokenCommand: SetFontHeightBy(printer->CommandValue()); break;
            case kTokenDataGroup: break;
            default:
                result = 1;
                done = true;
                break;
            }
        }
    }
    // Done even when there was no window or printer, or the run ended on an unknown token, so the
    // task is left page complete and not half-way through.
    PauseClockOnce();
    if (window_) RestoreFontHeight();
    state_ = kPageComplete;
    return result;
}

// Ends a wait from outside without any input. It prints nothing itself; the next Update does.
// Returns 1 when the task was not waiting.
int MessagePrintTask::ResumeAfterWait() {
    if (state_ != kWaiting) return 1;
    window_->StopCursor();
    state_ = kPrinting;
    return 0;
}

bool MessagePrintTask::IsAdvanceRequested() const {
    if (!window_ || !window_->IsVisible() || !window_->IsEnabled()) return false;
    // A window without an owner is served by the shared script container, whose action map, mouse
    // and children are then used.
    UiContainer* container = window_->GetOwner();
    if (!container) container = &gScriptUiContainer;
    // If the container's last update did something, the input belonged to a control and must not
    // advance the text as well.
    if (container->LastUpdateResult() != kUiUpdateNothing) return false;
    if (ActionMap* actions = container->GetActionMap()) {
        // Buttons are tested before the mouse and count wherever the cursor is.
        if (actions->IsTriggered(kAdvanceButton) || actions->IsTriggered(kUiDecideButton)) return true;
    }
    MouseDevice* mouse = container->GetMouse();
    if (!mouse || !mouse->IsPressed(0)) return false;
    int32_t x = -1, y = -1;
    container->GetCursorPos(&x, &y);
    // A click over a push or toggle button of the container is meant for that button, so it does
    // not advance the text. Other kinds of children do not block the click.
    for (size_t i = 0; i < container->ChildCount(); ++i) {
        UiElement* child = container->ChildAt(i);
        const int kind = child ? child->GetKind() : -1;
        if ((kind == kUiKindPushButton || kind == kUiKindToggleButton) && child->HitTest(x, y)) return false;
    }
    return true;
}

}  // namespace pmk
