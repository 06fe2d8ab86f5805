#pragma once
// The core under the three movie modules: FFmpeg reads the movie (a host file
// or the engine's stream through a custom reader), a decode thread keeps a
// few frames ahead and says when a new one falls due, and the sound streams
// into a buffer on the engine's sound device. The game takes the frame due at
// its own reading of the clock when it draws (ShowDue), so the picture is the
// one due at the game's time however the threads are scheduled. A frame falls
// due by the sound's play position while sound plays, else by the engine's
// millisecond clock, so an injected clock steps playback.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/modules/movie/MovieModule.h"

namespace platform::movie {

struct Demuxer;

class MoviePlayerCore {
public:
    // 32-bit 0x00RRGGBB rows top-down, width x height; called inside ShowDue, on the drawing thread.
    using PresentFunc = std::function<void(const uint32_t* pixels)>;
    // Called on the decode thread when a frame not yet shown falls due: the drawer should draw again.
    using DueFunc = std::function<void()>;
    // Called on the decode thread once per arrival at the end.
    using EndFunc = std::function<void()>;

    MoviePlayerCore();
    ~MoviePlayerCore();
    MoviePlayerCore(const MoviePlayerCore&) = delete;
    MoviePlayerCore& operator=(const MoviePlayerCore&) = delete;

    // Opens the stream (kept on success only) or the engine path; false when
    // the movie has no decodable video. The thread starts on success.
    bool Open(MovieStream* stream, const char* path, PresentFunc present, DueFunc due, EndFunc end);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The container's estimate until the last picture has been decoded.
    int64_t DurationMs();

    void Play();
    void Pause();
    void Resume();
    void Stop();
    void Seek(int64_t ms);
    int64_t PositionMs();
    // 0 stopped, 1 running (also at the end), 2 paused.
    int32_t Status();
    bool AtEnd() const { return atEnd_.load(std::memory_order_acquire); }
    void SetVolume(int32_t attenuation);
    bool IsSettled();
    // Presents the frame due by the clock as the drawing thread reads it now, unless it is already
    // shown, waiting for the decoder to reach it: a frame late from the decoder is waited for, not
    // skipped, up to a bound so that a movie that cannot be decoded does not hold up the game.
    void ShowDue();

private:
    enum class State { Stopped, Running, Paused };
    struct Frame {
        int64_t ms;
        std::vector<uint32_t> pixels;
    };

    void ThreadMain();
    // One pass of the thread with the lock held; false when there was nothing to do.
    void Step(std::unique_lock<std::mutex>& lock);
    int64_t PositionLocked(uint32_t now) const;
    void ApplySeek(int64_t ms);
    // Decodes until a frame after `ms` is queued or the movie ends.
    void FillAhead(int64_t ms);
    // Drops the frames before the one due at `ms` that no draw can still ask for.
    void DropBefore(int64_t ms);
    // The decoder has every frame up to the one due at `ms` (or all there are).
    bool HasFrameFor(int64_t ms) const;
    // The queued frame due at `ms`: the last one at or before it, else the first.
    const Frame* FrameFor(int64_t ms) const;
    // Moves the clock to the sound device's play position while it plays.
    void FollowSound(uint32_t now);
    void FeedSound(bool running);
    void StartSound(bool play);
    void CloseSound();

    std::unique_ptr<Demuxer> demuxer_;
    PresentFunc present_;
    DueFunc due_;
    EndFunc end_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int64_t durationMs_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable decoded_;  // the decode thread made a pass
    std::thread thread_;
    bool quit_ = false;
    State state_ = State::Stopped;
    uint32_t startTick_ = 0;     // clock tick at position 0 while running
    int64_t heldPosition_ = 0;  // position while stopped or paused
    int64_t seekTo_ = -1;       // pending seek, ms
    std::atomic<bool> atEnd_{false};
    bool endReported_ = false;
    bool needFrame_ = false;  // a seek moved the picture: the frame at the new place is due
    uint32_t settledTick_ = 0;
    bool settled_ = false;
    uint64_t generation_ = 0;  // moves on with every request
    uint64_t actedGeneration_ = 0;

    // Decode-thread state.
    std::deque<Frame> frames_;
    bool decodedAll_ = false;
    int64_t lastShownMs_ = -1;  // the frame ShowDue presented last
    int64_t lastDueMs_ = -1;    // the frame the drawer was last told of
    int64_t drawnAt_ = 0;       // the position of the last draw; no later draw asks for an earlier one
    int64_t wanted_ = -1;       // a draw waits for the frame due at this position
    int64_t lastDecodedMs_ = -1;
    int64_t endMs_ = -1;

    IDirectSoundBuffer* sound_ = nullptr;
    uint32_t soundBytes_ = 0;
    uint32_t soundWrite_ = 0;
    uint32_t soundQueued_ = 0;
    uint32_t soundLastPlay_ = 0;
    bool soundPlaying_ = false;
    uint64_t soundPlayed_ = 0;     // bytes the device played since soundOriginMs_
    int64_t soundOriginMs_ = 0;
    int32_t attenuation_ = 0;
};


}  // namespace platform::movie
