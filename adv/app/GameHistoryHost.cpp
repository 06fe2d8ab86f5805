/*
 * Connects the text history screen to the running game, turning its calls into work on the
 * application, the frame, the sound channels and the script UI container. ReadInput gathers the
 * action map, keyboard, mouse and cursor into one value for the screen to act on. Past pictures go
 * through a single snapshot canvas, made by the first OpenSnapshotCanvas and kept until the host
 * is destroyed; the other snapshot calls do nothing before that. The application, frame and sound
 * are held by reference and must outlive the host.
 */
#include "adv/app/GameHistoryHost.h"

#include "adv/app/GameApplication.h"
#include "adv/scene/TgsScene.h"
#include "adv/tgs/GameTgsFrame.h"
#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "framework/input/KeyboardDevice.h"
#include "framework/input/MouseDevice.h"
#include "media/SoundManager.h"
#include "platform/core/Clock.h"
#include "script/natives/ScriptGlobals.h"

namespace pmk {

namespace {
constexpr int kVoiceChannel = 6;
// Input buttons of the action map.
constexpr uint32_t kCancelButton = 5, kHideButton = 11, kLineUpButton = 18, kLineDownButton = 19;
// DIK codes.
constexpr uint8_t kPageUp = 0xC9, kPageDown = 0xD1, kHome = 0xC7, kEnd = 0xCF;
constexpr uint8_t kRightButton = 1;
}  // namespace

GameHistoryHost::GameHistoryHost(GameApplication& app, GameTgsFrame& frame, PlayerSound& sound)
    : app_(app), frame_(frame), sound_(sound) {}

GameHistoryHost::~GameHistoryHost() = default;

TextHistorySettings GameHistoryHost::Settings() const {
    const PlayerOptions options(app_.appConfig.Bytes());
    TextHistorySettings s;
    // The option works in reverse: 0 means animate, and any other value turns animation off.
    s.animate = options.option8_2() == 0;
    s.duckBgmForVoice = options.duckBgmForVoice() != 0;
    s.stopVoiceOnAdvance = options.stopVoiceOnAdvance() != 0;
    return s;
}

// Folds the pass result into 0 or 1, so a pass returning -1 or 5 comes out as 1.
int GameHistoryHost::FrameStep() { return app_.RunFramePass() == 0 ? 0 : 1; }

TextHistoryInput GameHistoryHost::ReadInput() {
    TextHistoryInput in;
    const ActionMap& actions = app_.actionMap;
    in.cancel = actions.IsTriggered(kCancelButton);
    in.hide = actions.IsTriggered(kHideButton);
    in.lineUp = actions.IsTriggered(kLineUpButton);
    in.lineDown = actions.IsTriggered(kLineDownButton);
    // With no keyboard these four fields keep the values TextHistoryInput starts with; the mouse
    // fields below behave the same way.
    if (KeyboardDevice* k = app_.inputManager.GetKeyboard()) {
        in.pageUpKey = k->IsPressed(kPageUp);
        in.pageDownKey = k->IsPressed(kPageDown);
        in.homeKey = k->IsPressed(kHome);
        in.endKey = k->IsPressed(kEnd);
    }
    if (MouseDevice* m = app_.inputManager.GetMouse()) {
        in.rightPressed = m->IsPressed(kRightButton);
        // Only the sign counts: 240 sets wheelUp just as 120 does, and 0 sets neither flag.
        const int32_t wheel = m->GetWheelDelta();
        in.wheelUp = wheel > 0;
        in.wheelDown = wheel < 0;
    }
    gScriptUiContainer.GetCursorPos(&in.cursorX, &in.cursorY);
    return in;
}

int32_t GameHistoryHost::TakeClickedWord() { return gScriptUiContainer.TakeClickedValue(); }

UiContainer& GameHistoryHost::Root() { return gScriptUiContainer; }

DrawList* GameHistoryHost::FrameDrawList() {
    Canvas* screen = frame_.ScreenCanvas();
    Layer* layer = screen ? screen->GetLayer() : nullptr;
    return layer ? layer->GetDrawList() : nullptr;
}

// Kinds 0 to 3 are accepted; any other reads as disabled, and SetMenuCommandEnabled ignores it.
bool GameHistoryHost::IsMenuCommandEnabled(int kind) { return kind >= 0 && kind < 4 && app_.menuEnabled[kind] != 0; }

void GameHistoryHost::SetMenuCommandEnabled(int kind, bool enabled) {
    if (kind >= 0 && kind < 4) app_.appMenu.SetCommandEnabled(kind, enabled ? 1 : 0);
}

MessageTextWindow& GameHistoryHost::EnterHistory() { return frame_.MessageWindows().EnterHistory(); }

void GameHistoryHost::LeaveHistory() { frame_.MessageWindows().LeaveHistory(); }

void GameHistoryHost::SetWindowsVisible(bool visible, bool withBar) {
    frame_.MessageWindows().SetWindowsVisible(visible, withBar);
}

void GameHistoryHost::PlaySound(int channel) { sound_.PlayChannel(channel); }

bool GameHistoryHost::PlayVoice(const char* name) {
    // Set before the voice starts, so a pan left on the channel by an earlier sound does not carry
    // over.
    sound_.SetChannelPan(kVoiceChannel, 0);
    return frame_.Scene().PlayVoiceCommand(name, false) == 0;
}

void GameHistoryHost::DuckMusicForVoice() {
    if (sound_.IsMusicPlaying()) sound_.StartBgmDucking();
}

void GameHistoryHost::UnloadVoice() {
    if (gSoundManager) gSoundManager->UnloadChannel(kVoiceChannel);
}

DrawList* GameHistoryHost::OpenSnapshotCanvas(ImageSurface** picture) {
    // A running transition is finished before the canvas opens, so the two do not overlap.
    frame_.Scene().FinishTransition();
    if (!snapshot_) snapshot_ = std::make_unique<HistorySnapshotCanvas>(app_.display, gEffectTaskList);
    return snapshot_->Open(picture);
}

void GameHistoryHost::InvalidateSnapshot() {
    if (snapshot_) snapshot_->Invalidate();
}

void GameHistoryHost::CloseSnapshotCanvas(ImageSurface* finalPicture) {
    if (snapshot_) snapshot_->Close(finalPicture);
}

void GameHistoryHost::ResumeScreenEffects() {
    if (snapshot_) snapshot_->ResumeEffects();
}

}  // namespace pmk
