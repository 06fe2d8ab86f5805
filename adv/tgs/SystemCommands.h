#pragma once
// The player's side of a running scenario: the twelve system commands (from
// the bar's buttons, the mapped input actions and the function keys), the
// click wait at a page end with its voice, auto mode and skipping, and the
// choice wait. A command that must leave the scenario (a load, back to the
// previous choice, back to the title) sets the pending action; the wait
// returns it and the run ends with it, for the main script to carry out.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adv/tgs/MessageWindowFrame.h"
#include "adv/tgs/PlayerServices.h"
#include "adv/tgs/TgsFrame.h"
#include "framework/core/Stopwatch.h"

namespace pmk {

// The settings the commands read, live from the application's 192-byte
// configuration record (the settings screens change it while a wait runs).
class PlayerOptions {
public:
    explicit PlayerOptions(const uint8_t* record) : r_(record) {}
    uint8_t option0_0() const { return r_[3]; }
    uint8_t option0_2() const { return r_[5]; }
    uint8_t option0_3() const { return r_[6]; }
    uint8_t option0_4() const { return r_[7]; }
    uint8_t hideFrameAtBottom() const { return r_[10]; }
    uint8_t option0_9() const { return r_[11]; }
    uint8_t option0_10() const { return r_[12]; }
    uint8_t option0_11() const { return r_[13]; }
    uint32_t autoModeWait() const {
        return static_cast<uint32_t>(r_[32] | r_[33] << 8 | r_[34] << 16) | static_cast<uint32_t>(r_[35]) << 24;
    }
    uint8_t soundKind2Enabled() const { return r_[84]; }
    uint8_t voiceEnabled() const { return r_[85]; }
    uint8_t stopVoiceOnAdvance() const { return r_[108]; }
    uint8_t duckBgmForVoice() const { return r_[109]; }
    uint8_t voicePanByPosition() const { return r_[110]; }
    uint8_t autoWaitsForVoice() const { return r_[112]; }
    uint8_t fastForwardKey() const { return r_[130]; }
    uint8_t noFastForwardUnread() const { return r_[131]; }
    uint8_t rightButtonAction() const { return r_[149]; }
    uint8_t rightClickStopsAuto() const { return r_[151]; }
    uint8_t confirmBackToChoice() const { return r_[172]; }
    uint8_t confirmQuickLoad() const { return r_[173]; }
    uint8_t option8_2() const { return r_[189]; }
    uint8_t option8_4() const { return r_[191]; }

private:
    const uint8_t* r_;
};

class SystemCommands : public TgsPlayerOps {
public:
    // Results of SystemCommand.
    static constexpr int kNothing = 0;
    static constexpr int kDone = -1;
    static constexpr int kGameEnding = -2;
    static constexpr int kHistoryShown = 2;
    static constexpr int kSkipOn = 3;
    static constexpr int kSkipOff = 4;
    static constexpr int kBackToChoice = 5;
    static constexpr int kLoad = 6;
    static constexpr int kBackToTitle = 7;
    // Pending actions.
    static constexpr int32_t kPendingTitle = 1;
    static constexpr int32_t kPendingLoad = 2;
    static constexpr int32_t kPendingChoice = 3;

    // config: the application's configuration record; it and the services
    // outlive the commands.
    SystemCommands(TgsFrame& frame, MessageWindowFrame& windows, MessageFrameServices& loop,
                   const PlayerServices& services, const uint8_t* config);

    // The frame's player operations.
    int WaitForClick(int32_t mode, int32_t pageEnd) override { return WaitForClick(mode, pageEnd != 0); }
    int EndPageVoice(int32_t clicked) override {
        EndPageVoice(clicked != 0);
        return 0;
    }

    // A command 0-11, or -1 to poll the input for one.
    int SystemCommand(int32_t command);
    // mode 0 one pass without waiting, 2 wait for a click: 0 the wait ended,
    // -1 the game is ending, 1-3 a pending action.
    int WaitForClick(int32_t mode, bool pageEnd);
    // 0 a choice was made (Chosen()), -1 the game is ending, 1-3 a pending action.
    int WaitForChoice() override;
    int StopSkip() { return windows_.StopSkip(); }
    void SetAutoMode(bool on);
    void EndPageVoice(bool clicked);
    // Follows the cursor: true when it moved.
    bool TrackCursor();
    void ResetInput();
    void PauseWindowClocks();
    int ResumeWindowClocks();

    // Channel 6's pan for a speaker whose anchor is at x (0 to 1024).
    static int32_t VoicePan(int32_t x);

    int32_t PendingAction() const { return pendingAction_; }
    void ClearPendingAction() { pendingAction_ = 0; }
    // The system menu's going back to the title or to the choice.
    void SetPendingAction(int32_t action) { pendingAction_ = action; }
    // Auto mode's advance wait starts afresh.
    void RestartAutoWait() { autoWatch_.Reset(); }
    int32_t Chosen() const { return chosen_; }
    bool PageVoice() const { return pageVoice_; }
    int32_t VoiceWaitState() const { return voiceWait_; }
    // Where a made choice is stored (the newest history entry's chosen
    // choice); null for nowhere.
    void SetChoiceResult(int32_t* result) { choiceResult_ = result; }

private:
    // A finished wait resizes the history when the settings changed meanwhile.
    void ApplyChangedHistorySize();
    // The first command the input asks for: -1 none; *edge for the bottom edge.
    int32_t PollInput(int32_t* slot, bool* edge, int* result);
    // The command from the UI root's click or from polling.
    int PollCommand();
    int Run(int32_t command, int32_t slot, bool edge);
    int QuickSave(int32_t slot);
    int QuickLoad(int32_t slot);
    int Confirm(const char* question);
    // Runs a system screen's script: 0; 1 the module is missing (told, the game goes on); kGameEnding.
    int CallSystemScreen(const char* module);
    int SaveLoadScreen(bool save);
    int Settings();
    void RelayoutWindows();
    int EraseWindow(bool edge);
    int SystemMenu();
    int BackToTitle();
    bool IsSkipping();
    bool AnyRevealPending();
    // Mouse button 0, action 4 or 19; or the fast-forward key when asked.
    bool IsClick(bool withFastForward);
    void ShowBarIfHidden();
    void MarkRead();
    int32_t ReadParameter(int k, uint32_t offset = 0) const;
    void WriteParameter(int k, int32_t value, uint32_t offset = 0);

    TgsFrame& frame_;
    MessageWindowFrame& windows_;
    MessageFrameServices& loop_;
    PlayerServices services_;
    PlayerOptions options_;
    int32_t* choiceResult_ = nullptr;
    int32_t pendingAction_ = 0;
    int32_t chosen_ = -1;
    bool pageVoice_ = false;
    int32_t voiceWait_ = 0;
    std::optional<std::pair<int32_t, int32_t>> lastCursor_;
    Stopwatch autoWatch_;   // stopwatch 1: the auto delay
    Stopwatch pauseWatch_;  // how long the window clocks were paused
};

}  // namespace pmk
