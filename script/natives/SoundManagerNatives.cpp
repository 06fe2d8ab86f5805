/*
 * Lets scripts drive the sound manager: options and volumes, background music, numbered channels,
 * fades, voices and ducking. A native typically reads its slots, gives a fallback answer on a
 * fault or a missing manager, and otherwise forwards to gSoundManager. Sound buffers are reused,
 * so natives that replace or unload a sound also revoke the script handles to its buffer. Fades
 * run as tasks that belong to a task list once they have started.
 */
#include "script/natives/SoundManagerNatives.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/core/TaskBase.h"
#include "media/SoundFadeTasks.h"
#include "media/SoundManager.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/MediaNativeServices.h"
#include "script/natives/SoundNatives.h"

namespace pmk {

namespace {

constexpr int32_t kOmitted = NativeArgs::kOmittedArgument;

// The media services' frame list is preferred and the sound manager's own list is the fallback.
// The result is null when neither is there.
TimerTaskList* FadeTasks() {
    if (gMediaNativeServices)
        if (TimerTaskList* list = gMediaNativeServices->FrameTasks()) return list;
    return gSoundManager ? gSoundManager->FadeList() : nullptr;
}

// The buffers of a channel are members reused on every load: their old
// handles must not reach the new sound.
void RevokeChannel(int channel) {
    // Both buffers are revoked because a channel can play from either one. A channel number that
    // gives no channel has nothing to revoke.
    if (SoundChannel* c = gSoundManager ? gSoundManager->GetChannel(channel) : nullptr) {
        ScriptHandles().Revoke(static_cast<SoundBuffer*>(&c->whole));
        ScriptHandles().Revoke(static_cast<SoundBuffer*>(&c->streaming));
    }
}

// Revokes the current and the other music buffer alike, so callers need not know which one the
// next piece will use.
void RevokeMusic() {
    if (!gSoundManager) return;
    ScriptHandles().Revoke(static_cast<SoundBuffer*>(&gSoundManager->CurrentBgm()));
    ScriptHandles().Revoke(static_cast<SoundBuffer*>(&gSoundManager->OtherBgm()));
}

// Starts a fade task; a failed start destroys it and returns its code.
template <class Task, class... StartArgs>
int32_t StartFade(std::unique_ptr<Task> task, StartArgs... startArgs) {
    // The callers allocate with nothrow new, so a null task means out of memory and answers 5.
    if (!task) return 5;
    const int r = task->Start(FadeTasks(), gSoundManager, startArgs...);
    if (r == 0) task.release();  // the task list owns it now
    return r;
}

// The music names of 657, 662 and 664 from slot first on: main, loop, intro.
struct MusicNames {
    const char* main = nullptr;
    const char* intro = nullptr;
    bool loop = true;
    bool loopGiven = false;
};
// The loop slot decides how much is read. With first = 1, the main name is slot 1, loop slot 2 and
// intro slot 3; when loop is omitted, slot 3 is not read, the intro stays null and the music
// loops.
MusicNames ReadNames(NativeArgs& args, int first) {
    MusicNames n;
    n.main = args.str(first);
    const int32_t loop = args.i32(first + 1);
    if (loop != kOmitted) {
        n.loopGiven = true;
        n.loop = loop != 0;
        n.intro = args.str(first + 2);
    }
    return n;
}

// The leading decimal number of a text, read in the C locale; 0 when there is none.
double LeadingNumber(const char* text) {
    while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
    // from_chars accepts a minus sign but neither leading spaces nor a plus, so both are stepped
    // over by hand. " +0.5x" gives 0.5, and "abc" leaves value at 0.
    if (*text == '+') ++text;
    double value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

}  // namespace

// The group chooses the setting and also what the other slots mean: in groups 0 and 1 item is the
// on/off switch, in groups 2 to 4 it selects an entry. An unknown group or item changes nothing,
// and the answer is 0 either way.
int32_t Native_SetSoundOption(NativeArgs& args) {
    const int32_t group = args.i32(0), item = args.i32(1), value = args.i32(2), a = args.i32(3), b = args.i32(4);
    SoundManager* m = gSoundManager;
    if (args.Faulted() || !m) return 0;
    switch (group) {
    case 0: m->SetBgmEnabled(item != 0, false); break;
    // Here value carries the kind, cut to its low byte.
    case 1: m->SetKindEnabled(item != 0, static_cast<uint8_t>(value), a != 0, b != 0); break;
    case 2:
        // Items 1 and 2 stand for kinds 2 and 4; other items change nothing.
        if (item == 1) m->StoreKindFlag(2, value != 0);
        if (item == 2) m->StoreKindFlag(4, value != 0);
        break;
    case 3:
        if (item >= 0 && item <= 2) {
            // The setter takes all three volumes at once, so the present ones are read and a
            // single entry replaced. With 100, 70 and 60 stored, item 1 and value 80 give 100, 80
            // and 60. The range test above guards the array index.
            int v[3] = {m->DefaultVolume(1), m->DefaultVolume(2), m->DefaultVolume(4)};
            v[item] = value;
            m->SetDefaultVolumes(v[0], v[1], v[2]);
        }
        break;
    case 4:
        if (item == 0) m->SetOutputEnabled(value != 0, a != 0);
        if (item == 1) m->SetMasterVolume(value, a != 0);
        if (item == 2) m->SetKind4Scale(value);
        break;
    default: break;
    }
    return 0;
}

int32_t Native_GetSoundOption(NativeArgs& args) {
    const int32_t group = args.i32(0), item = args.i32(1);
    SoundManager* m = gSoundManager;
    if (args.Faulted() || !m) return 0;
    switch (group) {
    case 0: return m->MusicEnabled();
    case 1: return m->KindEnabled(1);
    // Items 0, 1 and 2 become kinds 1, 2 and 4 by the shift; the range test keeps a script's
    // number from shifting too far.
    case 2: return item >= 0 && item <= 2 ? m->KindEnabled(1 << item) : 0;
    case 3: return item >= 0 && item <= 2 ? m->DefaultVolume(1 << item) : 0;
    case 4:
        if (item == 0) return m->OutputEnabled();
        if (item == 1) return m->MasterVolume();
        if (item == 2) return m->Kind4Scale();
        return 0;
    default: return 0;
    }
}

int32_t Native_SetKindVolume(NativeArgs& args) {
    const int32_t volume = args.i32(0), sustained = args.i32(1), mask = args.i32(2);
    if (!args.Faulted() && gSoundManager)
        gSoundManager->SetKindVolume(volume, sustained != 0, static_cast<uint8_t>(mask));
    return 0;
}

int32_t Native_SetBgmVolume(NativeArgs& args) {
    const int32_t percent = args.i32(0), level = args.i32(1);
    // Level 0 counts as a level; the last argument turns false only for a negative one.
    if (!args.Faulted() && gSoundManager) gSoundManager->SetBgmVolume(percent, level, level >= 0);
    return 0;
}

int32_t Native_SetBgmPan(NativeArgs& args) {
    const int32_t pan = args.i32(0);
    if (!args.Faulted() && gSoundManager) gSoundManager->SetBgmPan(pan);
    return 0;
}

int32_t Native_PlayBgm(NativeArgs& args) {
    const MusicNames n = ReadNames(args, 0);
    if (args.Faulted() || !gSoundManager) return 1;
    // Handles are revoked only when a different piece is named, so starting the piece that is
    // already current leaves a script's handle to it working. This comes before PlayBgm, which may
    // put the new piece in a buffer an old handle still names. A null name revokes nothing.
    if (n.main && !gSoundManager->SameBgm(gSoundManager->CurrentBgm(), n.main, n.intro)) RevokeMusic();
    return gSoundManager->PlayBgm(n.main, n.intro, n.loop);
}

int32_t Native_StopBgm(NativeArgs&) {
    if (gSoundManager) {
        gSoundManager->StopBgm();
        // Old music handles end here, even if the same piece is started again later.
        RevokeMusic();
    }
    return 0;
}

int32_t Native_PauseBgm(NativeArgs&) { return gSoundManager ? gSoundManager->PauseBgm() : 1; }
int32_t Native_ResumeBgm(NativeArgs&) { return gSoundManager ? gSoundManager->ResumeBgm() : 1; }

int32_t Native_FadeBgmVolume(NativeArgs& args) {
    // The target is a percentage, so 130 becomes 100 and -5 becomes 0.
    const int32_t target = std::clamp(args.i32(0), 0, 100);
    const uint32_t ms = args.u32(1);
    if (args.Faulted() || !gSoundManager) return 2;
    // The task is given the buffer that is current at this moment.
    return StartFade(std::unique_ptr<BgmVolumeFadeTask>(new (std::nothrow) BgmVolumeFadeTask(target, ms)),
                     &gSoundManager->CurrentBgm());
}

int32_t Native_FadeInBgm(NativeArgs& args) {
    const uint32_t ms = args.u32(0);
    const MusicNames n = ReadNames(args, 1);
    if (args.Faulted() || !gSoundManager) return 2;
    // Same rule as in Native_PlayBgm. The handles go before the task starts, so they stay revoked
    // even when the start fails.
    if (n.main && !gSoundManager->SameBgm(gSoundManager->CurrentBgm(), n.main, n.intro)) RevokeMusic();
    return StartFade(std::unique_ptr<BgmFadeInTask>(new (std::nothrow) BgmFadeInTask(ms)), &gSoundManager->CurrentBgm(),
                     n.main, n.intro, n.loop);
}

int32_t Native_FadeOutBgm(NativeArgs& args) {
    const uint32_t ms = args.u32(0);
    if (args.Faulted() || !gSoundManager) return 2;
    return StartFade(std::unique_ptr<BgmFadeOutTask>(new (std::nothrow) BgmFadeOutTask(ms)),
                     &gSoundManager->CurrentBgm());
}

// Slots are the time, the main name, loop, intro, overlap and target volume. Overlap is read only
// when loop was given, and the target only when overlap was. A call with just 2000 and a name
// therefore overlaps for the full 2000 and passes -1 as target; an overlap of 500 replaces the
// 2000.
int32_t Native_CrossFadeBgm(NativeArgs& args) {
    const uint32_t ms = args.u32(0);
    const MusicNames n = ReadNames(args, 1);
    uint32_t overlap = ms;
    int32_t target = -1;
    if (n.loopGiven) {
        const int32_t o = args.i32(4);
        if (o != kOmitted) {
            overlap = static_cast<uint32_t>(o);
            target = args.i32(5);
        }
    }
    if (args.Faulted() || !gSoundManager) return 1;
    // Only the other buffer's handles are revoked; a handle to the music that is current now is
    // left alone.
    if (n.main && !gSoundManager->SameBgm(gSoundManager->CurrentBgm(), n.main, n.intro))
        ScriptHandles().Revoke(static_cast<SoundBuffer*>(&gSoundManager->OtherBgm()));
    return StartFade(std::unique_ptr<BgmCrossFadeTask>(new (std::nothrow) BgmCrossFadeTask(ms, overlap)), n.main,
                     n.intro, n.loop, target);
}

int32_t Native_CountPlayingBgm(NativeArgs&) { return gSoundManager ? gSoundManager->CountPlayingBgm() : 0; }
int32_t Native_GetBgmFadeState(NativeArgs&) { return gSoundManager ? gSoundManager->musicFadeTag : 0; }
// The handle names the buffer, not the piece, which is why replacing the music has to revoke it.
int32_t Native_GetBgmSound(NativeArgs&) { return gSoundManager ? SoundHandleOf(&gSoundManager->CurrentBgm()) : 0; }

int32_t Native_SetChannelCount(NativeArgs& args) {
    const int32_t count = args.i32(0);
    if (args.Faulted() || !gSoundManager) return 1;
    return gSoundManager->SetChannelCount(count);
}

int32_t Native_SetChannelVolume(NativeArgs& args) {
    const int32_t ch = args.i32(0), percent = args.i32(1), level = args.i32(2);
    if (args.Faulted() || !gSoundManager) return 1;
    return gSoundManager->SetChannelVolume(ch, percent, level);
}

int32_t Native_SetChannelPan(NativeArgs& args) {
    const int32_t ch = args.i32(0), pan = args.i32(1);
    if (args.Faulted() || !gSoundManager) return 1;
    return gSoundManager->SetChannelPan(ch, pan);
}

int32_t Native_SetChannelKind(NativeArgs& args) {
    const int32_t ch = args.i32(0), kind = args.i32(1);
    if (args.Faulted() || !gSoundManager) return 1;
    return gSoundManager->SetChannelKind(ch, static_cast<uint8_t>(kind));
}

namespace {
// Common body of the two load natives, which differ only in the streamed flag. The old handles are
// revoked before the load, so they are gone even when it fails.
int32_t Load(NativeArgs& args, bool streamed) {
    const int32_t ch = args.i32(0);
    const char* name = args.str(1);
    if (args.Faulted() || !gSoundManager) return 1;
    RevokeChannel(ch);
    return gSoundManager->LoadChannel(ch, name, 0, streamed);
}
}  // namespace

int32_t Native_LoadChannel(NativeArgs& args) { return Load(args, false); }
int32_t Native_LoadChannelStreamed(NativeArgs& args) { return Load(args, true); }

int32_t Native_UnloadChannel(NativeArgs& args) {
    const int32_t ch = args.i32(0);
    if (args.Faulted() || !gSoundManager) return 0;
    // Revoked first, so no script handle still names the buffers when the sound is unloaded.
    RevokeChannel(ch);
    gSoundManager->UnloadChannel(ch);
    return 0;
}

int32_t Native_PlayChannel(NativeArgs& args) {
    const int32_t ch = args.i32(0), loop = args.i32(1);
    if (args.Faulted() || !gSoundManager) return 1;
    return gSoundManager->PlayChannel(ch, loop != 0);
}

int32_t Native_StopChannel(NativeArgs& args) {
    const int32_t ch = args.i32(0);
    if (args.Faulted() || !gSoundManager) return 1;
    return gSoundManager->StopChannel(ch);
}

int32_t Native_FadeChannelVolume(NativeArgs& args) {
    const int32_t ch = args.i32(0), target = std::clamp(args.i32(1), 0, 100);
    const uint32_t ms = args.u32(2);
    // The start code is dropped, so the script gets 0 whether or not the fade began.
    if (!args.Faulted() && gSoundManager)
        StartFade(std::unique_ptr<ChannelVolumeFadeTask>(new (std::nothrow) ChannelVolumeFadeTask(target, ms)), ch);
    return 0;
}

int32_t Native_FadeInChannel(NativeArgs& args) {
    const uint32_t ms = args.u32(0);
    const char* name = args.str(1);
    const int32_t ch = args.i32(2), loop = args.i32(3), streamed = args.i32(4);
    if (args.Faulted() || !gSoundManager) return 3;
    // Without a name there is no new file to load, so handles to the channel's present sound are
    // kept.
    if (name) RevokeChannel(ch);
    return StartFade(std::unique_ptr<ChannelFadeInTask>(new (std::nothrow) ChannelFadeInTask(ms)), name, ch, loop != 0,
                     streamed != 0);
}

int32_t Native_FadeOutChannel(NativeArgs& args) {
    const uint32_t ms = args.u32(0);
    const int32_t ch = args.i32(1);
    if (args.Faulted() || !gSoundManager) return 2;
    return StartFade(std::unique_ptr<ChannelFadeOutTask>(new (std::nothrow) ChannelFadeOutTask(ms)), ch);
}

int32_t Native_IsChannelPlaying(NativeArgs& args) {
    const int32_t ch = args.i32(0);
    if (args.Faulted() || !gSoundManager) return 0;
    return gSoundManager->IsChannelPlaying(ch) ? 1 : 0;
}

int32_t Native_GetChannelFadeState(NativeArgs& args) {
    const int32_t ch = args.i32(0);
    if (args.Faulted() || !gSoundManager) return 0;
    return gSoundManager->GetChannelTag(ch);
}

int32_t Native_GetChannelSound(NativeArgs& args) {
    const int32_t ch = args.i32(0);
    SoundChannel* c = !args.Faulted() && gSoundManager ? gSoundManager->GetChannel(ch) : nullptr;
    if (!c) return 0;
    // The active buffer is preferred; while none is active the whole buffer stands in, so an
    // existing channel still yields a handle.
    return SoundHandleOf(c->active ? c->active : static_cast<SoundBuffer*>(&c->whole));
}

int32_t Native_PlayVoice(NativeArgs& args) {
    const int32_t channel = args.i32(0);
    const char* name = args.str(1);
    // The entry numbers follow in the call's own slots: a count running past script memory faults
    // the call, and no caller lists more entries than a voice table could hold.
    constexpr int32_t kMaxListed = 1 << 16;
    // A negative count becomes 0 and leaves the list empty.
    const int32_t count = std::clamp(args.i32(2), 0, kMaxListed);
    std::vector<int32_t> list;
    // Entry k sits in slot 3 + k, so a count of 2 reads slots 3 and 4. Testing the fault state on
    // each round ends the loop at the first slot that cannot be read.
    for (int32_t k = 0; k < count && !args.Faulted(); ++k) list.push_back(args.i32(3 + k));
    // The fault is reported ahead of a missing manager, and the two have separate codes, -3 and
    // -5.
    if (args.Faulted()) return -3;
    if (!gSoundManager) return -5;
    return gSoundManager->PlayVoice(channel, name, count, list.data());
}

int32_t Native_StartBgmDucking(NativeArgs& args) {
    const int32_t ch = args.i32(0);
    const char* text = args.str(1);
    if (args.Faulted() || !gSoundManager) return 0;
    double ratio;
    // A text is taken as the ratio itself, so "0.25" means 0.25 and a text without a leading
    // number gives 0.
    if (text) {
        ratio = LeadingNumber(text);
    } else {
        // With no text the percentage comes from the media services, or is 50 without them.
        const int32_t p = gMediaNativeServices ? gMediaNativeServices->DuckPercent() : 50;
        // 50 is passed as -1.0 instead of 0.5; other percentages are scaled, so 30 gives 0.3.
        ratio = p == 50 ? -1.0 : p * 0.01;
    }
    TaskBase* action = gSoundManager->StartBgmDuck(FadeTasks(), ch, ratio);
    // The handle is made in the TaskBase family whatever the task's own class, and a null task
    // answers 0.
    return action ? ScriptHandles().HandleOf<TaskBase>(action) : 0;
}

}  // namespace pmk
