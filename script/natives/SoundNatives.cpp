/*
 * Carries out the script's calls on the sound device, the decoder manager and single sound
 * objects. A native reads its slots, tests whether one of those reads faulted, and only then acts.
 * Creating natives return handles from the shared handle table; later calls turn such a handle
 * back into a SoundBuffer, mostly through OnSound, until Native_DestroySound destroys the sound
 * and zeroes the script's variable. The device, the decoder manager and the host services are
 * globals that may be null, in which case a fixed result is returned.
 */
#include "script/natives/SoundNatives.h"

#include <algorithm>
#include <string>
#include <vector>

#include "media/SoundBuffer.h"
#include "media/SoundDevice.h"
#include "media/SoundManager.h"
#include "media/StaticSoundBuffer.h"
#include "media/StreamingSoundBuffer.h"
#include "resources/SllDecoderManager.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/MediaNativeServices.h"
#include "script/natives/ScriptArgWords.h"
#include "script/natives/ScriptWritePaths.h"

namespace pmk {

// Starts out null, so the natives test it before use and have a default for when it is missing.
MediaNativeServices* gMediaNativeServices = nullptr;

// The literal is cut wherever a hex escape is followed by a letter that is itself a hex digit,
// such as E, A or B. Joined up, \x83 and E would be read as one longer escape, so keep the cuts
// when editing.
const char* const kNoSoundDeviceText =
    "\x83T\x83"
    "E\x83\x93\x83h\x83J\x81[\x83h\x82\xaa\x90\xb3\x8f\xed\x82\xc9\x90\xda\x91\xb1\x82\xb3\x82\xea\x82\xc4\x82\xa2"
    "\x82\xc8\x82\xa2\x82\xa9\x0a\x91\xce\x89\x9e\x82\xb5\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x82\xbd\x82\xdf\x81"
    "ADirectSound\x82\xf0\x97\x98\x97p\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81"
    "B\x0a\x83T\x83"
    "E\x83\x93\x83h\x82\xf0\x8d\xc4\x90\xb6\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81"
    "B";

// Only a whole slot 0 of zero picks the default; otherwise high bits are dropped. Slots 258, 22, 8
// give 2 channels (258 & 0xFF), rate code 22 and 8 bits.
SoundFormatRequestValues SoundFormatFromSlots(const int32_t slots[3]) {
    if (slots[0] == 0) return {2, 44, 16};
    return {static_cast<uint8_t>(slots[0] & 0xFF), slots[1], static_cast<uint16_t>(slots[2] & 0xFFFF)};
}

int OpenSoundDeviceWithSlots(SoundDevice& device, void* window, bool globalFocus, bool software,
                             const int32_t slots[3]) {
    const SoundFormatRequestValues f = SoundFormatFromSlots(slots);
    return device.SetPrimaryFormat(window, globalFocus, software, nullptr, f.channels, f.rateCode, f.bits);
}

// Registers under the base type SoundBuffer, the type Sound() resolves, so static and streaming
// sounds share one kind of handle.
int32_t SoundHandleOf(SoundBuffer* sound) { return sound ? ScriptHandles().HandleOf<SoundBuffer>(sound) : 0; }

namespace {

SoundBuffer* Sound(NativeArgs& args, int k) { return args.handle<SoundBuffer>(k); }

// Static sounds only: the kept samples and duplication belong to them.
StaticSoundBuffer* StaticSound(NativeArgs& args, int k) {
    SoundBuffer* s = Sound(args, k);
    // The streaming test is what makes the downcast valid; a streaming sound gives null, just like
    // a handle that resolves to nothing.
    return s && !s->IsStreaming() ? static_cast<StaticSoundBuffer*>(s) : nullptr;
}

// Prefers the host's frame task list and falls back to the sound manager's own fade list. The
// result is null when neither exists.
TimerTaskList* FadeTasks() {
    if (gMediaNativeServices)
        if (TimerTaskList* list = gMediaNativeServices->FrameTasks()) return list;
    return gSoundManager ? gSoundManager->FadeList() : nullptr;
}

// One call on a sound, or the no-object result.
template <class Op>
int32_t OnSound(NativeArgs& args, int32_t none, Op op) {
    SoundBuffer* s = Sound(args, 0);
    // Callers read their other slots before calling OnSound, so this one test also stops the
    // operation when any of those reads faulted. A new native must keep that order.
    if (args.Faulted() || !s) return none;
    return op(*s);
}

}  // namespace

int32_t Native_OpenSoundDevice(NativeArgs& args) {
    // The handler reads the three slots and answers in slot 0, all in script memory.
    args.i32(2);
    // The value of slot 2 is dropped; reading it makes a missing third slot fault before the
    // handler is given the raw block.
    if (args.Faulted()) return 1;
    int32_t result = 1;
    if (gAppNativeServices) {
        gAppNativeServices->SendCommandWithSlots(kCommandSoundFormat, args.Block());
        // Slot 0 is read again because the handler has replaced the requested channel value with
        // its result. Without host services the result stays 1.
        result = args.i32(0);
    }
    if (result <= 0) return result;
    uint8_t* flag = gMediaNativeServices ? gMediaNativeServices->SoundWarningFlag() : nullptr;
    // Reached only with a result above 0; the dialog is requested only while the host's warning
    // flag is set.
    if (flag && *flag) {
        gMediaNativeServices->RequestDialog(1, kNoSoundDeviceText, flag, 0, 1);
        *flag = *flag ? 0 : 1;
    }
    return result;
}

int32_t Native_SetStreamPreload(NativeArgs& args) {
    auto value = static_cast<uint8_t>(args.i32(0));
    // Only the low byte counts: -1 becomes 255, which is above 1 and so selects the host's
    // default, or 0 without a host.
    if (value > 1) value = gMediaNativeServices ? gMediaNativeServices->DefaultStreamPreload() : 0;
    if (gSoundDecoderManager && !args.Faulted()) gSoundDecoderManager->SetNoStreaming(value != 0);
    return 0;
}

int32_t Native_LoadSoundPlugin(NativeArgs& args) {
    const char* path = args.str(0);
    if (args.Faulted() || !gSoundDecoderManager) return 1;
    return gSoundDecoderManager->LoadPlugin(path);
}

int32_t Native_LoadSoundPluginsInFolder(NativeArgs& args) {
    const char* folder = args.str(0);
    if (args.Faulted() || !gSoundDecoderManager) return -1;
    return gSoundDecoderManager->LoadPluginsInFolder(folder);
}

int32_t Native_UnloadSoundPlugin(NativeArgs& args) {
    const int32_t type = args.i32(0);
    if (args.Faulted() || !gSoundDecoderManager) return 0;
    // Type -1 stands for all plug-ins, so it never reaches UnregisterPlugin as a type.
    if (type == -1)
        gSoundDecoderManager->UnloadAllPlugins();
    else
        gSoundDecoderManager->UnregisterPlugin(type);
    return 0;
}

int32_t Native_CallSoundPluginAssist(NativeArgs& args) {
    const int32_t type = args.i32(0);
    if (args.Faulted() || !gSoundDecoderManager) return -2;
    PluginAssistFunc2 assist = gSoundDecoderManager->GetAssistFunc2ByType(type);
    if (!assist) return -2;
    // The plug-in reads as many words as its operation needs: the slots after
    // the type id, as many as the call's block holds (at most 32), then zeros.
    constexpr uint32_t kMaxWords = 32;
    // Room is counted in 4-byte words and slot 0, the type id, is taken off. A block with 40 bytes
    // of room gives 10 words, so 9 are passed on; a room of 0 or 1 word gives none.
    const uint32_t room = args.Arena().BlockRoom(args.Block()) / 4;
    const uint32_t count = room > 1 ? std::min(room - 1, kMaxWords) : 0;
    std::vector<ArgWord> words = WidenArgs(args, 1, static_cast<int>(count));
    // Pads to the full 32 words, so the plug-in can read up to that many whatever the script
    // passed. The words are a copy: what the plug-in changes there isn't written back to the
    // slots.
    words.resize(kMaxWords, 0);
    return assist(words.data());
}

int32_t Native_DestroyAllSounds(NativeArgs&) {
    if (gSoundDevice) gSoundDevice->DestroyAllSounds();
    return 0;
}

int32_t Native_CreateStaticSound(NativeArgs& args) {
    const char* name = args.str(0);
    const auto keep = static_cast<uint8_t>(args.i32(1));
    if (args.Faulted() || !gSoundDevice || !name) return 0;
    StaticSoundBuffer* sound = nullptr;
    if (gSoundDevice->CreateStaticSound(&sound, name, keep) != 0) return 0;
    return SoundHandleOf(sound);
}

int32_t Native_DuplicateSound(NativeArgs& args) {
    SoundBuffer* source = Sound(args, 0);
    if (args.Faulted() || !source || !gSoundDevice) return 0;
    // Must come before the static_cast below. A streaming source answers 2, while other failures
    // answer 0.
    if (source->IsStreaming()) return 2;
    StaticSoundBuffer* copy = nullptr;
    if (gSoundDevice->CreateDuplicateSound(&copy, static_cast<StaticSoundBuffer*>(source)) != 0) return 0;
    return SoundHandleOf(copy);
}

int32_t Native_CreateStreamingSound(NativeArgs& args) {
    const char* name = args.str(0);
    if (args.Faulted() || !gSoundDevice || !name) return 0;
    StreamingSoundBuffer* sound = nullptr;
    if (gSoundDevice->CreateStreamingSound(&sound, name, nullptr) != 0) return 0;
    return SoundHandleOf(sound);
}

int32_t Native_CreateStreamingSoundWithLoop(NativeArgs& args) {
    const char* first = args.str(0);
    const char* looped = args.str(1);
    // Only the first name is required. A null second name is handed on, which makes the same call
    // as Native_CreateStreamingSound.
    if (args.Faulted() || !gSoundDevice || !first) return 0;
    StreamingSoundBuffer* sound = nullptr;
    if (gSoundDevice->CreateStreamingSound(&sound, first, looped) != 0) return 0;
    return SoundHandleOf(sound);
}

// Takes a reference to the script's variable rather than the handle itself, so that the variable
// can be zeroed. It is zeroed only when the device reports 0; after a failure the script still
// holds its handle.
int32_t Native_DestroySound(NativeArgs& args) {
    ScriptRef var = args.ref(0);
    if (args.Faulted() || !var) return 1;
    const int32_t handle = var.Get();
    if (handle == 0) return 1;
    SoundBuffer* sound = ScriptHandles().Resolve<SoundBuffer>(handle);
    // A stale or foreign handle is no sound of the device's list.
    if (!sound || !gSoundDevice) return 2;
    const int r = gSoundDevice->DestroySound(sound);
    if (r == 0) var.Set(0);
    return r;
}

int32_t Native_PlaySound(NativeArgs& args) {
    return OnSound(args, -1, [](SoundBuffer& s) { return s.Play(); });
}
int32_t Native_PlaySoundLoop(NativeArgs& args) {
    return OnSound(args, -1, [](SoundBuffer& s) { return s.PlayLoop(); });
}
int32_t Native_PauseSound(NativeArgs& args) {
    return OnSound(args, -1, [](SoundBuffer& s) { return s.Pause(); });
}
int32_t Native_ResumeSound(NativeArgs& args) {
    return OnSound(args, -1, [](SoundBuffer& s) { return s.Resume(); });
}
int32_t Native_StopSound(NativeArgs& args) {
    return OnSound(args, -1, [](SoundBuffer& s) { return s.Stop(); });
}

int32_t Native_FadeInSound(NativeArgs& args) {
    const auto ms = args.u32(1);
    const bool loop = args.i32(2) != 0;
    return OnSound(args, -2, [&](SoundBuffer& s) { return s.FadeIn(FadeTasks(), ms, loop); });
}

int32_t Native_FadeOutSound(NativeArgs& args) {
    const auto ms = args.u32(1);
    return OnSound(args, -2, [&](SoundBuffer& s) { return s.FadeOut(FadeTasks(), ms); });
}

int32_t Native_PauseAllSounds(NativeArgs&) {
    if (gSoundDevice) gSoundDevice->PauseAllSounds();
    return 0;
}
int32_t Native_ResumeAllSounds(NativeArgs&) {
    if (gSoundDevice) gSoundDevice->ResumeAllSounds();
    return 0;
}
int32_t Native_StopAllSounds(NativeArgs&) {
    if (gSoundDevice) gSoundDevice->StopAllSounds();
    return 0;
}

int32_t Native_SetSoundPosition(NativeArgs& args) {
    const auto ms = args.u32(1);
    return OnSound(args, -1, [&](SoundBuffer& s) { return s.SetPositionMs(ms); });
}

int32_t Native_GetSoundFormat(NativeArgs& args) {
    ScriptRef channels = args.ref(1), rate = args.ref(2), bits = args.ref(3);
    return OnSound(args, -1, [&](SoundBuffer& s) {
        int c = 0, b = 0;
        uint32_t hz = 0;
        const int r = s.GetFormat(&c, &hz, &b);
        // The outputs are written only on success, and a null reference is skipped, so a script
        // may ask for just some of the values.
        if (r == 0) {
            if (channels) channels.Set(c);
            if (rate) rate.Set(static_cast<int32_t>(hz));
            if (bits) bits.Set(b);
        }
        return r;
    });
}

int32_t Native_GetSoundLength(NativeArgs& args) {
    return OnSound(args, 0, [](SoundBuffer& s) { return static_cast<int32_t>(s.GetLengthMs()); });
}
int32_t Native_GetSoundPosition(NativeArgs& args) {
    return OnSound(args, 0, [](SoundBuffer& s) { return s.GetPositionMs(); });
}

int32_t Native_SetSoundVolume(NativeArgs& args) {
    const int32_t volume = args.i32(1);
    return OnSound(args, -2, [&](SoundBuffer& s) { return s.SetVolume(volume); });
}
int32_t Native_SetSoundPan(NativeArgs& args) {
    const int32_t pan = args.i32(1);
    return OnSound(args, -1, [&](SoundBuffer& s) { return s.SetPan(pan); });
}
int32_t Native_SetSoundFrequency(NativeArgs& args) {
    const auto hz = args.u32(1);
    return OnSound(args, -1, [&](SoundBuffer& s) { return s.SetFrequency(hz); });
}
int32_t Native_ShiftSoundVolumePan(NativeArgs& args) {
    const int32_t dv = args.i32(1), dp = args.i32(2), df = args.i32(3);
    return OnSound(args, -1, [&](SoundBuffer& s) { return s.ShiftVolumePan(dv, dp, df); });
}

int32_t Native_GetSoundVolumePanFrequency(NativeArgs& args) {
    ScriptRef volume = args.ref(1), pan = args.ref(2), frequency = args.ref(3);
    return OnSound(args, -1, [&](SoundBuffer& s) {
        int v = 0;
        int32_t p = 0;
        uint32_t f = 0;
        const int r = s.GetVolumePanFrequency(&v, &p, &f);
        // Unlike pan and frequency, the volume is written back whatever the result; it is 0 if the
        // call left it untouched.
        if (volume) volume.Set(v);
        if (r == 0) {
            if (pan) pan.Set(p);
            if (frequency) frequency.Set(static_cast<int32_t>(f));
        }
        return r;
    });
}

int32_t Native_GetSoundDataSize(NativeArgs& args) {
    return OnSound(args, 0, [](SoundBuffer& s) { return static_cast<int32_t>(s.GetDataSize()); });
}

int32_t Native_GetSoundSample(NativeArgs& args) {
    const auto offset = args.u32(1);
    // Goes through StaticSound instead of OnSound, so a streaming sound answers 0 here and in
    // Native_GetSoundLevel.
    StaticSoundBuffer* s = StaticSound(args, 0);
    if (args.Faulted() || !s) return 0;
    return s->GetSampleAt(offset);
}

int32_t Native_GetSoundLevel(NativeArgs& args) {
    const auto offset = args.u32(1);
    const int32_t scale = args.i32(2);
    StaticSoundBuffer* s = StaticSound(args, 0);
    if (args.Faulted() || !s) return 0;
    return s->GetLevelAt(offset, scale);
}

int32_t Native_SaveSoundAsWav(NativeArgs& args) {
    const char* source = args.str(0);
    const char* destination = args.str(1);
    if (args.Faulted() || !source || !destination) return 1;
    std::string path;
    // The script's destination is checked before anything is written, and the file is saved to the
    // path this check hands back, not to the script's own text. A refused path answers 3.
    if (!IsScriptWritePath(args, destination, &path)) return 3;
    return SaveSoundAsWav(source, path.c_str());
}

}  // namespace pmk
