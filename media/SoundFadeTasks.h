#pragma once
// Music and channel fades, the music cross-fade and ducking: timed tasks that
// drive the sound manager step by step. Start registers a task; a non-zero
// result leaves it with the caller to destroy.

#include <cstdint>
#include <string>

#include "framework/core/TaskBase.h"

namespace pmk {

class BgmPlayer;
class SoundBuffer;
class SoundManager;
class TimerTaskList;

// The shared start tick, done state and manager of every sound fade.
class SoundFadeTask : public TaskBase {
protected:
    // Elapsed ms since the first update (which records the start tick).
    uint32_t Elapsed(uint32_t now);
    // Runs Finish once and reports the task finished.
    int Done();
    // The guard of every Finish: false when it has acted already or the task
    // was never started; else marks the task finished.
    bool FinishOnce();
    // One step of a ramp lasting duration ms: setLevel(elapsed) while
    // isPlaying() and time remains, else Done().
    template <class IsPlaying, class SetLevel>
    int Ramp(uint32_t now, uint32_t duration, IsPlaying isPlaying, SetLevel setLevel) {
        const uint32_t t = Elapsed(now);
        if (isPlaying() && t < duration) {
            setLevel(t);
            return 0;
        }
        return Done();
    }

    uint8_t done_ = 0;  // 0 before the first update, 1 running, 2 finished
    uint32_t start_ = 0;
    SoundManager* manager_ = nullptr;  // set once started
};

class BgmVolumeFadeTask : public SoundFadeTask {
public:
    BgmVolumeFadeTask(int target, uint32_t durationMs);
    // 0; 1 a null argument; 2 not registered.
    int Start(TimerTaskList* list, SoundManager* manager, BgmPlayer* player);
    int32_t GetTypeCode() const override { return kTypeMusicFade; }
    int Update(uint32_t now) override;
    void Finish() override;

private:
    int target_;
    uint32_t duration_;
    BgmPlayer* player_ = nullptr;
    int startVolume_ = 0;
    int difference_ = 0;
};

class BgmFadeInTask : public SoundFadeTask {
public:
    explicit BgmFadeInTask(uint32_t durationMs) : duration_(durationMs) {}
    // 0; 1 null; -1 already playing; -2 music disabled; 2 play failed; 3 not registered.
    int Start(TimerTaskList* list, SoundManager* manager, BgmPlayer* player, const char* main, const char* intro,
              bool loop);
    int32_t GetTypeCode() const override { return kTypeMusicFade; }
    int Update(uint32_t now) override;
    void Finish() override;

private:
    uint32_t duration_;
    BgmPlayer* player_ = nullptr;
    int target_ = 0;
};

class BgmFadeOutTask : public SoundFadeTask {
public:
    explicit BgmFadeOutTask(uint32_t durationMs) : duration_(durationMs) {}
    // 0; 1 null; -1 nothing plays (stopped); 2 not registered.
    int Start(TimerTaskList* list, SoundManager* manager, BgmPlayer* player);
    int32_t GetTypeCode() const override { return kTypeMusicFade; }
    int Update(uint32_t now) override;
    void Finish() override;

private:
    uint32_t duration_;
    BgmPlayer* player_ = nullptr;
    int startVolume_ = 0;
};

class BgmCrossFadeTask : public SoundFadeTask {
public:
    // The overlap is clamped to the duration.
    BgmCrossFadeTask(uint32_t durationMs, uint32_t overlapMs);
    // 0; 1 null; -1 already playing; -2 music disabled (the new piece stays
    // current, silent); 2 the new piece did not open; 3 not registered.
    int Start(TimerTaskList* list, SoundManager* manager, const char* main, const char* intro, bool loop,
              int newVolume);
    int32_t GetTypeCode() const override { return kTypeMusicCrossFade; }
    int Update(uint32_t now) override;
    void Finish() override;

private:
    uint32_t duration_;
    uint32_t overlap_;
    uint32_t delay_;
    uint32_t total_;
    int newTarget_ = 0;
    int oldVolume_ = 0;
    bool newStarted_ = false;
    bool oldFading_ = true;
    BgmPlayer* watched_ = nullptr;
};

class BgmDuckAction : public SoundFadeTask {
public:
    // 0; 1 null list or manager, or ratio not below 1; -1 the channel is not
    // playing; -2 no music plays; 2 not registered.
    int Start(TimerTaskList* list, SoundManager* manager, int channel, double ratio);
    int32_t GetTypeCode() const override { return kTypeMusicDucking; }
    int Update(uint32_t now) override;
    void Finish() override;
    int Step() const { return step_; }
    int Base() const { return base_; }

private:
    int channel_ = 0;
    int base_ = 0;
    int target_ = 0;
    int startLevel_ = 0;
    int difference_ = 0;
    bool finished_ = false;
    int step_ = 0;
    uint32_t mark_ = 0;
};

class ChannelVolumeFadeTask : public SoundFadeTask {
public:
    ChannelVolumeFadeTask(int target, uint32_t durationMs);
    // 0; 1 null; 2 no such channel or nothing loaded; 3 not registered.
    int Start(TimerTaskList* list, SoundManager* manager, int channel);
    int32_t GetTypeCode() const override { return kTypeChannelFade; }
    int Update(uint32_t now) override;
    void Finish() override;

private:
    int target_;
    uint32_t duration_;
    int channel_ = 0;
    SoundBuffer* buffer_ = nullptr;
    int startVolume_ = 0;
    int difference_ = 0;
};

class ChannelFadeInTask : public SoundFadeTask {
public:
    explicit ChannelFadeInTask(uint32_t durationMs) : duration_(durationMs) {}
    // 0; 1 null; 2 load failed; 3 no such channel or nothing loaded; -1 class
    // disabled; 4 play failed; 5 not registered.
    int Start(TimerTaskList* list, SoundManager* manager, const char* name, int channel, bool loop, bool streamed);
    int32_t GetTypeCode() const override { return kTypeChannelFade; }
    int Update(uint32_t now) override;
    void Finish() override;

private:
    uint32_t duration_;
    int channel_ = 0;
    SoundBuffer* buffer_ = nullptr;
    int target_ = 0;
};

class ChannelFadeOutTask : public SoundFadeTask {
public:
    explicit ChannelFadeOutTask(uint32_t durationMs) : duration_(durationMs) {}
    // 0; 1 null; 2 no such channel or nothing loaded; -1 not playing (stopped); 3 not registered.
    int Start(TimerTaskList* list, SoundManager* manager, int channel);
    int32_t GetTypeCode() const override { return kTypeChannelFade; }
    int Update(uint32_t now) override;
    void Finish() override;

private:
    uint32_t duration_;
    int channel_ = 0;
    SoundBuffer* buffer_ = nullptr;
    int startVolume_ = 0;
};

}  // namespace pmk
