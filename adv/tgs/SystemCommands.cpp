/*
 * Carries out the system bar's commands and holds the message loop while a page or a choice waits
 * for the player. Both waits draw a frame, ask the UI for a word and pass it to SystemCommand,
 * which turns a button word, or its own reading of keys and mouse, into a command for Run. A
 * command that leaves the page, such as a load, sets pendingAction_ and returns a code; the wait
 * then stops and hands pendingAction_ to its caller. PauseWindowClocks and ResumeWindowClocks
 * bracket the screens that cover the page, so the text reveal does not count the time spent there.
 */
#include "adv/tgs/SystemCommands.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace pmk {

namespace {

// Shift-JIS texts of the notices and questions.
// "クイックセーブに失敗しました"
constexpr char kQuickSaveFailed[] =
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x5A\x81\x5B\x83\x75\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "スロット%sにセーブしました"
constexpr char kSavedToSlot[] =
    "\x83\x58\x83\x8D\x83\x62\x83\x67%s\x82\xC9\x83\x5A\x81\x5B\x83\x75\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "クイックセーブを実行しました"
constexpr char kQuickSaved[] =
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x5A\x81\x5B\x83\x75\x82\xF0\x8E\xC0\x8D\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "『』" and the question's line break: a save's comment without a title.
constexpr char kNoSaveTitle[] = "\x81\x77\x81\x78\n";
// "をロードしますか？"
constexpr char kLoadQuestion[] = "\x82\xF0\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";
// "スロット%sにデータは存在しません"
constexpr char kNoSlotData[] =
    "\x83\x58\x83\x8D\x83\x62\x83\x67%s\x82\xC9\x83\x66\x81\x5B\x83\x5E\x82\xCD\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB9"
    "\x82\xF1";
// "クイックセーブデータは存在しません"
constexpr char kNoQuickData[] =
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xCD\x91\xB6\x8D\xDD\x82\xB5"
    "\x82\xDC\x82\xB9\x82\xF1";
// "スロット%sのデータは壊れています"
constexpr char kDamagedSlotData[] =
    "\x83\x58\x83\x8D\x83\x62\x83\x67%s\x82\xCC\x83\x66\x81\x5B\x83\x5E\x82\xCD\x89\xF3\x82\xEA\x82\xC4\x82\xA2"
    "\x82\xDC\x82\xB7";
// "クイックセーブデータは壊れています"
constexpr char kDamagedQuickData[] =
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xCD\x89\xF3\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
// "スロット%sからロードしました"
constexpr char kLoadedFromSlot[] =
    "\x83\x58\x83\x8D\x83\x62\x83\x67%s\x82\xA9\x82\xE7\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "クイックロードを実行しました"
constexpr char kQuickLoaded[] =
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x8D\x81\x5B\x83\x68\x82\xF0\x8E\xC0\x8D\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "前の選択肢に戻ります。\nよろしいですか？"
constexpr char kBackToChoiceQuestion[] =
    "\x91\x4F\x82\xCC\x91\x49\x91\xF0\x8E\x88\x82\xC9\x96\xDF\x82\xE8\x82\xDC\x82\xB7\x81\x42\x0A\x82\xE6\x82\xEB\x82\xB5"
    "\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81\x48";
// "タイトルに戻ります。\nよろしいですか？"
constexpr char kBackToTitleQuestion[] =
    "\x83\x5E\x83\x43\x83\x67\x83\x8B\x82\xC9\x96\xDF\x82\xE8\x82\xDC\x82\xB7\x81\x42\x0A\x82\xE6\x82\xEB\x82\xB5\x82\xA2"
    "\x82\xC5\x82\xB7\x82\xA9\x81\x48";
// "画面を開けませんでした"
constexpr char kScreenMissing[] =
    "\x89\xE6\x96\xCA\x82\xF0\x8A\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD";
// "１" to "５": the slot names.
constexpr const char* kSlotNames[] = {"\x82\x50", "\x82\x51", "\x82\x52", "\x82\x53", "\x82\x54"};

// Mapped input actions 6-17 and the commands they give.
constexpr int32_t kActionCommands[] = {6, 3, 4, 0, 1, 9, 10, 8, 7, 5, 2, 11};
// Action 6 + k gives entry k: action 11 gives entry 5, command 9, which erases the window.
// EraseWindow tests action 11 again to bring it back, so a change of this table has to be matched
// there.
constexpr uint32_t kFirstCommandAction = 6;
// The system menu's results 8-13 go on as these commands.
constexpr int32_t kMenuCommands[] = {5, 6, 7, 9, 3, 4};

constexpr int32_t kQuickKind = 11;
constexpr int32_t kChoiceAutoKind = 10;
constexpr int32_t kVoiceChannel = 6;
constexpr int32_t kBarTop = 550;
constexpr int32_t kNoticeMs = 100;
constexpr int32_t kLongNoticeMs = 850;
constexpr int32_t kWindowFadeMs = 100;
constexpr int32_t kChoiceGatherMs = 400;

// The slot indexes the names without a check, so it must be 0-4. The callers test slot >= 0 first,
// because -1 stands for the automatic slot, which has texts of its own.
std::string SlotText(const char* format, int32_t slot) {
    char text[128];
    std::snprintf(text, sizeof text, format, kSlotNames[slot]);
    return text;
}

}  // namespace

SystemCommands::SystemCommands(TgsFrame& frame, MessageWindowFrame& windows, MessageFrameServices& loop,
                               const PlayerServices& services, const uint8_t* config)
    : frame_(frame), windows_(windows), loop_(loop), services_(services), options_(config) {}

// Maps a screen x of 0-1024 to a pan of -5000 to 5000, with 0 at the middle, 512. An x of 256
// gives 2500 - 5000 = -2500, and 768 gives (3840000 - 2560000) / 512 = 2500. Positions off the
// screen get the nearer end.
int32_t SystemCommands::VoicePan(int32_t x) {
    if (x <= 0) return -5000;
    if (x >= 1024) return 5000;
    if (x < 512) return x * 5000 / 512 - 5000;
    return (x * 5000 - 2560000) / 512;
}

// ---- Commands ----

int SystemCommands::SystemCommand(int32_t command) {
    int32_t slot = -1;
    bool edge = false;
    // With -1 no button was pressed and the input itself is read, in order of precedence: the
    // pointer at the bottom zone, a right click that stops auto mode, the mapped actions, then
    // F1-F5. The first match wins.
    if (command == -1) {
        PlayerInput& in = *services_.input;
        if (in.MouseZone() == 2 && options_.hideFrameAtBottom() != 0) {
            command = 9;
            edge = true;
        } else if (windows_.autoMode && in.IsMouseButtonPressed(1) && options_.rightClickStopsAuto() != 0 &&
                   options_.rightButtonAction() != 3) {
            SetAutoMode(false);
            return kDone;
        } else {
            for (uint32_t k = 0; k < std::size(kActionCommands) && command < 0; ++k) {
                if (in.IsActionTriggered(kFirstCommandAction + k)) command = kActionCommands[k];
            }
            // With Alt held the function keys are left alone; otherwise Alt+F4 would also be taken
            // here as a quick load or save of slot 3.
            if (command < 0 && !in.IsKeyDown(dik::kLeftAlt) && !in.IsKeyDown(dik::kRightAlt)) {
                for (int32_t n = 0; n < 5; ++n) {
                    if (!in.IsKeyPressed(static_cast<uint8_t>(dik::kF1 + n))) continue;
                    // The key that does not fast-forward is the quick-save modifier.
                    const bool save = options_.fastForwardKey() != 0
                                          ? in.IsKeyDown(dik::kLeftShift) || in.IsKeyDown(dik::kRightShift)
                                          : in.IsKeyDown(dik::kLeftCtrl) || in.IsKeyDown(dik::kRightCtrl);
                    command = save ? 0 : 1;
                    slot = n;
                    break;
                }
            }
            if (command < 0) return kNothing;
        }
    }
    if (command < 0 || command > 11) return kNothing;
    // Commands 0-9 share their numbers with the bar's buttons, so a disabled button blocks its
    // keyboard shortcut too. Commands 10 and 11, the system menu and the title, have no button to
    // ask.
    if (command <= 9 && windows_.ButtonState(command) == 0) return kNothing;
    return Run(command, slot, edge);
}

int SystemCommands::Run(int32_t command, int32_t slot, bool edge) {
    switch (command) {
    case 0: return QuickSave(slot);
    case 1: return QuickLoad(slot);
    case 2: {
        if (options_.confirmBackToChoice() != 0) {
            const int r = Confirm(kBackToChoiceQuestion);
            if (r != 1) return r;
        }
        // Nothing is restored here. The pending action and the result code make the running wait
        // return, and its caller acts on what it gets.
        pendingAction_ = kPendingChoice;
        return kBackToChoice;
    }
    case 3: return SaveLoadScreen(true);
    case 4: return SaveLoadScreen(false);
    case 5: {
        services_.sound->PlayChannel(3);
        // The button shows the mode as 2 for on and 1 for off. IsSkipping reads the button's state
        // and not skipMode, so the two have to change together.
        windows_.skipMode = !windows_.skipMode;
        windows_.SetButtonState(5, windows_.skipMode ? 2 : 1);
        return windows_.skipMode ? kSkipOn : kSkipOff;
    }
    case 6:
        services_.sound->PlayChannel(3);
        SetAutoMode(!windows_.autoMode);
        return kDone;
    case 7: {
        // On the way back ResumeWindowClocks also ends skipping and resets the input, so the page
        // does not run on by itself once the history closes.
        PauseWindowClocks();
        if (services_.screens->ShowTextHistory() < 0) return kGameEnding;
        ResumeWindowClocks();
        return kHistoryShown;
    }
    case 8: return Settings();
    case 9: return EraseWindow(edge);
    case 10: return SystemMenu();
    case 11: return BackToTitle();
    default: return kNothing;
    }
}

int SystemCommands::QuickSave(int32_t slot) {
    // WriteSaveFile gives 0 for success. A slot of -1 asks for the automatic quick save, which is
    // announced without a slot name.
    if (services_.saves->WriteSaveFile(kQuickKind, slot) != 0) {
        services_.dialog->ShowNotice(kQuickSaveFailed, kNoticeMs);
        return kDone;
    }
    if (slot >= 0) {
        services_.dialog->ShowNotice(SlotText(kSavedToSlot, slot).c_str(), kNoticeMs);
    } else {
        services_.dialog->ShowNotice(kQuickSaved, kNoticeMs);
    }
    return kDone;
}

int SystemCommands::QuickLoad(int32_t slot) {
    const bool confirm = options_.confirmQuickLoad() != 0;
    // The slot is resolved (the automatic one is the newest written) and its file checked before
    // anything is asked: a damaged save is named as such, and left where it is.
    std::string path, comment;
    // The comment is asked for only when a question will show it. Anything but a whole file ends
    // the command with a notice and no pending action, so the page goes on waiting.
    const SaveFileCheck found = services_.saves->FindSaveFile(kQuickKind, slot, &path, confirm ? &comment : nullptr);
    if (found != SaveFileCheck::kWhole) {
        const bool damaged = found == SaveFileCheck::kDamaged;
        if (slot >= 0) {
            services_.dialog->ShowNotice(SlotText(damaged ? kDamagedSlotData : kNoSlotData, slot).c_str(), kNoticeMs);
        } else {
            services_.dialog->ShowNotice(damaged ? kDamagedQuickData : kNoQuickData, kNoticeMs);
        }
        return kDone;
    }
    if (confirm) {
        // A save the game gave no title starts with empty brackets: the question leaves them out.
        if (comment.rfind(kNoSaveTitle, 0) == 0) comment.erase(0, sizeof kNoSaveTitle - 1);
        const int r = Confirm((comment + kLoadQuestion).c_str());
        if (r != 1) return r;
    }
    // The path goes out before the pending action is set, since the load itself happens after the
    // wait has returned. Without a question a notice announces the load, for 100 or 850 ms by
    // option; after a yes the old notice is taken down instead.
    services_.saves->SetMessageString(path);
    if (!confirm) {
        const int32_t ms = options_.option0_0() != 0 ? kNoticeMs : kLongNoticeMs;
        if (slot >= 0) {
            services_.dialog->ShowNotice(SlotText(kLoadedFromSlot, slot).c_str(), ms);
        } else {
            services_.dialog->ShowNotice(kQuickLoaded, ms);
        }
    } else {
        services_.dialog->HideNotice();
        services_.sound->PlayChannel(0);
    }
    pendingAction_ = kPendingLoad;
    return kLoad;
}

// 1 yes; otherwise the command's result (no: done; the game ending).
int SystemCommands::Confirm(const char* question) {
    services_.sound->PlayChannel(1);
    // The end of a page wait may have hidden the mouse cursor, and the player needs it to answer.
    services_.input->RestoreCursor();
    const int answer = services_.dialog->Ask(question);
    if (answer < 0) return kGameEnding;
    return answer == 0 ? kDone : 1;
}

// The parameter holds an address in the host's arena, not the value itself. A zero address or a
// failed read gives 0, so callers cannot tell these from a stored 0; the offset is in bytes.
int32_t SystemCommands::ReadParameter(int k, uint32_t offset) const {
    int32_t value = 0;
    const auto address = static_cast<uint32_t>(frame_.parameters[k]);
    if (address == 0 || !frame_.Host().Arena().Read32(address + offset, value)) return 0;
    return value;
}

void SystemCommands::WriteParameter(int k, int32_t value, uint32_t offset) {
    const auto address = static_cast<uint32_t>(frame_.parameters[k]);
    if (address != 0) frame_.Host().Arena().Write32(address + offset, value);
}

// Gives 0 when the screen ran, 1 when its script could not be loaded and kGameEnding for any other
// result. Callers read the screen's answers only after 0, as a screen that did not run has left
// none.
int SystemCommands::CallSystemScreen(const char* module) {
    const int r = frame_.CallSystemScript(module);
    if (r == 0) return 0;
    if (r != TgsFrame::kModuleNotLoaded) return kGameEnding;
    // A game without this screen goes on: a key press must not end it.
    std::fprintf(stderr, "pellmark: the system script %s (SCRIPT/%s.SOB) cannot be loaded\n", module, module);
    services_.dialog->ShowNotice(kScreenMissing, kNoticeMs);
    return 1;
}

int SystemCommands::SaveLoadScreen(bool save) {
    PauseWindowClocks();
    WriteParameter(1, save ? 1 : 0);
    const int called = CallSystemScreen("SaveLoad");
    if (called == kGameEnding) return kGameEnding;
    // An answer of 2 in parameter 2 means that a save was picked for loading. This path returns
    // without resuming the clocks, because the wait is about to be left; every other answer goes
    // back to the page.
    if (called == 0 && ReadParameter(2) == 2) {
        services_.dialog->HideNotice();
        pendingAction_ = kPendingLoad;
        return kLoad;
    }
    ResumeWindowClocks();
    return kDone;
}

// Hides the windows, runs one of two settings screens and brings the page back in line with what
// changed there. The clocks resume after the windows are back, so the time of both fades counts as
// pause too.
int SystemCommands::Settings() {
    PauseWindowClocks();
    const bool fade = options_.option8_2() == 0;
    if (fade && windows_.FadeWindows(false, kWindowFadeMs, false) < 0) return kGameEnding;
    windows_.SetWindowsVisible(false, true);
    // Kept from before the screen, so that the skip button is worked out anew only if this option
    // really changed.
    const uint8_t stopAtUnread = options_.option0_2();
    WriteParameter(1, 0);
    // Parameter 1 points to two 32-bit values here: 0 in the first and 1 in the second, 4 bytes
    // on.
    WriteParameter(1, 1, 4);
    const int called = CallSystemScreen(ReadParameter(3) == 0 ? "Config1" : "Config2");
    if (called == kGameEnding) return kGameEnding;
    if (called == 0 && (ReadParameter(4) != 0 || ReadParameter(5) != 0)) RelayoutWindows();
    // While a choice is pending its wait keeps the skip button disabled and sets it again at the
    // end, so it is left alone here. Otherwise the button becomes 1 if the option is off or the
    // message has been read, and 0 if it is on and the message is unread.
    if (!windows_.choicePending && options_.option0_2() != stopAtUnread) {
        StopSkip();
        windows_.SetButtonState(5, options_.option0_2() == 0 || frame_.messageRead ? 1 : 0);
    }
    if (fade) {
        if (windows_.FadeWindows(true, kWindowFadeMs, false) < 0) return kGameEnding;
    } else {
        windows_.SetWindowsVisible(true, true);
    }
    ResumeWindowClocks();
    return kDone;
}

// Lays out the text of each window again with its reveal finished and its wait cursor off. A
// non-zero endZoom means that the slot's pivot, angle and zoom have to be put back on the sprite
// afterwards.
void SystemCommands::RelayoutWindows() {
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        MessageTextWindow& w = windows_.Window(i);
        if (!w.HasText()) continue;
        w.SetTextSpeed(0);
        w.CompleteReveal();
        if (w.IsWaitCursorShown()) w.ShowWaitCursor(false);
        w.SetCurrent(true);
        w.AdvanceText(true);
        const WindowSlotRecord& slot = windows_.Slot(i);
        if (slot.endZoom != 0.0f) {
            w.GetSprite().SetPivot(5, slot.pivotX, slot.pivotY);
            w.GetSprite().SetRotation(slot.endAngle, slot.endZoom);
        }
    }
    // The loop above made each window with text current in turn, so the frame's own window has to
    // be made the single current one again. The index is clamped, so one outside the range still
    // picks a window.
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        windows_.Window(i).SetCurrent(i == std::clamp(frame_.windowIndex, 0, MessageWindowFrame::kWindowCount - 1));
    }
    if (windows_.choicePending && services_.choices) services_.choices->Relayout();
}

// Blocks in its own frame loop until the window is wanted back. Opened by the pointer at the
// screen's edge it makes no sound and ends when the pointer leaves zone 2; opened by command it
// ends on a mouse button or on action 4, 5 or 11.
int SystemCommands::EraseWindow(bool edge) {
    PlayerInput& in = *services_.input;
    if (!edge) services_.sound->PlayChannel(3);
    windows_.SetWindowsVisible(false, true);
    for (;;) {
        if (loop_.RunFramePass() == 0) return kGameEnding;
        if (edge) {
            if (in.MouseZone() != 2) break;
        } else if (in.IsMouseButtonPressed(0) || in.IsMouseButtonPressed(1) || in.IsActionTriggered(4) ||
                   in.IsActionTriggered(5) || in.IsActionTriggered(11)) {
            break;
        }
    }
    if (!edge) services_.sound->PlayChannel(3);
    // Drops the voice stage of auto mode: WaitForClick then falls back to its plain auto timing,
    // which asks for the wait time and the end of the voice together.
    voiceWait_ = 0;
    StopSkip();
    if (loop_.RunFramePass() == 0) return kGameEnding;
    windows_.SetWindowsVisible(true, true);
    if (!windows_.IsBarVisible() && in.CursorPosition().second >= kBarTop) windows_.SetSystemBarVisible(true);
    // The click or key that brought the window back is cleared, so that it does not also turn the
    // page.
    ResetInput();
    return kDone;
}

// Results below 8 go back to the wait unchanged, so a raw 1 can arrive there with a pending
// action; the waits test for that pair. Result 11 gives entry 3, command 9, and results above 13
// open the settings. The clocks resume first because the chosen command pauses them itself if it
// needs to.
int SystemCommands::SystemMenu() {
    PauseWindowClocks();
    const int f = services_.screens->ShowSystemMenu();
    if (pendingAction_ != 0) return f;
    ResumeWindowClocks();
    if (f < 8) return f;
    if (f <= 13) return Run(kMenuCommands[f - 8], -1, false);
    return Run(8, -1, false);
}

int SystemCommands::BackToTitle() {
    if (!services_.input->IsTitleReturnEnabled()) return kDone;
    const int r = Confirm(kBackToTitleQuestion);
    if (r == kGameEnding) return r;
    if (r == 1) {
        pendingAction_ = kPendingTitle;
        return kBackToTitle;
    }
    // After a no the page stays: the input that answered is cleared and skipping is stopped, as it
    // is after a screen.
    ResetInput();
    StopSkip();
    return kDone;
}

// ---- Modes, cursor and clocks ----

void SystemCommands::SetAutoMode(bool on) {
    windows_.SetAutoMode(on);
    windows_.SetButtonState(6, on ? 2 : 1);
    // The page's waiting time counts from the switch and not from an earlier use of the watch.
    autoWatch_.Reset();
}

// The flag is cleared whether or not the sound is stopped, so a voice that may play on past the
// page is not cut off by a later call.
void SystemCommands::EndPageVoice(bool clicked) {
    if (!pageVoice_) return;
    if (clicked && options_.stopVoiceOnAdvance() != 0) services_.sound->StopChannel(kVoiceChannel);
    pageVoice_ = false;
}

bool SystemCommands::TrackCursor() {
    const auto at = services_.input->CursorPosition();
    // An empty lastCursor_ counts as a move. ResetInput empties it, so the first call afterwards
    // brings a hidden cursor back even if the mouse has not been touched.
    const bool moved = !lastCursor_ || *lastCursor_ != at;
    if (moved) {
        services_.input->RestoreCursor();
        lastCursor_ = at;
    }
    if (options_.option0_9() != 0) {
        // With this option the bar follows the pointer: it shows at y = 550 and below on the
        // screen, and hides at 549. Without it the bar is put back whenever it is found hidden.
        windows_.SetSystemBarVisible(at.second >= kBarTop, true);
    } else if (!windows_.IsBarVisible()) {
        windows_.SetSystemBarVisible(true);
    }
    return moved;
}

void SystemCommands::ResetInput() {
    services_.input->ResetInput();
    lastCursor_.reset();
}

void SystemCommands::PauseWindowClocks() {
    services_.input->RestoreCursor();
    pauseWatch_.Reset();
}

// Moves each window's reveal on by the time spent away: after 3000 ms in a screen the text goes on
// where it stood instead of jumping 3000 ms ahead. It needs PauseWindowClocks before it, which
// starts the watch.
int SystemCommands::ResumeWindowClocks() {
    const uint32_t paused = pauseWatch_.Elapsed();
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) windows_.Window(i).DelayReveal(paused);
    ResetInput();
    return StopSkip();
}

// ---- Waits ----

bool SystemCommands::IsSkipping() {
    // The held key does not skip an unread message when the option forbids it. IsClick applies the
    // same condition, so the key cannot turn such a page there either.
    const bool fastForward =
        loop_.IsFastForwardKeyDown() && !(options_.noFastForwardUnread() != 0 && !frame_.messageRead);
    return fastForward || windows_.ButtonState(5) == 2 || windows_.readSkip;
}

bool SystemCommands::AnyRevealPending() {
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        if (windows_.Window(i).GetRevealState() != 0) return true;
    }
    return false;
}

bool SystemCommands::IsClick(bool withFastForward) {
    PlayerInput& in = *services_.input;
    // A press on a bar button runs the button's command when it is let go; it is no page click.
    if (in.IsMouseButtonPressed(0) && !windows_.Buttons().AnyUnderPointer()) return true;
    if (in.IsActionTriggered(19) || in.IsActionTriggered(4)) return true;
    return withFastForward && loop_.IsFastForwardKeyDown() &&
           !(options_.noFastForwardUnread() != 0 && !frame_.messageRead);
}

void SystemCommands::ShowBarIfHidden() {
    if (!windows_.IsBarVisible() && options_.option0_9() == 0) windows_.SetSystemBarVisible(true);
}

void SystemCommands::MarkRead() {
    if (frame_.messageNumber >= 0) frame_.MarkMessageRead(static_cast<uint32_t>(frame_.messageNumber));
}

int SystemCommands::PollCommand() {
    const int32_t word = services_.input->UpdateUi();
    // Words from 20 up are choice items. Here they become -1, which makes SystemCommand read keys
    // and mouse as if no button had been pressed.
    return SystemCommand(word >= 0 && word < 20 ? word : -1);
}

// Returns 0 when the page is done, -1 when the game is ending, or the pending action that
// interrupts it. Mode 0 makes a single pass without waiting for input, as a choice needs before
// its own wait; pageEnd adds the page's voice, its history entry and their clean-up.
int SystemCommands::WaitForClick(int32_t mode, bool pageEnd) {
    PlayerInput& in = *services_.input;
    std::string voice;
    if (pageEnd) {
        voice = windows_.TakeVoicedPage();
        frame_.pageWaiting = true;
        windows_.SetWindowVisible(true, -1);
    }
    if (frame_.resumed) {
        // The windows got the saved page back whole: the text and names the resumed run
        // read again on its way here would otherwise lead the next page.
        frame_.ClearText();
        frame_.speaker.clear();
        frame_.voice.clear();
        // The choice command's single pass leaves the resume to its choice wait,
        // which would otherwise find the page unflushed and let the old pick stand.
        if (mode != 0) frame_.resumed = false;
    } else if (!voice.empty() && windows_.recordText && frame_.Ops().HistoryCapacity() > 0) {
        services_.screens->AddHistorySnapshot();
    }
    windows_.SetButtonState(7, windows_.HistoryPageCount() > 1 ? 1 : 0);
    ShowBarIfHidden();

    const int current = std::clamp(frame_.windowIndex, 0, MessageWindowFrame::kWindowCount - 1);
    bool skipping = IsSkipping();
    bool waiting = true;
    // Skipping still draws one frame and polls once per page, so a click or a modal state can stop
    // it. In that case the code goes on into the normal wait below and the player keeps this page.
    if (skipping) {
        windows_.CompleteReveal(-2);
        if (loop_.RunFramePass() == 0) return -1;
        if (mode != 0) {
            const int r = PollCommand();
            if ((r == 1 && pendingAction_ != 0) || r >= kBackToChoice) return pendingAction_;
            if (r < kDone) return -1;
            // The held fast-forward key is what skips: only a click stops it.
            if ((r == kNothing && IsClick(false)) || in.ModalState() != 0) {
                StopSkip();
                skipping = false;
            }
        }
        waiting = !skipping && mode != 0;
    }

    if (waiting) {
        windows_.Window(current).ShowWaitCursor(true);
        if (!voice.empty() && options_.voiceEnabled() != 0) {
            // The five sprite slots tell LoadVoice which characters are on screen, with -1 for an
            // empty slot. The result indexes the same slots: speaker 2 at x = 256 is panned to
            // -2500, while -1 plays in the middle and anything lower plays nothing.
            int32_t characters[5];
            int32_t xs[5] = {};
            for (int i = 0; i < 5; ++i) {
                const auto slot = frame_.Ops().GetSpriteSlot(i, 0, 0);
                characters[i] = slot ? slot->character : -1;
                if (slot) xs[i] = slot->x;
            }
            const int32_t speaker = services_.sound->LoadVoice(voice, characters);
            if (speaker >= -1) {
                const int32_t pan =
                    options_.voicePanByPosition() != 0 && speaker >= 0 && speaker < 5 ? VoicePan(xs[speaker]) : 0;
                services_.sound->SetChannelPan(kVoiceChannel, pan);
                services_.sound->PlayVoice();
                pageVoice_ = true;
                if (options_.duckBgmForVoice() != 0 && services_.sound->IsMusicPlaying()) {
                    services_.sound->StartBgmDucking();
                }
                if (windows_.autoMode && options_.autoWaitsForVoice() != 0) {
                    // Stage 1 waits for the voice to end, stage 2 then counts the auto wait from
                    // that point. With a wait of 2000 and a voice of 5000 the page turns at about
                    // 7000; the plain auto timing would let both run side by side and turn it at
                    // about 5000.
                    voiceWait_ = 1;
                    windows_.CompleteReveal(-2);
                }
            }
        }

        bool restartAuto = true;
        bool autoHeld = false;
        for (bool drawn = false;; drawn = true) {
            // With the text out and no auto mode only input ends the wait: the loop may rest
            // between the tasks (the cursor's cels).
            const bool rest = drawn && mode != 0 && !windows_.autoMode && voiceWait_ == 0 && !AnyRevealPending();
            if ((rest ? loop_.RunFramePassResting(std::nullopt) : loop_.RunFramePass()) == 0) return -1;
            TrackCursor();
            const int r = PollCommand();
            if ((r == 1 && pendingAction_ != 0) || r >= kBackToChoice) return pendingAction_;
            if (r < kDone) return -1;
            // After these results the auto wait starts over, so time spent in the history does not
            // turn the page at once.
            if (r == 1 || r == kHistoryShown) restartAuto = true;
            // Leaving the loop ends this page straight away. The skipping flag also keeps the
            // mouse cursor from being hidden below.
            if (r == kSkipOn) {
                skipping = true;
                break;
            }
            if (r == kNothing && IsClick(true)) {
                if (!AnyRevealPending()) break;
                // The click only finishes the text.
                windows_.CompleteReveal(-2);
                if (options_.option8_4() != 0) frame_.Ops().KillWindowMotion(-2);
            }
            if (!AnyRevealPending()) {
                if (voiceWait_ != 0 && windows_.autoMode) {
                    if (voiceWait_ == 1) {
                        if (services_.sound->IsVoiceOver()) {
                            voiceWait_ = 2;
                            autoWatch_.Reset();
                        }
                    } else if (autoWatch_.Elapsed() >= options_.autoModeWait()) {
                        break;
                    }
                } else if (windows_.autoMode) {
                    if (restartAuto) {
                        autoWatch_.Reset();
                        restartAuto = autoHeld = false;
                    }
                    if (in.ModalState() != 0) {
                        // The watch is paused once when a modal state begins and resumed once when
                        // it ends; autoHeld remembers which of the two is due.
                        if (!autoHeld) autoWatch_.Pause();
                        autoHeld = true;
                    } else {
                        if (autoHeld) autoWatch_.Resume();
                        autoHeld = false;
                        if (autoWatch_.Elapsed() >= options_.autoModeWait() && services_.sound->IsVoiceOver()) break;
                    }
                }
            }
            if (mode == 0) break;
        }
    }

    // Reached only when the page is really over. The returns above for a pending action or the
    // game's end pass it by, so the message is not marked as read there.
    if (pageEnd) {
        EndPageVoice(mode != 0);
        voiceWait_ = 0;
    }
    if (!skipping && mode != 0 && options_.option0_4() != 0 && in.ModalState() == 0 && in.MouseZone() == 0) {
        in.HideCursor();
    }
    if (mode != 0) {
        windows_.Window(current).ShowWaitCursor(false);
        ApplyChangedHistorySize();
    }
    frame_.pageWaiting = false;
    MarkRead();
    return 0;
}

// Returns 0 once an item is picked, -1 when the game is ending, or the pending action. Skip mode
// is put aside for the wait, and the buttons for skip and auto are set to 0, which makes
// SystemCommand refuse commands 5 and 6.
int SystemCommands::WaitForChoice() {
    PlayerChoices& list = *services_.choices;
    // Without a list on the screen no choice can be made: waiting would never end.
    if (list.Count() <= 0) return 0;
    const bool hadSkip = windows_.skipMode;
    windows_.skipMode = false;
    windows_.SetButtonState(5, 0);
    windows_.SetButtonState(6, 0);
    windows_.SetButtonState(7, windows_.HistoryPageCount() > 1 ? 1 : 0);
    list.Show();
    ShowBarIfHidden();
    const auto first = list.ItemPoint(0);
    if (list.GlideCursorTo(first.first, first.second) < 0) return -1;
    if (frame_.resumed) {
        // A resume is used up by its first wait: the next page flushes again.
        frame_.resumed = false;
    } else if (windows_.ButtonState(3) != 0 && options_.option0_10() != 0) {
        services_.saves->WriteSaveFile(kChoiceAutoKind, -1);
    }
    list.SetClickCatcher(false);

    int32_t k = -1;
    // Only input ends the wait: once drawn and with the page's text out (its reveal moves with
    // each frame drawn, not by a task), the loop may rest between the tasks.
    for (bool drawn = false;; drawn = true) {
        const bool rest = drawn && !AnyRevealPending();
        if ((rest ? loop_.RunFramePassResting(std::nullopt) : loop_.RunFramePass()) == 0) return -1;
        TrackCursor();
        const int32_t word = services_.input->UpdateUi();
        // Item n arrives as word 20 + n, so 22 is the third item, k = 2. Words past the end of the
        // list are not taken as a pick and reach SystemCommand as -1.
        if (word >= 20 && word - 20 < list.Count()) {
            k = word - 20;
            break;
        }
        const int r = SystemCommand(word >= 0 && word < 20 ? word : -1);
        if ((r == 1 && pendingAction_ != 0) || r >= kBackToChoice) return pendingAction_;
        if (r < kDone) return -1;
    }

    if (options_.soundKind2Enabled() != 0) services_.sound->PlayChannel(0);
    list.Select(k);
    if (list.GatherItems(k, kChoiceGatherMs) < 0) return -1;
    // The state is remembered before the pick is stored below, so it still stands at the open
    // question. Button 2, back to the previous choice, is enabled only if that succeeded.
    if (options_.option0_11() != 0 && services_.saves->RememberState()) windows_.SetButtonState(2, 1);
    chosen_ = k;
    if (choiceResult_) *choiceResult_ = k;
    if (options_.stopVoiceOnAdvance() != 0) services_.sound->StopChannel(kVoiceChannel);
    // Skipping comes back only if it was on before the choice and the option asks for it. The auto
    // button is set from autoMode, which the choice did not clear when it disabled the button.
    if (hadSkip && options_.option0_3() != 0) {
        windows_.skipMode = true;
        windows_.SetButtonState(5, 2);
    } else {
        windows_.SetButtonState(5, 1);
    }
    windows_.SetButtonState(6, windows_.autoMode ? 2 : 1);
    list.Close();
    list.SetClickCatcher(true);
    // The player goes on from the question's page: its wait cursor goes, or the
    // next page would find it shown and leave it where the question ended.
    windows_.Window(std::clamp(frame_.windowIndex, 0, MessageWindowFrame::kWindowCount - 1)).ShowWaitCursor(false);
    ApplyChangedHistorySize();
    MarkRead();
    return 0;
}

// Both waits call this on their way out, so it runs between pages and not while the player is
// still on one.
void SystemCommands::ApplyChangedHistorySize() {
    frame_.ApplyUserConfig(false, false, true, true, true);
}

}  // namespace pmk
