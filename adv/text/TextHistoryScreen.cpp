/*
 * Shows the history as a modal screen driven by Run: Open builds the window, voice bars, scroll
 * bar and return button, Loop handles one click or other input per frame, Leave hands the screen
 * back to the game and Release frees the rest. position_ is the shared scroll state, from which
 * LayoutPage repaints the page and matches the bars to the voiced groups. Once a snapshot has been
 * shown, the controls live in the snapshot canvas's draw list instead of the frame's, which
 * changes how Leave fades. Paths on which the game ends return -1 without handing the screen back.
 */
#include "adv/text/TextHistoryScreen.h"

#include <algorithm>

#include "adv/text/MessageTextWindow.h"
#include "display/scene/DrawList.h"
#include "framework/core/Stopwatch.h"
#include "platform/core/Clock.h"
#include "text_ui/controls/BarControl.h"
#include "text_ui/controls/ImageButtonPart.h"
#include "text_ui/controls/ScrollBarControl.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

namespace {

constexpr int32_t kPage = TextHistoryPage::kPageHeight;
constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 576;
constexpr uint32_t kFramePriority = 5000;
constexpr uint32_t kWindowPriority = 4500;
constexpr int32_t kControlPriority = 4000;
constexpr uint32_t kBarColour = 0x400080FF;
constexpr uint32_t kBarHover = 0x4040B0FF;
constexpr int kMenuSave = 1, kMenuTitle = 3;
constexpr int kChannelOpen = 1, kChannelLeave = 2, kChannelHide = 3;

}  // namespace

TextHistoryScreen::TextHistoryScreen(TextHistoryHost& host, HistorySource& history,
                                     const TextHistorySettings& settings)
    : host_(host), history_(history), settings_(settings) {}

TextHistoryScreen::~TextHistoryScreen() { Release(); }

// Must run before any fade or layout: FadeItems, ShowItems and LayoutPage use the objects made
// here without checking them.
void TextHistoryScreen::Open() {
    for (int kind = kMenuSave; kind <= kMenuTitle; ++kind) {
        // The old state is kept so that Leave enables only the commands that were on before.
        menuEnabled_[static_cast<size_t>(kind)] = host_.IsMenuCommandEnabled(kind);
        host_.SetMenuCommandEnabled(kind, false);
    }
    window_ = &host_.EnterHistory();
    host_.SetWindowsVisible(false, true);
    UiContainer& root = host_.Root();
    pushed_ = root.PushChildList() == 0;
    list_ = host_.FrameDrawList();

    if (list_ != nullptr && frameImage_.LoadImage("SYS/TH_BASE.OZG", nullptr, 0, 0) == 0 &&
        frameSprite_.SetImage(&frameImage_, nullptr, 112, 5) == 0)
        list_->Insert(&frameSprite_, kFramePriority, 0);
    separator_.LoadImage("SYS/TH_LINE.OZG", nullptr, 0, 0);
    voiceMark_.LoadImage("SYS/TH_VOICE.OZG", nullptr, 0, 0);
    if (list_ != nullptr) windowInserted_ = list_->Insert(&window_->GetSprite(), kWindowPriority, 0) == 0;

    page_ = std::make_unique<TextHistoryPage>(*window_, history_);
    page_->SetImages(&separator_, &voiceMark_);
    step_ = page_->LineStep();
    total_ = page_->TotalHeight();

    for (int i = 0; i < kBarCount; ++i) {
        auto bar = std::make_unique<BarControl>();
        bar->Create(list_, kControlPriority, TextHistoryPage::kLeft, TextHistoryPage::kTop, TextHistoryPage::kWidth,
                    1, kBarColour, kBarHover, kBarHover, 0);
        // Words from 1 up are the bars and 0 is the return button, which is how OnClick tells them
        // apart.
        bar->SetUserWord(i + 1);
        bar->SetVisible(false);
        bar->SetEnabled(false);
        root.AddChild(bar.get(), -1);
        bars_[static_cast<size_t>(i)] = std::move(bar);
    }
    scroll_ = std::make_unique<ScrollBarControl>();
    scroll_->CreateFromImages(list_, kControlPriority, 859, 57, 0, 0, "SYS/TH_BAR.OZG", 0, 0, nullptr, 0, 0,
                              "SYS/TH_UP.OZG", "SYS/TH_DOWN.OZG", false, true, 2, 255, -1, -1, 0);
    scroll_->SetStep(16);
    // Opens at the newest entries: a total of 1000 starts at 532, and a history shorter than the
    // page at 0.
    position_ = std::max(0, total_ - kPage);
    scroll_->SetRange(kPage, total_, kPage, position_, 0, 0);
    scroll_->AddToContainer(&root, -1);
    LayoutPage();
    return_ = std::make_unique<ImageButtonPart>();
    return_->CreateFromFile(list_, kControlPriority, "SYS/TH_RET.OZG", false, true, 744, 535, 2, 255, -1, -1, 0);
    return_->SetUserWord(0);
    root.AddChild(return_.get(), -1);
}

// Bar i stands for place i, so OnClick finds the place at word - 1. Bars without a place are
// disabled as well as hidden.
void TextHistoryScreen::LayoutPage() {
    page_->Layout(position_);
    const auto& places = page_->Bars();
    for (size_t i = 0; i < bars_.size(); ++i) {
        BarControl& bar = *bars_[i];
        if (i < places.size()) {
            bar.SetPosition(TextHistoryPage::kLeft, places[i].y);
            bar.SetSize(TextHistoryPage::kWidth, places[i].height);
            bar.SetEnabled(true);
            bar.SetVisible(true);
        } else {
            bar.SetEnabled(false);
            bar.SetVisible(false);
        }
    }
}

void TextHistoryScreen::ShowItems(bool visible, bool withScrollBar) {
    frameSprite_.SetVisible(visible ? 1 : 0);
    return_->SetVisible(visible);
    window_->GetSprite().SetVisible(visible ? 1 : 0);
    if (withScrollBar) scroll_->SetVisible(visible);
}

// Answers 1 when the game ends during the fade. Elapsed time is capped at kFadeMs, so the last
// pass sets exactly 255 or 0 however late it comes, and the first alpha is set before the first
// FrameStep, so that step does not start from the old one.
int TextHistoryScreen::FadeItems(bool in) {
    Stopwatch watch;
    for (;;) {
        const uint32_t t = std::min<uint32_t>(watch.Elapsed(), kFadeMs);
        const auto a = static_cast<int32_t>(t * 255 / kFadeMs);
        const int32_t alpha = in ? a : 255 - a;
        frameSprite_.SetAlpha(static_cast<uint8_t>(alpha));
        return_->SetAlpha(alpha);
        window_->SetAlpha(alpha);
        scroll_->SetAlpha(alpha);
        if (t >= static_cast<uint32_t>(kFadeMs)) return 0;
        if (host_.FrameStep() == 0) return 1;
    }
}

int TextHistoryScreen::FadeOut(Sprite* sprite) {
    Stopwatch watch;
    for (;;) {
        const uint32_t t = std::min<uint32_t>(watch.Elapsed(), kFadeMs);
        sprite->SetAlpha(static_cast<uint8_t>(255 - t * 255 / kFadeMs));
        if (t >= static_cast<uint32_t>(kFadeMs)) return 0;
        if (host_.FrameStep() == 0) return 1;
    }
}

// The first snapshot opens the canvas and moves the screen's pieces into its list; later ones just
// repaint the picture. When the canvas cannot be opened, nothing has been moved yet and the screen
// goes on without a picture.
void TextHistoryScreen::ShowSnapshot(int32_t entry) {
    if (snapshotList_ == nullptr) {
        snapshotList_ = host_.OpenSnapshotCanvas(&snapshotPicture_);
        if (snapshotList_ == nullptr) return;
        // Everything of the screen moves in front of the picture.
        frameSprite_.RemoveFromList();
        if (frameSprite_.GetImage() != nullptr) snapshotList_->Insert(&frameSprite_, kFramePriority, 0);
        window_->GetSprite().RemoveFromList();
        windowInserted_ = snapshotList_->Insert(&window_->GetSprite(), kWindowPriority, 0) == 0;
        for (auto& bar : bars_) bar->SetDrawList(snapshotList_);
        scroll_->SetDrawList(snapshotList_);
        return_->SetDrawList(snapshotList_);
    }
    if (snapshotPicture_ != nullptr) history_.PaintSnapshot(entry, snapshotPicture_);
    host_.InvalidateSnapshot();
}

TextHistoryScreen::Step TextHistoryScreen::OnClick(int32_t word) {
    if (word == 0) {
        host_.PlaySound(kChannelLeave);
        return kLeave;
    }
    const auto& places = page_->Bars();
    if (word < 1 || word > static_cast<int32_t>(places.size())) return kStay;
    const HistoryBarPlace& place = places[static_cast<size_t>(word - 1)];
    // A voice that does not play leaves the music alone, but the snapshot is shown all the same.
    if (host_.PlayVoice(place.voice.c_str())) {
        voicePlayed_ = true;
        if (settings_.duckBgmForVoice) host_.DuckMusicForVoice();
    }
    if (place.snapshot >= 0) ShowSnapshot(place.snapshot);
    return kStay;
}

// Runs its own frame loop while the items are hidden. The hide input brings everything back and
// stays; cancel or the right button brings back all but the scroll bar and leaves.
TextHistoryScreen::Step TextHistoryScreen::HideUntilBack() {
    host_.PlaySound(kChannelHide);
    host_.Root().ResetInputState();
    ShowItems(false, true);
    for (;;) {
        if (host_.FrameStep() == 0) return kEnd;
        const TextHistoryInput input = host_.ReadInput();
        if (input.cancel || input.rightPressed) {
            ShowItems(true, false);
            host_.PlaySound(kChannelLeave);
            return kLeave;
        }
        if (input.hide) {
            ShowItems(true, true);
            host_.PlaySound(kChannelHide);
            return kStay;
        }
    }
}

TextHistoryScreen::Step TextHistoryScreen::OnInput(const TextHistoryInput& input) {
    if (input.cancel || input.rightPressed) {
        host_.PlaySound(kChannelLeave);
        return kLeave;
    }
    if (input.hide) return HideUntilBack();
    // The greatest scroll position. Below 1 the whole history fits the page, so from here on only
    // a wheel turn down does anything, and it closes the screen.
    const int32_t last = total_ - kPage;
    if (last < 1) return input.wheelDown ? kLeaveQuietly : kStay;
    int32_t next = position_;
    // When several inputs arrive in one frame, the first match in this order wins.
    if (input.pageUpKey) {
        next = position_ - kPage;
    } else if (input.pageDownKey) {
        next = position_ + kPage;
    } else if (input.wheelUp || input.lineUp) {
        next = position_ - step_;
    } else if (input.wheelDown) {
        // The wheel past the end closes the screen.
        if (position_ == last) return kLeaveQuietly;
        // May overshoot and is clamped below. With last at 532 and a step of 30, the wheel goes
        // from 500 to 530, then 560 is cut to 532, and the next turn closes. lineDown has no such
        // exit and stops at the end.
        next = position_ + step_;
    } else if (input.lineDown) {
        next = position_ + step_;
    } else if (input.homeKey) {
        next = 0;
    } else if (input.endKey) {
        next = last;
    }
    if (next == position_) return kStay;
    scroll_->SetScrollPos(next);
    position_ = std::clamp(next, 0, last);
    LayoutPage();
    // The bar now under the pointer lights up at once.
    const auto dx = static_cast<uint32_t>(input.cursorX - TextHistoryPage::kLeft);
    // As unsigned values, positions left of or above the page wrap to huge numbers, so one
    // comparison covers both sides: x = 100 gives -44, which wraps far above 708.
    const auto dy = static_cast<uint32_t>(input.cursorY - TextHistoryPage::kTop);
    if (dx < static_cast<uint32_t>(TextHistoryPage::kWidth) && dy < static_cast<uint32_t>(kPage)) {
        UiContainer& root = host_.Root();
        root.ResetInputState();
        root.Update(platform::timeGetTime());
    }
    return kStay;
}

TextHistoryScreen::Step TextHistoryScreen::Loop() {
    UiContainer& root = host_.Root();
    for (;;) {
        if (host_.FrameStep() == 0) return kEnd;
        root.Update(platform::timeGetTime());
        const int32_t word = host_.TakeClickedWord();
        // Other input is read only in a frame without a click, so one press on a control is not
        // handled twice.
        const Step step = word >= 0 ? OnClick(word) : OnInput(host_.ReadInput());
        if (step != kStay) return step;
    }
}

// Answers 0 once the game has its screen back, or -1 when the game ended during a fade, in which
// case the remaining steps are skipped.
int TextHistoryScreen::Leave() {
    const bool hadSnapshot = snapshotList_ != nullptr;
    if (hadSnapshot) {
        ImageSurface last;
        const bool fade = settings_.animate && last.Create(kScreenWidth, kScreenHeight, 32, 0) == 0;
        // This destroys the scroll bar and the return button, so FadeItems cannot be used on this
        // path; one picture is faded instead.
        CloseSnapshot(fade ? &last : nullptr);
        if (fade && list_ != nullptr) {
            // What the player saw last fades out over the frame's own screen.
            Sprite picture;
            if (picture.SetImage(&last, nullptr, 0, 0) == 0) {
                list_->Insert(&picture, kFramePriority, 0);
                if (FadeOut(&picture) != 0) return -1;
            }
        }
    } else if (settings_.animate) {
        // The lit bar becomes part of the window's picture, so it fades with it.
        for (auto& bar : bars_) {
            if (!bar->IsVisible() || bar->GetState() == 0) continue;
            bar->SetVisible(false);
            // From screen to window coordinates: a bar at y 157 lies at 100 in the window's
            // picture.
            const int32_t top = bar->GetY() - TextHistoryPage::kTop;
            const Rect r{0, top, TextHistoryPage::kWidth, top + bar->GetHeight()};
            window_->Surface().FillBlendRect(0x00, 0x80, 0xFF, 64, &r);
            break;
        }
        if (FadeItems(false) != 0) return -1;
    }
    host_.SetWindowsVisible(true, true);
    host_.LeaveHistory();
    if (voicePlayed_ && settings_.stopVoiceOnAdvance) host_.UnloadVoice();
    if (pushed_) host_.Root().PopChildList();
    // Cleared so that Release, which Run calls next, does not pop a second list.
    pushed_ = false;
    for (int kind = kMenuSave; kind <= kMenuTitle; ++kind)
        if (menuEnabled_[static_cast<size_t>(kind)]) host_.SetMenuCommandEnabled(kind, true);
    if (hadSnapshot) host_.ResumeScreenEffects();
    return 0;
}

void TextHistoryScreen::CloseSnapshot(ImageSurface* last) {
    if (snapshotList_ == nullptr) return;
    // Nothing of the screen may stay in the canvas the host takes down.
    for (auto& bar : bars_) bar.reset();
    scroll_.reset();
    return_.reset();
    frameSprite_.RemoveFromList();
    window_->GetSprite().RemoveFromList();
    windowInserted_ = false;
    // A null list marks the canvas as closed, so the call from Release after Leave returns at
    // once.
    snapshotList_ = nullptr;
    snapshotPicture_ = nullptr;
    host_.CloseSnapshotCanvas(last);
}

// Called by Run and again by the destructor, so pointers and flags are cleared along the way.
// window_ is tested because the object may be destroyed without Open having run.
void TextHistoryScreen::Release() {
    CloseSnapshot(nullptr);
    for (auto& bar : bars_) bar.reset();
    scroll_.reset();
    return_.reset();
    frameSprite_.RemoveFromList();
    if (window_ != nullptr && windowInserted_) window_->GetSprite().RemoveFromList();
    windowInserted_ = false;
    if (pushed_) host_.Root().PopChildList();
    pushed_ = false;
}

int TextHistoryScreen::Run() {
    Open();
    int result = 0;
    if (settings_.animate) {
        if (FadeItems(true) != 0) result = -1;
    } else {
        window_->SetAlpha(255);
    }
    if (result == 0) {
        host_.PlaySound(kChannelOpen);
        const Step step = Loop();
        // kLeave and kLeaveQuietly are treated alike here; the leaving sound, where there is one,
        // was played before the step was returned.
        result = step == kEnd ? -1 : Leave();
    }
    Release();
    return result;
}

int RunHistoryScreen(TextHistoryHost& host, HistorySource& history, const TextHistorySettings& settings) {
    TextHistoryScreen screen(host, history, settings);
    return screen.Run();
}

}  // namespace pmk
