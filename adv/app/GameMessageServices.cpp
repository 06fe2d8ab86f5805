/*
 * Gives the message windows their link to the running game: frame passes, input queries, settings,
 * cursor control and voice look-ups. The input queries go through Ask to the script natives, so
 * both sides share one definition of each key. The settings readers copy values out of AppConfig
 * into plain structures, so a later configuration change shows up only after another read.
 */
#include "adv/app/GameMessageServices.h"

#include <cstring>

#include "adv/app/AppConfig.h"
#include "adv/app/GameApplication.h"
#include "adv/scene/TgsScene.h"
#include "adv/tgs/TgsFrame.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/GameCommandNatives.h"
#include "script/natives/InputNatives.h"

namespace pmk {

namespace {
// The input natives read the devices the frame loop polled and take no arguments.
template <int32_t (*Native)(NativeArgs&)>
bool Ask(GameApplication& app) {
    // The argument list needs the script host's arena even when empty, so without a host each
    // query answers false.
    GameScriptHost* host = app.ScriptHost();
    if (!host) return false;
    NativeArgs none(host->Arena(), 0, nullptr, 0);
    return Native(none) != 0;
}
}  // namespace

int GameMessageServices::RunFramePass() { return app_.RunFramePass(); }
int GameMessageServices::RunFramePassResting(std::optional<uint32_t> timeOut) {
    return app_.RunFramePassResting(timeOut);
}
bool GameMessageServices::IsMouseButton0Pressed() { return Ask<Native_IsMouseButton0Pressed>(app_); }
bool GameMessageServices::IsAction4Triggered() { return Ask<Native_IsAction4Triggered>(app_); }
bool GameMessageServices::IsFastForwardKeyDown() { return Ask<Native_IsFastForwardKeyDown>(app_); }

}  // namespace pmk

namespace pmk {

// Save and load availability comes from the live menu array, not the configuration: entries 1 and
// 2, the same indexes RunMenuCommand checks for those commands. Each is a separate atomic read, so
// the pair is not one consistent snapshot.
void ReadMessageSettings(const AppConfig& config, const std::atomic<uint8_t> (&menuEnabled)[5], MessageWindowSettings* out) {
    out->option0_0 = config.Byte(3);
    out->option0_2 = config.Byte(5);
    out->option0_9 = config.Byte(11);
    out->unreadTextInstant = config.Byte(24);
    out->unreadTextDelay = config.Byte(25);
    out->readTextInstant = config.Byte(26);
    out->readTextDelay = config.Byte(27);
    out->skipReadText = config.Byte(28);
    out->messageFont6 = config.Byte(73);
    out->messageFont7 = config.Byte(74);
    out->messageFontColor = static_cast<uint32_t>(config.Word(76));
    out->option8_4 = config.Byte(191);
    out->saveEnabled = menuEnabled[1];
    out->loadEnabled = menuEnabled[2];
}

void GameMessageServices::StartCursorGlide(int32_t x, int32_t y, uint32_t ms, TaskBase** out) {
    pmk::StartCursorGlide(x, y, ms, false, 0, out);
}

TimerTaskList* GameMessageServices::TaskList(bool main) { return main ? gEffectTaskList : gMainTaskList; }

void GameMessageServices::SetMouseCursor(int32_t shape) {
    if (gAppNativeServices) gAppNativeServices->SetMouseCursor(shape);
}

void GameMessageServices::SetLateFrameCounting(bool on) { app_.pacer.countSkips = on; }

void GameMessageServices::ReadSceneSettings(SceneSettings& settings) {
    const AppConfig& config = app_.appConfig;
    // Any nonzero byte counts as on, so 1 and 255 read alike. The last two flags come from
    // userOptions instead of the configuration bytes.
    settings.option0_0 = config.Byte(3) != 0;
    settings.effectsEnabled = config.Byte(9) != 0;
    settings.soundKind1Enabled = config.Byte(83) != 0;
    settings.voiceEnabled = config.Byte(85) != 0;
    settings.frameSkip = app_.userOptions.FrameSkip() != 0;
    settings.noPriorityChanges = app_.userOptions.NoPriorityChanges() != 0;
}

void ReadUserSettings(const AppConfig& config, TgsUserSettings* out) {
    out->option0_1 = config.Byte(4);
    out->historyPages = config.Byte(29);
    out->messageFont1 = config.Byte(68);
    out->messageFont2 = config.Byte(69);
    out->messageFont3 = config.Byte(70);
    out->messageFont4 = config.Byte(71);
    out->messageFont5 = config.Byte(72);
    // The face field is 32 bytes; a face without its NUL ends at the field's end.
    const char* face = reinterpret_cast<const char*>(config.Bytes() + AppConfig::kFontFace);
    // A 10-character face followed by its NUL copies 10 bytes; 32 bytes without a NUL copy all 32
    // and read no further.
    out->messageFontName.assign(face, strnlen(face, 32));
}

void GameMessageServices::ReadUserSettings(TgsUserSettings& settings) {
    // Qualified because the member of the same name hides the free function here.
    pmk::ReadUserSettings(app_.appConfig, &settings);
}

void GameMessageServices::ReadSettings(MessageWindowSettings& settings) {
    ReadMessageSettings(app_.appConfig, app_.menuEnabled, &settings);
}

int32_t GameMessageServices::VoiceSpeaker(const char* voice) {
    GameScriptHost* host = app_.ScriptHost();
    if (!host || !voice) return -1;
    // A look-up only: the character of the entry that owns the voice.
    const int r = host->Sound().PlayVoice(-2, voice, 0, nullptr);
    // Every negative result becomes -1, while 0 and above pass through, so 0 is a valid speaker
    // and callers must test for below zero.
    return r < 0 ? -1 : r;
}

}  // namespace pmk
