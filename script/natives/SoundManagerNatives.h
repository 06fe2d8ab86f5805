#pragma once
// Music, sound channel and voice natives (652-684) over the host's sound
// manager. Fades run on the frame task list; a fade whose start fails is
// destroyed here. Loading or unloading a channel, and a new piece of music,
// revoke the handles 667 and 682 gave for the buffers concerned.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

int32_t Native_SetSoundOption(NativeArgs& args);
int32_t Native_GetSoundOption(NativeArgs& args);
int32_t Native_SetKindVolume(NativeArgs& args);
int32_t Native_SetBgmVolume(NativeArgs& args);
int32_t Native_SetBgmPan(NativeArgs& args);
int32_t Native_PlayBgm(NativeArgs& args);
int32_t Native_StopBgm(NativeArgs& args);
int32_t Native_PauseBgm(NativeArgs& args);
int32_t Native_ResumeBgm(NativeArgs& args);
int32_t Native_FadeBgmVolume(NativeArgs& args);
int32_t Native_FadeInBgm(NativeArgs& args);
int32_t Native_FadeOutBgm(NativeArgs& args);
int32_t Native_CrossFadeBgm(NativeArgs& args);
int32_t Native_CountPlayingBgm(NativeArgs& args);
int32_t Native_GetBgmFadeState(NativeArgs& args);
int32_t Native_GetBgmSound(NativeArgs& args);
int32_t Native_SetChannelCount(NativeArgs& args);
int32_t Native_SetChannelVolume(NativeArgs& args);
int32_t Native_SetChannelPan(NativeArgs& args);
int32_t Native_SetChannelKind(NativeArgs& args);
int32_t Native_LoadChannel(NativeArgs& args);
int32_t Native_LoadChannelStreamed(NativeArgs& args);
int32_t Native_UnloadChannel(NativeArgs& args);
int32_t Native_PlayChannel(NativeArgs& args);
int32_t Native_StopChannel(NativeArgs& args);
int32_t Native_FadeChannelVolume(NativeArgs& args);
int32_t Native_FadeInChannel(NativeArgs& args);
int32_t Native_FadeOutChannel(NativeArgs& args);
int32_t Native_IsChannelPlaying(NativeArgs& args);
int32_t Native_GetChannelFadeState(NativeArgs& args);
int32_t Native_GetChannelSound(NativeArgs& args);
int32_t Native_PlayVoice(NativeArgs& args);
int32_t Native_StartBgmDucking(NativeArgs& args);

}  // namespace pmk
