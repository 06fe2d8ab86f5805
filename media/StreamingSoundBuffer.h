#pragma once
// Long sounds and music: a four-second ring refilled from a decoder by a
// feeder thread while it plays, optionally a first part played once followed
// by a second part played once or looping.

#include <atomic>
#include <cstdint>

#include "framework/core/EventObject.h"
#include "framework/core/WorkerThread.h"
#include "media/SoundBuffer.h"

namespace pmk {

class SoundDecoder;
class SoundDevice;
class StreamingSoundBuffer;

// Set at device start-up from the settings; when clear the feeder polls by time.
extern bool gUseSoundNotifications;

class SoundFeederThread : public WorkerThread {
public:
    explicit SoundFeederThread(StreamingSoundBuffer* owner) : owner_(owner) {}
    void Run() override;

private:
    StreamingSoundBuffer* owner_;
};

class StreamingSoundBuffer : public SoundBuffer {
public:
    explicit StreamingSoundBuffer(SoundDevice* device = nullptr);
    ~StreamingSoundBuffer() override;

    // 0 ok; warnings: -1 volume control only, -2 notifications unavailable,
    // -4 notify positions refused (-3, -5 combined). Failures (buffer closed):
    // 1 no device, name or output; 2 first part not opened or no format;
    // 3 second part not opened; 4 parts differ in bytes per second; 5 buffer
    // not made; 6 other failure.
    int Open(const char* first, const char* second);

    bool IsStreaming() const override { return true; }
    void Close() override;
    int Play() override;
    int PlayLoop() override;
    // 0; 1 no buffer; 2 lock failed; 3 decoder overran; 4 unlock failed;
    // 5 play refused; 6 feeder not started.
    int StartStreaming();
    int Pause() override;
    int Resume() override;
    // Stops the feeder, then the buffer (rewinding the decoders).
    int Stop() override;
    int StopBuffer();
    uint32_t GetDataSize() override;
    uint32_t GetLengthMs() override;
    // 0; 1 no first part; 3 seek failed; 4 restart failed.
    int SetPositionMs(uint32_t ms) override;
    // -1 without a first part.
    int32_t GetPositionMs() override;
    // The cursors the feeder saw last.
    bool IsPlaying(uint32_t* playCursor, uint32_t* writeCursor) override;
    int SetVolume(int volume) override;

    // One refill of the ring from a decoder, under the lock. Mode 0 normal,
    // 1 first part of a chain (no silence at its end), 2 even if the write
    // cursor has not moved. -1 nothing moved; 0 decoder goes on; 1 decoder at
    // its end; 2 lock, 3 memory, 4 unlock failed.
    int Refill(SoundDecoder* decoder, int mode);

    // For tests on the injected clock: true when the feeder is idle and has
    // seen everything the mixer has told it so far (or is not running).
    bool IsFeederSettled();
    bool IsFeederRunning() const { return feeder_.IsRunning(); }
    bool NotificationsInForce() const { return notify_; }

private:
    friend class SoundFeederThread;
    // Stops what streams, then sets the loop flag and starts.
    int StartWithLoop(bool loop);
    // Stops a playing or paused sound, or a feeder still running.
    void StopIfStreaming();
    int StopBufferImpl(bool fromFeeder);
    void FeederLoop();
    void Bookkeeping();
    void WaitStep();
    void FillSilence(uint32_t offset, uint32_t bytes);
    uint8_t SilenceByte() const;

    SoundDecoder* first_ = nullptr;
    SoundDecoder* second_ = nullptr;
    uint32_t bytesPerSecond_ = 0;
    uint32_t ringSize_ = 0;
    uint32_t position_ = 0;
    bool loop_ = false;
    bool notify_ = false;
    EventObject event_;
    platform::DSBPOSITIONNOTIFY notifies_[5];
    platform::IDirectSoundNotify* notifyInterface_ = nullptr;
    SoundFeederThread feeder_;
    uint32_t lastWrite_ = 0;
    uint32_t fillPosition_ = 0;
    uint32_t owed_ = 0;
    uint32_t lastPlay_ = 0;

    std::atomic<bool> waiting_{false};
    std::atomic<uint32_t> seenNotify_{0};
    std::atomic<uint32_t> waitDeadline_{0};
    int wakeWatcher_ = 0;
};

}  // namespace pmk
