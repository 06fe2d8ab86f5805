#pragma once
// The application's side of the player's commands: the input the frame loop
// polled, the sound channels, the in-game dialog, the save files and the
// frame's history log, the system menu and the text history screen. The
// choices are the frame's own list.
#include <cstdint>
#include <string>
#include <utility>

#include "adv/tgs/PlayerServices.h"

namespace pmk {

class GameApplication;
class SoundManager;

// The page voice on its channel. A voice loaded looping never stops by
// itself: the end of its first pass counts as its end, so auto mode goes on.
class PageVoiceChannel {
public:
    static constexpr int kChannel = 6;
    // Starts the loaded voice once, or looping when it was loaded so.
    void Play(SoundManager& sound);
    bool IsOver(SoundManager& sound);

private:
    uint32_t start_ = 0;
    bool loops_ = false;
};

class GamePlayerServices final : public PlayerInput, public PlayerSound, public PlayerDialog, public PlayerSaves {
public:
    explicit GamePlayerServices(GameApplication& app) : app_(app) {}

    PlayerServices Services();

    // PlayerInput.
    bool IsKeyDown(uint8_t key) override;
    bool IsKeyPressed(uint8_t key) override;
    bool IsMouseButtonPressed(int button) override;
    bool IsActionTriggered(uint32_t action) override;
    int32_t MouseZone() override;
    uint8_t ModalState() override;
    bool IsTitleReturnEnabled() override;
    // The UI root's update: the user word of the element clicked (the bar's buttons, the choices), else -1.
    int32_t UpdateUi() override;
    std::pair<int32_t, int32_t> CursorPosition() override;
    // The running frame's cursor: back to the arrow when its page end hid it, hidden until the
    // pointer moves.
    void RestoreCursor() override;
    void HideCursor() override;
    // The UI root forgets its focus, hover and last cursor position.
    void ResetInput() override;

    // PlayerSound.
    void PlayChannel(int channel) override;
    void StopChannel(int channel) override;
    void SetChannelPan(int channel, int32_t pan) override;
    int32_t LoadVoice(const std::string& name, const int32_t characters[5]) override;
    void PlayVoice() override;
    bool IsVoiceOver() override;
    bool IsMusicPlaying() override;
    void StartBgmDucking() override;

    // PlayerDialog.
    void ShowNotice(const char* text, int32_t ms) override;
    void HideNotice() override;
    void PauseNotice() override;
    void ResumeNotice() override;
    int Ask(const char* text) override;

    // PlayerSaves.
    int WriteSaveFile(int32_t kind, int32_t slot) override;
    SaveFileCheck FindSaveFile(int32_t kind, int32_t slot, std::string* path, std::string* comment) override;
    bool RememberState() override;
    void SetMessageString(const std::string& text) override;

private:
    // The system screens over the running frame (the snapshot goes to its
    // history log).
    class Screens final : public PlayerScreens {
    public:
        Screens(GameApplication& app, PlayerSound& sound) : app_(app), sound_(sound) {}
        int ShowTextHistory() override;
        int ShowSystemMenu() override;
        void AddHistorySnapshot() override;

    private:
        GameApplication& app_;
        PlayerSound& sound_;
    };

    SoundManager* Sound() const;

    GameApplication& app_;
    Screens screens_{app_, *this};
    PageVoiceChannel voice_;
};

}  // namespace pmk
