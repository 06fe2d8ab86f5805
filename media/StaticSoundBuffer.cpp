/*
 * Decodes a whole sound into one DirectSound buffer and plays, pauses, seeks and measures it. Open
 * resolves the name through gSoundSource, fills the buffer from a decoder that is released before
 * Open returns, and can keep a copy in memory for GetSampleAt and GetLevelAt. playMode_,
 * pauseCount_ and positionSet_ carry the playback state: starting sets the mode, Pause and Resume
 * count against it, and Stop clears all three. Close goes through Stop, so loading another sound
 * also drops pauses, a chosen position and a fade. A buffer found lost when playing is decoded
 * again from name_, which a duplicate lacks.
 */
#include "media/StaticSoundBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "media/SoundDecoder.h"
#include "media/SoundDevice.h"
#include "media/SoundSource.h"

namespace pmk {

using namespace platform;

StaticSoundBuffer::StaticSoundBuffer(SoundDevice* device) {
    if (device) gSoundDevice = device;
}

StaticSoundBuffer::~StaticSoundBuffer() { Close(); }

namespace {

// Releases the decoder however Open leaves.
struct DecoderClaim {
    SoundDecoder* decoder = nullptr;
    ~DecoderClaim() {
        if (decoder) decoder->Release();
    }
};

}  // namespace

// Turns an exception, such as a failed string allocation, into 7. Any positive result closes the
// sound, so a half-filled buffer or kept copy does not outlive the failure; -1 is a success and
// keeps it.
int StaticSoundBuffer::Open(const char* name, int dataMode) {
    int r;
    try {
        r = OpenInner(name, dataMode);
    } catch (...) {
        r = 7;
    }
    if (r > 0) Close();
    return r;
}

int StaticSoundBuffer::OpenInner(const char* name, int dataMode) {
    if (!gSoundDevice || !name || !gSoundDevice->GetDirectSound()) return 1;
    std::string path;
    if (!gSoundSource || gSoundSource->ResolveFile(name, &path) > 0) return 2;
    // name_ holds the resolved path, so the comparison must come after ResolveFile. It also comes
    // before Close, which lets a sound that is already loaded go on playing.
    if (buffer_ && name_ == path) return 0;
    Close();
    DecoderClaim claim;
    claim.decoder = gSoundSource->OpenDecoder(path.c_str());
    SoundDecoder* decoder = claim.decoder;
    if (!decoder) return 2;
    const WAVEFORMATEX* format = decoder->GetFormat();
    if (!format) return 2;

    int result = 0;
    DSBUFFERDESC desc;
    desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | gSoundDevice->ExtraBufferFlags();
    desc.dwBufferBytes = decoder->GetDataSize();
    desc.lpwfxFormat = format;
    IDirectSound* ds = gSoundDevice->GetDirectSound();
    // When the full set of controls is refused, a second try asks for volume control alone.
    // Success there is reported as -1, and panning and frequency changes are then not available on
    // the buffer.
    if (FAILED(ds->CreateSoundBuffer(&desc, &buffer_, nullptr))) {
        desc.dwFlags = DSBCAPS_CTRLVOLUME | gSoundDevice->ExtraBufferFlags();
        if (FAILED(ds->CreateSoundBuffer(&desc, &buffer_, nullptr))) return 3;
        result = -1;
    }

    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // Locking the entire buffer from offset 0 cannot wrap, so p1 and n1 describe all of it; p2 and
    // n2 are only handed back to Unlock.
    HRESULT hr = buffer_->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    if (hr == DSERR_BUFFERLOST) {
        buffer_->Restore();
        hr = buffer_->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    }
    if (FAILED(hr)) return 4;
    // 8-bit PCM is unsigned with its midpoint at 128, while wider samples are signed around 0. The
    // value pads whatever the decoder leaves unfilled.
    const uint8_t silence = format->wBitsPerSample == 8 ? 0x80 : 0;
    auto* locked = static_cast<uint8_t*>(p1);
    uint32_t read = 0;
    if ((dataMode == 1 || dataMode == 2) && format->wBitsPerSample <= 16) {
        kept_.reset(new (std::nothrow) uint8_t[n1]);
        if (!kept_) {
            buffer_->Unlock(p1, n1, p2, n2);
            return 7;
        }
        keptSize_ = n1;
        read = decoder->Read(kept_.get(), n1);
        if (read > n1) read = n1;
        std::memset(kept_.get() + read, silence, n1 - read);
        // The samples must reach the sound buffer before the envelope pass below overwrites kept_,
        // or the levels themselves would be heard.
        std::memcpy(locked, kept_.get(), n1);
        keptPeak_ = 0;
        if (format->wBitsPerSample == 8) {
            keptSampleSize_ = 1;
            if (dataMode == 2) {
                uint8_t peak = 0;
                // Each full block of 32 samples is replaced by its mean distance from 128: 32
                // samples of 138 sum to 320 and give level 10. With 100 bytes read, blocks start
                // at 0, 32 and 64, envelopeBytes_ ends at 96, and the last 4 bytes stay raw
                // samples.
                for (uint32_t b = 0; b + 32 <= read; b += 32) {
                    uint32_t sum = 0;
                    for (int i = 0; i < 32; ++i) sum += uint32_t(std::abs(int(kept_[b + i]) - 128));
                    uint8_t level = uint8_t(sum >> 5);
                    std::memset(kept_.get() + b, level, 32);
                    if (level > peak) peak = level;
                    envelopeBytes_ = b + 32;
                }
                // A quarter of the loudest block is stored, so GetLevelAt reaches its top step
                // well below the real peak.
                keptPeak_ = peak >> 2;
            }
        } else {
            keptSampleSize_ = 2;
            if (dataMode == 2) {
                uint16_t peak = 0;
                for (uint32_t b = 0; b + 64 <= read; b += 64) {
                    uint32_t sum = 0;
                    for (int i = 0; i < 32; ++i) {
                        int16_t s = int16_t(uint16_t(kept_[b + 2 * i] | (kept_[b + 2 * i + 1] << 8)));
                        sum += uint32_t(std::abs(int(s)));
                    }
                    // The largest mean still fits: 32 samples of -32768 sum to 1048576, which
                    // gives 32768. GetLevelAt reads that back as -32768, and its absolute value
                    // restores the level.
                    uint16_t level = uint16_t(sum >> 5);
                    for (int i = 0; i < 32; ++i) {
                        kept_[b + 2 * i] = uint8_t(level);
                        kept_[b + 2 * i + 1] = uint8_t(level >> 8);
                    }
                    if (level > peak) peak = level;
                    envelopeBytes_ = b + 64;
                }
                keptPeak_ = peak >> 2;
            }
        }
    } else {
        read = decoder->Read(locked, n1);
        if (read > n1) read = n1;
        std::memset(locked + read, silence, n1 - read);
    }
    // An empty decode is a failure, but the buffer is still locked here and has to be unlocked
    // before leaving.
    if (read == 0) {
        buffer_->Unlock(p1, n1, p2, n2);
        return 5;
    }
    if (FAILED(buffer_->Unlock(p1, n1, p2, n2))) return 6;
    name_ = path;
    dataSize_ = decoder->GetDataSize();
    // A new buffer starts at its own default volume, so the level kept by the object is applied
    // again.
    ApplyStoredVolume();
    return result;
}

// name_ and kept_ stay empty after the Close, so a duplicate answers 0 to level queries and
// RestoreIfLost cannot decode it again.
int StaticSoundBuffer::Duplicate(StaticSoundBuffer* source) {
    Close();
    if (!gSoundDevice || !source || !source->buffer_ || !gSoundDevice->GetDirectSound()) return 1;
    if (FAILED(gSoundDevice->GetDirectSound()->DuplicateSoundBuffer(source->buffer_, &buffer_))) {
        buffer_ = nullptr;
        return 2;
    }
    dataSize_ = source->dataSize_;
    return 0;
}

void StaticSoundBuffer::Close() {
    // Stop works on buffer_, so it has to run before the release.
    Stop();
    if (buffer_) buffer_->Release();
    buffer_ = nullptr;
    name_.clear();
    kept_.reset();
    keptSize_ = 0;
    envelopeBytes_ = 0;
    dataSize_ = 0;
    playMode_ = 0;
    pauseCount_ = 0;
    positionSet_ = false;
    keptSampleSize_ = 0;
    keptPeak_ = 0;
}

int StaticSoundBuffer::PlayWithFlags(uint32_t flags) {
    HRESULT hr = buffer_->Play(0, 0, flags);
    if (hr == DSERR_BUFFERLOST) {
        const uint8_t mode = playMode_;  // reloading closes the sound, which forgets it
        if (RestoreIfLost() == 0) {
            playMode_ = mode;
            hr = buffer_->Play(0, 0, flags);
        }
    }
    return FAILED(hr) ? 2 : 0;
}

int StaticSoundBuffer::StartPlaying(uint8_t mode) {
    if (!buffer_) return 1;
    // A position chosen while stopped is used for one start only; the next start without a new one
    // rewinds to 0.
    if (positionSet_) {
        positionSet_ = false;
    } else {
        if (playMode_ != 0) buffer_->Stop();
        buffer_->SetCurrentPosition(0);
    }
    playMode_ = mode;
    pauseCount_ = 0;
    return PlayWithFlags(mode == 2 ? DSBPLAY_LOOPING : 0);
}

int StaticSoundBuffer::Play() { return StartPlaying(1); }

int StaticSoundBuffer::PlayLoop() { return StartPlaying(2); }

int StaticSoundBuffer::Pause() {
    if (!buffer_) return 1;
    if (playMode_ == 0) return 2;
    if (pauseCount_ == 0) {
        if (const int r = PauseHardware()) return r;
    }
    ++pauseCount_;
    return 0;
}

int StaticSoundBuffer::Resume() {
    if (!buffer_) return 1;
    if (pauseCount_ <= 0) return 2;
    // Only the call that undoes the last pause restarts the buffer: after two Pause calls the
    // first Resume just lowers the count. playMode_ decides whether it loops again.
    if (--pauseCount_ == 0 && playMode_ != 0) {
        if (PlayWithFlags(playMode_ == 2 ? DSBPLAY_LOOPING : 0) != 0) return 3;
    }
    return 0;
}

int StaticSoundBuffer::Stop() {
    if (!buffer_) return 1;
    int r = StopHardware();
    buffer_->SetCurrentPosition(0);
    positionSet_ = false;
    playMode_ = 0;
    pauseCount_ = 0;
    CancelFade();
    return r;
}

uint32_t StaticSoundBuffer::GetLengthMs() {
    if (!buffer_) return 0;
    WAVEFORMATEX f;
    if (FAILED(buffer_->GetFormat(&f, kWaveFormatRecordSize, nullptr)) || f.nAvgBytesPerSec == 0) return 0;
    // The product is taken in 64 bits because 32 would overflow from about 4.3 million bytes. For
    // example, 176400 bytes at 88200 per second give 2000 ms.
    return uint32_t(uint64_t(dataSize_) * 1000 / f.nAvgBytesPerSec);
}

int StaticSoundBuffer::SetPositionMs(uint32_t ms) {
    if (!buffer_) return 1;
    WAVEFORMATEX f;
    if (FAILED(buffer_->GetFormat(&f, kWaveFormatRecordSize, nullptr))) return 2;
    uint32_t status = 0;
    buffer_->GetStatus(&status);
    // A sound that is not playing, or has fadeState_ set, is stopped first, which also forgets its
    // pauses. positionSet_ is raised after Stop, since Stop clears it, and tells the next start
    // not to rewind.
    if (fadeState_ != 0 || !(status & DSBSTATUS_PLAYING)) {
        Stop();
        positionSet_ = true;
    }
    uint64_t offset = uint64_t(f.nAvgBytesPerSec) * ms / 1000;
    if (offset >= dataSize_) return 3;
    return FAILED(buffer_->SetCurrentPosition(uint32_t(offset))) ? 3 : 0;
}

int32_t StaticSoundBuffer::GetPositionMs() {
    if (!buffer_) return 0;
    WAVEFORMATEX f;
    uint32_t play = 0;
    if (FAILED(buffer_->GetFormat(&f, kWaveFormatRecordSize, nullptr)) || f.nAvgBytesPerSec == 0 ||
        FAILED(buffer_->GetCurrentPosition(&play, nullptr)))
        return 0;
    return int32_t(uint64_t(play) * 1000 / f.nAvgBytesPerSec);
}

bool StaticSoundBuffer::IsPlaying(uint32_t* playCursor, uint32_t* writeCursor) {
    if (!buffer_) return false;
    if (playCursor || writeCursor) {
        uint32_t play = 0, write = 0;
        buffer_->GetCurrentPosition(&play, &write);
        if (playCursor) *playCursor = play;
        if (writeCursor) *writeCursor = write;
    }
    uint32_t status = 0;
    buffer_->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}

int StaticSoundBuffer::RestoreIfLost() {
    if (!buffer_) return 1;
    uint32_t status = 0;
    buffer_->GetStatus(&status);
    if (!(status & DSBSTATUS_BUFFERLOST)) return 0;
    if (!name_.empty()) {
        // The name is copied because Close clears name_. Reopening with data mode 0 means no
        // samples or envelope are kept afterwards.
        std::string name = name_;
        Close();
        return Open(name.c_str(), 0);
    }
    buffer_->Restore();
    return 0;
}

int StaticSoundBuffer::GetSampleAt(uint32_t offset) const {
    // Both sizes bound the query: keptSize_ is the locked size, dataSize_ the size the decoder
    // stated.
    const uint32_t size = dataSize_ < keptSize_ ? dataSize_ : keptSize_;
    if (!kept_ || offset >= size) return 0;
    if (keptSampleSize_ == 1) return kept_[offset];
    // A 16-bit value needs both its bytes inside the data.
    if (offset + 1 >= size) return 0;
    return int16_t(uint16_t(kept_[offset] | (kept_[offset + 1] << 8)));
}

int StaticSoundBuffer::GetLevelAt(uint32_t offset, int scale) const {
    const uint32_t size = dataSize_ < keptSize_ ? dataSize_ : keptSize_;
    if (!kept_ || offset >= size) return 0;
    uint32_t level;
    if (keptSampleSize_ == 1) {
        // An 8-bit envelope byte is already the level; measuring it against the
        // 128 midpoint would make silence read loudest.
        level = offset < envelopeBytes_ ? kept_[offset] : uint32_t(std::abs(int(kept_[offset]) - 128));
    } else {
        if (offset + 1 >= size) return 0;
        level = uint32_t(std::abs(int(int16_t(uint16_t(kept_[offset] | (kept_[offset + 1] << 8))))));
    }
    if (scale == 0) {
        // Both sample widths map to the same range: full level 128 doubles to 256, 32768 >> 7 is
        // also 256, and both are capped at 255.
        uint32_t v = keptSampleSize_ == 1 ? level * 2 : level >> 7;
        return int(v > 255 ? 255 : v);
    }
    // The peak is 0 when plain samples were kept or the envelope was nearly silent, and it is the
    // divisor below.
    if (keptPeak_ == 0) return 0;
    // With a kept peak of 10 (loudest block 40) and scale 8, level 5 gives 4, while level 10 gives
    // 8 and is capped at 7.
    uint32_t v = level * uint32_t(scale) / keptPeak_;
    return int(v > uint32_t(scale - 1) ? uint32_t(scale - 1) : v);
}

}  // namespace pmk
