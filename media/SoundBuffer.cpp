/*
 * Drives one DirectSound buffer: its volume, pan and frequency, and fades that move the volume a
 * little on each timer tick. FadeIn and FadeOut set fadeState_ and put a task on the list; the
 * task's Update computes the level from the elapsed time, and Finish brings the saved volume back
 * and resets fadeState_ to 0. A task whose own state no longer matches fadeState_ does nothing, so
 * an ended fade can't act twice. Both sides take the buffer's lock before touching this state.
 */
#include "media/SoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/core/ObjectRevocation.h"
#include "framework/core/TimerTaskList.h"
#include "media/SoundBufferFadeTask.h"
#include "media/SoundDevice.h"

namespace pmk {

using namespace platform;

// Both ends return early because log10(0) has no finite value and DirectSound can't amplify above
// 0. Halving the volume costs about 6 dB: 128 gives -602, and 1 gives -4816.
int32_t VolumeToAttenuation(int volume) {
    if (volume <= 0) return DSBVOLUME_MIN;
    if (volume >= 256) return 0;
    return int32_t(std::trunc(2000.0 * std::log10(volume / 256.0)));
}

SoundBuffer::~SoundBuffer() {
    RevokeObjectHandle(this);
    // The fade must end while buffer_ is still held, since its Finish sends a volume to it.
    CancelFade();
    if (buffer_) buffer_->Release();
    buffer_ = nullptr;
}

void SoundBuffer::ApplyStoredVolume() {
    if (buffer_) buffer_->SetVolume(VolumeToAttenuation(volume_));
}

int SoundBuffer::SetVolume(int volume) {
    volume_ = std::clamp(volume, 0, 256);
    if (!buffer_) return -1;
    return FAILED(buffer_->SetVolume(VolumeToAttenuation(volume_))) ? 1 : 0;
}

int SoundBuffer::SetPan(int32_t pan) {
    if (!buffer_) return 1;
    return FAILED(buffer_->SetPan(pan)) ? 2 : 0;
}

int SoundBuffer::SetFrequency(uint32_t hz) {
    if (!buffer_) return 1;
    return FAILED(buffer_->SetFrequency(hz)) ? 2 : 0;
}

// The changes are applied in the order volume, pan, frequency. A failure returns at once and
// leaves the earlier ones in place.
int SoundBuffer::ShiftVolumePan(int volumeDelta, int32_t panDelta, int32_t frequencyDelta) {
    if (!buffer_) return 1;
    if (volumeDelta != 0 && SetVolume(volume_ + volumeDelta) != 0) return 2;
    if (panDelta != 0) {
        int32_t pan = 0;
        if (FAILED(buffer_->GetPan(&pan))) return 3;
        // Added in 64 bits, so a very large delta is clamped instead of overflowing.
        int64_t next = std::clamp<int64_t>(int64_t(pan) + panDelta, DSBPAN_LEFT, DSBPAN_RIGHT);
        if (FAILED(buffer_->SetPan(int32_t(next)))) return 3;
    }
    if (frequencyDelta != 0) {
        uint32_t hz = 0;
        if (FAILED(buffer_->GetFrequency(&hz))) return 4;
        uint32_t next = hz + uint32_t(frequencyDelta);  // compared as unsigned numbers
        next = std::clamp<uint32_t>(next, 100, 100000);
        if (FAILED(buffer_->SetFrequency(next))) return 4;
    }
    return 0;
}

int SoundBuffer::GetVolumePanFrequency(int* volume, int32_t* pan, uint32_t* frequency) {
    if (volume) *volume = volume_;
    if (!buffer_) return 1;
    if (pan && FAILED(buffer_->GetPan(pan))) return 2;
    if (frequency && FAILED(buffer_->GetFrequency(frequency))) return 3;
    return 0;
}

int SoundBuffer::GetFormat(int* channels, uint32_t* samplesPerSecond, int* bits) {
    if (!buffer_) return 1;
    WAVEFORMATEX f;
    if (FAILED(buffer_->GetFormat(&f, kWaveFormatRecordSize, nullptr))) return 2;
    if (channels) *channels = f.nChannels;
    if (samplesPerSecond) *samplesPerSecond = f.nSamplesPerSec;
    if (bits) *bits = f.wBitsPerSample;
    return 0;
}

int SoundBuffer::FadeIn(TimerTaskList* list, uint32_t ms, bool loop) {
    LockGuard guard(lock_);
    if (!buffer_ || !list) return 1;
    if (fadeState_ == 1) return 2;
    // Killing runs the fade-out's Finish, which needs fadeState_ still at 2 to put the saved
    // volume back. It also has to precede the silencing below, or Finish would make the buffer
    // loud again.
    if (fadeState_ == 2 && fadeTask_ && fadeList_) fadeList_->Kill(fadeTask_);
    buffer_->SetVolume(DSBVOLUME_MIN);  // the stored volume stays the target
    if (pauseCount_ != 0) {
        // Nested pauses collapse to one, so a single Resume is enough.
        pauseCount_ = 1;
        if (Resume() != 0) {
            ApplyStoredVolume();
            return 3;
        }
    } else if ((loop ? PlayLoop() : Play()) != 0) {
        ApplyStoredVolume();
        return 4;
    }
    if (volume_ == 0) return -1;
    if (ms == 0) {
        // No time to ramp over: the end state at once (and no division by zero).
        ApplyStoredVolume();
        return 0;
    }
    // One tick per volume step, but no faster than 20 ms: 1000 ms at volume 10 gives 100, at
    // volume 256 it gives 3, raised to 20. The return for volume 0 above keeps this division
    // valid.
    uint32_t interval = std::max<uint32_t>(ms / uint32_t(volume_), 20);
    auto* task = new (std::nothrow) SoundBufferFadeInTask(this, ms);
    if (!task) {
        ApplyStoredVolume();
        return 5;
    }
    fadeState_ = 1;
    fadeTask_ = task;
    task->SetOwnerSlot(&fadeTask_);
    list->Add(task, 0, interval, 0);
    fadeList_ = list;
    return 0;
}

int SoundBuffer::FadeOut(TimerTaskList* list, uint32_t ms) {
    LockGuard guard(lock_);
    if (!buffer_ || !list) return 1;
    if (!IsPlaying(nullptr, nullptr)) return 2;
    if (fadeState_ == 2) return 3;
    // Ending the fade-in first puts its full target back in volume_, so the fade-out saves and
    // leaves from that level, not from a half-risen one.
    if (fadeState_ == 1 && fadeTask_ && fadeList_) fadeList_->Kill(fadeTask_);
    if (volume_ == 0) {
        Pause();
        return -1;
    }
    if (ms == 0) {
        // The end state at once: paused, the stored volume kept for a later resume.
        Pause();
        return 0;
    }
    uint32_t interval = std::max<uint32_t>(ms / uint32_t(volume_), 20);
    auto* task = new (std::nothrow) SoundBufferFadeOutTask(this, ms);
    if (!task) return 4;
    fadeState_ = 2;
    fadeTask_ = task;
    task->SetOwnerSlot(&fadeTask_);
    list->Add(task, 0, interval, 0);
    fadeList_ = list;
    return 0;
}

void SoundBuffer::CancelFade() {
    LockGuard guard(lock_);
    // Kill comes before the reset: with fadeState_ already 0, Finish would return without
    // restoring the volume.
    if (fadeState_ != 0 && fadeTask_ && fadeList_) fadeList_->Kill(fadeTask_);
    fadeState_ = 0;
}

int SoundBuffer::StopHardware() {
    // Has to come before Stop, because the silent buffer is started only while this one still
    // reports playing. buffer_ must not be null here.
    if (gSoundDevice) gSoundDevice->PlaySilenceIfPlaying(buffer_);
    return FAILED(buffer_->Stop()) ? 2 : 0;
}

int SoundBuffer::PauseHardware() {
    uint32_t status = 0;
    buffer_->GetStatus(&status);
    if (!(status & DSBSTATUS_PLAYING)) return 3;
    return StopHardware();
}

// ---- fade tasks ----

void SoundBufferFadeTask::MarkStart(uint32_t now) {
    if (!firstRun_) return;
    firstRun_ = false;
    start_ = now;
    // Taken on the first tick, not at construction, so a volume set in between becomes the one to
    // restore. From then on the ramp overwrites volume_ and this is the only copy.
    saved_ = buffer_->volume_;
}

void SoundBufferFadeTask::Finish() {
    LockGuard guard(buffer_->lock_);
    if (buffer_->fadeState_ != state_) return;  // acts once
    if (!firstRun_) {
        if (buffer_->volume_ != saved_) buffer_->SetVolume(saved_);
    } else {
        // The ramp never ran, so volume_ is untouched, but FadeIn may have silenced the hardware.
        buffer_->ApplyStoredVolume();
    }
    buffer_->fadeState_ = 0;
}

int SoundBufferFadeInTask::Update(uint32_t now) {
    LockGuard guard(buffer_->lock_);
    if (buffer_->fadeState_ != state_) return 1;
    if (!buffer_->IsPlaying(nullptr, nullptr)) {
        Finish();
        return 1;
    }
    MarkStart(now);
    // For a target of 200 over 1000 ms, 250 ms gives 50. The unsigned tick difference stays right
    // when the counter wraps.
    int v = int(uint32_t((now - start_) * uint32_t(saved_)) / duration_);
    if (v == buffer_->volume_) return 0;
    if (v >= saved_) {
        Finish();
        return 1;
    }
    buffer_->SetVolume(v);
    return 0;
}

int SoundBufferFadeOutTask::Update(uint32_t now) {
    LockGuard guard(buffer_->lock_);
    if (buffer_->fadeState_ != state_) return 1;
    if (!buffer_->IsPlaying(nullptr, nullptr)) {
        buffer_->SetVolume(0);
        buffer_->Pause();
        Finish();
        return 1;
    }
    MarkStart(now);
    // Signed, so a late tick can pass below zero and still end the ramp: from 200 over 1000 ms,
    // 250 ms gives 150 and 1100 ms gives -20.
    int64_t v = saved_ - int64_t(uint64_t(now - start_) * uint32_t(saved_) / duration_);
    if (v == buffer_->volume_) return 0;
    if (v <= 0) {
        // Silence, pause, then Finish: Finish raises the volume to its saved level, which would be
        // heard if the sound were not paused yet.
        buffer_->SetVolume(0);
        buffer_->Pause();
        Finish();
        return 1;
    }
    buffer_->SetVolume(int(v));
    return 0;
}

}  // namespace pmk
