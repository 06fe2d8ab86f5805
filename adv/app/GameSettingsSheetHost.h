#pragma once
// What the settings sheet changes in the running game: the input bindings,
// the display's scaling options, the full-screen topmost flag, the running
// movie's volume while the slider moves, and the settings files after OK.
#include "adv/app/SettingsSheet.h"

namespace pmk {

class GameApplication;

class GameSettingsSheetHost : public SettingsSheetHost {
public:
    explicit GameSettingsSheetHost(GameApplication& app) : app_(app) {}

    void ApplyKeyBindings() override;
    void ApplyPadAndMouseBindings() override;
    void ApplyDisplayOptions(uint8_t drawMethod, bool always, bool powerOfTwo, bool bilinear,
                             bool throughDc) override;
    void SetFullScreenTopmost(bool on) override;
    // The window movie, else the primitive one, else the sprite one: the first that runs.
    void PreviewMovieVolume(int32_t volume) override;
    void SaveSettings() override;
    // Through the script host, which owns the hint window's settings; without one nothing shows hints.
    void ApplyPopupHints() override;
    void MarkSettingsChanged() override;

private:
    GameApplication& app_;
};

}  // namespace pmk
