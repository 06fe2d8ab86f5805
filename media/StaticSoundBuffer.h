#pragma once
// A sound decoded whole into one buffer: effects, voices and loose sounds.
// Can keep a copy of its samples or their envelope for level queries.

#include <cstdint>
#include <memory>
#include <string>

#include "media/SoundBuffer.h"

namespace pmk {

class SoundDevice;

class StaticSoundBuffer : public SoundBuffer {
public:
    // A given device becomes gSoundDevice.
    explicit StaticSoundBuffer(SoundDevice* device = nullptr);
    ~StaticSoundBuffer() override;

    // Data mode: 0 keep nothing, 1 keep the samples, 2 keep their envelope.
    // 0 ok; -1 ok with volume control only; 1 no device, name or output;
    // 2 not found or no decoder; 3 buffer not made; 4 lock failed; 5 nothing
    // decoded; 6 unlock failed; 7 other failure. The loaded name again: 0, no change.
    int Open(const char* name, int dataMode);
    // Shares the source's samples. 0; 1 no device, source or output; 2 refused.
    int Duplicate(StaticSoundBuffer* source);

    bool IsStreaming() const override { return false; }
    void Close() override;
    int Play() override;
    int PlayLoop() override;
    // 0; 1 no buffer; 2 never started or refused; 3 first pause while not playing.
    int Pause() override;
    // 0; 1 no buffer; 2 not paused; 3 restart failed.
    int Resume() override;
    int Stop() override;
    uint32_t GetDataSize() override { return dataSize_; }
    uint32_t GetLengthMs() override;
    // 0; 1 no buffer; 2 format unreadable; 3 at or past the end, or refused.
    int SetPositionMs(uint32_t ms) override;
    int32_t GetPositionMs() override;
    bool IsPlaying(uint32_t* playCursor, uint32_t* writeCursor) override;

    // Reopens a lost buffer from its name (a duplicate is only restored).
    int RestoreIfLost();
    // The kept sample at a byte offset: 0..255 for 8-bit, signed for 16-bit; 0 outside.
    int GetSampleAt(uint32_t offset) const;
    // The kept level at a byte offset: scale 0 gives 0..255, else 0..scale-1
    // relative to the kept peak; 0 outside or without kept data.
    int GetLevelAt(uint32_t offset, int scale) const;

    const char* GetName() const { return name_.empty() ? nullptr : name_.c_str(); }
    int KeptSampleSize() const { return keptSampleSize_; }
    int KeptPeak() const { return keptPeak_; }

private:
    int PlayWithFlags(uint32_t flags);
    // Play (mode 1) and PlayLoop (mode 2): from a set position, else from the start.
    int StartPlaying(uint8_t mode);
    int OpenInner(const char* name, int dataMode);

    std::string name_;  // resolved path; empty while closed or for a duplicate
    uint32_t dataSize_ = 0;
    uint8_t playMode_ = 0;  // 0 stopped, 1 once, 2 looping
    bool positionSet_ = false;
    uint8_t keptSampleSize_ = 0;
    uint16_t keptPeak_ = 0;
    std::unique_ptr<uint8_t[]> kept_;
    uint32_t keptSize_ = 0;       // bytes in kept_, which bounds every query
    uint32_t envelopeBytes_ = 0;  // the leading bytes of kept_ that hold block levels
};

}  // namespace pmk
