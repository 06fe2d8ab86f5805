#pragma once
// Prints the message of a script message window's printer into the window,
// one step per interval on the task list: characters, quoted strings and size
// commands go on the page; wait marks stop it with the wait cursor shown
// until the player clicks or presses a key the UI did not take; the whole
// page prints at once while the fast-forward key is held or the window's
// skip button is on.
#include <cstdint>

#include "framework/core/TaskBase.h"

namespace pmk {

class ScriptMessageWindowPart;
class TextPrinterBase;

class MessagePrintTask : public TaskBase {
public:
    enum State : uint8_t {
        kNewPage = 0,
        kPrinting = 1,
        kWaiting = 2,
        kPageComplete = 3,
        kCompletedAtOnce = 4,
    };
    // The last token byte after a token outside 0-8.
    static constexpr uint8_t kBadToken = 255;

    explicit MessagePrintTask(ScriptMessageWindowPart* window) : window_(window) {}

    int32_t GetTypeCode() const override { return kTypeNone; }
    int Update(uint32_t now) override;
    void Finish() override {}
    // Pause and Resume at the millisecond clock read now.
    void PauseNow();
    void ResumeNow();

    // 0; 1 without a window; 2 the text tag part is longer than 15 characters.
    int Begin(bool showAll, bool allowFast);
    // One step; continuous goes on to the next wait mark. 1 when a token outside 0-8 stopped it.
    int Step(bool continuous);
    // The rest of the page without waits. 1 when a token outside 0-8 ended it.
    int PrintToPageEnd();
    // 0 back to printing; 1 when not waiting.
    int ResumeAfterWait();
    // A click or key the container did not take, while the window is shown and enabled.
    bool IsAdvanceRequested() const;

    uint8_t GetState() const { return state_; }
    uint8_t GetLastToken() const { return lastToken_; }
    bool IsFast() const { return fast_ != 0; }
    bool IsAlreadyRead() const { return alreadyRead_ != 0; }
    uint8_t GetStepInterval() const { return interval_; }
    uint8_t GetStepMode() const { return stepMode_; }

private:
    TextPrinterBase* Printer() const;
    void Wait(uint8_t token);
    void PauseClockOnce();
    void SetFontHeightBy(int32_t delta);
    void RestoreFontHeight();
    // Prints the character token that began at the reader position 'at'; false when it did not fit.
    bool PutCharacter(const char* at, bool* newLine);
    bool SkipOn() const;

    ScriptMessageWindowPart* window_;
    uint8_t state_ = kNewPage;
    uint8_t lastToken_ = 0;
    uint8_t clockPaused_ = 0;
    uint8_t alreadyRead_ = 0;
    uint8_t fast_ = 0;
    uint8_t interval_ = 0;  // ms
    uint8_t stepMode_ = 0;
    uint32_t nextStep_ = 0;
    bool stepTimed_ = false;       // false: the first step of a page is due at once
    int32_t savedFontHeight_ = 0;  // 0: unchanged
    // The page filled up and its rest was passed over: the next step starts a new page.
    bool pageDue_ = false;
};

}  // namespace pmk
