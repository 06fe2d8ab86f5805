#pragma once
// Sound output: secondary buffers over one software mixer, with the calls the
// engine's sound code makes. Volumes are hundredths of a decibel (gain
// 10^(v/2000)), pan -10000..10000, frequency in Hz (resampled by the mixer).
// The backend's output device, open while an initialised object lives, pulls
// mixed frames through SoftwareMixer; a call the device refuses fails.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/ComTypes.h"
#include "platform/core/Sync.h"
#include "platform/dsound/WaveFormat.h"

namespace platform {

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DSERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AAu);

constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;

constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x8;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;

constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x2;
constexpr uint32_t DSBSTATUS_LOOPING = 0x4;

constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;

constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 200000;
constexpr uint32_t DSBPN_OFFSETSTOP = 0xFFFFFFFFu;

struct DSBUFFERDESC {
    uint32_t dwSize = 20;
    uint32_t dwFlags = 0;
    uint32_t dwBufferBytes = 0;
    uint32_t dwReserved = 0;
    const WAVEFORMATEX* lpwfxFormat = nullptr;
};

struct DSBPOSITIONNOTIFY {
    uint32_t dwOffset = 0;
    HANDLE hEventNotify = nullptr;
};

class SoftwareMixer;
struct MixVoice;
class IDirectSoundNotify;

// A sound buffer: the primary one (format only) or a secondary one whose
// samples the mixer plays. Reference counted; Release at 0 deletes it.
class IDirectSoundBuffer {
public:
    // One more reference; returns the new count.
    uint32_t AddRef();
    // One reference less; the buffer leaves the mixer and is freed at 0.
    uint32_t Release();

    // DSBSTATUS_* bits.
    HRESULT GetStatus(uint32_t* status);
    // Starts (or keeps) playing from the play cursor; DSBPLAY_LOOPING wraps at the end.
    HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    // Stops at the current play cursor; signals DSBPN_OFFSETSTOP notifications.
    HRESULT Stop();
    // Moves the play cursor (rounded down to a whole frame); offsets past the end are refused.
    HRESULT SetCurrentPosition(uint32_t offset);
    // The play cursor and the write cursor; the write cursor runs ahead of play while playing.
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write);
    // Up to two regions of the ring starting at offset (wrapping at the end).
    // They are a copy of the samples there, so the mixer never reads bytes
    // half written; Unlock puts the first bytes1 and bytes2 of them back.
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1, void** ptr2, uint32_t* bytes2,
                 uint32_t flags);
    HRESULT Unlock(void* ptr1, uint32_t bytes1, void* ptr2, uint32_t bytes2);
    // Clears a lost state; the samples come back as silence.
    HRESULT Restore();
    HRESULT SetVolume(int32_t hundredthsDb);
    HRESULT GetVolume(int32_t* hundredthsDb);
    HRESULT SetPan(int32_t pan);
    HRESULT GetPan(int32_t* pan);
    HRESULT SetFrequency(uint32_t hz);
    HRESULT GetFrequency(uint32_t* hz);
    // Copies the format record (the first `size` bytes of it field by field).
    HRESULT GetFormat(WAVEFORMATEX* format, uint32_t size, uint32_t* written);
    // Primary buffer only: sets the mixer's output rate.
    HRESULT SetFormat(const WAVEFORMATEX* format);
    // DSBCAPS_CTRLPOSITIONNOTIFY buffers only.
    HRESULT QueryNotify(IDirectSoundNotify** out);

    // How many position notifications the mixer has signalled so far.
    uint32_t NotifyCount() const;

private:
    friend class IDirectSound;
    friend class IDirectSoundNotify;
    friend class SoftwareMixer;
    friend void InjectBufferLoss(IDirectSoundBuffer* buffer);  // the headless device's fault
    IDirectSoundBuffer() = default;
    ~IDirectSoundBuffer();

    // A region handed out by Lock, until its Unlock.
    struct Locked {
        std::unique_ptr<uint8_t[]> bytes;
        uint32_t offset = 0;  // where the first part goes; the second goes to 0
        uint32_t first = 0;
        uint32_t second = 0;
    };

    std::atomic<uint32_t> refs_{1};
    SoftwareMixer* mixer_ = nullptr;
    std::shared_ptr<MixVoice> voice_;  // null for the primary buffer
    bool primary_ = false;
    std::vector<Locked> locked_;  // guarded by the mixer's mutex
};

class IDirectSoundNotify {
public:
    uint32_t AddRef();
    uint32_t Release();
    // Replaces the buffer's notify positions; refused while the buffer plays.
    HRESULT SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* positions);

private:
    friend class IDirectSoundBuffer;
    explicit IDirectSoundNotify(IDirectSoundBuffer* buffer) : buffer_(buffer) { buffer_->AddRef(); }
    ~IDirectSoundNotify() { buffer_->Release(); }
    std::atomic<uint32_t> refs_{1};
    IDirectSoundBuffer* buffer_;
};

class IDirectSound {
public:
    uint32_t AddRef();
    uint32_t Release();
    // Null or the default device's GUID opens the one output; any other GUID fails.
    HRESULT Initialize(const GUID* device);
    HRESULT SetCooperativeLevel(void* window, uint32_t level);
    // A secondary buffer (silent, stopped, cursor 0) or the primary buffer.
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer);
    // A new buffer sharing the source's samples, with its own cursor and volume.
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* source, IDirectSoundBuffer** out);

private:
    friend HRESULT CoCreateDirectSound(IDirectSound** out);
    IDirectSound() = default;
    std::atomic<uint32_t> refs_{1};
    bool initialized_ = false;
};

// Stands in for CoCreateInstance(CLSID_DirectSound, ...): an uninitialised object.
HRESULT CoCreateDirectSound(IDirectSound** out);

using LPDSENUMCALLBACKA = bool (*)(const GUID* guid, const char* description, const char* module, void* context);
// Reports each output device (one default device, null GUID) until the callback answers false.
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void* context);

// Attenuation in hundredths of a dB -> linear gain in 1/65536.
int32_t GainFromHundredthsDb(int32_t hundredthsDb);

}  // namespace platform
