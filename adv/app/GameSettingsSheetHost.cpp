/*
 * Carries changes made in the settings sheet into the running game. The display options change
 * together under the display lock, and the volume preview finds and adjusts the running movie
 * under the movie lock. The other methods are short forwards, with saving and marking the settings
 * as changed kept as separate steps.
 */
#include "adv/app/GameSettingsSheetHost.h"

#include "adv/app/GameApplication.h"
#include "display/movie/DShowPrimMovie.h"
#include "display/movie/DShowSpriteMovie.h"
#include "media/movie/DShowMovieObject.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/MovieNatives.h"

namespace pmk {

void GameSettingsSheetHost::ApplyKeyBindings() { app_.ApplyKeyBindings(); }

void GameSettingsSheetHost::ApplyPadAndMouseBindings() { app_.ApplyPadAndMouseBindings(); }

void GameSettingsSheetHost::ApplyDisplayOptions(uint8_t drawMethod, bool always, bool powerOfTwo, bool bilinear,
                                                bool throughDc) {
    // Held over all five writes, so code that takes the same lock cannot see a mix of old and new
    // options.
    app_.displayLock.Lock();
    Display& display = app_.display;
    display.scalingMethod = drawMethod;
    display.scaleWhenNotEnlarged = always ? 1 : 0;
    display.powerOfTwoTextures = powerOfTwo ? 1 : 0;
    display.bilinearFilter = bilinear ? 1 : 0;
    display.dcTransfer = throughDc ? 1 : 0;
    app_.displayLock.Unlock();
}

void GameSettingsSheetHost::SetFullScreenTopmost(bool on) { app_.SetFullScreenTopmost(on); }

void GameSettingsSheetHost::PreviewMovieVolume(int32_t volume) {
    // Covers both the search and the volume call: a movie found here cannot be replaced in between
    // by code that holds this lock.
    LockGuard guard(app_.movieLock);
    if (DShowMovieObject* movie = WindowMovie()) {
        movie->SetVolume(volume);
    } else if (DShowPrimMovie* prim = PrimMovie()) {
        prim->SetVolume(volume);
    } else if (DShowSpriteMovie* sprite = SpriteMovie()) {
        sprite->SetVolume(volume);
    }
}

void GameSettingsSheetHost::SaveSettings() { app_.SaveConfig(0); }

void GameSettingsSheetHost::ApplyPopupHints() {
    if (GameScriptHost* host = app_.ScriptHost()) host->ApplyPopupHintSettings();
}

void GameSettingsSheetHost::MarkSettingsChanged() { app_.settingsChanged = 1; }

}  // namespace pmk
