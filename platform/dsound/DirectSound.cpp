/*
 * Puts sound buffer calls onto one software mixer. A device object must be initialised before it
 * makes or duplicates buffers, and the first one initialised opens the output. A secondary buffer
 * works through a voice it shares with the mixer; a primary buffer has no voice and only deals
 * with the output rate. Playback state, cursors and samples are touched under the mixer's mutex,
 * so a change never lands in the middle of a mix. Sample data goes in by Lock, which hands out a
 * copy, and Unlock, which writes it back. Several calls first ask the backend whether to refuse.
 */
#include "platform/dsound/DirectSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/backend/Backend.h"
#include "platform/dsound/SoftwareMixer.h"

namespace platform {

namespace {

using Guard = std::lock_guard<std::mutex>;

bool Refuses(AudioCall call, uint32_t detail = 0) { return GetBackend().RefusesAudioCall(call, detail); }

// The output device is open while any initialised sound object lives.
std::mutex gOutputMutex;
// Guarded by gOutputMutex; counts initialised sound objects, not buffers.
int gOutputUsers = 0;

// The count rises only on success, so after a failed open it is still 0 and the next caller tries
// the device again. The mutex is held across the open, so two first users cannot both open it.
bool OpenOutput() {
    Guard g(gOutputMutex);
    if (gOutputUsers == 0 && !GetBackend().OpenAudio(SoftwareMixer::Instance())) return false;
    ++gOutputUsers;
    return true;
}

// Needs one earlier successful OpenOutput for each call, or the count would pass below 0 and the
// device would not be closed at the right time.
void CloseOutput() {
    Guard g(gOutputMutex);
    if (--gOutputUsers == 0) GetBackend().CloseAudio();
}

}  // namespace

// 2000 units are 20 dB, a factor of ten in amplitude: -2000 gives 65536 * 0.1, rounded to 6554.
// The lowest volume is cut to exact silence, where the formula would still give 1.
int32_t GainFromHundredthsDb(int32_t hundredthsDb) {
    if (hundredthsDb >= 0) return 65536;
    if (hundredthsDb <= DSBVOLUME_MIN) return 0;
    return int32_t(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

// ---- IDirectSoundBuffer ----

IDirectSoundBuffer::~IDirectSoundBuffer() {
    // The voice is taken out by address while voice_ still holds it, since members are destroyed
    // only after this body. A primary buffer has no voice to remove.
    if (voice_ && mixer_) mixer_->RemoveVoice(voice_.get());
}

uint32_t IDirectSoundBuffer::AddRef() { return ++refs_; }

// The count is kept in a local because refs_ is gone once the object deletes itself.
uint32_t IDirectSoundBuffer::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT IDirectSoundBuffer::GetStatus(uint32_t* status) {
    if (!status) return DSERR_INVALIDPARAM;
    *status = 0;
    // A primary buffer reports no status bits, and this test also keeps the code below from using
    // a null voice.
    if (!voice_) return DS_OK;
    Guard g(mixer_->Mutex());
    if (voice_->lost) *status |= DSBSTATUS_BUFFERLOST;
    // Looping is reported only together with playing, so a stopped buffer does not show the flag
    // its last Play left behind.
    if (voice_->playing) *status |= DSBSTATUS_PLAYING | (voice_->looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

// Leaves the position alone, so playback resumes where Stop left it. On a buffer already playing
// it only changes the looping flag. The first two arguments are ignored.
HRESULT IDirectSoundBuffer::Play(uint32_t, uint32_t, uint32_t flags) {
    if (!voice_) return DSERR_INVALIDCALL;
    Guard g(mixer_->Mutex());
    if (voice_->lost) return DSERR_BUFFERLOST;
    voice_->looping = (flags & DSBPLAY_LOOPING) != 0;
    voice_->playing = true;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
    if (!voice_) return DSERR_INVALIDCALL;
    Guard g(mixer_->Mutex());
    bool was = voice_->playing;
    voice_->playing = false;
    // Signalled only on the change from playing to stopped, so a second Stop raises no further
    // stop event.
    if (was) SoftwareMixer::SignalStop(*voice_);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(uint32_t offset) {
    if (!voice_) return DSERR_INVALIDCALL;
    Guard g(mixer_->Mutex());
    if (voice_->lost) return DSERR_BUFFERLOST;
    if (offset >= voice_->size) return DSERR_INVALIDPARAM;
    // The position counts frames in its upper 32 bits, with the lower half cleared here. With
    // 4-byte frames, offset 10 becomes frame 2, which is byte 8. The cast comes before the shift,
    // which would otherwise overflow 32 bits.
    voice_->position = uint64_t(offset / voice_->format.nBlockAlign) << 32;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    if (!voice_) return DSERR_INVALIDCALL;
    Guard g(mixer_->Mutex());
    if (play) *play = voice_->PlayCursor();
    if (write) *write = voice_->WriteCursor();
    return DS_OK;
}

// Works on a snapshot of the ring in one allocation, the wrapped part right behind the first. The
// record in locked_ owns that memory until Unlock finds it again by its first pointer, so several
// regions may be out at once.
HRESULT IDirectSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1, void** ptr2,
                                 uint32_t* bytes2, uint32_t flags) {
    if (!voice_ || !ptr1 || !bytes1) return DSERR_INVALIDPARAM;
    Guard g(mixer_->Mutex());
    if (voice_->lost) return DSERR_BUFFERLOST;
    if (Refuses(AudioCall::Lock)) return DSERR_INVALIDCALL;
    const uint32_t size = voice_->size;
    // The flag overrides the caller's offset, so it has to be applied before the range check.
    if (flags & DSBLOCK_FROMWRITECURSOR) offset = voice_->WriteCursor();
    // Only the length is replaced: from a non-zero offset the whole buffer still comes back as two
    // parts.
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    const uint8_t* base = voice_->samples->bytes.data();
    Locked region;
    region.offset = offset;
    // In a buffer of 1000 bytes, offset 900 with 300 bytes gives a first part of 100 and a second
    // of 200 that starts at byte 0.
    region.first = std::min(bytes, size - offset);
    region.second = bytes - region.first;
    // A caller that passes no second pointer could not reach the wrapped bytes, so the call fails
    // before allocating.
    if (region.second && !ptr2) return DSERR_INVALIDPARAM;
    region.bytes.reset(new (std::nothrow) uint8_t[bytes]);
    if (!region.bytes) return DSERR_OUTOFMEMORY;
    std::memcpy(region.bytes.get(), base + offset, region.first);
    std::memcpy(region.bytes.get() + region.first, base, region.second);
    *ptr1 = region.bytes.get();
    *bytes1 = region.first;
    if (ptr2) *ptr2 = region.second ? region.bytes.get() + region.first : nullptr;
    if (bytes2) *bytes2 = region.second;
    // Moving the record keeps the heap block where it is, so the pointers just handed out stay
    // valid even when the vector grows.
    locked_.push_back(std::move(region));
    return DS_OK;
}

// The second pointer is not needed, as its part lies at a known place behind the first. Byte
// counts below the locked sizes write back only that much, and 0 writes nothing.
HRESULT IDirectSoundBuffer::Unlock(void* ptr1, uint32_t bytes1, void*, uint32_t bytes2) {
    if (!voice_ || !ptr1) return DSERR_INVALIDPARAM;
    // The written bytes reach the samples under the mutex the mixer reads them under.
    Guard g(mixer_->Mutex());
    auto it = std::find_if(locked_.begin(), locked_.end(), [&](const Locked& l) { return l.bytes.get() == ptr1; });
    if (it == locked_.end()) return DSERR_INVALIDPARAM;
    uint8_t* base = voice_->samples->bytes.data();
    // The counts are capped at what Lock handed out, so neither copy runs past the snapshot or the
    // ring.
    std::memcpy(base + it->offset, it->bytes.get(), std::min(bytes1, it->first));
    std::memcpy(base, it->bytes.get() + it->first, std::min(bytes2, it->second));
    // Frees the snapshot; both pointers from Lock are dead from here, and a second Unlock with
    // them finds no record.
    locked_.erase(it);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Restore() {
    if (!voice_) return DS_OK;
    Guard g(mixer_->Mutex());
    if (voice_->lost) {
        voice_->lost = false;
        // 8-bit PCM is unsigned with its middle at 0x80, while 16-bit is signed around 0.
        uint8_t silence = voice_->format.wBitsPerSample == 8 ? 0x80 : 0;
        std::fill(voice_->samples->bytes.begin(), voice_->samples->bytes.end(), silence);
    }
    return DS_OK;
}

// A primary buffer fails here as well, having no voice. A value out of range is refused, not
// clamped.
HRESULT IDirectSoundBuffer::SetVolume(int32_t v) {
    if (!voice_ || !(voice_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (v < DSBVOLUME_MIN || v > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    Guard g(mixer_->Mutex());
    voice_->volume = v;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(int32_t* v) {
    if (!voice_ || !(voice_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (!v) return DSERR_INVALIDPARAM;
    Guard g(mixer_->Mutex());
    *v = voice_->volume;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(int32_t pan) {
    if (!voice_ || !(voice_->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    Guard g(mixer_->Mutex());
    voice_->pan = pan;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(int32_t* pan) {
    if (!voice_ || !(voice_->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (!pan) return DSERR_INVALIDPARAM;
    Guard g(mixer_->Mutex());
    *pan = voice_->pan;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(uint32_t hz) {
    if (!voice_ || !(voice_->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // Replaced before the range check, which would refuse 0 as below the minimum.
    if (hz == 0) hz = voice_->format.nSamplesPerSec;  // 0 restores the original rate
    if (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
    Guard g(mixer_->Mutex());
    voice_->frequency = hz;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(uint32_t* hz) {
    if (!voice_ || !(voice_->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (!hz) return DSERR_INVALIDPARAM;
    Guard g(mixer_->Mutex());
    *hz = voice_->frequency;
    return DS_OK;
}

// Fields are copied one by one, so a caller with the short 16-byte record gets no write past its
// end; cbSize is filled only when the size covers it.
HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format, uint32_t size, uint32_t* written) {
    if (!format || size < 16) return DSERR_INVALIDPARAM;
    WAVEFORMATEX f;
    if (voice_) {
        f = voice_->format;
    } else {
        // The primary buffer always reports 16-bit stereo at the mixer's rate: at 44100 Hz that is
        // 4 bytes a frame and 176400 bytes a second.
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 2;
        f.nSamplesPerSec = mixer_->OutputRate();
        f.wBitsPerSample = 16;
        f.nBlockAlign = 4;
        f.nAvgBytesPerSec = f.nSamplesPerSec * 4;
    }
    format->wFormatTag = f.wFormatTag;
    format->nChannels = f.nChannels;
    format->nSamplesPerSec = f.nSamplesPerSec;
    format->nAvgBytesPerSec = f.nAvgBytesPerSec;
    format->nBlockAlign = f.nBlockAlign;
    format->wBitsPerSample = f.wBitsPerSample;
    if (size >= kWaveFormatRecordSize) format->cbSize = f.cbSize;
    if (written) *written = std::min(size, kWaveFormatRecordSize);
    return DS_OK;
}

// Only the sample rate takes effect; channels and bit depth are accepted without being used.
HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    if (!primary_) return DSERR_INVALIDCALL;
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM || format->nSamplesPerSec == 0) return DSERR_INVALIDPARAM;
    if (Refuses(AudioCall::PrimaryFormat)) return DSERR_GENERIC;
    mixer_->SetOutputRate(format->nSamplesPerSec);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::QueryNotify(IDirectSoundNotify** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // The control flag is fixed when the buffer is made, so one created without it can never give
    // out this interface.
    if (!voice_ || !(voice_->flags & DSBCAPS_CTRLPOSITIONNOTIFY) || Refuses(AudioCall::QueryNotify))
        return DSERR_NOINTERFACE;
    *out = new IDirectSoundNotify(this);
    return DS_OK;
}

uint32_t IDirectSoundBuffer::NotifyCount() const {
    if (!voice_) return 0;
    Guard g(mixer_->Mutex());
    return voice_->notifyCount;
}

// ---- IDirectSoundNotify ----

uint32_t IDirectSoundNotify::AddRef() { return ++refs_; }

uint32_t IDirectSoundNotify::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Takes effect whole or not at all: entries are gathered in a local list, and a bad one returns
// with the old positions still in place. A count of 0 clears them.
HRESULT IDirectSoundNotify::SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* positions) {
    if (count && !positions) return DSERR_INVALIDPARAM;
    if (Refuses(AudioCall::SetNotify)) return DSERR_INVALIDPARAM;
    // The voice is never null here, because QueryNotify makes this object only for buffers that
    // have one, and the reference it holds keeps the buffer alive.
    MixVoice& v = *buffer_->voice_;
    Guard g(buffer_->mixer_->Mutex());
    if (v.playing) return DSERR_INVALIDCALL;
    std::vector<std::pair<uint32_t, HANDLE>> list;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = positions[i].dwOffset;
        // The stop marker is 0xFFFFFFFF, beyond any buffer size, so it must be let through before
        // the range test.
        if (offset != DSBPN_OFFSETSTOP && offset >= v.size) return DSERR_INVALIDPARAM;
        list.emplace_back(offset, positions[i].hEventNotify);
    }
    v.notifies = std::move(list);
    return DS_OK;
}

// ---- IDirectSound ----

uint32_t IDirectSound::AddRef() { return ++refs_; }

uint32_t IDirectSound::Release() {
    uint32_t left = --refs_;
    if (left == 0) {
        // Only an object that opened the output gives up its share, which keeps the user count
        // balanced.
        if (initialized_) CloseOutput();
        delete this;
    }
    return left;
}

HRESULT IDirectSound::Initialize(const GUID* device) {
    if (!GetBackend().HasAudioDevice() || Refuses(AudioCall::Initialize)) return DSERR_NODRIVER;
    if (device) {
        static const GUID zero;
        // A GUID equal to a default-constructed one is treated like null, as the default device.
        if (std::memcmp(device, &zero, sizeof(GUID)) != 0) return DSERR_NODRIVER;
    }
    // Calling again on an initialised object succeeds without counting it as a second user.
    if (!initialized_ && !OpenOutput()) return DSERR_NODRIVER;
    initialized_ = true;
    return DS_OK;
}

// The level is checked and shown to the backend but not stored, so it changes nothing in later
// calls.
HRESULT IDirectSound::SetCooperativeLevel(void*, uint32_t level) {
    if (!initialized_) return DSERR_UNINITIALIZED;
    if (level < 1 || level > 3) return DSERR_INVALIDPARAM;
    if (Refuses(AudioCall::CooperativeLevel, level)) return DSERR_PRIOLEVELNEEDED;
    return DS_OK;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void*) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!initialized_) return DSERR_UNINITIALIZED;
    // Compared with the struct's default of 20, not with sizeof, which is larger where pointers
    // take eight bytes.
    if (!desc || desc->dwSize != 20) return DSERR_INVALIDPARAM;
    if (Refuses(AudioCall::CreateBuffer, desc->dwFlags)) return DSERR_CONTROLUNAVAIL;
    auto* buffer = new IDirectSoundBuffer();
    buffer->mixer_ = &SoftwareMixer::Instance();
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        buffer->primary_ = true;
        *out = buffer;
        return DS_OK;
    }
    const WAVEFORMATEX* f = desc->lpwfxFormat;
    // The block size must agree with the other fields, such as 2 channels * 16 bits / 8 = 4,
    // because cursors and sizes are divided by it. At least one whole frame is required, so the
    // voice's size cannot come out as 0.
    bool ok = f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
              (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) &&
              f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 && f->nSamplesPerSec >= 100 &&
              desc->dwBufferBytes >= f->nBlockAlign && desc->dwBufferBytes <= (256u << 20);
    if (!ok) {
        delete buffer;
        return DSERR_INVALIDPARAM;
    }
    auto voice = std::make_shared<MixVoice>();
    voice->format = *f;
    voice->flags = desc->dwFlags;
    // Rounded down to whole frames: 1003 bytes at 4 a frame become 1000, so the ring never wraps
    // inside a frame.
    voice->size = desc->dwBufferBytes / f->nBlockAlign * f->nBlockAlign;
    voice->samples = std::make_shared<SampleBlock>(voice->size);
    if (f->wBitsPerSample == 8) std::fill(voice->samples->bytes.begin(), voice->samples->bytes.end(), 0x80);
    voice->frequency = f->nSamplesPerSec;
    buffer->voice_ = voice;
    // Added last, once every field is set, since the mixer may read the voice from then on.
    buffer->mixer_->AddVoice(voice);
    *out = buffer;
    return DS_OK;
}

// The copy shares the sample block itself, so bytes written through either buffer are heard in
// both, and the block lives until its last user is gone.
HRESULT IDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer* source, IDirectSoundBuffer** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!initialized_) return DSERR_UNINITIALIZED;
    if (!source || !source->voice_) return DSERR_INVALIDPARAM;
    auto voice = std::make_shared<MixVoice>();
    {
        Guard g(source->mixer_->Mutex());
        const MixVoice& s = *source->voice_;
        voice->format = s.format;
        // Without this flag QueryNotify refuses the copy, so it has no notify positions of its
        // own.
        voice->flags = s.flags & ~DSBCAPS_CTRLPOSITIONNOTIFY;
        voice->size = s.size;
        voice->samples = s.samples;
        // Starts at the format's own rate, whatever SetFrequency has set on the source.
        voice->frequency = s.format.nSamplesPerSec;
    }
    auto* buffer = new IDirectSoundBuffer();
    buffer->mixer_ = source->mixer_;
    buffer->voice_ = voice;
    buffer->mixer_->AddVoice(voice);
    *out = buffer;
    return DS_OK;
}

HRESULT CoCreateDirectSound(IDirectSound** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (Refuses(AudioCall::Create)) return DSERR_NOINTERFACE;
    *out = new IDirectSound();
    return DS_OK;
}

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void* context) {
    if (!callback) return DSERR_INVALIDPARAM;
    // With a single device to report, the callback's answer has nothing left to stop and is
    // ignored.
    if (GetBackend().HasAudioDevice()) callback(nullptr, "Primary Sound Driver", "", context);
    return DS_OK;
}

}  // namespace platform
