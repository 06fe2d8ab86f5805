#pragma once
// The one software mixer under every sound buffer. A backend pulls frames of
// 16-bit stereo at the output rate; each playing voice is resampled to that
// rate, scaled by its volume and pan, summed and clamped.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Sync.h"
#include "platform/dsound/WaveFormat.h"

namespace platform {

// The samples of a buffer, shared by its duplicates.
struct SampleBlock {
    explicit SampleBlock(uint32_t size) : bytes(size) {}
    std::vector<uint8_t> bytes;
};

// The mixer-side state of one secondary buffer, the sample bytes too, guarded
// by the mixer's mutex (a Lock writes into a copy of them).
struct MixVoice {
    WAVEFORMATEX format;
    uint32_t flags = 0;
    uint32_t size = 0;  // bytes, a whole number of frames
    std::shared_ptr<SampleBlock> samples;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    uint64_t position = 0;  // frames in 32.32 fixed point
    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency = 0;
    std::vector<std::pair<uint32_t, HANDLE>> notifies;
    uint32_t notifyCount = 0;

    uint32_t FrameCount() const { return format.nBlockAlign ? size / format.nBlockAlign : 0; }
    uint32_t PlayCursor() const;
    uint32_t WriteCursor() const;
};

class SoftwareMixer {
public:
    static constexpr uint32_t kDefaultRate = 44100;

    // The process-wide mixer every buffer plays through.
    static SoftwareMixer& Instance();

    // Mixes `frames` interleaved stereo frames at the output rate into `out`,
    // advancing every playing voice and signalling the notifications it passes.
    void Mix(int16_t* out, uint32_t frames);

    uint32_t OutputRate() const;
    void SetOutputRate(uint32_t hz);

    void AddVoice(const std::shared_ptr<MixVoice>& voice);
    void RemoveVoice(const MixVoice* voice);
    // Marks every voice lost, as when another program takes the device.
    void LoseAll();
    size_t VoiceCount() const;
    // Signals every DSBPN_OFFSETSTOP entry of a voice (callers hold the mutex).
    static void SignalStop(MixVoice& voice);

    std::mutex& Mutex() const { return mutex_; }

    // A thread that refills voices when they wake it (a stream's feeder) tells whether it has
    // caught up with what it was told. A pull driven by an injected clock runs ahead of such a
    // thread by any amount of played time: it waits for them (WakeWatchersSettled) after each part.
    int AddWakeWatcher(std::function<bool()> settled);
    void RemoveWakeWatcher(int id);
    // True when every watcher has caught up; called with no mixer lock held.
    bool WakeWatchersSettled();

private:
    void MixVoiceInto(MixVoice& voice, int32_t* acc, uint32_t frames);

    mutable std::mutex mutex_;
    uint32_t rate_ = kDefaultRate;
    std::vector<std::shared_ptr<MixVoice>> voices_;
    std::vector<int32_t> scratch_;
    // Apart from the mixer's mutex: a watcher's answer may read its voice.
    std::mutex watchersMutex_;
    std::map<int, std::function<bool()>> watchers_;
    int nextWatcher_ = 1;
};

}  // namespace platform
