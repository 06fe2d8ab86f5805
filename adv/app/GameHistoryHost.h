#pragma once
// The text history screen in the running game: the application's frame
// step, input and menu commands, the scripts' UI root, the frame's history
// window and message windows, the sound channels and the past pictures'
// canvas on the display.
#include <memory>

#include "adv/text/HistorySnapshotCanvas.h"
#include "adv/text/TextHistoryScreen.h"

namespace pmk {

class GameApplication;
class GameTgsFrame;
class PlayerSound;

class GameHistoryHost final : public TextHistoryHost {
public:
    // sound: the application's channels, which outlive the host.
    GameHistoryHost(GameApplication& app, GameTgsFrame& frame, PlayerSound& sound);
    ~GameHistoryHost() override;
    GameHistoryHost(const GameHistoryHost&) = delete;
    GameHistoryHost& operator=(const GameHistoryHost&) = delete;

    // The settings the screen reads from the configuration.
    TextHistorySettings Settings() const;

    int FrameStep() override;
    TextHistoryInput ReadInput() override;
    int32_t TakeClickedWord() override;
    UiContainer& Root() override;
    DrawList* FrameDrawList() override;
    bool IsMenuCommandEnabled(int kind) override;
    void SetMenuCommandEnabled(int kind, bool enabled) override;
    MessageTextWindow& EnterHistory() override;
    void LeaveHistory() override;
    void SetWindowsVisible(bool visible, bool withBar) override;
    void PlaySound(int channel) override;
    bool PlayVoice(const char* name) override;
    void DuckMusicForVoice() override;
    void UnloadVoice() override;
    DrawList* OpenSnapshotCanvas(ImageSurface** picture) override;
    void InvalidateSnapshot() override;
    void CloseSnapshotCanvas(ImageSurface* finalPicture) override;
    void ResumeScreenEffects() override;

private:
    GameApplication& app_;
    GameTgsFrame& frame_;
    PlayerSound& sound_;
    std::unique_ptr<HistorySnapshotCanvas> snapshot_;
};

}  // namespace pmk
