#pragma once
// Sound device, sound decoder plug-in and sound object natives (596-621,
// 623-631). Sound handles come from the handle table, so free-standing
// sounds, the music player and channel buffers all resolve the same way and
// a destroyed buffer's handle goes stale.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

class SoundBuffer;
class SoundDevice;

// The menu command whose handler opens the device with the call's slots.
inline constexpr uint32_t kCommandSoundFormat = 40030;
// Shown when the device cannot be opened and the warning flag is set.
extern const char* const kNoSoundDeviceText;

// The primary format the call's three slots ask for: slot 0 of 0 asks for
// 2 channels, rate code 44 and 16 bits; otherwise the low byte of slot 0,
// slot 1 and the low 16 bits of slot 2.
struct SoundFormatRequestValues {
    uint8_t channels;
    int rateCode;
    uint16_t bits;
};
SoundFormatRequestValues SoundFormatFromSlots(const int32_t slots[3]);
// The handler's work for that command, on the slots as read from script
// memory: the device's result, which the handler writes back into slot 0.
int OpenSoundDeviceWithSlots(SoundDevice& device, void* window, bool globalFocus, bool software,
                             const int32_t slots[3]);

// The script handle of a sound buffer (0 for none).
int32_t SoundHandleOf(SoundBuffer* sound);

int32_t Native_OpenSoundDevice(NativeArgs& args);
int32_t Native_SetStreamPreload(NativeArgs& args);
int32_t Native_LoadSoundPlugin(NativeArgs& args);
int32_t Native_LoadSoundPluginsInFolder(NativeArgs& args);
int32_t Native_UnloadSoundPlugin(NativeArgs& args);
int32_t Native_CallSoundPluginAssist(NativeArgs& args);
int32_t Native_DestroyAllSounds(NativeArgs& args);
int32_t Native_CreateStaticSound(NativeArgs& args);
int32_t Native_DuplicateSound(NativeArgs& args);
int32_t Native_CreateStreamingSound(NativeArgs& args);
int32_t Native_CreateStreamingSoundWithLoop(NativeArgs& args);
int32_t Native_DestroySound(NativeArgs& args);
int32_t Native_PlaySound(NativeArgs& args);
int32_t Native_PlaySoundLoop(NativeArgs& args);
int32_t Native_PauseSound(NativeArgs& args);
int32_t Native_ResumeSound(NativeArgs& args);
int32_t Native_StopSound(NativeArgs& args);
int32_t Native_FadeInSound(NativeArgs& args);
int32_t Native_FadeOutSound(NativeArgs& args);
int32_t Native_PauseAllSounds(NativeArgs& args);
int32_t Native_ResumeAllSounds(NativeArgs& args);
int32_t Native_StopAllSounds(NativeArgs& args);
int32_t Native_SetSoundPosition(NativeArgs& args);
int32_t Native_GetSoundFormat(NativeArgs& args);
int32_t Native_GetSoundLength(NativeArgs& args);
int32_t Native_GetSoundPosition(NativeArgs& args);
int32_t Native_SetSoundVolume(NativeArgs& args);
int32_t Native_SetSoundPan(NativeArgs& args);
int32_t Native_SetSoundFrequency(NativeArgs& args);
int32_t Native_ShiftSoundVolumePan(NativeArgs& args);
int32_t Native_GetSoundVolumePanFrequency(NativeArgs& args);
int32_t Native_GetSoundDataSize(NativeArgs& args);
int32_t Native_GetSoundSample(NativeArgs& args);
int32_t Native_GetSoundLevel(NativeArgs& args);
int32_t Native_SaveSoundAsWav(NativeArgs& args);

}  // namespace pmk
