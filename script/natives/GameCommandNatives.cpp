/*
 * Carries out a family of script commands, chosen by the number in slot 0, and the music and
 * cursor operations behind them. Fades and cursor glides run as tasks on one frame list: they are
 * started here, owned by that list once running, and known to scripts by handles that can later be
 * queried or killed. The music state records what was last requested rather than what is sounding.
 * The sound manager, the application and the game layer's services may each be absent, and the
 * code tests for them before use.
 */
#include "script/natives/GameCommandNatives.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "effects/base/CanvasLookup.h"
#include "framework/app/Application.h"
#include "framework/input/CursorMoveAction.h"
#include "media/SoundFadeTasks.h"
#include "media/SoundSource.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/MediaNativeServices.h"
#include "script/natives/ScriptObjectLookup.h"
#include "script/natives/SystemNatives.h"
#include "script/vm/ScriptVm.h"

namespace pmk {

GameCommandServices* gGameCommandServices = nullptr;

namespace {

// Starts as silence and changes before the play or fade is attempted, so it does not show whether
// that succeeded.
int32_t gBgmNumber = 0;
bool gBgmLoops = true;

// The list of cursor glides and sound fades.
TimerTaskList* FrameTasks() {
    // The media services' list is preferred, with the sound manager's fade list as fallback. The
    // result is null when neither is there, so callers that use the list directly must test it.
    if (gMediaNativeServices)
        if (TimerTaskList* list = gMediaNativeServices->FrameTasks()) return list;
    return gSoundManager ? gSoundManager->FadeList() : nullptr;
}

// ResolveFile reports a found file as 0. The full path is only needed to make the call, and
// without a sound source every name counts as missing.
bool Exists(const std::string& name) {
    std::string full;
    return gSoundSource && gSoundSource->ResolveFile(name.c_str(), &full) == 0;
}

// A fade task whose start fails goes again.
template <class Task, class... StartArgs>
void StartFade(std::unique_ptr<Task> task, StartArgs... startArgs) {
    // A start code of 0 means the list has taken the task, so release() gives it up without
    // deleting it. On any other code the unique_ptr deletes it on return; a failed allocation is
    // skipped.
    if (task && task->Start(FrameTasks(), gSoundManager, startArgs...) == 0) task.release();
}

// New music: handles given for the players' old pieces must not reach the new one.
void RevokeMusic() {
    // Relies on the caller having checked gSoundManager.
    ScriptHandles().Revoke(static_cast<SoundBuffer*>(&gSoundManager->CurrentBgm()));
    ScriptHandles().Revoke(static_cast<SoundBuffer*>(&gSoundManager->OtherBgm()));
}

int32_t TaskHandle(TaskBase* task) { return task ? ScriptHandles().HandleOf<TaskBase>(task) : 0; }

// Slot 0 must hold 0 and slot 1 picks dialog 0 or 1; other values answer 0, the same as a missing
// dialog.
int32_t Dialog(NativeArgs& args) {
    const int32_t zero = args.i32(0), index = args.i32(1);
    if (args.Faulted() || zero != 0 || (index != 0 && index != 1) || !gGameCommandServices) return 0;
    InGameDialog* dialog = gGameCommandServices->GetInGameDialog(index);
    return dialog ? ScriptHandles().HandleOf<InGameDialog>(dialog) : 0;
}

// A frame is required for every query, including number 3, which puts its question to the game
// layer's services instead.
int32_t Query(NativeArgs& args) {
    const int32_t query = args.i32(1);
    const char* name = args.str(2);
    auto* host = dynamic_cast<GameScriptHost*>(args.Vm());
    TgsFrameBase* frame = host ? host->Frame() : nullptr;
    if (args.Faulted() || !frame) return 0;
    switch (query) {
    case 0: return static_cast<int32_t>(frame->GetMessageCount(name));
    case 1: return static_cast<int32_t>(frame->GetReadMessageCount(name));
    case 2: return frame->IsAllRead(name) ? 1 : 0;
    case 3: return gGameCommandServices && gGameCommandServices->FrameStateSet() ? 1 : 0;
    default: return 0;
    }
}

}  // namespace

int32_t CurrentBgmNumber() { return gBgmNumber; }

bool CurrentBgmLoops() { return gBgmLoops; }

int32_t PlayBgmNumber(int32_t track, uint32_t fadeMs, bool loop) {
    if (!gSoundManager) return 0;
    // The running track is left alone, new fade and loop values included: track 5 playing in a
    // loop stays marked as looping after a call with (5, 1000, false).
    if (track == gBgmNumber) {
        if (track == 0) gSoundManager->StopBgm();
        return 0;
    }
    // Saved before it is overwritten, because it decides below between a cross fade and a fade
    // from silence.
    const int32_t previous = gBgmNumber;
    gBgmNumber = track;
    gBgmLoops = track == 0 || loop;
    if (track == 0) {
        if (fadeMs == 0) {
            gSoundManager->StopBgm();
        } else {
            StartFade(std::unique_ptr<BgmFadeOutTask>(new (std::nothrow) BgmFadeOutTask(fadeMs)),
                      &gSoundManager->CurrentBgm());
        }
        return 0;
    }
    char name[32];
    // Two digits are a minimum: track 7 gives BGM07 and track 123 gives BGM123. Even the longest
    // int with a letter and extension needs 24 bytes, so 32 suffice.
    std::snprintf(name, sizeof name, "BGM\\BGM%02d.OGG", track);
    std::string main = name, intro;
    // The second file becomes the main piece and the first its intro. Neither is looked for here,
    // so a missing pair shows only when playing starts.
    if (!Exists(main)) {
        std::snprintf(name, sizeof name, "BGM\\BGM%02dB.OGG", track);
        main = name;
        std::snprintf(name, sizeof name, "BGM\\BGM%02dA.OGG", track);
        intro = name;
    }
    const char* introName = intro.empty() ? nullptr : intro.c_str();
    // Has to come before the new piece starts, or old handles would reach it. Stopping returns
    // earlier and leaves the handles valid.
    RevokeMusic();
    if (fadeMs == 0) return gSoundManager->PlayBgm(main.c_str(), introName, loop) > 0 ? 1 : 0;
    if (previous != 0) {
        StartFade(std::unique_ptr<BgmCrossFadeTask>(new (std::nothrow) BgmCrossFadeTask(fadeMs, fadeMs)), main.c_str(),
                  introName, loop, -1);
    } else {
        StartFade(std::unique_ptr<BgmFadeInTask>(new (std::nothrow) BgmFadeInTask(fadeMs)),
                  &gSoundManager->CurrentBgm(), main.c_str(), introName, loop);
    }
    return 0;
}

// A result of 0 covers both a started glide and one that was skipped; only *out tells them apart.
int StartCursorGlide(int32_t x, int32_t y, uint32_t durationMs, bool always, uint8_t mode, TaskBase** out) {
    if (out) *out = nullptr;
    if (AppFlagValue(0) == 0 || !gApplication) return 0;
    if (!always) {
        // Where the script UI container parks the cursor: the glide would pull it back into view.
        const MousePoint p = gApplication->MousePosition();
        // On an 800 by 600 screen the parked position is (799, 599).
        if (p.x == gApplication->GetLogicalWidth() - 1 && p.y == gApplication->GetLogicalHeight() - 1) return 0;
    }
    auto glide = std::unique_ptr<CursorMoveAction>(new (std::nothrow) CursorMoveAction);
    if (!glide) return 1;
    const int code = glide->Start(FrameTasks(), &gApplication->mouseTracker, x, y, durationMs, 0.0, mode);
    if (code != 0) return code;
    // Must be read before release(), which empties the pointer.
    if (out) *out = glide.get();
    glide.release();  // the list owns it now
    return 0;
}

int32_t Native_GetInGameDialog(NativeArgs& args) { return Dialog(args); }

int32_t Native_GameCommand(NativeArgs& args) {
    const int32_t sub = args.i32(0);
    if (args.Faulted()) return 1;
    switch (sub) {
    case 0: {
        const int32_t track = args.i32(1);
        const uint32_t fade = args.u32(2);
        const int32_t loop = args.i32(3);
        return args.Faulted() ? 0 : PlayBgmNumber(track, fade, loop != 0);
    }
    case 1: return gBgmNumber;
    case 2: {
        TaskBase* task = ScriptHandles().Resolve<TaskBase>(args.i32(1));
        TimerTaskList* list = FrameTasks();
        // A resolving handle is not enough: the task must also not be marked dead and must still
        // be on the list.
        return task && !task->dead && list && list->Contains(task) ? 1 : 0;
    }
    case 3: {
        const ScriptRef variable = args.ref(1);
        if (!variable) return 0;
        TaskBase* task = ScriptHandles().Resolve<TaskBase>(variable.Get());
        // The script's variable is cleared whether or not anything is killed, so it never keeps a
        // used handle.
        variable.Set(0);
        TimerTaskList* list = FrameTasks();
        return task && list && list->Kill(task) ? 1 : 0;
    }
    case 4: {
        const int32_t x = args.i32(1), y = args.i32(2);
        const uint32_t duration = args.u32(3);
        const int32_t always = args.i32(4), mode = args.i32(5);
        if (args.Faulted()) return 0;
        TaskBase* glide = nullptr;
        // The start code is dropped; the script sees a handle, or 0 when no glide runs.
        StartCursorGlide(x, y, duration, always != 0, static_cast<uint8_t>(mode), &glide);
        return TaskHandle(glide);
    }
    case 5: {
        const char* text = args.str(1);
        const int32_t a2 = args.i32(2);
        if (args.Faulted() || !gGameCommandServices) return 0;
        return gGameCommandServices->ShowNotice(text, a2);
    }
    case 6: {
        const int32_t item = args.i32(1), wait = args.i32(2);
        const ScriptRef result = args.ref(3);
        if (args.Faulted() || !gGameCommandServices) return 0;
        // Seeded with the script's own value, so writing it back changes nothing when the service
        // leaves it alone.
        int32_t value = result ? result.Get() : 0;
        const int32_t r = gGameCommandServices->MoveCursorToItem(item, wait != 0, result ? &value : nullptr);
        if (result) result.Set(value);
        return r;
    }
    case 7: {
        const uint32_t flags = args.u32(1);
        const char* text = args.str(2);
        const int32_t x = args.i32(3), y = args.i32(4), a5 = args.i32(5);
        // Only an object with a canvas (image kinds 7 to 10) can show the dialog.
        ImageBase* object = ScriptHandles().Resolve<ImageBase>(args.i32(6));
        // An object without a canvas is not refused; the dialog is requested with null instead.
        ImageBase* canvas = GetImageCanvas(object) ? object : nullptr;
        if (args.Faulted() || !gGameCommandServices) return 0;
        return gGameCommandServices->ShowDialog(flags, text, x, y, a5, canvas);
    }
    case 8:
        if (gGameCommandServices) gGameCommandServices->RestoreCursor();
        return 0;
    case 9: return Query(args);
    case 10: {
        const uint32_t cell = args.u32(1);
        if (args.Faulted() || !args.Vm()) return -1;
        return args.Vm()->FindVariableIndex(cell);
    }
    default: return 1;
    }
}

}  // namespace pmk
