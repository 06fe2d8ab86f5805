#pragma once
// The game's own dialogs inside the game picture: a framed message with one
// or two image buttons (OK, OK/Cancel, Yes/No) that may zoom open and shut
// and runs frame passes until a button is chosen, and a one-line notice that
// slides in at the bottom left and goes again. The application makes two of
// them (objects 0 and 1, whose handles native 57 hands out) once the display
// and the script host exist, and installs them for the natives and the frame
// to look up.
#include <cstdint>
#include <memory>

#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"

namespace pmk {

class FontBase;
class Layer;
class PathMoveAction;
class TaskBase;
class TimerTaskList;
class UiContainer;
class UiElement;

// What a dialog needs of the running game; the application supplies it.
class InGameDialogHost {
public:
    virtual ~InGameDialogHost() = default;
    // One frame pass; 0 when the game must end.
    virtual int RunFramePass() = 0;
    // The script UI root the dialog's buttons take the input in.
    virtual UiContainer* UiRoot() = 0;
    // The display's default layer.
    virtual Layer* DefaultLayer() = 0;
    // Effects and actions run here on drawn frames; glides on the main list.
    virtual TimerTaskList* EffectTasks() = 0;
    virtual TimerTaskList* MainTasks() = 0;
    // A channel of the script's sounds, played once.
    virtual void PlaySound(int32_t channel) = 0;
    // A cursor glide; 0 with the glide in *out when it runs (cursor moving may be off), else the start's code.
    virtual int StartCursorGlide(int32_t x, int32_t y, uint32_t durationMs, TaskBase** out) = 0;
    // Hint settings for the root's pop-up hints.
    virtual bool ShowPopupHints() = 0;
    virtual uint32_t PopupHintDelay() = 0;
    // The hint font becomes the pop-up hint window's.
    virtual void SetHintFont(FontBase* font) = 0;
    // A glyph-cache font (true) or a GDI font; null when none can be made. The default makes the
    // engine's own; a test host may give fonts that draw without the font service.
    virtual std::unique_ptr<FontBase> MakeFont(bool glyphCache);
};

class InGameDialog {
public:
    // The logical screen the placement assumes.
    static constexpr int32_t kScreenWidth = 1024;
    static constexpr int32_t kScreenHeight = 576;
    // Flag bits of Show.
    static constexpr uint32_t kButtonSetMask = 0x03;
    static constexpr uint32_t kSilentFirst = 0x40;
    static constexpr uint32_t kZoom = 0x80;

    explicit InGameDialog(InGameDialogHost& host);
    virtual ~InGameDialog();
    InGameDialog(const InGameDialog&) = delete;
    InGameDialog& operator=(const InGameDialog&) = delete;

    // The fonts, the hint mode of the root and the preloaded frame and button images.
    void Init();
    bool IsInitialised() const { return initialised_; }

    // flags: bits 0-1 the buttons (0 one OK, 1 OK/Cancel, 2-3 Yes/No), kSilentFirst, kZoom.
    // x, y: -1 centres; x -2 brings the default button under the cursor. defaultButton: 0 the
    // first, 1 the second, negative no cursor glide. layer null: the default layer.
    // 1 OK or Yes; 0 Cancel, No or the cancel input; -1 the game must end; -2 no layer or no root.
    int Show(uint32_t flags, const char* text, int32_t x, int32_t y, int32_t defaultButton, Layer* layer);

    // 0; 1 the text could not be drawn; 2 or 3 the motion could not be set up or started.
    // Null text only removes the previous notice.
    int ShowNotice(const char* text, uint32_t delayMs);
    // 0 without a notice; else the kill's result.
    int HideNotice();
    // The notice's action while the effect list still runs it, else null.
    PathMoveAction* IsNoticeShowing() const;
    // Holds a running notice where it is (a loaded scene fading in) and lets
    // it go on; the paused time does not count towards its end.
    void PauseNotice();
    void ResumeNotice();
    const Sprite& NoticeSprite() const { return noticeSprite_; }

    // -2 without an item or root; 1 when the item got the focus instead of a glide; -1 the game
    // ended while waiting; else 0 (the glide, when one runs, in *task).
    int MoveCursorToItem(UiElement* item, bool wait, TaskBase** task);

    FontBase* MessageFont() const { return messageFont_.get(); }

private:
    struct Box;
    int Run(Box& box, uint32_t flags, int32_t defaultButton);
    // Zooms the box open (true) or shut; false when the game ended on the way.
    bool Zoom(Box& box, bool open);
    void DrawButtonsInto(Box& box);

    InGameDialogHost& host_;
    bool initialised_ = false;
    std::unique_ptr<FontBase> hintFont_;
    std::unique_ptr<FontBase> noticeFont_;
    std::unique_ptr<FontBase> messageFont_;
    ImageSurface noticeImage_;
    Sprite noticeSprite_;
    // The running notice; the task clears it when it goes.
    TaskBase* notice_ = nullptr;
    TaskBase* pausedNotice_ = nullptr;
};

// The game's dialogs 0 and 1 as the application installed them; null for
// other numbers and while none are installed.
InGameDialog* GetInGameDialog(int n);
// Null, null uninstalls.
void InstallInGameDialogs(InGameDialog* first, InGameDialog* second);

}  // namespace pmk
