/*
 * Plays a movie with a decode thread that fills a frame queue and a drawing thread that takes from
 * it. ThreadMain repeats Step, which carries out a pending seek, sets the clock by the sound,
 * decodes ahead through Demuxer, reports a due frame or the end, and tops up the sound buffer.
 * Play, Pause, Resume, Stop and Seek only change clock and flags under the mutex and bump the
 * generation, which wakes the thread. ShowDue presents the due frame from the queue. Open comes
 * first, since it builds the demuxer and starts the thread.
 */
#include "platform/modules/movie/player/MoviePlayerCore.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/core/Clock.h"
#include "platform/dsound/SoftwareMixer.h"
#include "platform/files/PathModel.h"

namespace platform {
// Bound weakly: an executable that never publishes a sound device may not
// carry it, and its movies are silent.
IDirectSound* GetMovieSoundDevice() __attribute__((weak));
}  // namespace platform

namespace platform::movie {

namespace {

// FillAhead reads on until at least this many frames are queued and the last of them is later than
// the time asked for.
constexpr size_t kFramesAhead = 3;
// Frames kept for a draw that has not come: a movie nobody draws keeps no more.
constexpr size_t kFramesKept = 16;
// How long a draw waits for the decoder's due frame before it shows what there is.
constexpr auto kDrawWait = std::chrono::milliseconds(250);
constexpr uint32_t kIoBufferBytes = 32768;

// FFmpeg wants an end-of-file code rather than 0 when nothing is left, so a read of 0 bytes is
// translated. A negative size is clamped to 0 before the unsigned cast, which would otherwise turn
// it into a huge count.
int ReadStream(void* opaque, uint8_t* buffer, int size) {
    auto* stream = static_cast<MovieStream*>(opaque);
    const uint32_t got = stream->Read(buffer, static_cast<uint32_t>(std::max(size, 0)));
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

// AVSEEK_SIZE is a question about the length and must not move the stream. AVSEEK_FORCE is only a
// hint, so it is masked off before the mode is compared.
int64_t SeekStream(void* opaque, int64_t offset, int whence) {
    auto* stream = static_cast<MovieStream*>(opaque);
    const int64_t size = stream->Size();
    if (whence & AVSEEK_SIZE) return size;
    // Only absolute seeks reach here: FFmpeg turns the others into them.
    if ((whence & ~AVSEEK_FORCE) != SEEK_SET) return -1;
    return stream->Seek(offset) ? offset : -1;
}

}  // namespace

// Everything FFmpeg: used by the decode thread only once the thread runs.
struct Demuxer {
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* scaled = nullptr;  // the scaler's output, in a buffer FFmpeg pads for itself
    // An index of -1 means that no such stream is in use.
    int videoIndex = -1;
    int audioIndex = -1;
    // Start times are subtracted from timestamps in Ms, so a movie whose first stamp is not 0
    // still begins at position 0.
    int64_t videoStart = AV_NOPTS_VALUE;
    int64_t audioStart = AV_NOPTS_VALUE;
    // Output samples per second; it stays 0 unless OpenAudio succeeds, and Open in the core makes
    // a sound buffer only when it is set.
    uint32_t rate = 0;
    int64_t dropAudioBeforeMs = 0;
    int64_t lastVideoMs = -100;
    bool ended = false;
    std::deque<int16_t> pcm;  // interleaved stereo at `rate`
    // One picture, reused for each decoded frame, so a receiver that wants to keep the pixels has
    // to copy them, as FillAhead does.
    std::vector<uint32_t> rgb;

    // The decoders and the format context go before the reader, because the format context points
    // at it. The buffer is freed through io->buffer, since FFmpeg may have replaced the one Open
    // allocated.
    ~Demuxer() {
        sws_freeContext(scaler);
        swr_free(&resampler);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_frame_free(&scaled);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Returns an open decoder that the caller owns, or null. When opening fails,
    // avcodec_free_context also clears the pointer, so the shared return below hands back null.
    static AVCodecContext* OpenDecoder(AVStream* stream) {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) return nullptr;
        AVCodecContext* context = avcodec_alloc_context3(codec);
        if (!context) return nullptr;
        context->thread_count = 1;
        if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0)
            avcodec_free_context(&context);
        return context;
    }

    // Prepares everything a movie needs, from the engine's stream if there is one, else from the
    // resolved path. Video is required and sound optional: a soundRate of 0 skips the audio
    // stream. On false the members may be half built, and the destructor frees whatever exists.
    bool Open(MovieStream* stream, const char* path, uint32_t soundRate) {
        format = avformat_alloc_context();
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!format || !packet || !frame) return false;
        std::string host;
        if (stream) {
            auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
            if (!buffer) return false;
            io = avio_alloc_context(buffer, kIoBufferBytes, 0, stream, &ReadStream, nullptr, &SeekStream);
            // Until the reader exists nothing owns the buffer, so it is freed by hand here.
            if (!io) {
                av_free(buffer);
                return false;
            }
            format->pb = io;
            // Marks the reader as ours, so that closing the format context leaves it for the
            // destructor to free.
            format->flags |= AVFMT_FLAG_CUSTOM_IO;
        } else if (!path || ResolveHostPath(path, PathLookup::Existing, &host) != 0) {
            return false;
        }
        // On failure FFmpeg frees the context it was given.
        if (avformat_open_input(&format, stream ? nullptr : host.c_str(), nullptr, nullptr) < 0) {
            format = nullptr;
            return false;
        }
        if (avformat_find_stream_info(format, nullptr) < 0) return false;
        videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex < 0) return false;
        video = OpenDecoder(format->streams[videoIndex]);
        if (!video || video->width <= 0 || video->height <= 0 || video->width > 8192 || video->height > 8192)
            return false;
        videoStart = format->streams[videoIndex]->start_time;
        // The scaler writes past the last row of some pictures (odd heights), so
        // it never writes into our own frame buffer.
        scaled = av_frame_alloc();
        if (!scaled) return false;
        scaled->format = AV_PIX_FMT_BGRA;
        scaled->width = video->width;
        scaled->height = video->height;
        if (av_frame_get_buffer(scaled, 0) < 0) return false;
        // Both factors are widened before multiplying; the size check above limits the result to
        // 8192 x 8192 pixels.
        rgb.resize(static_cast<size_t>(video->width) * static_cast<size_t>(video->height));
        if (soundRate) OpenAudio(soundRate);
        return true;
    }

    void OpenAudio(uint32_t soundRate) {
        // Naming the video stream makes FFmpeg prefer sound that belongs to the same program.
        audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
        if (audioIndex < 0) return;
        audio = OpenDecoder(format->streams[audioIndex]);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (!audio || swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(soundRate),
                                          &audio->ch_layout, audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            // Sound that cannot be decoded or converted does not fail the movie. The audio members
            // return to their unset state and rate stays 0, so the movie plays silently.
            avcodec_free_context(&audio);
            swr_free(&resampler);
            audioIndex = -1;
            return;
        }
        audioStart = format->streams[audioIndex]->start_time;
        rate = soundRate;
    }

    // Converts a stream timestamp to milliseconds from the stream's start. With a base of 1/90000,
    // a start of 45000 and a stamp of 90000, the result is 500. A missing stamp counts as 0.
    int64_t Ms(int64_t ts, int64_t start, AVRational base) const {
        if (ts == AV_NOPTS_VALUE) return 0;
        return av_rescale_q(ts - (start == AV_NOPTS_VALUE ? 0 : start), base, AVRational{1, 1000});
    }

    // One frame's length from the average rate, rounded and at least 1 ms: 25/1 gives 40 and
    // 30000/1001 gives 33. An unknown rate counts as 40 ms.
    int64_t FrameDurationMs() const {
        const AVRational fps = format->streams[videoIndex]->avg_frame_rate;
        if (fps.num <= 0 || fps.den <= 0) return 40;
        return std::max<int64_t>(1, av_rescale(1000, fps.den, fps.num));
    }

    int64_t DurationMs() const {
        // The container's duration is in microseconds, so dividing by 1000 gives milliseconds; 0
        // stands for unknown.
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0) return format->duration / 1000;
        return 0;
    }

    // Back to the start, or to the key frame at or before ms.
    void Seek(int64_t ms) {
        AVStream* stream = format->streams[videoIndex];
        // The inverse of Ms: the position is scaled to the stream's time base and the start time
        // is added back.
        const int64_t target = av_rescale_q(ms, AVRational{1, 1000}, stream->time_base) +
                               (videoStart == AV_NOPTS_VALUE ? 0 : videoStart);
        if (av_seek_frame(format, videoIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE);
        // Flushing discards pictures and sound from the old place, and lets decoders that Pump has
        // drained at the end accept packets again.
        avcodec_flush_buffers(video);
        if (audio) avcodec_flush_buffers(audio);
        pcm.clear();
        // Decoding resumes at a key frame that may lie before ms, so ReceiveAudio uses this limit
        // to skip sound from before the seek.
        dropAudioBeforeMs = ms;
        // One frame back, so that a first picture without a timestamp lands on ms.
        lastVideoMs = ms - FrameDurationMs();
        ended = false;
    }

    template <class OnFrame>
    void ReceiveVideo(OnFrame&& onFrame) {
        // One packet may yield no picture or several, so the decoder is emptied until it has
        // nothing more to give.
        while (avcodec_receive_frame(video, frame) == 0) {
            // A picture without a time follows the one before it.
            const int64_t ms = frame->best_effort_timestamp == AV_NOPTS_VALUE
                                   ? lastVideoMs + FrameDurationMs()
                                   : Ms(frame->best_effort_timestamp, videoStart, format->streams[videoIndex]->time_base);
            lastVideoMs = ms;
            // Pictures keep the size the movie opened with, even when the stream changes its own.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                          scaled->width, scaled->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                          nullptr);
            if (scaler) {
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, scaled->data, scaled->linesize);
                const auto width = static_cast<size_t>(scaled->width);
                // Rows are copied one at a time because the scaler's rows can be padded beyond
                // width * 4 bytes, while rgb is packed tight.
                for (size_t y = 0; y < static_cast<size_t>(scaled->height); ++y) {
                    const uint8_t* row = scaled->data[0] + y * static_cast<size_t>(scaled->linesize[0]);
                    uint32_t* out = rgb.data() + y * width;
                    std::memcpy(out, row, width * 4);
                    // Decoded pictures carry alpha 0, as decoded images do.
                    for (size_t x = 0; x < width; ++x) out[x] &= 0x00FFFFFFu;
                }
                onFrame(ms, rgb);
            }
            av_frame_unref(frame);
        }
    }

    void ReceiveAudio() {
        while (avcodec_receive_frame(audio, frame) == 0) {
            const int64_t ms = Ms(frame->best_effort_timestamp, audioStart, format->streams[audioIndex]->time_base);
            const int64_t lengthMs = frame->sample_rate > 0 ? int64_t{frame->nb_samples} * 1000 / frame->sample_rate : 0;
            // Blocks that end at or before the seek target are dropped; one that straddles it is
            // kept whole. After a seek to 1000, a block at 980 with 1024 samples at 48000 Hz lasts
            // 21 ms, ends at 1001 and stays.
            if (ms + lengthMs > dropAudioBeforeMs) {
                const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
                if (capacity > 0) {
                    std::vector<int16_t> out(static_cast<size_t>(capacity) * 2);
                    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
                    const int got = swr_convert(resampler, planes, capacity,
                                                const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                    // swr_convert counts samples per channel, so the interleaved stereo output
                    // holds got * 2 values. The capacity is only an upper bound, and the rest of
                    // the vector is ignored.
                    if (got > 0) pcm.insert(pcm.end(), out.begin(), out.begin() + got * 2);
                }
            }
            av_frame_unref(frame);
        }
    }

    // Reads and decodes one packet; false once everything is decoded.
    template <class OnFrame>
    bool Pump(OnFrame&& onFrame) {
        if (ended) return false;
        // Any read failure counts as the end of the movie. The null packets tell the decoders to
        // give up the pictures and samples they still hold, which would otherwise be lost.
        if (av_read_frame(format, packet) < 0) {
            avcodec_send_packet(video, nullptr);
            ReceiveVideo(onFrame);
            if (audio) {
                avcodec_send_packet(audio, nullptr);
                ReceiveAudio();
            }
            ended = true;
            return false;
        }
        if (packet->stream_index == videoIndex) {
            avcodec_send_packet(video, packet);
            ReceiveVideo(onFrame);
        } else if (audio && packet->stream_index == audioIndex) {
            avcodec_send_packet(audio, packet);
            ReceiveAudio();
        }
        av_packet_unref(packet);
        return true;
    }
};

MoviePlayerCore::MoviePlayerCore() = default;

MoviePlayerCore::~MoviePlayerCore() {
    {
        // The flag is set under the mutex so that the thread cannot test it, miss the change and
        // then go to sleep. Sound is closed only after the join, because the thread uses the
        // buffer until it exits.
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    CloseSound();
}

// The decode thread reads from the stream until the destructor has joined it, so the stream must
// live that long; nothing in this class calls Release on it. The callbacks run with the mutex held
// and so must not call methods that lock it, such as Play or PositionMs.
bool MoviePlayerCore::Open(MovieStream* stream, const char* path, PresentFunc present, DueFunc due, EndFunc end) {
    // A bad movie is a return code; FFmpeg's warnings are nobody's to read.
    av_log_set_level(AV_LOG_ERROR);
    IDirectSound* device = &GetMovieSoundDevice != nullptr ? GetMovieSoundDevice() : nullptr;
    // Sound is resampled to the mixer's own output rate. Without a device the rate is 0 and no
    // audio decoder is opened.
    const uint32_t soundRate = device ? SoftwareMixer::Instance().OutputRate() : 0;
    auto demuxer = std::make_unique<Demuxer>();
    if (!demuxer->Open(stream, path, soundRate)) {
        if (demuxer->format && demuxer->io) demuxer->format->pb = nullptr;
        return false;
    }
    width_ = demuxer->video->width;
    height_ = demuxer->video->height;
    durationMs_ = demuxer->DurationMs();
    if (demuxer->rate) {
        WAVEFORMATEX format;
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = demuxer->rate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = demuxer->rate * 4;
        DSBUFFERDESC desc;
        desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
        desc.dwBufferBytes = demuxer->rate * 4;  // one second
        desc.lpwfxFormat = &format;
        if (device->CreateSoundBuffer(&desc, &sound_, nullptr) == DS_OK && sound_) {
            soundBytes_ = desc.dwBufferBytes;
        } else {
            // Without a buffer the movie still plays, timed by the millisecond clock alone.
            sound_ = nullptr;
        }
    }
    demuxer_ = std::move(demuxer);
    present_ = std::move(present);
    due_ = std::move(due);
    end_ = std::move(end);
    // Started last: the members above are written without the lock, which holds only while no
    // other thread can see them.
    thread_ = std::thread([this] { ThreadMain(); });
    return true;
}

void MoviePlayerCore::CloseSound() {
    if (!sound_) return;
    sound_->Stop();
    sound_->Release();
    sound_ = nullptr;
}

int64_t MoviePlayerCore::DurationMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return durationMs_;
}

// Needs the mutex held. The unsigned difference survives a wrap of the tick counter: a start of
// 0xFFFFFFF0 and a now of 0x10 give 32 ms. A start tick slightly in the future counts as 0.
int64_t MoviePlayerCore::PositionLocked(uint32_t now) const {
    if (state_ != State::Running) return heldPosition_;
    return std::max<int64_t>(0, static_cast<int32_t>(now - startTick_));
}

void MoviePlayerCore::Play() {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t now = timeGetTime();
    // The state stays Running at the end, so the end flag, not the state, decides whether Play
    // starts over from 0.
    if (atEnd_.load()) {
        heldPosition_ = 0;
        seekTo_ = 0;
        atEnd_.store(false, std::memory_order_release);
        endReported_ = false;
        startTick_ = now;
    } else if (state_ != State::Running) {
        // Backdates the start so the clock continues from the held position: with 1500 held and a
        // tick of 10000, the start is 8500. A movie already running keeps its start.
        startTick_ = now - static_cast<uint32_t>(heldPosition_);
    }
    state_ = State::Running;
    ++generation_;
    wake_.notify_all();
}

void MoviePlayerCore::Pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::Running) return;
    // The position is taken before the state changes, since PositionLocked returns the old held
    // value once the state is no longer Running.
    heldPosition_ = PositionLocked(timeGetTime());
    state_ = State::Paused;
    ++generation_;
    wake_.notify_all();
}

void MoviePlayerCore::Resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::Paused) return;
    startTick_ = timeGetTime() - static_cast<uint32_t>(heldPosition_);
    state_ = State::Running;
    ++generation_;
    wake_.notify_all();
}

// The rewind is left to the decode thread: the pending seek to 0 makes its next pass decode the
// first frame again, even though the clock stands still.
void MoviePlayerCore::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = State::Stopped;
    heldPosition_ = 0;
    seekTo_ = 0;
    atEnd_.store(false, std::memory_order_release);
    endReported_ = false;
    ++generation_;
    wake_.notify_all();
}

// Moves the clock at once and leaves the demuxer to the decode thread. A running movie gets a new
// start tick, a stopped or paused one a new held position. Of several seeks before the next pass,
// only the last is carried out.
void MoviePlayerCore::Seek(int64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    ms = std::max<int64_t>(0, ms);
    if (state_ == State::Running)
        startTick_ = timeGetTime() - static_cast<uint32_t>(ms);
    else
        heldPosition_ = ms;
    seekTo_ = ms;
    atEnd_.store(false, std::memory_order_release);
    endReported_ = false;
    ++generation_;
    wake_.notify_all();
}

int64_t MoviePlayerCore::PositionMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t position = PositionLocked(timeGetTime());
    // The clock runs on after the end because the state is still Running, so the answer is capped
    // at the end time.
    return atEnd_.load(std::memory_order_relaxed) && endMs_ >= 0 ? std::min(position, endMs_) : position;
}

int32_t MoviePlayerCore::Status() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ == State::Running ? 1 : state_ == State::Paused ? 2 : 0;
}

void MoviePlayerCore::SetVolume(int32_t attenuation) {
    std::lock_guard<std::mutex> lock(mutex_);
    attenuation_ = std::clamp(attenuation, DSBVOLUME_MIN, DSBVOLUME_MAX);
    if (sound_) sound_->SetVolume(attenuation_);
}

// True when the last pass saw the latest request and the present tick. With sound running, the
// device's play position must also be the one that pass read.
bool MoviePlayerCore::IsSettled() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!settled_ || actedGeneration_ != generation_ || settledTick_ != timeGetTime()) return false;
    // Also acted on what the sound device has played since.
    uint32_t play = 0, write = 0;
    return !sound_ || !soundPlaying_ || state_ != State::Running || atEnd_.load() ||
           (sound_->GetCurrentPosition(&play, &write) == DS_OK && play == soundLastPlay_);
}

void MoviePlayerCore::ThreadMain() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        Step(lock);
        decoded_.notify_all();
        // The timeout makes a pass at least about every 2 ms so that clock and sound are followed;
        // a new request or a waiting draw ends the wait early.
        wake_.wait_for(lock, std::chrono::milliseconds(2),
                       [this] { return quit_ || generation_ != actedGeneration_ || wanted_ >= 0; });
    }
    // Releases a draw still waiting in ShowDue, which then sees quit_.
    decoded_.notify_all();
}

// The due frame is known only when a later one is queued. With frames at 0, 40 and 80, time 50 is
// settled, but time 80 needs the next frame, or the end of decoding.
bool MoviePlayerCore::HasFrameFor(int64_t ms) const {
    return decodedAll_ || (!frames_.empty() && frames_.back().ms > ms);
}

// Relies on the queue being in time order. With frames at 0, 40 and 80, time 50 gives 40. A time
// before the first frame still gives the first, so callers compare its ms with the position.
const MoviePlayerCore::Frame* MoviePlayerCore::FrameFor(int64_t ms) const {
    if (frames_.empty()) return nullptr;
    const Frame* due = &frames_.front();
    for (const Frame& f : frames_) {
        if (f.ms > ms) break;
        due = &f;
    }
    return due;
}

// With frames at 0, 40 and 80, a last draw at 50 and ms 90, only frame 0 goes, since a draw may
// still ask for 40. Beyond kFramesKept the last draw no longer counts, but the frame due at ms is
// kept.
void MoviePlayerCore::DropBefore(int64_t ms) {
    // A draw never asks for a time before the last draw's, so what falls due before that goes.
    const int64_t keep = std::min(ms, drawnAt_);
    while (frames_.size() >= 2 && frames_[1].ms <= keep) frames_.pop_front();
    while (frames_.size() > kFramesKept && frames_[1].ms <= ms) frames_.pop_front();
}

void MoviePlayerCore::ShowDue() {
    // Read before the lock is taken: reading an injected clock may run a test's hook that waits for
    // the decode thread.
    const uint32_t now = timeGetTime();
    std::unique_lock<std::mutex> lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + kDrawWait;
    int64_t position = 0;
    for (;;) {
        // Recomputed after each wait, because a pass may have moved the start tick to follow the
        // sound or to match a request.
        position = std::max<int64_t>(0, PositionLocked(now));
        // While a seek is pending the queue still holds frames from the old place, so they do not
        // count.
        if (quit_ || (seekTo_ < 0 && HasFrameFor(position))) break;
        wanted_ = position;
        wake_.notify_all();
        if (decoded_.wait_until(lock, until) == std::cv_status::timeout) break;
    }
    drawnAt_ = std::max(drawnAt_, position);
    const Frame* frame = FrameFor(position);
    // After a timeout the frame found may be early or already shown; then nothing is presented and
    // the previous picture stays.
    if (!frame || frame->ms > position || frame->ms == lastShownMs_) return;
    lastShownMs_ = frame->ms;
    // The pixels belong to the queue and are valid only during this call, as DropBefore may free
    // frames right after it.
    present_(frame->pixels.data());
    DropBefore(position);
}

// Resets all that belonged to the old place: queue, shown and announced frames, and sound
// bookkeeping. The last draw's position is set to ms so that a seek backwards does not let
// DropBefore discard frames the next draw needs.
void MoviePlayerCore::ApplySeek(int64_t ms) {
    demuxer_->Seek(ms);
    frames_.clear();
    decodedAll_ = false;
    lastShownMs_ = -1;
    lastDueMs_ = -1;
    drawnAt_ = ms;
    if (sound_) {
        sound_->Stop();
        sound_->SetCurrentPosition(0);
    }
    soundWrite_ = soundQueued_ = soundLastPlay_ = 0;
    soundPlayed_ = 0;
    soundOriginMs_ = ms;
    soundPlaying_ = false;
}

void MoviePlayerCore::FillAhead(int64_t ms) {
    // Halving before doubling keeps the count even, which means whole stereo pairs: a rate of
    // 44100 gives 44100 samples, or 22050 per channel.
    const uint32_t soundAhead = demuxer_->rate / 2 * 2;  // half a second of stereo samples
    auto onFrame = [&](int64_t frameMs, const std::vector<uint32_t>& pixels) {
        // The maximum is kept across seeks, so replaying an early part does not shorten the
        // duration worked out at the end.
        lastDecodedMs_ = std::max(lastDecodedMs_, frameMs);
        frames_.push_back(Frame{frameMs, pixels});
        DropBefore(ms);
    };
    while (!decodedAll_) {
        // Both conditions must hold, so frames may pile up past the minimum while the file's sound
        // packets catch up.
        const bool framesEnough = frames_.size() >= kFramesAhead && frames_.back().ms > ms;
        const bool soundEnough = !sound_ || demuxer_->pcm.size() >= soundAhead;
        if (framesEnough && soundEnough) break;
        if (!demuxer_->Pump(onFrame)) {
            decodedAll_ = true;
            // The container's estimate gives way to the last picture's end.
            if (lastDecodedMs_ >= 0) durationMs_ = lastDecodedMs_ + demuxer_->FrameDurationMs();
        }
    }
}

void MoviePlayerCore::FollowSound(uint32_t now) {
    if (!sound_ || !soundPlaying_ || state_ != State::Running) return;
    uint32_t play = 0, write = 0;
    if (sound_->GetCurrentPosition(&play, &write) != DS_OK) return;
    // Bytes played since the last look, allowing for the wrap of the looping buffer: with 176400
    // bytes, a last position of 176000 and a play position of 400, the result is 800.
    const uint32_t consumed = (play + soundBytes_ - soundLastPlay_) % soundBytes_;
    soundQueued_ -= std::min(consumed, soundQueued_);
    soundLastPlay_ = play;
    soundPlayed_ += consumed;
    // While the sound plays, the picture follows what the device has played.
    const uint64_t bytesPerSecond = uint64_t{demuxer_->rate} * 4;
    // Rounded to the nearest millisecond: at 176400 bytes per second, 88200 bytes played give 500.
    // The start tick is then set so that PositionLocked returns the origin plus this time.
    const auto played = static_cast<int64_t>((soundPlayed_ * 1000 + bytesPerSecond / 2) / bytesPerSecond);
    startTick_ = now - static_cast<uint32_t>(soundOriginMs_ + played);
}

void MoviePlayerCore::FeedSound(bool running) {
    if (!sound_) return;
    if (!running) {
        // Stopping keeps the queued bytes and counters, so after a pause the sound goes on from
        // where it stopped.
        if (soundPlaying_) sound_->Stop();
        soundPlaying_ = false;
        return;
    }
    // Only half of the buffer is kept filled, so the write position does not catch up with the
    // play position from behind.
    const uint32_t target = soundBytes_ / 2;
    uint32_t room = target > soundQueued_ ? target - soundQueued_ : 0;
    // Rounded down to whole stereo samples of 4 bytes, so left and right never swap.
    room -= room % 4;
    if (room > 0) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t b1 = 0, b2 = 0;
        // The locked range may wrap into two regions. Writing 8200 bytes at 172400 in a buffer of
        // 176400 gives 4000 and 4200, and the next write starts at 4200. If the lock fails no
        // counter moves, and the next pass tries again.
        if (sound_->Lock(soundWrite_, room, &p1, &b1, &p2, &b2, 0) == DS_OK) {
            auto fill = [&](void* region, uint32_t bytes) {
                auto* out = static_cast<int16_t*>(region);
                const size_t samples = bytes / 2;
                const size_t have = std::min(samples, demuxer_->pcm.size());
                std::copy(demuxer_->pcm.begin(), demuxer_->pcm.begin() + static_cast<std::ptrdiff_t>(have), out);
                demuxer_->pcm.erase(demuxer_->pcm.begin(), demuxer_->pcm.begin() + static_cast<std::ptrdiff_t>(have));
                // When decoded sound runs short the rest becomes silence; otherwise the looping
                // buffer would repeat what it held before.
                std::fill(out + have, out + samples, int16_t{0});
            };
            if (p1) fill(p1, b1);
            if (p2) fill(p2, b2);
            sound_->Unlock(p1, b1, p2, b2);
            soundWrite_ = (soundWrite_ + b1 + b2) % soundBytes_;
            soundQueued_ += b1 + b2;
        }
    }
    if (!soundPlaying_) {
        // The sound starts where the picture stands.
        soundPlayed_ = 0;
        // The origin is read from the clock at the moment of starting, so FollowSound continues
        // from the same position instead of jumping.
        soundOriginMs_ = PositionLocked(timeGetTime());
        sound_->SetVolume(attenuation_);
        sound_->Play(0, 0, DSBPLAY_LOOPING);
        soundPlaying_ = true;
    }
}

// Runs with the mutex held throughout. The order matters: a seek resets the sound counters before
// FollowSound reads them, FollowSound moves the clock before the position is taken, and decoding
// comes before FeedSound, which needs the samples.
void MoviePlayerCore::Step(std::unique_lock<std::mutex>&) {
    const uint64_t generation = generation_;
    const uint32_t now = timeGetTime();
    if (seekTo_ >= 0) {
        ApplySeek(seekTo_);
        seekTo_ = -1;
        needFrame_ = true;
    }
    const bool running = state_ == State::Running;
    FollowSound(now);
    const int64_t position = std::max<int64_t>(0, PositionLocked(now));
    // A stopped or paused movie decodes only when a seek has moved it or a draw is waiting.
    if (running || needFrame_ || wanted_ >= 0) {
        FillAhead(std::max(position, wanted_));
        DropBefore(position);
        needFrame_ = false;
        wanted_ = -1;
        // The picture is the drawer's to take at its own time; it is only told that one is due.
        if (const Frame* due = FrameFor(position);
            due && due->ms <= position && due->ms != lastShownMs_ && due->ms != lastDueMs_) {
            // Remembered so the drawer is told once per frame, however many passes go by before it
            // draws.
            lastDueMs_ = due->ms;
            if (due_) due_();
        }
    }
    if (running && decodedAll_) {
        const int64_t last = frames_.empty() ? lastShownMs_ : frames_.back().ms;
        // The last picture gets its full time on screen: if it falls at 960 and frames last 40 ms,
        // the end comes at 1000.
        if (position >= last + demuxer_->FrameDurationMs() && !endReported_) {
            endReported_ = true;
            endMs_ = last + demuxer_->FrameDurationMs();
            atEnd_.store(true, std::memory_order_release);
            if (end_) end_();
        }
    }
    // At the end the state is still Running, so the end flag is what stops the looping sound
    // buffer.
    FeedSound(running && !atEnd_.load(std::memory_order_relaxed));
    // Records the tick read at the start of the pass, which is the time this pass acted on.
    settledTick_ = now;
    settled_ = true;
    actedGeneration_ = generation;
}

}  // namespace platform::movie
