/*
 * Plays long sounds through a four-second ring buffer that a feeder thread keeps filled from one
 * decoder, or from two played one after the other. Starting fills most of the ring, sets it
 * looping and starts the feeder, which then repeats Bookkeeping, Refill and WaitStep until the
 * sound ends or Stop is called. The ring cursors, position_ and pauseCount_ are shared between the
 * threads under lock_. Stop joins the feeder before rewinding, so Close can then release the
 * decoders and the buffer. The feeder ends a sound through StopBufferImpl instead, as a thread
 * cannot join itself.
 */
#include "media/StreamingSoundBuffer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "media/SoundDecoder.h"
#include "media/SoundDevice.h"
#include "media/SoundSource.h"
#include "platform/core/Clock.h"
#include "platform/dsound/SoftwareMixer.h"

namespace pmk {

using namespace platform;

// Open reads this and records the outcome in notify_, so a change does not affect a sound already
// open.
bool gUseSoundNotifications = true;

void SoundFeederThread::Run() { owner_->FeederLoop(); }

StreamingSoundBuffer::StreamingSoundBuffer(SoundDevice* device) : feeder_(this) {
    if (device) gSoundDevice = device;
    // The mixer can ask through this callback whether the feeder has finished reacting. It
    // captures this, which is why the destructor removes it before anything is torn down.
    wakeWatcher_ = SoftwareMixer::Instance().AddWakeWatcher([this] { return IsFeederSettled(); });
}

StreamingSoundBuffer::~StreamingSoundBuffer() {
    SoftwareMixer::Instance().RemoveWakeWatcher(wakeWatcher_);
    Close();
}

uint8_t StreamingSoundBuffer::SilenceByte() const {
    return first_ && first_->GetFormat()->wBitsPerSample == 8 ? 0x80 : 0;
}

namespace {

// Returns a decoder the caller must release, or null when there is no source, the name is not
// found or the file does not open.
SoundDecoder* OpenByName(const char* name) {
    if (!gSoundSource) return nullptr;
    std::string path;
    if (gSoundSource->ResolveFile(name, &path) > 0) return nullptr;
    return gSoundSource->OpenDecoder(path.c_str());
}

}  // namespace

// Failing the first check returns 1 and leaves the current sound loaded; every later failure
// closes it. Negative results are successes with something missing, added together: -1 volume
// control only, -2 no notify interface, -4 positions refused. A buffer with volume control only
// whose positions are refused gives -5.
int StreamingSoundBuffer::Open(const char* first, const char* second) {
    int result = 0;
    try {
        if (!gSoundDevice || !first || !gSoundDevice->GetDirectSound()) return 1;
        Close();
        first_ = OpenByName(first);
        if (!first_ || !first_->GetFormat() || first_->GetFormat()->nSamplesPerSec == 0) {
            Close();
            return 2;
        }
        const WAVEFORMATEX* format = first_->GetFormat();
        bytesPerSecond_ = format->nAvgBytesPerSec;
        // Four seconds of sound: at 176400 bytes per second the ring holds 705600 bytes. The
        // fractions of the ring used below all rest on this.
        ringSize_ = bytesPerSecond_ * 4;
        if (second) {
            second_ = OpenByName(second);
            if (!second_) {
                Close();
                return 3;
            }
            // Both parts go through the same ring and are counted in one position_, so their byte
            // rates must match.
            if (!second_->GetFormat() || second_->GetFormat()->nAvgBytesPerSec != bytesPerSecond_) {
                Close();
                return 4;
            }
        }
        const uint32_t extra =
            gSoundDevice->ExtraBufferFlags() | (gUseSoundNotifications ? DSBCAPS_CTRLPOSITIONNOTIFY : 0);
        DSBUFFERDESC desc;
        desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | extra;
        desc.dwBufferBytes = ringSize_;
        desc.lpwfxFormat = format;
        IDirectSound* ds = gSoundDevice->GetDirectSound();
        if (FAILED(ds->CreateSoundBuffer(&desc, &buffer_, nullptr))) {
            desc.dwFlags = DSBCAPS_CTRLVOLUME | extra;
            if (FAILED(ds->CreateSoundBuffer(&desc, &buffer_, nullptr))) {
                // Cleared so that Close does not try to release a buffer that was never made.
                buffer_ = nullptr;
                Close();
                return 5;
            }
            result = -1;
        }
        ApplyStoredVolume();
        if (gUseSoundNotifications) {
            if (!event_.GetHandle() || FAILED(buffer_->QueryNotify(&notifyInterface_))) {
                notifyInterface_ = nullptr;
                result -= 2;
            } else {
                // The event is signalled about once a second, at each quarter of the ring, and
                // also when the buffer stops. If this setup fails, notify_ stays false and
                // WaitStep polls instead.
                const uint32_t offsets[5] = {(ringSize_ * 1) >> 2, (ringSize_ * 2) >> 2, (ringSize_ * 3) >> 2,
                                             ringSize_ - 1, DSBPN_OFFSETSTOP};
                for (int i = 0; i < 5; ++i) notifies_[i] = {offsets[i], event_.GetHandle()};
                if (SUCCEEDED(notifyInterface_->SetNotificationPositions(5, notifies_))) {
                    notify_ = true;
                } else {
                    result -= 4;
                }
            }
        }
    } catch (...) {
        Close();
        return 6;
    }
    return result;
}

void StreamingSoundBuffer::Close() {
    // Stop joins the feeder, which reads the decoders and the buffer, so it has to come before the
    // releases.
    Stop();
    if (first_) first_->Release();
    if (second_) second_->Release();
    first_ = second_ = nullptr;
    if (notifyInterface_) notifyInterface_->Release();
    notifyInterface_ = nullptr;
    notify_ = false;
    if (buffer_) buffer_->Release();
    buffer_ = nullptr;
}

int StreamingSoundBuffer::Play() { return StartWithLoop(false); }

int StreamingSoundBuffer::PlayLoop() { return StartWithLoop(true); }

int StreamingSoundBuffer::StartWithLoop(bool loop) {
    // The feeder reads the loop flag: it changes only once the feeder is joined.
    StopIfStreaming();
    loop_ = loop;
    return StartStreaming();
}

void StreamingSoundBuffer::StopIfStreaming() {
    bool busy;
    {
        // The feeder clears the pause count when a sound ends by itself.
        LockGuard guard(lock_);
        busy = buffer_ && (pauseCount_ != 0 || IsPlaying(nullptr, nullptr));
    }
    // Called after the guarded block, because Stop waits for a feeder that needs lock_ to finish
    // its step.
    if (busy || feeder_.IsRunning()) Stop();
}

void StreamingSoundBuffer::FillSilence(uint32_t offset, uint32_t bytes) {
    if (bytes == 0) return;
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // The range may run past the end of the ring, in which case Lock returns the rest as a second
    // piece at the start.
    if (FAILED(buffer_->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0))) return;
    std::memset(p1, SilenceByte(), n1);
    if (p2) std::memset(p2, SilenceByte(), n2);
    buffer_->Unlock(p1, n1, p2, n2);
}

int StreamingSoundBuffer::StartStreaming() {
    if (!buffer_) return 1;
    // Stopping rewinds the decoders and clears position_, but only if something was active. After
    // SetPositionMs nothing is, so the chosen position survives to pick the decoder below.
    StopIfStreaming();
    LockGuard guard(lock_);
    lastWrite_ = fillPosition_ = owed_ = lastPlay_ = 0;
    buffer_->SetCurrentPosition(0);
    SoundDecoder* source = second_ && position_ >= first_->GetDataSize() ? second_ : first_;

    // Seven eighths of the ring, 3.5 seconds, is filled before playing: 617400 of 705600 bytes.
    // The lock starts at 0 and does not wrap, so only the first piece is written.
    const uint32_t initial = uint32_t(uint64_t(ringSize_) * 7 / 8);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (FAILED(buffer_->Lock(0, initial, &p1, &n1, &p2, &n2, 0))) return 2;
    auto* dst = static_cast<uint8_t*>(p1);
    uint32_t filled = source->Read(dst, n1);
    if (filled > n1) {
        buffer_->Unlock(p1, n1, p2, n2);
        return 3;
    }
    if (filled < n1 && source->IsAtEnd()) {
        // A first part that ends inside this fill is followed directly by the second, without a
        // gap.
        if (second_ && source == first_) {
            filled += std::min(second_->Read(dst + filled, n1 - filled), n1 - filled);
        } else if (loop_) {
            // A loop shorter than the first fill goes round until the fill is full.
            uint32_t got = 1;
            while (filled < n1 && source->IsAtEnd() && got > 0) {
                source->SeekMs(0);
                got = std::min(source->Read(dst + filled, n1 - filled), n1 - filled);
                filled += got;
            }
        } else {
            std::memset(dst + filled, SilenceByte(), n1 - filled);
            filled = n1;
        }
    } else if (filled < n1) {
        // A decoder that fails without reaching its end: silence, never stale ring data.
        std::memset(dst + filled, SilenceByte(), n1 - filled);
        filled = n1;
    }
    if (FAILED(buffer_->Unlock(p1, n1, p2, n2))) return 4;
    fillPosition_ = (fillPosition_ + filled) % ringSize_;
    // Whatever could not be delivered is carried in owed_, and the feeder's Refill adds it to its
    // next request.
    if (filled < initial) owed_ = initial - filled;

    // The ring itself runs round whatever loop_ says; the feeder decides when the sound is over
    // and stops it.
    if (FAILED(buffer_->Play(0, 0, DSBPLAY_LOOPING))) {
        guard.Unlock();
        Stop();
        return 5;
    }
    guard.Unlock();
    if (feeder_.Start() != 0) {
        Stop();
        return 6;
    }
    return 0;
}

// Pauses nest, and the feeder thread is left alive. Once the cursors stand still, its Refill calls
// return -1 and write nothing.
int StreamingSoundBuffer::Pause() {
    LockGuard guard(lock_);
    if (!buffer_) return 1;
    if (pauseCount_ == 0) {
        if (const int r = PauseHardware()) return r;
    }
    ++pauseCount_;
    return 0;
}

int StreamingSoundBuffer::Resume() {
    LockGuard guard(lock_);
    if (!buffer_) return 1;
    if (pauseCount_ <= 0) return 2;
    // A feeder that has ended means the sound is over, so the count drops but the ring is not
    // restarted on old data.
    if (--pauseCount_ == 0 && feeder_.IsRunning()) {
        HRESULT hr = buffer_->Play(0, 0, DSBPLAY_LOOPING);
        if (hr == DSERR_BUFFERLOST) {
            buffer_->Restore();
            hr = buffer_->Play(0, 0, DSBPLAY_LOOPING);
        }
        if (FAILED(hr)) return 3;
    }
    return 0;
}

int StreamingSoundBuffer::Stop() {
    if (notify_ || feeder_.IsRunning()) {
        feeder_.RequestStop();
        // Wakes a feeder sitting in WaitStep; with notifications it waits without a timeout and
        // would otherwise not see the request.
        event_.Set();
    }
    // The feeder takes the lock for each step: join with none of our levels held.
    int depth = lock_.DepthHeldByCurrentThread();
    for (int i = 0; i < depth; ++i) lock_.Unlock();
    feeder_.Join();
    for (int i = 0; i < depth; ++i) lock_.Lock();
    // Done after the join, so the feeder cannot miss the signal and a leftover one does not cut
    // short the first wait of the next start.
    event_.Reset();
    return StopBufferImpl(false);
}

int StreamingSoundBuffer::StopBuffer() { return StopBufferImpl(false); }

int StreamingSoundBuffer::StopBufferImpl(bool fromFeeder) {
    LockGuard guard(lock_);
    if (!buffer_) return 1;
    int r = StopHardware();
    buffer_->SetCurrentPosition(0);
    // Both decoders go back to the start along with position_, so the next Play begins at the
    // first part unless SetPositionMs runs in between.
    if (first_) first_->SeekMs(0);
    if (second_) second_->SeekMs(0);
    position_ = 0;
    lastPlay_ = 0;
    lastWrite_ = 0;
    pauseCount_ = 0;
    // The fade list belongs to the game thread and has no lock: from the feeder
    // the fade is left alone; its next update sees the sound stopped and ends.
    if (!fromFeeder) CancelFade();
    return r;
}

uint32_t StreamingSoundBuffer::GetDataSize() {
    if (!first_) return 0;
    return first_->GetDataSize() + (second_ ? second_->GetDataSize() : 0);
}

uint32_t StreamingSoundBuffer::GetLengthMs() {
    if (!first_) return 0;
    return first_->GetLengthMs() + (second_ ? second_->GetLengthMs() : 0);
}

int StreamingSoundBuffer::SetPositionMs(uint32_t ms) {
    if (!first_) return 1;
    // Noted before Stop, because afterwards the answer is always no. A sound that was not playing
    // is only positioned, and the next Play starts from there.
    bool wasPlaying = IsPlaying(nullptr, nullptr);
    Stop();
    {
        LockGuard guard(lock_);
        const bool inSecond = second_ && ms >= first_->GetLengthMs();
        int r = inSecond ? second_->SeekMs(ms - first_->GetLengthMs()) : first_->SeekMs(ms);
        if (r != 0) return 3;
        // For example, at 88200 bytes per second a first part of 100001 bytes may report 1133 ms.
        // Seeking to 1133 gives 99930, which the line below raises to 100001 so that the second
        // part is chosen.
        position_ = uint32_t(uint64_t(bytesPerSecond_) * ms / 1000);
        // The first part's length is whole milliseconds; its size is not. A
        // position in the second part must count as one, or the restart would
        // play the first part from its start.
        if (inSecond) position_ = std::max(position_, first_->GetDataSize());
    }
    if (wasPlaying && StartStreaming() != 0) return 4;
    return 0;
}

int32_t StreamingSoundBuffer::GetPositionMs() {
    LockGuard guard(lock_);
    if (!first_ || bytesPerSecond_ == 0) return -1;
    // position_ moves when the feeder runs Bookkeeping, so the result advances in steps rather
    // than smoothly.
    return int32_t(uint64_t(position_) * 1000 / bytesPerSecond_);
}

bool StreamingSoundBuffer::IsPlaying(uint32_t* playCursor, uint32_t* writeCursor) {
    LockGuard guard(lock_);
    if (!buffer_) return false;
    // The cursors are those last recorded by the feeder's steps, not read from the buffer now; the
    // playing state is current.
    if (playCursor) *playCursor = lastPlay_;
    if (writeCursor) *writeCursor = lastWrite_;
    uint32_t status = 0;
    buffer_->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}

int StreamingSoundBuffer::SetVolume(int volume) {
    LockGuard guard(lock_);
    return SoundBuffer::SetVolume(volume);
}

// Tops up the ring by what the write cursor has passed since the last fill. Mode 0 feeds the last
// stream, 1 a stream with another to follow, and 2 goes ahead even if the cursor has not moved.
// Returns -1 for no movement, 0 to carry on, 1 when the decoder is at its end, and 2 to 4 for
// failures.
int StreamingSoundBuffer::Refill(SoundDecoder* decoder, int mode) {
    LockGuard guard(lock_);
    if (!buffer_ || !decoder) return 2;
    uint32_t play = 0, write = 0;
    buffer_->GetCurrentPosition(&play, &write);
    if (write == lastWrite_ && mode != 2) return -1;
    // The distance is taken round the ring: with 705600 bytes, going from 700000 to 100000 is
    // 105600. Below half a second nothing is written and lastWrite_ stays put, so the distance
    // keeps growing until the next call.
    uint32_t wanted = (ringSize_ - lastWrite_ + write) % ringSize_ + owed_;
    if (wanted < bytesPerSecond_ / 2) return 0;
    // Only the free part of the ring, never past the play cursor.
    if (fillPosition_ < play && play < fillPosition_ + wanted) wanted = play - fillPosition_;
    lastWrite_ = write;
    // The same limit for a request that wraps. In a ring of 1000 with the fill at 900, play at 100
    // and 300 wanted, the wrapped part would reach 200, so the request is cut to 200 and ends at
    // the play cursor.
    if (fillPosition_ + wanted > ringSize_ && fillPosition_ + wanted - ringSize_ > play)
        wanted = ringSize_ - fillPosition_ + play;
    wanted = std::min(wanted, ringSize_);
    if (wanted == 0) return 0;

    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    HRESULT hr = buffer_->Lock(fillPosition_, wanted, &p1, &n1, &p2, &n2, 0);
    if (hr == DSERR_BUFFERLOST) {
        buffer_->Restore();
        hr = buffer_->Lock(fillPosition_, wanted, &p1, &n1, &p2, &n2, 0);
    }
    if (FAILED(hr)) return 2;
    uint32_t read;
    // A region that wraps comes back in two pieces. The decoder is read once into a temporary
    // block, which is then split between them.
    if (p2 && n2) {
        wanted = std::min(wanted, n1 + n2);
        std::unique_ptr<uint8_t[]> temp(new (std::nothrow) uint8_t[wanted]);
        if (!temp) {
            buffer_->Unlock(p1, n1, p2, n2);
            return 3;
        }
        read = decoder->Read(temp.get(), wanted);
        // A count larger than the request cannot be right and is treated as nothing read.
        if (read > wanted) read = 0;
        uint32_t a = std::min(read, n1);
        std::memcpy(p1, temp.get(), a);
        std::memcpy(p2, temp.get() + a, read - a);
    } else {
        wanted = std::min(wanted, n1);
        read = decoder->Read(p1, wanted);
        if (read > wanted) read = 0;
    }
    if (FAILED(buffer_->Unlock(p1, n1, p2, n2))) return 4;
    fillPosition_ = (fillPosition_ + read) % ringSize_;
    owed_ = wanted - read;

    if (decoder->IsAtEnd()) {
        // What is still owed is kept when more sound follows, from the rewound stream or the
        // second part, so that it joins on without a gap. Otherwise silence fills it, and later
        // calls go on silencing the ring while it plays out.
        if (loop_ || mode != 0) return 1;
        FillSilence(fillPosition_, owed_);
        fillPosition_ = (fillPosition_ + owed_) % ringSize_;
        owed_ = 0;
        return 1;
    }
    if (owed_ != 0) {
        // A decoder that keeps failing short of its end would leave the stale
        // ring playing round: what it owes is played as silence instead.
        FillSilence(fillPosition_, owed_);
        fillPosition_ = (fillPosition_ + owed_) % ringSize_;
        owed_ = 0;
    }
    return 0;
}

void StreamingSoundBuffer::Bookkeeping() {
    LockGuard guard(lock_);
    if (!buffer_) return;
    uint32_t play = 0;
    buffer_->GetCurrentPosition(&play, nullptr);
    // A cursor that has wrapped gives a negative difference: from 700000 to 100000 in a ring of
    // 705600 is -600000, corrected to 105600. The feeder must therefore come by at least once per
    // turn of the ring, or a whole turn goes uncounted.
    int64_t delta = int64_t(play) - int64_t(lastPlay_);
    if (delta < 0) delta += ringSize_;
    lastPlay_ = play;
    position_ += uint32_t(delta);
}

void StreamingSoundBuffer::WaitStep() {
    if (notify_) {
        waiting_ = true;
        event_.Wait(INFINITE);
        waiting_ = false;
        return;
    }
    // Polling: until the play cursor reaches the next half-second mark, on the
    // millisecond clock (the injected one in tests), or until Stop signals.
    const uint32_t half = ringSize_ / 8;
    const uint32_t perMs = std::max<uint32_t>(ringSize_ / 4000, 1);
    uint32_t play;
    {
        LockGuard guard(lock_);
        play = lastPlay_;
    }
    // With a ring of 705600, half is 88200 and perMs 176. A play cursor at 100000 is 11800 past a
    // mark, leaving 76400 bytes or 434 ms. The minimum of 1 keeps a tiny ring from dividing by
    // zero.
    uint32_t ms = std::max<uint32_t>((half - play % half) / perMs, 1);
    uint32_t start = timeGetTime();
    // Stored before waiting_ is raised, because IsFeederSettled relies on the deadline once it
    // sees the feeder waiting.
    waitDeadline_ = start + ms;
    waiting_ = true;
    while (feeder_.ShouldContinue()) {
        if (event_.Wait(2) == 0) break;
        if (timeGetTime() - start >= ms) break;
    }
    waiting_ = false;
}

void StreamingSoundBuffer::FeederLoop() {
    // Taken before the work of a step, so a notification that arrives during it leaves the counts
    // unequal and the feeder does not pass for settled.
    auto noteWake = [this] { seenNotify_ = buffer_ ? buffer_->NotifyCount() : 0; };
    auto positionNow = [this] {
        LockGuard guard(lock_);
        return position_;
    };
    auto fillNow = [this] {
        LockGuard guard(lock_);
        return fillPosition_;
    };
    // Feeds the last stream until stopped: rewinds it when looping, else lets
    // the ring play out to end and stops there. While the stream has not
    // ended, a position at or past end wraps to wrapTo plus the excess.
    auto feedLast = [&](SoundDecoder* stream, uint32_t end, uint32_t wrapTo) {
        // A short sound may have been read to its end by the first fill. It then only has to play
        // out, and its position must not be wrapped, or the end would not be noticed.
        bool ended = !loop_ && stream->IsAtEnd();
        int mode = 0;
        while (feeder_.ShouldContinue()) {
            noteWake();
            Bookkeeping();
            if (!ended) {
                LockGuard guard(lock_);
                // With an intro of 500 bytes and a main part of 1500, end is 2000 and wrapTo 500.
                // Position 2500 becomes 500 + 500 = 1000, which is 500 bytes into the main part.
                if (position_ >= end && end) position_ = position_ % end + wrapTo;
            }
            const uint32_t fillBefore = fillNow();
            int r = Refill(stream, mode);
            mode = 0;
            if (r == 1) {
                if (loop_) {
                    LockGuard guard(lock_);
                    stream->SeekMs(0);
                    // The cursors need not have moved since this refill, so a loop
                    // shorter than a refill step takes what is still owed at once; only
                    // after a pass that delivered something, so an empty one cannot spin.
                    if (fillPosition_ != fillBefore) mode = 2;
                    continue;
                }
                ended = true;
                // The decoder ends well before the listener hears the end, so the ring goes on
                // until position_ has covered all the data.
                if (positionNow() >= end) {
                    StopBufferImpl(true);
                    return;
                }
            } else if (r >= 2) {
                // After a failed refill the ring would repeat old sound, so playback ends here.
                StopBufferImpl(true);
                return;
            }
            WaitStep();
        }
    };
    if (!second_) {
        feedLast(first_, first_->GetDataSize(), 0);
        return;
    }

    const uint32_t firstSize = first_->GetDataSize();
    const uint32_t total = firstSize + second_->GetDataSize();
    // Skipped when playback starts inside the second part, as after a seek beyond the first.
    if (positionNow() < firstSize) {
        bool chained = false;
        while (feeder_.ShouldContinue()) {
            noteWake();
            Bookkeeping();
            int r = Refill(first_, 1);
            if (r == 1) {
                // Mode 2 is needed because the write cursor may not have moved since the refill
                // just before; the second part takes over the bytes the first still owed.
                Refill(second_, 2);
                chained = true;
                break;
            }
            if (r >= 2) {
                StopBufferImpl(true);
                return;
            }
            WaitStep();
        }
        // The loop ended because a stop was requested, so the second part must not be started.
        if (!chained) return;
    }
    feedLast(second_, total, firstSize);
}

// Tells the mixer's watcher whether the feeder has dealt with everything signalled so far: either
// it is not running, or it is waiting with no notification unseen and, when polling, with its
// deadline still ahead.
bool StreamingSoundBuffer::IsFeederSettled() {
    if (!feeder_.IsRunning()) return true;
    if (!waiting_) return false;
    if (!buffer_ || seenNotify_ != buffer_->NotifyCount()) return false;
    if (notify_) return true;
    // The signed difference survives the wrap of the 32-bit millisecond clock: a deadline of 5
    // seen at 4294967291 is still 10 ms ahead.
    return int32_t(waitDeadline_ - timeGetTime()) > 0;
}

}  // namespace pmk
