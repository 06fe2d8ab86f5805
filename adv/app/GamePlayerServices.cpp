/*
 * Answers the player's questions about input, sound, dialogs and saves from the application's
 * current state, and opens the history and system menu screens over the running frame. One object
 * implements four of the interfaces, and Services hands out pointers to it and to its nested
 * screens object, so it must outlive their users. A voice is loaded first, then started by
 * PlayVoice, which notes the time that IsVoiceOver later measures from. Where a device, sound
 * manager, dialog, script host or frame is absent, the methods here that need it do nothing or
 * give a fixed answer.
 */
#include "adv/app/GamePlayerServices.h"

#include <algorithm>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/app/GameHistoryHost.h"
#include "adv/app/GameSystemMenuHost.h"
#include "adv/app/InGameDialog.h"
#include "adv/scene/TgsScene.h"
#include "adv/text/MessageHistorySource.h"
#include "adv/tgs/GameTgsFrame.h"
#include "framework/input/KeyboardDevice.h"
#include "framework/input/MouseDevice.h"
#include "platform/core/Clock.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/SaveNatives.h"
#include "script/natives/ScriptGlobals.h"

namespace pmk {

namespace {
// Has to equal PageVoiceChannel::kChannel: LoadVoice uses this number, while starting the voice
// and testing for its end use the other.
constexpr int kVoiceChannel = 6;
// The same byte that GameMediaNativeServices::DuckPercent reads.
constexpr size_t kBgmDuckPercent = 113;  // configuration byte
constexpr size_t kTitleReturnMenu = 3;   // menuEnabled entry
}  // namespace

// The frame answers the choices with its own list.
PlayerServices GamePlayerServices::Services() { return {this, this, this, this, &screens_, nullptr}; }

// ---- Input ----

bool GamePlayerServices::IsKeyDown(uint8_t key) {
    KeyboardDevice* k = app_.inputManager.GetKeyboard();
    return k && k->IsDown(key);
}

bool GamePlayerServices::IsKeyPressed(uint8_t key) {
    KeyboardDevice* k = app_.inputManager.GetKeyboard();
    return k && k->IsPressed(key);
}

bool GamePlayerServices::IsMouseButtonPressed(int button) {
    MouseDevice* m = app_.inputManager.GetMouse();
    return m && m->IsPressed(static_cast<uint8_t>(button));
}

bool GamePlayerServices::IsActionTriggered(uint32_t action) {
    // An action counts when the action map reports it or when it is the one polled from the menu.
    // Excluding 0 keeps action 0 from matching a polledMenuAction of 0.
    return app_.actionMap.IsTriggered(action) || (action != 0 && app_.polledMenuAction == action);
}

int32_t GamePlayerServices::MouseZone() { return app_.mouseTracker.GetEdge(); }

uint8_t GamePlayerServices::ModalState() { return app_.modalState; }

bool GamePlayerServices::IsTitleReturnEnabled() { return app_.menuEnabled[kTitleReturnMenu] != 0; }

std::pair<int32_t, int32_t> GamePlayerServices::CursorPosition() {
    const MousePoint p = app_.MousePosition();
    return {p.x, p.y};
}

// ---- Sound ----

SoundManager* GamePlayerServices::Sound() const { return gSoundManager; }

void GamePlayerServices::PlayChannel(int channel) {
    if (SoundManager* s = Sound()) s->PlayChannel(channel, false);
}

void GamePlayerServices::StopChannel(int channel) {
    if (SoundManager* s = Sound()) s->StopChannel(channel);
}

void GamePlayerServices::SetChannelPan(int channel, int32_t pan) {
    if (SoundManager* s = Sound()) s->SetChannelPan(channel, pan);
}

int32_t GamePlayerServices::LoadVoice(const std::string& name, const int32_t characters[5]) {
    SoundManager* s = Sound();
    if (!s) return -2;
    // The count 5 is fixed here and the array parameter is really a plain pointer, so the caller
    // must supply five entries.
    return s->PlayVoice(kVoiceChannel, name.c_str(), 5, characters);
}

void PageVoiceChannel::Play(SoundManager& sound) {
    const SoundChannel* c = sound.GetChannel(kChannel);
    // Read before the channel is started, since starting it may change the state. State 2 is taken
    // as loaded looping, and the answer is kept for IsOver.
    loops_ = c && c->state == 2;
    sound.PlayChannel(kChannel, loops_);
    start_ = platform::timeGetTime();
}

bool PageVoiceChannel::IsOver(SoundManager& sound) {
    if (!sound.IsChannelPlaying(kChannel)) return true;
    // A voice played once is over only when its channel stops, which the line above has tested.
    // The clock matters for looping voices alone.
    if (!loops_) return false;
    SoundChannel* c = sound.GetChannel(kChannel);
    // With no active sound the length is 0, so the comparison below holds at once and a wait
    // cannot hang on it.
    const uint32_t length = c && c->active ? c->active->GetLengthMs() : 0;
    // A looping voice of 4000 ms started at 10000 is over from 14000 on. The unsigned difference
    // stays right when the millisecond clock wraps: from 0xFFFFFF00 to 0x100 gives 512.
    return platform::timeGetTime() - start_ >= length;
}

void GamePlayerServices::PlayVoice() {
    if (SoundManager* s = Sound()) voice_.Play(*s);
}

bool GamePlayerServices::IsVoiceOver() {
    SoundManager* s = Sound();
    // Without a sound manager the voice counts as over, so a wait for its end can finish.
    return !s || voice_.IsOver(*s);
}

bool GamePlayerServices::IsMusicPlaying() {
    SoundManager* s = Sound();
    return s && s->CountPlayingBgm() > 0;
}

void GamePlayerServices::StartBgmDucking() {
    SoundManager* s = Sound();
    if (!s) return;
    const int percent = app_.appConfig.Byte(kBgmDuckPercent);
    // The stored percent becomes a factor, 30 giving 0.3. Exactly 50 is the exception and is
    // passed as -1.0, not 0.5.
    s->StartBgmDuck(&app_.mainTaskList, kVoiceChannel, percent == 50 ? -1.0 : percent * 0.01);
}

// ---- Dialog ----

void GamePlayerServices::ShowNotice(const char* text, int32_t ms) {
    // Negative times are raised to 0 before the cast, which would otherwise turn -1 into
    // 4294967295 ms.
    if (InGameDialog* d = GetInGameDialog(0)) d->ShowNotice(text, static_cast<uint32_t>(std::max(ms, 0)));
}

void GamePlayerServices::HideNotice() {
    if (InGameDialog* d = GetInGameDialog(0)) d->HideNotice();
}

void GamePlayerServices::PauseNotice() {
    if (InGameDialog* d = GetInGameDialog(0)) d->PauseNotice();
}

void GamePlayerServices::ResumeNotice() {
    if (InGameDialog* d = GetInGameDialog(0)) d->ResumeNotice();
}

int GamePlayerServices::Ask(const char* text) {
    InGameDialog* d = GetInGameDialog(0);
    // A missing dialog gives the same 0 as a declined question, so the caller cannot tell the two
    // apart.
    if (!d) return 0;
    const int r = d->Show(2, text, -1, -1, 0, nullptr);
    // Without a layer to draw on the question counts as declined.
    return r == 1 ? 1 : r == -1 ? -1 : 0;
}

// ---- Saves ----

int GamePlayerServices::WriteSaveFile(int32_t kind, int32_t slot) {
    GameScriptHost* host = app_.ScriptHost();
    // Without a script host nothing is written and the answer is 1.
    return host ? host->WriteSaveFile(kind, slot) : 1;
}

SaveFileCheck GamePlayerServices::FindSaveFile(int32_t kind, int32_t slot, std::string* path, std::string* comment) {
    GameScriptHost* host = app_.ScriptHost();
    if (!host) return SaveFileCheck::kMissing;
    // Only 0 means whole and only -1 means missing. Any other code, whatever its sign, is reported
    // as damaged.
    switch (host->Slots().CheckSaveFile(kind, slot, 1, path, comment)) {
    case 0: return SaveFileCheck::kWhole;
    case -1: return SaveFileCheck::kMissing;
    default: return SaveFileCheck::kDamaged;
    }
}

bool GamePlayerServices::RememberState() {
    GameScriptHost* host = app_.ScriptHost();
    // The host reports success as 0, which is turned into true here.
    return host && host->RememberState() == 0;
}

void GamePlayerServices::SetMessageString(const std::string& text) { SetGlobalMessageString(text.c_str()); }

namespace {
// Looked up at each use and not kept, because the host's frame can change between calls. Null
// means no host, no frame or a frame of another type.
GameTgsFrame* RunningFrame(GameApplication& app) {
    GameScriptHost* host = app.ScriptHost();
    return host ? dynamic_cast<GameTgsFrame*>(host->Frame()) : nullptr;
}
}  // namespace

int GamePlayerServices::Screens::ShowTextHistory() {
    GameTgsFrame* frame = RunningFrame(app_);
    // The screen draws with the frame's history window, which the built screen holds.
    if (!frame || !frame->IsScreenBuilt()) return 0;
    // The host object lives for this one showing, so its settings are asked for again each time
    // the screen opens.
    GameHistoryHost host(app_, *frame, sound_);
    return RunHistoryScreen(host, frame->History(), host.Settings());
}

int GamePlayerServices::Screens::ShowSystemMenu() {
    GameTgsFrame* frame = RunningFrame(app_);
    if (!frame || !frame->IsScreenBuilt()) return kMenuClosed;
    GameSystemMenuHost host(app_, *frame);
    return RunSystemMenu(host);
}

void GamePlayerServices::Screens::AddHistorySnapshot() {
    GameTgsFrame* frame = RunningFrame(app_);
    if (!frame) return;
    TgsScene& scene = frame->Scene();
    // These lists hold pointers to the scene's own records, not copies, so they are good only
    // while the scene keeps those records.
    std::vector<const SpriteSlotSaved*> groups[3];
    for (int g = 0; g < 3; ++g) {
        int n = 0;
        SpriteSlotRecord** half = scene.GetSpriteGroup(g, 0, &n, nullptr);
        // The null test leaves a group empty when the scene returns no array for it, whatever n
        // holds.
        for (int i = 0; half && i < n; ++i) groups[g].push_back(half[i]);
    }
    frame->History().AddSnapshot(&scene.Bg(0), groups[0], groups[1], groups[2]);
}

void GamePlayerServices::RestoreCursor() {
    if (GameTgsFrame* frame = RunningFrame(app_)) frame->MessageWindows().RestoreCursor();
}

void GamePlayerServices::HideCursor() {
    GameTgsFrame* frame = RunningFrame(app_);
    if (!frame) return;
    // Marked first: the next move of the pointer brings the arrow back.
    frame->MessageWindows().cursorChanged = true;
    if (gAppNativeServices) gAppNativeServices->SetMouseCursor(0);
}

void GamePlayerServices::ResetInput() { gScriptUiContainer.ResetInputState(); }

int32_t GamePlayerServices::UpdateUi() {
    // The update runs first so that a click it recognises is returned by this same call, not one
    // frame later.
    gScriptUiContainer.Update(platform::timeGetTime());
    return gScriptUiContainer.TakeClickedValue();
}

}  // namespace pmk
