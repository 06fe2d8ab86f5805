#pragma once
// Every sound the game plays: one mixer buffer with a 0..256 volume, pan,
// frequency, a nested pause count and timed fades on a TimerTaskList.

#include <cstdint>

#include "framework/core/RecursiveLock.h"
#include "platform/dsound/DirectSound.h"

namespace pmk {

class TaskBase;
class TimerTaskList;

// 0..256 linear volume -> hundredths of a dB: trunc(2000 log10(v / 256)), -10000 for 0.
int32_t VolumeToAttenuation(int volume);

class SoundBuffer {
public:
    SoundBuffer() = default;
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;
    // Cancels a fade and releases the mixer buffer.
    virtual ~SoundBuffer();

    virtual platform::IDirectSoundBuffer* GetBuffer() const { return buffer_; }
    virtual int GetVolume() const { return volume_; }
    virtual bool IsStreaming() const = 0;
    virtual void Close() = 0;
    virtual int Play() = 0;
    virtual int PlayLoop() = 0;
    virtual int Pause() = 0;
    virtual int Resume() = 0;
    virtual int Stop() = 0;
    virtual uint32_t GetDataSize() = 0;
    virtual uint32_t GetLengthMs() = 0;
    virtual int SetPositionMs(uint32_t ms) = 0;
    virtual int32_t GetPositionMs() = 0;
    virtual bool IsPlaying(uint32_t* playCursor, uint32_t* writeCursor) = 0;
    // Clamps to 0..256 and stores it even without a buffer: -1 no buffer, 1 refused, 0.
    virtual int SetVolume(int volume);
    // 0; 1 no buffer; 2 refused.
    virtual int SetPan(int32_t pan);
    virtual int SetFrequency(uint32_t hz);
    // 1 no buffer; 2, 3, 4 the volume, pan or frequency change failed.
    virtual int ShiftVolumePan(int volumeDelta, int32_t panDelta, int32_t frequencyDelta);
    // Writes the stored volume first; 1 no buffer; 2 pan, 3 frequency unreadable.
    virtual int GetVolumePanFrequency(int* volume, int32_t* pan, uint32_t* frequency);
    // 1 no buffer; 2 refused.
    virtual int GetFormat(int* channels, uint32_t* samplesPerSecond, int* bits);

    // Starts playing at silence and raises to the stored volume over `ms`.
    // 0; -1 stored volume 0 (plays silently); 1 no buffer or list; 2 already
    // fading in; 3 resume failed; 4 play failed; 5 no memory.
    int FadeIn(TimerTaskList* list, uint32_t ms, bool loop);
    // Lowers to silence over `ms`, then pauses (the stored volume stays).
    // 0; -1 stored volume 0 (paused at once); 1 no buffer or list; 2 not
    // playing; 3 already fading out; 4 no memory.
    int FadeOut(TimerTaskList* list, uint32_t ms);
    // Kills a running fade (its finish runs).
    void CancelFade();

    uint8_t FadeState() const { return fadeState_; }
    int PauseCount() const { return pauseCount_; }

protected:
    friend class SoundBufferFadeTask;
    friend class SoundBufferFadeInTask;
    friend class SoundBufferFadeOutTask;

    // Sends the attenuation of the stored volume to the buffer.
    void ApplyStoredVolume();
    // Silences the hardware buffer if it plays, then stops it: 0; 2 the stop failed.
    int StopHardware();
    // The first pause of a sound: 0; 3 the hardware buffer is not playing; 2 the stop failed.
    int PauseHardware();

    platform::IDirectSoundBuffer* buffer_ = nullptr;
    int volume_ = 256;
    int pauseCount_ = 0;
    RecursiveLock lock_;
    uint8_t fadeState_ = 0;  // 0 none, 1 fading in, 2 fading out
    TimerTaskList* fadeList_ = nullptr;
    TaskBase* fadeTask_ = nullptr;  // cleared by the task when it goes
};

}  // namespace pmk
