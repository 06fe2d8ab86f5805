/*
 * Produces the output by pulling: Mix zeroes a 32-bit accumulator, adds in the voices that are
 * playing and not lost, and clamps the sums to 16 bits. MixVoiceInto advances a voice's position
 * as it reads, then signals the notify offsets passed and, when a non-looping voice runs out, its
 * stop entries. Voices, rate and accumulator share one mutex held for the whole pull, so changes
 * to them fall between pulls. The wake watchers have a lock of their own.
 */
#include "platform/dsound/SoftwareMixer.h"

#include <algorithm>

#include "platform/dsound/DirectSound.h"

namespace platform {

uint32_t MixVoice::PlayCursor() const {
    uint32_t frames = FrameCount();
    if (frames == 0) return 0;
    uint32_t frame = static_cast<uint32_t>(position >> 32);
    // A looping voice can be left at or past its end when a pull finishes, as the wrap waits for
    // the next frame read; it reports 0 here.
    if (frame >= frames) frame = 0;
    return frame * format.nBlockAlign;
}

uint32_t MixVoice::WriteCursor() const {
    uint32_t play = PlayCursor();
    if (!playing || size == 0) return play;
    // The part right after the play cursor is already being mixed; 15 ms of it.
    uint32_t lead = static_cast<uint32_t>(uint64_t(frequency) * 15 / 1000) * format.nBlockAlign;
    // Held to one frame less than the buffer, so the lead cannot wrap all the way round onto the
    // play cursor.
    lead = std::min(lead, size - format.nBlockAlign);
    return (play + lead) % size;
}

SoftwareMixer& SoftwareMixer::Instance() {
    static SoftwareMixer mixer;
    return mixer;
}

uint32_t SoftwareMixer::OutputRate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rate_;
}

void SoftwareMixer::SetOutputRate(uint32_t hz) {
    std::lock_guard<std::mutex> lock(mutex_);
    // MixVoiceInto divides by the rate, so zero falls back to the default.
    rate_ = hz ? hz : kDefaultRate;
}

void SoftwareMixer::AddVoice(const std::shared_ptr<MixVoice>& voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.push_back(voice);
}

void SoftwareMixer::RemoveVoice(const MixVoice* voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(voices_, [voice](const auto& v) { return v.get() == voice; });
}

int SoftwareMixer::AddWakeWatcher(std::function<bool()> settled) {
    std::lock_guard<std::mutex> lock(watchersMutex_);
    const int id = nextWatcher_++;
    watchers_.emplace(id, std::move(settled));
    return id;
}

void SoftwareMixer::RemoveWakeWatcher(int id) {
    std::lock_guard<std::mutex> lock(watchersMutex_);
    watchers_.erase(id);
}

bool SoftwareMixer::WakeWatchersSettled() {
    // Held while the callbacks run, so a watcher must not add or remove watchers from inside its
    // answer. In return, once RemoveWakeWatcher returns, that callback is no longer running.
    std::lock_guard<std::mutex> lock(watchersMutex_);
    for (const auto& [id, settled] : watchers_)
        if (!settled()) return false;
    return true;
}

void SoftwareMixer::LoseAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& v : voices_) {
        v->lost = true;
        v->playing = false;
    }
}

size_t SoftwareMixer::VoiceCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return voices_.size();
}

void SoftwareMixer::SignalStop(MixVoice& voice) {
    for (auto& [offset, event] : voice.notifies) {
        if (offset == DSBPN_OFFSETSTOP && event) {
            SetEvent(event);
            ++voice.notifyCount;
        }
    }
}

namespace {

// One frame of a voice as left and right 16-bit values.
inline void ReadFrame(const MixVoice& v, const uint8_t* data, uint32_t frame, int32_t& l, int32_t& r) {
    const uint8_t* p = data + size_t(frame) * v.format.nBlockAlign;
    if (v.format.wBitsPerSample == 8) {
        // 8-bit samples are unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
        l = (int32_t(p[0]) - 128) << 8;
        r = v.format.nChannels >= 2 ? (int32_t(p[1]) - 128) << 8 : l;
    } else {
        l = int16_t(uint16_t(p[0] | (p[1] << 8)));
        r = v.format.nChannels >= 2 ? int16_t(uint16_t(p[2] | (p[3] << 8))) : l;
    }
}

}  // namespace

void SoftwareMixer::MixVoiceInto(MixVoice& v, int32_t* acc, uint32_t frames) {
    // Expects the mixer's mutex to be held. Leaving on zero frames also keeps the modulo by v.size
    // below from dividing by zero.
    const uint32_t total = v.FrameCount();
    if (total == 0 || !v.samples) {
        v.playing = false;
        return;
    }
    const uint8_t* data = v.samples->bytes.data();
    // Source frames per output frame in 32.32: 22050 Hz into 44100 gives 0x80000000, half a frame.
    const uint64_t step = (uint64_t(v.frequency) << 32) / rate_;
    const int64_t gain = GainFromHundredthsDb(v.volume);
    // Pan only attenuates the opposite side; a positive value lowers the left and leaves the right
    // at full gain.
    const int64_t gainL = v.pan > 0 ? gain * GainFromHundredthsDb(-v.pan) >> 16 : gain;
    const int64_t gainR = v.pan < 0 ? gain * GainFromHundredthsDb(v.pan) >> 16 : gain;
    const uint64_t end = uint64_t(total) << 32;
    const uint32_t startCursor = v.PlayCursor();
    uint64_t advancedFrames = 0;
    bool ended = false;

    for (uint32_t i = 0; i < frames; ++i) {
        if (v.position >= end) {
            if (!v.looping) {
                ended = true;
                break;
            }
            v.position -= end;
        }
        uint32_t frame = uint32_t(v.position >> 32);
        uint32_t frac = uint32_t(v.position);
        int32_t l, r;
        ReadFrame(v, data, frame, l, r);
        if (frac != 0) {
            // Only a resampled voice looks one frame ahead.
            uint32_t next = frame + 1;
            // Past the last frame a loop blends into frame 0, while a one-shot voice holds its
            // last frame.
            if (next >= total) next = v.looping ? 0 : frame;
            int32_t l2, r2;
            ReadFrame(v, data, next, l2, r2);
            l += int32_t((int64_t(l2 - l) * frac) >> 32);
            r += int32_t((int64_t(r2 - r) * frac) >> 32);
        }
        acc[2 * i] += int32_t((l * gainL) >> 16);
        acc[2 * i + 1] += int32_t((r * gainR) >> 16);
        uint64_t before = v.position >> 32;
        v.position += step;
        advancedFrames += (v.position >> 32) - before;
    }
    // Catches a voice whose last frame fell on the end of this pull, so it stops now and not one
    // pull later.
    if (v.position >= end && !v.looping) ended = true;

    // Notifications for every offset the play cursor reached: (start, start + advanced].
    uint64_t advancedBytes = advancedFrames * v.format.nBlockAlign;
    for (auto& [offset, event] : v.notifies) {
        if (offset == DSBPN_OFFSETSTOP || !event || advancedBytes == 0) continue;
        // Bytes ahead of the start, across the wrap: offset 100, start 300 and size 400 give 200.
        // Distance 0 is the start itself, counted only when the pull covered the whole buffer.
        uint32_t distance = (offset + v.size - startCursor) % v.size;
        if (advancedBytes >= v.size || (distance != 0 && distance <= advancedBytes)) {
            SetEvent(event);
            ++v.notifyCount;
        }
    }
    if (ended) {
        v.playing = false;
        v.position = 0;
        SignalStop(v);
    }
}

void SoftwareMixer::Mix(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    scratch_.assign(size_t(frames) * 2, 0);
    for (auto& v : voices_) {
        if (v->playing && !v->lost) MixVoiceInto(*v, scratch_.data(), frames);
    }
    for (size_t i = 0; i < scratch_.size(); ++i) {
        // Two voices at 20000 sum to 40000 and come out as 32767.
        out[i] = int16_t(std::clamp(scratch_[i], -32768, 32767));
    }
}

}  // namespace platform
