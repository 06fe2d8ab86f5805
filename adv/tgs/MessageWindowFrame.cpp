/*
 * Keeps the message windows, their slot records, the system bar and a separate history window in
 * step with the script frame. Text gathered by the frame is flushed into the current window, then
 * measured again in the history window before a page goes to the log. While either window lays
 * text out it is the active one, so commands run from within the text reach it rather than the
 * current window. The slot records hold what a saved game restores, so layout changes go there as
 * well as to the windows. Waits and fades run frame passes themselves and return -1 when a pass
 * reports that the game is ending.
 */
#include "adv/tgs/MessageWindowFrame.h"

#include <algorithm>
#include <cstdio>

#include "display/scene/DrawList.h"
#include "display/scene/Sprite.h"
#include "effects/sprite/SpFadeEffect.h"
#include "framework/core/TimerTaskList.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

// The windows' frame operations, as the commands give their arguments.
class MessageWindowFrame::Operations final : public TgsWindowOps {
public:
    explicit Operations(MessageWindowFrame& windows) : w_(windows) {}

    int StopSkip() override { return w_.StopSkip(); }
    int SetButtonState(int32_t button, int32_t state) override { return w_.SetButtonState(button, state); }
    int FlushText() override { return w_.FlushText(); }
    int NextLine() override {
        // During a layout active_ may be the history window, so the line break must go there.
        // Outside a layout active_ is null and the current window takes it.
        return w_.active_ ? (w_.active_->NextLine() ? 1 : 0) : (w_.Current().NextLine() ? 1 : 0);
    }
    int GetTextSpeed() override { return w_.GetTextSpeed(); }
    int CompleteReveal(int32_t window) override { return w_.CompleteReveal(window) ? 1 : 0; }
    int AdvancePageMark() override { return w_.AdvancePageMark(); }
    int WaitClickable(int32_t ms, int32_t clickable) override { return w_.WaitClickable(ms, clickable != 0); }
    int WaitPlain(int32_t ms) override { return w_.WaitPlain(ms); }
    int SetCurrentWindowFlag(int32_t window, int32_t on) override { return w_.SetCurrentWindowFlag(window, on != 0); }
    int OpenHistoryPage() override {
        w_.frame_.historyPageOpen = true;
        return 0;
    }
    int SetWindowVisible(int32_t visible, int32_t window) override { return w_.SetWindowVisible(visible != 0, window); }
    int SetWindowLayout(int32_t mode, int32_t x, int32_t y, int32_t frameChoice, int32_t opacity,
                        int32_t window) override {
        return w_.SetWindowLayout(mode, x, y, frameChoice, opacity, window);
    }
    // Moves only the anchor. layoutX and layoutY keep the place given by the last SetWindowLayout,
    // which is what LayoutAnchor reports, and the anchor mode stays as it was.
    int SetWindowAnchor(int32_t x, int32_t y, int32_t left) override {
        const int i = w_.CurrentIndex();
        WindowSlotRecord& slot = w_.slots_[static_cast<size_t>(i)];
        slot.anchorX = x;
        slot.anchorY = y;
        w_.Window(i).SetAnchor(slot.anchorMode, slot.anchorX, slot.anchorY, left, 0, 0, 0);
        return 0;
    }
    // Returns 0 on success, the reverse of NextLine above, which returns 1 when the window's call
    // gives true.
    int MarkRubyStart() override { return (w_.active_ ? w_.active_ : &w_.Current())->MarkRubyStart() ? 0 : 1; }
    int DrawRuby(const char* text) override {
        return (w_.active_ ? w_.active_ : &w_.Current())->DrawRuby(text, nullptr);
    }
    int ClearWindow(int32_t window) override { return w_.ClearWindow(window); }
    int FadeWindows(int32_t show, int32_t duration, int32_t skippable) override {
        return w_.FadeWindows(show != 0, duration, skippable != 0);
    }
    int SetWindowsVisible(int32_t visible, int32_t withBar) override {
        return w_.SetWindowsVisible(visible != 0, withBar != 0);
    }

private:
    MessageWindowFrame& w_;
};

TgsWindowOps& MessageWindowFrame::WindowOps() {
    // Built on first use and kept, so the reference handed out stays valid as long as this object
    // lives.
    if (!operations_) operations_ = std::make_unique<Operations>(*this);
    return *operations_;
}

namespace {

constexpr int32_t kDefaultAnchorY = 534;
constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kPriority = 10000;

int32_t DefaultAnchorX(int32_t mode) { return mode == 1 ? 0 : mode == 2 ? kScreenWidth : kScreenWidth / 2; }

}  // namespace

MessageWindowFrame::MessageWindowFrame(TgsFrame& frame, MessageFrameServices& services,
                                       MessageWindowSettings& settings)
    : frame_(frame), services_(services), settings_(settings) {
    for (auto& w : windows_) {
        w = std::make_unique<MessageTextWindow>();
        w->SetOwner(this);
    }
    barSprite_ = std::make_unique<Sprite>();
    historyWindow_ = std::make_unique<MessageTextWindow>();
    historyWindow_->SetOwner(this);
    // No opacity has been applied yet: -1 differs from every value from 0 to 255, so the first
    // SetWindowLayout sets the background.
    appliedOpacity_.fill(-1);
}

MessageWindowFrame::~MessageWindowFrame() {
    // The fader works on the sprites of the bar and the buttons, so it is ended before the bar's
    // sprite and image are released.
    StopBarFader();
    ReleaseSystemBar();
}

std::pair<int32_t, int32_t> MessageWindowFrame::LayoutAnchor() {
    const WindowSlotRecord& slot = slots_[static_cast<size_t>(CurrentIndex())];
    return {slot.layoutX, slot.layoutY};
}

bool MessageWindowFrame::IsVerticalWindow() { return Current().IsVertical(); }

FontBase* MessageWindowFrame::MessageFont(int font) {
    // 0 is the main font and 1 the annotation font. Other numbers give null, which the three
    // queries below turn into an empty name, not bold and a height of 24.
    return font == 0 ? Current().MainFont() : font == 1 ? Current().AnnotationFont() : nullptr;
}

std::string MessageWindowFrame::FontFace(int font) {
    const FontBase* f = MessageFont(font);
    return f ? std::string(f->logFont.lfFaceName) : std::string();
}

bool MessageWindowFrame::FontBold(int font) {
    const FontBase* f = MessageFont(font);
    return f && f->logFont.lfWeight >= 700;
}

int32_t MessageWindowFrame::FontHeight(int font) {
    const FontBase* f = MessageFont(font);
    return f ? f->logFont.lfHeight : 24;
}

// The script's window index can lie outside the array, so it is clamped here: a negative index
// means window 0, one too large the last window. Code that indexes slots_ or windows_ by the
// current window relies on this.
int MessageWindowFrame::CurrentIndex() const { return std::clamp(frame_.windowIndex, 0, kWindowCount - 1); }

// ---- The windows as window motions reach them ----

namespace {
bool InWindowRange(int window) { return window >= 0 && window < MessageWindowFrame::kWindowCount; }
}  // namespace

bool MessageWindowFrame::RefusesMotion(int window) {
    if (!InWindowRange(window)) return true;
    // A balloon without text has no size or place yet.
    return Window(window).IsBalloon() && !Window(window).HasText();
}

Drawable* MessageWindowFrame::WindowDrawable(int window) {
    // The range test must come first, as Window is not to be asked for an index outside the set. A
    // window not yet created has no drawable to move.
    if (!InWindowRange(window) || !Window(window).IsCreated()) return nullptr;
    return &Window(window).GetSprite();
}

Drawable* MessageWindowFrame::PlateDrawable(int window) {
    if (!InWindowRange(window) || !Window(window).IsPlateShown()) return nullptr;
    return &Window(window).Plate().GetSprite();
}

ImageSurface* MessageWindowFrame::WindowImage(int window) {
    if (!InWindowRange(window) || !Window(window).IsCreated()) return nullptr;
    return &Window(window).Surface();
}

int32_t MessageWindowFrame::WindowWidth(int window) {
    return InWindowRange(window) ? Window(window).GetWidth() : 0;
}

uint8_t MessageWindowFrame::AnchorMode(int window) {
    return InWindowRange(window) ? slots_[static_cast<size_t>(window)].anchorMode : 0;
}

void MessageWindowFrame::SetAnchor(int window, uint8_t mode, int32_t x, int32_t y) {
    if (!InWindowRange(window)) return;
    WindowSlotRecord& slot = slots_[static_cast<size_t>(window)];
    slot.anchorMode = mode;
    slot.anchorX = x;
    slot.anchorY = y;
    Window(window).SetAnchor(mode, x, y, -2, 0, 0, 0);
}

// Only records where a motion ended. RebuildWindows turns the sprite to this angle and zoom after
// a load if the zoom is not 0, and FlushText sets the zoom back to 0 for a new page.
void MessageWindowFrame::SetMotionEnd(int window, float zoom, int32_t angle, int32_t pivotX, int32_t pivotY) {
    if (!InWindowRange(window)) return;
    WindowSlotRecord& slot = slots_[static_cast<size_t>(window)];
    slot.endZoom = zoom;
    slot.endAngle = angle;
    slot.pivotX = pivotX;
    slot.pivotY = pivotY;
}

// ---- What the windows ask ----

int MessageWindowFrame::RunTextCommand(std::span<const uint8_t> record) {
    TgsQueuedCommand command;
    // A record that cannot be decoded runs nothing and gives 1. Otherwise the command is released
    // only after the dispatch has used its arguments, and the dispatch's own result is passed on.
    if (frame_.DecodeQueuedRecord(record, &command) != 0) return 1;
    const int r = frame_.DispatchCommand(command.opcode, command.args);
    frame_.ReleaseQueued(&command);
    return r;
}

int MessageWindowFrame::TextMode() { return GetTextMode(); }

void MessageWindowFrame::ApplyPendingFonts() {
    if (frame_.fontRefresh != 0 && refreshFonts_) refreshFonts_();
}

// ---- Screen ----

int MessageWindowFrame::CreateWindows(DrawList* list, FontBase* text, FontBase* name, FontBase* historyText,
                                      FontBase* historyName) {
    // The result returned is that of window 0; the loop goes on to set up the other windows
    // whatever it was.
    int first = 0;
    // New windows show their own background: the next layout applies the opacity again.
    appliedOpacity_.fill(-1);
    for (int i = 0; i < kWindowCount; ++i) {
        MessageTextWindow& w = Window(i);
        w.SetFrameGrid(11, 11, 1, 1);
        w.SetFrameImages("SYS/MS_FRM0.OZG", nullptr, nullptr, false);
        // The window sizes itself to its text.
        const int r = w.Create(list, kPriority, 1, 1, 0, 0, text, name, 0);
        if (i == 0) first = r;
        w.SetBackground(1, 0, 255, false);
        w.SetTextRect(12, 12, 28, 12, false);
        w.SetRevealEdge(72);
        w.SetAnchor(0, 512, kDefaultAnchorY, 0, 0, kScreenWidth, kDefaultAnchorY);
        // Window motions zoom the window: smoothly.
        w.GetSprite().SetStretchFilter(1);
        w.SetVisible(false);
    }
    MessageTextWindow& history = HistoryWindow();
    history.Create(list, 0, 708, 468, 144, 57, historyText, historyName, 0);
    history.SetTextRect(20, 2, 2, 2, false);
    history.SetBackground(0, 0, 0, false);
    // It only renders: the history screen shows its pages.
    history.GetSprite().RemoveFromList();
    return first;
}

int MessageWindowFrame::CreateSystemBar(DrawList* list) {
    // Releasing first lets the bar be created again over an old one. The sprite starts hidden, in
    // line with barVisible_ being false after ResetRun.
    ReleaseSystemBar();
    if (!list || barImage_.LoadImage("SYS/MS_BAR.OZG", nullptr, 0, 0) != 0) return 1;
    if (barSprite_->SetImage(&barImage_, nullptr, 0, 550) != 0) return 1;
    barSprite_->SetAlpha(255);
    barSprite_->SetVisible(0);
    // Behind the windows already in the list, in front of which it would hide a moved window;
    // the buttons, listed after it, come in front of it.
    list->InsertAfterEquals(barSprite_.get(), kPriority, 0);
    return 0;
}

void MessageWindowFrame::ReleaseSystemBar() {
    // The sprite shows barImage_, so it leaves the draw list and is reset before the image is
    // destroyed.
    barSprite_->RemoveFromList();
    barSprite_->Reset();
    barImage_.Destroy();
}

void MessageWindowFrame::LoadFrameImages() {
    for (int i = 0; i < kFrameImageCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "SYS/MS_FRM%d.OZG", i);
        // A picture that fails to load is not reported here: DrawFrameImage checks for its bits
        // before using it.
        frameImages_[static_cast<size_t>(i)].LoadImage(name, nullptr, 0, 0);
    }
}

void MessageWindowFrame::SetAutoMode(bool on) {
    autoMode = on;
    if (useAutoCursor_) useAutoCursor_(on);
}

void MessageWindowFrame::ResetRun(bool resume) {
    // A resumed run keeps the slot records and the remembered message, as they describe the state
    // being returned to. The modes, buttons, pending text and voice are reset in both cases.
    skipMode = readSkip = autoMode = false;
    runActive = true;
    if (!resume) {
        slots_.fill(WindowSlotRecord{});
        rememberedMessage = -1;
    }
    for (int i = 0; i < kWindowCount; ++i) {
        Window(i).SetCurrent(i == CurrentIndex());
        Window(i).SetVisible(false);
    }
    // All buttons are switched on first and the ones that cannot be used are switched off below,
    // so this loop has to stay ahead of those lines.
    for (int i = 0; i < kButtonCount; ++i) buttons_.SetState(i, 1);
    buttons_.SetVisible(false);
    barSprite_->SetVisible(0);
    buttons_.SetState(2, 0);
    // Button 7 needs at least two pages in the log: with one page or no log it is off.
    buttons_.SetState(7, history_ && history_->PageCount() > 1 ? 1 : 0);
    for (int i : {0, 3}) {
        if (Settings().saveEnabled == 0) buttons_.SetState(i, 0);
    }
    for (int i : {1, 4}) {
        if (Settings().loadEnabled == 0) buttons_.SetState(i, 0);
    }
    // Skipping that stops at unread text has nothing to skip to from an unread page.
    if (resume && Settings().option0_2 != 0 && !frame_.messageRead) buttons_.SetState(5, 0);
    // Set directly because the bar and the buttons were hidden by hand above. If it stayed true,
    // the next SetSystemBarVisible(true) would see no change and leave the bar hidden.
    barVisible_ = false;
    frame_.ClearText();
    frame_.historyRendering = false;
    frame_.historyPageOpen = false;
    recordText = true;
    pageCounter_ = 1;
    frame_.speaker.clear();
    frame_.voice.clear();
    voicedWindow_ = -1;
    voicedName_.clear();
    cursorChanged = false;
}

// Turns a window argument into an inclusive range: -1 is the current window, anything below -1 all
// of them, and 0 up to kWindowCount - 1 that window alone. A larger number gives false and leaves
// first and last untouched.
bool MessageWindowFrame::Range(int32_t window, int* first, int* last) const {
    if (window > kWindowCount - 1) return false;
    if (window < -1) {
        *first = 0;
        *last = kWindowCount - 1;
    } else {
        *first = *last = window == -1 ? CurrentIndex() : window;
    }
    return true;
}

// False means the window has no frame image to replace. The image number is used as an index
// unchecked, so callers must keep it from 0 to kFrameImageCount - 1.
bool MessageWindowFrame::DrawFrameImage(MessageTextWindow& window, int32_t image) {
    if (!window.FrameImage()) return false;
    ImageSurface& picture = frameImages_[static_cast<size_t>(image)];
    // A missing image leaves the frame as it is.
    if (picture.GetBits()) window.SetFrameImagesFromSurfaces(&picture, nullptr, nullptr, false);
    return true;
}

int MessageWindowFrame::DrawVoiceFrame(int window, const char* voice) {
    WindowSlotRecord& slot = slots_[static_cast<size_t>(window)];
    const int32_t speaker = services_.VoiceSpeaker(voice && *voice ? voice : nullptr);
    // Frame 0 is for no speaker, so speakers are shifted by one: speaker 2 gets frame 3. A speaker
    // beyond the last picture falls back to frame 0.
    int32_t image = speaker < 0 ? 0 : speaker + 1;
    if (image >= kFrameImageCount) image = 0;
    if (image == slot.drawnFrame) return 0;
    if (!DrawFrameImage(Window(window), image)) return 2;
    // Stored only after a successful draw, so that the comparison above skips redrawing the same
    // frame but a refused draw is tried again next time.
    slot.drawnFrame = image;
    return 0;
}

// ---- Pages ----

int MessageWindowFrame::FlushText() {
    // A reference to the frame's own buffer, not a copy: it must not be cleared until the window
    // and the history have both used it. An empty buffer gives 1 and changes nothing.
    const std::vector<uint8_t>& text = frame_.TextBuffer();
    if (text.empty()) return 1;
    const int index = CurrentIndex();
    MessageTextWindow& w = Window(index);
    WindowSlotRecord& slot = slots_[static_cast<size_t>(index)];
    frame_.Ops().KillWindowMotion(-1);

    // A frame choice of -1 means the frame follows the voice, so it is picked anew for each page.
    // A refused draw gives 2 and leaves the text in the buffer.
    if (slot.frameChoice == -1 && DrawVoiceFrame(index, frame_.voice.c_str()) != 0) return 2;
    slot.endZoom = 0.0f;
    // GetTextSpeed also decides readSkip for this page, so the call matters beyond the number it
    // returns.
    w.SetTextSpeed(GetTextSpeed());
    w.SetText(text.data(), text.size());
    w.SetNameAndVoice(frame_.speaker.c_str(), frame_.voice.c_str());
    // Commands embedded in the text run while it is laid out and call back into this object;
    // active_ sends their line breaks and ruby to this window.
    active_ = &w;
    w.AdvanceText(true);
    active_ = nullptr;
    // Only the first voiced window is kept: a later voiced page does not replace it while
    // voicedWindow_ is 0 or more.
    if (!w.Voice().empty() && voicedWindow_ < 0) {
        voicedWindow_ = index;
        voicedName_ = w.Voice();
    }

    if (recordText && history_ && history_->Capacity() > 0) {
        MessageTextWindow& h = HistoryWindow();
        h.ClearPage(false);
        active_ = &h;
        // Laying the text out a second time for the history meets the same embedded commands. The
        // flag tells the frame that this pass is for the history, and it must be off again before
        // normal text runs.
        frame_.historyRendering = true;
        Rect box;
        const int lines = h.MeasureText(text, &box, true, false);
        frame_.historyRendering = false;
        active_ = nullptr;
        if (lines > 0) {
            // The page mark is 0 unless a history page is open; an open page gives its current
            // counter to each text flushed into it.
            history_->AddPage(text, box.Height() + 4, w.Speaker(), w.Voice(),
                              frame_.historyPageOpen ? pageCounter_ : 0);
        }
    }
    frame_.ClearText();
    frame_.speaker.clear();
    frame_.voice.clear();
    return 0;
}

int MessageWindowFrame::SetWindowLayout(int32_t mode, int32_t x, int32_t y, int32_t frameChoice, int32_t opacity,
                                        int32_t window) {
    // Arguments can be left out one by one: a negative mode keeps the anchor, and a frame choice
    // or opacity below -1 keeps the stored one. For x and y, -1 means the default place, so mode 2
    // with both at -1 anchors at 1024, 534.
    int first = 0, last = 0;
    if (!Range(window, &first, &last)) return 1;
    for (int i = first; i <= last; ++i) {
        MessageTextWindow& w = Window(i);
        WindowSlotRecord& slot = slots_[static_cast<size_t>(i)];
        if (mode >= 0) {
            const int32_t ax = x == -1 ? DefaultAnchorX(mode) : x;
            const int32_t ay = y == -1 ? kDefaultAnchorY : y;
            slot.anchorMode = static_cast<uint8_t>(mode);
            slot.layoutX = slot.anchorX = ax;
            slot.layoutY = slot.anchorY = ay;
            w.SetAnchor(static_cast<uint8_t>(mode), ax, ay, -2, 0, 0, 0);
        }
        // -1 is stored but draws nothing now, as the frame then waits for the voice of the next
        // page. Numbers past the last picture are ignored.
        if (frameChoice >= -1 && frameChoice < kFrameImageCount) {
            slot.frameChoice = frameChoice;
            if (frameChoice >= 0) {
                if (!DrawFrameImage(w, frameChoice)) return 2;
                slot.drawnFrame = frameChoice;
            }
        }
        if (opacity >= -1) slot.opacity = opacity;
        // An opacity of -1 follows the game's setting, so a changed setting takes effect at the
        // next layout call. The comparison uses the unclamped value, while the background gets it
        // clamped: 300 is remembered as 300 and applied as 255.
        const int32_t effective = slot.opacity == -1 ? Settings().messageFont7 : slot.opacity;
        if (effective != appliedOpacity_[static_cast<size_t>(i)]) {
            appliedOpacity_[static_cast<size_t>(i)] = effective;
            w.SetBackground(Settings().messageFont6, Settings().messageFontColor,
                            static_cast<uint8_t>(std::clamp(effective, 0, 255)), true);
        }
    }
    return 0;
}

int MessageWindowFrame::SetWindowVisible(bool visible, int32_t window) {
    int first = 0, last = 0;
    if (!Range(window, &first, &last)) return 1;
    for (int i = first; i <= last; ++i) {
        Window(i).SetVisible(visible);
        // The flag goes into the slot, from which RebuildWindows shows or hides the window after a
        // load. SetWindowsVisible below leaves it alone.
        slots_[static_cast<size_t>(i)].visible = visible ? 1 : 0;
    }
    return 0;
}

int MessageWindowFrame::ClearWindow(int32_t window) {
    int first = 0, last = 0;
    if (!Range(window, &first, &last)) return 1;
    for (int i = first; i <= last; ++i) {
        Window(i).ShowWaitCursor(false);
        Window(i).ClearText();
    }
    // Clearing all windows also makes window 0 current. The old current window has to lose its
    // flag before windowIndex changes, since CurrentIndex reads that index.
    if (window < -1) {
        Window(CurrentIndex()).SetCurrent(false);
        frame_.windowIndex = 0;
        Window(0).SetCurrent(true);
    }
    return 0;
}

// Makes the history window active for rendering until LeaveHistory. There is room for one saved
// state only, so the two calls must be paired and not nested: a second entry would overwrite what
// the first one kept.
MessageTextWindow& MessageWindowFrame::EnterHistory() {
    activeBeforeHistory_ = active_;
    renderingBeforeHistory_ = frame_.historyRendering;
    active_ = historyWindow_.get();
    frame_.historyRendering = true;
    return *historyWindow_;
}

void MessageWindowFrame::LeaveHistory() {
    active_ = activeBeforeHistory_;
    frame_.historyRendering = renderingBeforeHistory_;
    activeBeforeHistory_ = nullptr;
}

int MessageWindowFrame::SetCurrentWindowFlag(int32_t window, bool on) {
    if (window < 0 || window >= kWindowCount) return 1;
    Window(window).SetCurrent(on);
    return 0;
}

bool MessageWindowFrame::CompleteReveal(int32_t window) {
    int first = 0, last = 0;
    if (!Range(window, &first, &last)) return false;
    bool any = false;
    // The call stands before "|| any" so that it runs for each window; the other way round, the
    // first success would leave the later windows unfinished.
    for (int i = first; i <= last; ++i) any = Window(i).CompleteReveal() || any;
    return any;
}

int MessageWindowFrame::SetButtonState(int32_t button, int32_t state) { return buttons_.SetState(button, state); }

int MessageWindowFrame::StartBarFader(TimerTaskList* list) {
    StopBarFader();
    if (!list) return 1;
    auto* fader = static_cast<SpFadeEffect*>(SpFadeEffect::Create(0));
    if (!fader) return -1;
    // One entry for each button, numbered as the buttons are, and one more at kButtonCount for the
    // bar itself. SetSystemBarVisible relies on this numbering.
    const ArgWord args[3] = {kButtonCount + 1, 0, 0};
    const int r = fader->SetupV(list, nullptr, args);
    if (r != 0) {
        // A fader whose setup failed is still ours to delete. After success it is reached through
        // the owner slot and ended through its list.
        delete fader;
        return r;
    }
    faderList_ = list;
    fader_ = fader;
    fader->SetOwnerSlot(&fader_);
    return 0;
}

void MessageWindowFrame::StopBarFader() {
    if (fader_ && faderList_) faderList_->Kill(fader_);
    fader_ = nullptr;
    faderList_ = nullptr;
}

int MessageWindowFrame::SetSystemBarVisible(bool visible, bool fade) {
    if (visible == barVisible_) return 0;
    // Set at once, even when a fade has only just begun, so a repeated request for the same state
    // does not start the fade over.
    barVisible_ = visible;
    auto* fader = static_cast<SpFadeEffect*>(fader_);
    if (fade && fader) {
        int r = 0;
        for (int i = 0; i < kButtonCount; ++i) {
            SystemButton* b = buttons_.Button(i);
            if (Sprite* d = b ? b->FadeSprite() : nullptr) {
                r = fader->SetEntry(static_cast<uint32_t>(i), d, visible, 200, 0, false, 0, 0, 0.0);
            }
        }
        if (barImage_.GetBits()) r = fader->SetEntry(kButtonCount, barSprite_.get(), visible, 200, 0, false, 0, 0, 0.0);
        return r;
    }
    // Fades still under way are brought to their end first, or they could go on changing the
    // sprites after they are switched directly.
    if (fader) fader->FinishAll();
    buttons_.SetVisible(visible);
    barSprite_->SetVisible(visible ? 1 : 0);
    return 0;
}

int MessageWindowFrame::SetWindowsVisible(bool visible, bool withBar) {
    for (int i = 0; i < kWindowCount; ++i) Window(i).SetVisible(visible);
    if (choicePending && choiceList_) choiceList_->SetVisible(visible);
    if (!withBar) return 0;
    // The option stops the bar from being shown with the windows, but hiding still goes through,
    // so a bar that is already up goes away with them.
    if (Settings().option0_9 != 0 && visible) return 0;
    return SetSystemBarVisible(visible);
}

int MessageWindowFrame::FadeWindows(bool show, int32_t duration, bool skippable) {
    // The bar joins the fade only if it has to change: when showing, if it is hidden and the
    // option allows it; when hiding, if it is up.
    const bool withBar = show ? (!barVisible_ && Settings().option0_9 == 0) : barVisible_;
    // While skipping there is no fade: the windows and the bar go straight to their final state.
    if (IsSkipRequested(2) || skipMode || readSkip) {
        SetWindowsVisible(show, false);
        if (withBar) SetSystemBarVisible(show);
        return 0;
    }
    // Windows must be visible before their alpha rises, so showing comes ahead of the loop, while
    // hiding waits until the loop has ended.
    if (show) {
        SetWindowsVisible(true, false);
        if (withBar) SetSystemBarVisible(true);
    }
    std::vector<MessageTextWindow*> windows;
    for (int i = 0; i < kWindowCount; ++i) {
        if (Window(i).IsCreated()) windows.push_back(&Window(i));
    }
    std::vector<Sprite*> sprites;
    for (MessageTextWindow* w : windows) {
        if (w->IsPlateShown()) sprites.push_back(&w->Plate().GetSprite());
    }
    for (int i = 0; withBar && i < kButtonCount; ++i) {
        SystemButton* b = buttons_.Button(i);
        if (Sprite* sprite = b ? b->FadeSprite() : nullptr) sprites.push_back(sprite);
    }
    if (withBar && barImage_.GetBits()) sprites.push_back(barSprite_.get());
    UiElement* choices = choicePending ? choiceList_ : nullptr;
    // At least 1, as the alpha below is divided by it.
    const uint32_t total = static_cast<uint32_t>(duration <= 0 ? 1 : duration);
    stopwatch_.Reset();
    for (;;) {
        // Without a duration the fade is done in its first pass.
        const uint32_t e = duration <= 0 ? total : std::min(stopwatch_.Elapsed(), total);
        // With a duration of 400, 100 ms in gives 100 * 255 / 400 = 63 when showing and 255 - 63 =
        // 192 when hiding.
        int32_t alpha = static_cast<int32_t>(e * 255 / total);
        if (!show) alpha = 255 - alpha;
        for (MessageTextWindow* w : windows) w->ApplyAlpha(alpha);
        for (Sprite* s : sprites) s->SetAlpha(static_cast<uint8_t>(alpha));
        if (choices) choices->SetAlpha(alpha);
        if (services_.RunFramePass() == 0) return -1;
        if (e >= total) break;
        // A skip moves the clock to the end instead of leaving the loop, so one more pass draws
        // the final alpha before the fade is over.
        if (skippable && (IsSkipRequested(1) || IsSkipRequested(2))) stopwatch_.SetElapsed(total);
    }
    if (!show) {
        SetWindowsVisible(false, false);
        if (withBar) SetSystemBarVisible(false);
        // Alpha returns to full once everything is hidden; otherwise the windows would still be
        // transparent when next shown without a fade.
        for (MessageTextWindow* w : windows) w->ApplyAlpha(255);
        for (Sprite* s : sprites) s->SetAlpha(255);
        if (choices) choices->SetAlpha(255);
    }
    return 0;
}

// ---- Text speed, modes and waits ----

int MessageWindowFrame::StopSkip() {
    // The skip over read text ends silently. Only the end of skipMode switches button 5 on again
    // and returns 1.
    readSkip = false;
    if (!skipMode) return 0;
    skipMode = false;
    SetButtonState(5, 1);
    return 1;
}

int MessageWindowFrame::GetTextMode() const {
    // The order sets the priority: a choice flush wins over skipping, and skipping wins over auto
    // mode.
    if (frame_.choiceFlush) return 2;
    if (skipMode || readSkip) return 3;
    return autoMode ? 1 : 0;
}

int32_t MessageWindowFrame::GetTextSpeed() {
    // Decided afresh on each call: it comes on only for a read message with the skip setting on,
    // so an unread page ends this kind of skipping.
    readSkip = false;
    if (frame_.messageRead) {
        if (Settings().skipReadText != 0) {
            readSkip = true;
            return 0;
        }
        if (Settings().readTextInstant != 0) return 0;
        // 0 stands for text shown at once, so a delay setting of 0 or less is raised to 1 to keep
        // it apart from the instant settings.
        return std::max(Settings().readTextDelay, 1);
    }
    if (Settings().unreadTextInstant != 0) return 0;
    return std::max(Settings().unreadTextDelay, 1);
}

int MessageWindowFrame::AdvancePageMark() {
    if (frame_.historyPageOpen) {
        // The counter moves on only if a page was open, so repeated calls do not use up marks.
        // Marks run from 1 to 255 and then start over at 1.
        frame_.historyPageOpen = false;
        // The mark is never 0: 0 means no page in the history.
        pageCounter_ = pageCounter_ == 255 ? 1 : static_cast<uint8_t>(pageCounter_ + 1);
    }
    rememberedMessage = -1;
    return 0;
}

// Bit 1 asks about a click or action 4, which count only if the setting lets them cut waits short;
// bit 2 asks about skipping everything or the fast-forward key. A value of 3 asks for both, and
// outside a run the answer is false.
bool MessageWindowFrame::IsSkipRequested(int flags) {
    if (!runActive) return false;
    if ((flags & 1) != 0 && Settings().option8_4 != 0 &&
        (services_.IsMouseButton0Pressed() || services_.IsAction4Triggered())) {
        return true;
    }
    if ((flags & 2) != 0 && (Settings().option0_0 != 0 || services_.IsFastForwardKeyDown())) return true;
    return false;
}

int MessageWindowFrame::WaitPlain(int32_t ms) {
    stopwatch_.Reset();
    // At least one pass runs even for 0 or a negative time. The wait ends at the first reading
    // past the limit, so 50 ms ends at 51 or later.
    do {
        if (services_.RunFramePass() == 0) return -1;
    } while (stopwatch_.Elapsed() <= static_cast<uint32_t>(std::max(ms, 0)));
    return 0;
}

int MessageWindowFrame::WaitItemEnd(TaskBase** task, bool mainList, bool skippable) {
    // Gives 0 when the task is gone or ends by itself, 1 when a skip cut it short and -1 when the
    // game is ending. In the first two cases the caller's pointer is null afterwards.
    if (!task || !*task) return 0;
    TimerTaskList* list = services_.TaskList(mainList);
    for (;;) {
        if (services_.RunFramePass() == 0) return -1;
        // Only the pointer is compared: a task that left its list may be gone.
        if (!*task || !list || !list->Contains(*task)) {
            *task = nullptr;
            return 0;
        }
        if (skippable && (skipMode || readSkip || IsSkipRequested(3))) {
            TaskBase* t = *task;
            // The task is unlinked from its owner before it is killed, and the caller's pointer is
            // then cleared by hand. The local copy keeps the address for the kill.
            t->ClearOwnerLink();
            list->Kill(t);
            *task = nullptr;
            return 1;
        }
    }
}

int MessageWindowFrame::GlideCursorTo(int32_t x, int32_t y) {
    RestoreCursor();
    TaskBase* glide = nullptr;
    services_.StartCursorGlide(x, y, 140, &glide);
    // The glide runs on the secondary list, hence false for the main one, and it cannot be
    // skipped. If none was started, glide is still null and the wait returns 0 at once.
    return WaitItemEnd(&glide, false, false);
}

bool MessageWindowFrame::RestoreCursor() {
    if (!cursorChanged) return false;
    cursorChanged = false;
    services_.SetMouseCursor(1);
    return true;
}

int MessageWindowFrame::WaitClickable(int32_t ms, bool clickable) {
    // 1 means cut short, by a skip already on or by a click; 0 means the time ran out or the
    // fast-forward key is down.
    if (skipMode || readSkip) return 1;
    const auto limit = static_cast<uint32_t>(std::max(ms, 0));
    // Once the first pass has drawn, the loop may rest until the time-out (the first tick past the
    // limit) or the next input.
    const uint32_t timeOut = stopwatch_.Reset() + limit + 1;
    for (bool drawn = false;; drawn = true) {
        if ((drawn ? services_.RunFramePassResting(timeOut) : services_.RunFramePass()) == 0) return -1;
        if (stopwatch_.Elapsed() > limit || services_.IsFastForwardKeyDown()) return 0;
        if (clickable && Settings().option8_4 != 0 &&
            (services_.IsMouseButton0Pressed() || services_.IsAction4Triggered())) {
            return 1;
        }
    }
}

}  // namespace pmk
