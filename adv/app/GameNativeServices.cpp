/*
 * Forwards what the script natives ask for to the application's members, the in-game dialog and
 * the running frame. Several getters hand out pointers to the application's own bytes, so a native
 * that writes through them changes the game's state directly, and writing the settings to file is
 * a separate call. Few methods have logic of their own: they narrow a value, pick a route or stop
 * when a window, dialog, canvas or frame is absent. The command services hold no application
 * reference and go through globals and dialog 0 instead.
 */
#include "adv/app/GameNativeServices.h"

#include "adv/app/GameApplication.h"
#include "adv/tgs/GameTgsFrame.h"
#include "adv/app/InGameDialog.h"
#include "display/device/Canvas.h"
#include "effects/base/CanvasLookup.h"
#include "platform/win/Message.h"
#include "script/natives/ScriptHandleTable.h"
#include "text_ui/controls/UiElement.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {

uint8_t* GameAppNativeServices::EngineBlock() { return app_.engineSettings.Data(); }
uint8_t* GameAppNativeServices::SettingsBlock() { return app_.appConfig.Data(); }
bool GameAppNativeServices::WriteSettingsBlock() { return app_.WriteAppConfig(); }
uint8_t* GameAppNativeServices::ScreenStateBlock() { return app_.screenState.Data(); }
uint8_t* GameAppNativeServices::GameUserBlock() { return app_.userOptions.Data(); }
// Handed out as an address, so the caller can clear the flag as well as read it. The settings
// sheet's host sets the same byte to 1.
uint8_t* GameAppNativeServices::SettingsChangedFlag() { return &app_.settingsChanged; }

void GameAppNativeServices::SetMenuCommandEnabled(int kind, bool enabled) {
    app_.appMenu.SetCommandEnabled(kind, enabled ? 1 : 0);
}
bool GameAppNativeServices::IsMenuCommandEnabled(int kind) { return app_.appMenu.IsCommandEnabled(kind); }

void GameAppNativeServices::SendWindowMessage(uint32_t message, uint32_t wParam, bool synchronous) {
    // A synchronous message goes through the application's own send call. Otherwise it is queued
    // and this method returns before the window has handled it. The last message parameter is 0 on
    // both routes.
    if (synchronous) {
        app_.SendToMainWindow(message, wParam, 0);
    } else if (app_.MainWindow()) {
        // The window is tested first because posting to a null handle does not fail: Windows would
        // put the message in the calling thread's own queue.
        platform::PostMessageA(app_.MainWindow(), message, wParam, 0);
    }
}

// Passed straight on. This class keeps no count of open modals, so balancing BeginModal with
// EndModal is up to the caller.
void GameAppNativeServices::BeginModal() { app_.BeginModal(); }
void GameAppNativeServices::EndModal() { app_.EndModal(); }
void GameAppNativeServices::SetFrameLoopRunning(bool running) { app_.SetRunning(running); }

// The result is cut to its low byte, so the caller sees 0 to 255: a -1 from the dialog would
// arrive as 255.
uint8_t GameAppNativeServices::RequestDialog(const char* text, uint8_t style, const char* caption) {
    // The game's own dialog, fitted to its text.
    return static_cast<uint8_t>(app_.RequestDialog(text, style, nullptr, caption, 1));
}

uint8_t GameAppNativeServices::RequestMessageBox(uint8_t kind, const char* text, uint8_t iconKind,
                                                 const char* caption) {
    return app_.RequestMessageBox(kind, text, iconKind, caption);
}

std::string GameAppNativeServices::Title() { return app_.GetTitle(); }
std::string GameAppNativeServices::SaveFolder() { return app_.saveFolder; }

void GameAppNativeServices::SetFrameSkipping(bool on) { app_.pacer.countSkips = on; }
int32_t GameAppNativeServices::FramesPerSecond() { return app_.pacer.MeasuredFps(); }
void GameAppNativeServices::SetGlyphCacheLimit(int32_t limit) {
    // Only the low 16 bits count: 4096 stays 4096, 65536 becomes 0 and -1 becomes 65535.
    gGlyphCacheLimit = static_cast<uint32_t>(limit) & 0xFFFF;
}

int GameAppNativeServices::BeginVsyncWait() { return app_.BeginVsyncWait(); }
int GameAppNativeServices::EndVsyncWait() { return app_.EndVsyncWait(); }
int GameAppNativeServices::BeginCoarsePacing() { return app_.BeginCoarsePacing(); }
int GameAppNativeServices::EndCoarsePacing() { return app_.EndCoarsePacing(); }
int GameAppNativeServices::LowerGameThreadPriority() { return app_.LowerGameThreadPriority(); }
int GameAppNativeServices::RestoreGameThreadPriority() { return app_.RestoreGameThreadPriority(); }
void GameAppNativeServices::ApplyFramePacing(int32_t rate) { app_.ApplyFramePacing(rate); }

// Calls the application's command handler directly in the caller's thread, with no message queue
// in between, so the handler has returned when this does.
void GameAppNativeServices::SendCommandWithSlots(uint32_t command, uint32_t block) {
    app_.OnMenuCommand(command, block);
}

void* GameAppNativeServices::MainWindow() { return app_.MainWindow(); }
InputManager* GameAppNativeServices::Input() { return &app_.inputManager; }
ActionMap* GameAppNativeServices::Actions() { return &app_.actionMap; }

void GameAppNativeServices::GetCursorPosition(int32_t* x, int32_t* y) {
    // One reading supplies both coordinates, so x and y belong to the same moment. Both pointers
    // are written without a test and must not be null.
    const MousePoint p = app_.MousePosition();
    *x = p.x;
    *y = p.y;
}

void GameAppNativeServices::SetCursorPosition(int32_t x, int32_t y) { app_.mouseTracker.SetCursorPosition(x, y); }

void GameMediaNativeServices::RequestDialog(uint8_t kind, const char* text, uint8_t* option, int32_t,
                                            int32_t fitText) {
    // The fourth argument is ignored and no caption is passed. Comparing fitText with 0 before the
    // cast keeps large values true: 256 would become 0 if it were cut to a byte directly.
    app_.RequestDialog(text, kind, option, nullptr, static_cast<uint8_t>(fitText != 0));
}
// Not the list the display natives get: those put their tasks on gEffectTaskList.
TimerTaskList* GameMediaNativeServices::FrameTasks() { return gMainTaskList; }
// USER.CFG's engine block, byte 22: the stream preload the sound side starts with.
uint8_t GameMediaNativeServices::DefaultStreamPreload() { return app_.engineSettings.SoundOption2(); }

// Byte 6 of the block that GameUserBlock hands out, so a write through either pointer is seen
// through the other.
uint8_t* GameMediaNativeServices::SoundWarningFlag() { return app_.userOptions.Data() + 6; }
// APP_CFG.DAT's byte 113: the music's level in percent while a voice ducks it.
int32_t GameMediaNativeServices::DuckPercent() { return app_.appConfig.Data()[113]; }

// Effects, wipes and the script's timed actions run on drawn frames.
TimerTaskList* GameDisplayNativeServices::Tasks() { return gEffectTaskList; }
uint8_t* GameDisplayNativeServices::ClearEachFrameFlag() { return &app_.clearEachFrame; }
uint8_t GameDisplayNativeServices::ImageCacheSetting() { return app_.userOptions.ImageCacheSize(); }
bool GameDisplayNativeServices::NoPriorityChanges() { return app_.userOptions.NoPriorityChanges() != 0; }
// The settings sheet's volume preview holds this same lock while it looks for the running movie
// and sets its volume.
RecursiveLock* GameMediaNativeServices::MovieLock() { return &app_.movieLock; }
uint8_t* GameMediaNativeServices::MovieStateByte() { return &app_.movieState; }
bool GameMediaNativeServices::SpriteMovieMode() { return app_.movieMode != 0; }
void* GameMediaNativeServices::MainWindow() { return app_.MainWindow(); }
// This and PrimMovieDisplay return one object through two interfaces. The two addresses can
// differ, so they must not be compared or cast into each other as raw pointers.
MovieDisplay* GameMediaNativeServices::WindowMovieDisplay() { return &app_.movieDisplay; }
MovieResourceDisplay* GameMediaNativeServices::PrimMovieDisplay() { return &app_.movieDisplay; }

InGameDialog* GameCommandNativeServices::GetInGameDialog(int n) { return pmk::GetInGameDialog(n); }

int32_t GameCommandNativeServices::ShowNotice(const char* text, int32_t delayMs) {
    // Dialog 0 is looked up at each call. Without it nothing is shown and the answer is 0.
    InGameDialog* dialog = pmk::GetInGameDialog(0);
    return dialog ? dialog->ShowNotice(text, static_cast<uint32_t>(delayMs)) : 0;
}

int32_t GameCommandNativeServices::MoveCursorToItem(int32_t item, bool wait, int32_t* result) {
    InGameDialog* dialog = pmk::GetInGameDialog(0);
    // Returning here leaves the caller's result unwritten; on the path below it is set in both
    // cases.
    if (!dialog) return -2;
    TaskBase* glide = nullptr;
    // The dialog gets a place to report the glide task only when the caller wants it. The script
    // receives a handle instead of a pointer, or 0 when no task was reported.
    const int r = dialog->MoveCursorToItem(ScriptHandles().Resolve<UiElement>(item), wait, result ? &glide : nullptr);
    if (result) *result = glide ? ScriptHandles().HandleOf<TaskBase>(glide) : 0;
    return r;
}

int32_t GameCommandNativeServices::ShowDialog(uint32_t flags, const char* text, int32_t x, int32_t y,
                                              int32_t defaultButton, ImageBase* canvas) {
    InGameDialog* dialog = pmk::GetInGameDialog(0);
    if (!dialog) return -2;
    // A canvas object without a layer has nothing to show on; none given means the screen's.
    Layer* layer = nullptr;
    if (canvas) {
        // An image with no canvas behind it and a canvas without a layer both end in -2, the same
        // answer as a missing dialog.
        Canvas* c = GetImageCanvas(canvas);
        layer = c ? c->GetLayer() : nullptr;
        if (!layer) return -2;
    }
    return dialog->Show(flags, text, x, y, defaultButton, layer);
}

bool GameCommandNativeServices::FrameStateSet() {
    // The class has no application reference, so the frame is reached through the global one. A
    // missing application, host or frame, or a frame of another type, makes the cast null and the
    // answer false.
    GameScriptHost* host = gGameApplication ? gGameApplication->ScriptHost() : nullptr;
    auto* frame = host ? dynamic_cast<GameTgsFrame*>(host->Frame()) : nullptr;
    return frame && (frame->MessageWindows().skipMode || frame->MessageWindows().readSkip);
}

void GameCommandNativeServices::RestoreCursor() {
    GameScriptHost* host = gGameApplication ? gGameApplication->ScriptHost() : nullptr;
    // Does nothing when no GameTgsFrame is running, so the caller needs no check of its own.
    if (auto* frame = host ? dynamic_cast<GameTgsFrame*>(host->Frame()) : nullptr) frame->MessageWindows().RestoreCursor();
}

}  // namespace pmk
