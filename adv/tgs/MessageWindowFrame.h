#pragma once
// The frame's message windows: five windows (one current) and a sixth that
// measures history pages; handing them the page text, their frame images,
// layout and visibility, the text speed, the page marks of the history, the
// waits and skip tests the commands use, and the windows' fade. Routed as the
// message windows' share of the frame operations.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adv/scene/TgsScene.h"
#include "adv/text/MessageTextWindow.h"
#include "adv/tgs/MessageFrameServices.h"
#include "adv/tgs/SystemButtons.h"
#include "adv/tgs/TgsFrame.h"
#include "framework/core/Stopwatch.h"
#include "graphics/ImageSurface.h"

namespace pmk {

class DrawList;
class SpFadeEffect;
class Sprite;
class TaskBase;
class TimerTaskList;
class UiElement;

// One window's record; the first 48 bytes go into save files as they stand.
struct WindowSlotRecord {
    int32_t anchorX = 512;
    int32_t anchorY = 534;
    uint8_t visible = 0;
    uint8_t anchorMode = 0;
    uint8_t padding[2] = {};
    int32_t layoutX = 512;
    int32_t layoutY = 534;
    int32_t frameChoice = -1;  // 0-7 fixed, -1 by the voice of each page
    int32_t opacity = -1;      // -1 the settings' default
    int32_t drawnFrame = 0;
    float endZoom = 0.0f;
    int32_t endAngle = 0;
    int32_t pivotX = 0;
    int32_t pivotY = 0;
};
static_assert(sizeof(WindowSlotRecord) == 48, "the saved part of a window record");

class MessageWindowFrame : public TgsWindowQueries, public MessageWindowHost, public SceneWindows {
public:
    static constexpr int kWindowCount = 5;
    static constexpr int kButtonCount = 10;
    static constexpr int kFrameImageCount = 8;

    MessageWindowFrame(TgsFrame& frame, MessageFrameServices& services, MessageWindowSettings& settings);
    ~MessageWindowFrame() override;

    // The operations the windows own, for the frame's router.
    TgsWindowOps& WindowOps();

    // Frame queries.
    std::pair<int32_t, int32_t> LayoutAnchor() override;
    bool IsVerticalWindow() override;
    std::vector<std::string> InstalledFaces() override { return InstalledShiftJisFaces(); }
    int32_t HistoryCapacity() override { return history_ ? history_->Capacity() : 0; }
    // The current window's fonts: 0 its text font, 1 its name font.
    std::string FontFace(int font) override;
    bool FontBold(int font) override;
    int32_t FontHeight(int font) override;

    // The windows as the scene's window motions move them.
    int CurrentWindow() override { return CurrentIndex(); }
    bool RefusesMotion(int window) override;
    Drawable* WindowDrawable(int window) override;
    Drawable* PlateDrawable(int window) override;
    ImageSurface* WindowImage(int window) override;
    int32_t WindowWidth(int window) override;
    uint8_t AnchorMode(int window) override;
    void SetAnchor(int window, uint8_t mode, int32_t x, int32_t y) override;
    void SetMotionEnd(int window, float zoom, int32_t angle, int32_t pivotX, int32_t pivotY) override;

    // What the windows ask of the frame.
    int RunTextCommand(std::span<const uint8_t> record) override;
    int TextMode() override;
    void ApplyPendingFonts() override;

    // Creates the five windows and the history window in the list with the
    // run's layout: 0; else the first window's creation result.
    int CreateWindows(DrawList* list, FontBase* text, FontBase* name, FontBase* historyText, FontBase* historyName);
    // The system bar: SYS/MS_BAR.OZG at (0, 550), hidden until a run shows it, behind what the
    // list already holds at its priority; 1 when the image cannot be loaded (the bar stays absent).
    int CreateSystemBar(DrawList* list);
    // Takes the bar out of its list and drops its image.
    void ReleaseSystemBar();
    Sprite& BarSprite() { return *barSprite_; }
    // Loads SYS/MS_FRM0.OZG to SYS/MS_FRM7.OZG; missing images stay empty.
    void LoadFrameImages();
    // The start of a run: every record and history byte fresh (fresh run only).
    void ResetRun(bool resume);
    void SetHistory(MessageHistorySink* history) { history_ = history; }
    int32_t HistoryPageCount() const { return history_ ? history_->PageCount() : 0; }
    // The choice list, shown, hidden and faded with the windows while a choice is pending.
    void SetChoiceList(UiElement* list) { choiceList_ = list; }
    // Puts the message fonts back after a page changed them (the frame's font refresh).
    void SetFontRefresh(std::function<void()> refresh) { refreshFonts_ = std::move(refresh); }
    // Gives the windows' wait cursors the auto-mode picture (true) or the plain one (the frame
    // that owns the pictures).
    void SetWaitCursorSwitch(std::function<void(bool autoPicture)> use) { useAutoCursor_ = std::move(use); }
    // Auto mode on or off; the wait cursors show which.
    void SetAutoMode(bool on);

    int FlushText();
    int SetWindowLayout(int32_t mode, int32_t x, int32_t y, int32_t frameChoice, int32_t opacity, int32_t window);
    int SetWindowVisible(bool visible, int32_t window);
    int ClearWindow(int32_t window);
    int SetButtonState(int32_t button, int32_t state);
    int SetWindowsVisible(bool visible, bool withBar);
    // The bar's fader on the list: eleven entries, the ten buttons and the
    // bar. 0; else the fader's set-up code (the bar then shows and hides at once).
    int StartBarFader(TimerTaskList* list);
    void StopBarFader();
    // 0 when nothing changes; with fade the buttons and the bar fade in or
    // out over 200 ms (the last entry's result), else they are shown or
    // hidden at once (0) and a running fade is finished first.
    int SetSystemBarVisible(bool visible, bool fade = false);
    int FadeWindows(bool show, int32_t duration, bool skippable);
    // 1 when skip mode was on (now off, button 5 back to 1); read-skip ends either way.
    int StopSkip();
    int GetTextMode() const;
    int32_t GetTextSpeed();
    int AdvancePageMark();
    bool IsSkipRequested(int flags);
    int WaitPlain(int32_t ms);
    int WaitClickable(int32_t ms, bool clickable);
    // Waits frame by frame for a task of the main list (or the secondary
    // one): 0 it left its list or there was none; 1 a skip cut it short (it
    // is killed); -1 the game is ending. *task is null afterwards but for -1.
    int WaitItemEnd(TaskBase** task, bool mainList, bool skippable);
    // The cursor glides to (x, y) over 140 ms, waited for without skipping.
    int GlideCursorTo(int32_t x, int32_t y);
    // The arrow again when a page end changed the cursor: true then.
    bool RestoreCursor();
        // Window 0-4, -1 the current, below -1 all five: true when one finished.
    bool CompleteReveal(int32_t window);
    int SetCurrentWindowFlag(int32_t window, bool on);

    MessageTextWindow& Window(int i) { return *windows_[static_cast<size_t>(i)]; }
    MessageTextWindow& HistoryWindow() { return *historyWindow_; }
    // The history screen: the commands of the texts it prints reach the
    // history window with the history flag set; Leave puts back what Enter found.
    MessageTextWindow& EnterHistory();
    void LeaveHistory();
    WindowSlotRecord& Slot(int i) { return slots_[static_cast<size_t>(i)]; }
    ImageSurface& FrameImage(int i) { return frameImages_[static_cast<size_t>(i)]; }
    uint8_t ButtonState(int i) const { return buttons_.State(i); }
    SystemButtons& Buttons() { return buttons_; }
    uint8_t PageCounter() const { return pageCounter_; }
    int32_t VoicedWindow() const { return voicedWindow_; }
    // The voice of the page just shown, forgotten once taken (empty: none).
    std::string TakeVoicedPage() {
        voicedWindow_ = -1;
        return std::exchange(voicedName_, std::string());
    }
    bool IsBarVisible() const { return barVisible_; }
    // The game's settings, brought up to date first.
    const MessageWindowSettings& Settings() {
        services_.ReadSettings(settings_);
        return settings_;
    }
    // The frame image a page with this voice shows when the window's choice
    // is -1 (the speaker number + 1; 0 for none or past the last image), put
    // into the window when it is not the one drawn: 0; 2 no frame surface.
    int DrawVoiceFrame(int window, const char* voice);
    // A loaded page wait: the window's voice is the one to replay again.
    void RestoreVoicedPage(int window) {
        voicedWindow_ = window;
        voicedName_ = Window(window).Voice();
    }

    // Run-state bytes.
    bool skipMode = false;
    bool readSkip = false;
    bool autoMode = false;
    bool runActive = false;
    bool choicePending = false;
    bool recordText = true;
    bool cursorChanged = false;
    int32_t rememberedMessage = -1;

private:
    class Operations;
    std::unique_ptr<Operations> operations_;
    // The windows an argument names: [first, last], or false when above 4.
    bool Range(int32_t window, int* first, int* last) const;
    MessageTextWindow& Current() { return *windows_[static_cast<size_t>(CurrentIndex())]; }
    int CurrentIndex() const;
    FontBase* MessageFont(int font);
    // Puts frame image i into the window; false without a frame surface.
    bool DrawFrameImage(MessageTextWindow& window, int32_t image);

    TgsFrame& frame_;
    MessageFrameServices& services_;
    MessageWindowSettings& settings_;
    MessageHistorySink* history_ = nullptr;
    UiElement* choiceList_ = nullptr;
    std::function<void()> refreshFonts_;
    std::function<void(bool)> useAutoCursor_;
    std::array<std::unique_ptr<MessageTextWindow>, kWindowCount> windows_;
    std::unique_ptr<MessageTextWindow> historyWindow_;
    MessageTextWindow* active_ = nullptr;  // the window whose pass the text's commands reach
    MessageTextWindow* activeBeforeHistory_ = nullptr;
    bool renderingBeforeHistory_ = false;
    std::array<WindowSlotRecord, kWindowCount> slots_{};
    std::array<int32_t, kWindowCount> appliedOpacity_{};
    std::array<ImageSurface, kFrameImageCount> frameImages_;
    SystemButtons buttons_;
    bool barVisible_ = false;
    TimerTaskList* faderList_ = nullptr;
    TaskBase* fader_ = nullptr;  // the list's; cleared when the list drops it
    ImageSurface barImage_;
    std::unique_ptr<Sprite> barSprite_;
    uint8_t pageCounter_ = 1;
    int32_t voicedWindow_ = -1;
    std::string voicedName_;
    Stopwatch stopwatch_;
};

}  // namespace pmk
