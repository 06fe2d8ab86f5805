/*
 * Passes the in-game dialogs' requests on to the running application: frame passes, task lists and
 * hint options come from app_, while the UI root and hint font belong to the global script
 * container. Only the application reference is held, so it must outlive the host.
 */
#include "adv/app/GameDialogHost.h"

#include "adv/app/GameApplication.h"
#include "display/device/Canvas.h"
#include "media/SoundManager.h"
#include "script/natives/GameCommandNatives.h"
#include "script/natives/ScriptGlobals.h"

namespace pmk {

namespace {
constexpr size_t kShowPopupHints = 16;
constexpr size_t kPopupHintDelay = 20;
}  // namespace

int GameDialogHost::RunFramePass() { return app_.RunFramePass(); }
UiContainer* GameDialogHost::UiRoot() { return &gScriptUiContainer; }

Layer* GameDialogHost::DefaultLayer() {
    Canvas* screen = app_.display.GetScreenCanvas();
    return screen ? screen->GetLayer() : nullptr;
}

TimerTaskList* GameDialogHost::EffectTasks() { return &app_.effectTaskList; }
TimerTaskList* GameDialogHost::MainTasks() { return &app_.mainTaskList; }

void GameDialogHost::PlaySound(int32_t channel) {
    // Without a script host the sound is dropped silently.
    if (GameScriptHost* host = app_.ScriptHost()) host->Sound().PlayChannel(channel, false);
}

int GameDialogHost::StartCursorGlide(int32_t x, int32_t y, uint32_t durationMs, TaskBase** out) {
    // The pmk:: is required: inside the class the plain name finds this four-argument member.
    return pmk::StartCursorGlide(x, y, durationMs, false, 0, out);
}

bool GameDialogHost::ShowPopupHints() { return app_.appConfig.Byte(kShowPopupHints) != 0; }
uint32_t GameDialogHost::PopupHintDelay() { return static_cast<uint32_t>(app_.appConfig.Word(kPopupHintDelay)); }
void GameDialogHost::SetHintFont(FontBase* font) { gScriptUiContainer.SetHintFont(font); }

}  // namespace pmk
