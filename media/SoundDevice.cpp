/*
 * Opens the DirectSound output, keeps a short silent buffer and the primary buffer beside it, owns
 * the loose sounds, lists the output devices and dumps decoded sounds to WAV files. Create builds
 * the output in stages and undoes them through ReleaseDevice when one fails. Loose sounds are
 * opened first and enter the owning list only on success, where they stay until DestroySound,
 * DestroyAllSounds or the device's destructor deletes them. The WAV dump stands apart from the
 * device and needs only a decoder and a path.
 */
#include "media/SoundDevice.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "framework/core/ComThread.h"
#include "media/SoundDecoder.h"
#include "media/StaticSoundBuffer.h"
#include "media/StreamingSoundBuffer.h"
#include "platform/files/FileApi.h"
#include "resources/SllDecoderManager.h"

namespace pmk {

using namespace platform;

SoundDevice* gSoundDevice = nullptr;
std::list<SoundDeviceInfo> gSoundDeviceList;

// ---- DirectSoundDevice ----

DirectSoundDevice::DirectSoundDevice() { comAvailable_ = AcquireComForThread() == 0; }

DirectSoundDevice::~DirectSoundDevice() {
    // The interfaces are released while COM is still held for the thread; the other order would
    // call into objects after giving up the library.
    ReleaseDevice();
    if (comAvailable_) ReleaseComForThread();
    FreeSoundDeviceList();
}

int DirectSoundDevice::Create(void* window, bool globalFocus, bool software, const GUID* device) {
    if (!comAvailable_) return 1;
    ReleaseDevice();
    if (FAILED(CoCreateDirectSound(&directSound_)) || !directSound_) {
        directSound_ = nullptr;
        return 2;
    }
    if (FAILED(directSound_->Initialize(device))) {
        ReleaseDevice();
        return 3;
    }
    // Stored before the next call, which passes window_ on. ReleaseDevice has cleared it, so it
    // can't be set any earlier.
    window_ = window;
    // Falls back to the normal level when priority is refused. level_ remembers which one was
    // granted, and SetPrimaryFormat depends on it.
    if (SetCooperativeLevel(DSSCL_PRIORITY) != 0 && SetCooperativeLevel(DSSCL_NORMAL) != 0) {
        ReleaseDevice();
        return 4;
    }
    // Both flags must be set before the silent buffer is made, since ExtraBufferFlags reads them.
    globalFocus_ = globalFocus;
    software_ = software;
    if (CreateSilenceBuffer() != 0) {
        ReleaseDevice();
        return 5;
    }
    return 0;
}

// Can be called on a half-built or already released device, as each pointer is tested and then
// cleared. The silent buffer goes before the object that created it.
void DirectSoundDevice::ReleaseDevice() {
    if (silence_) silence_->Release();
    silence_ = nullptr;
    if (directSound_) directSound_->Release();
    directSound_ = nullptr;
    window_ = nullptr;
    level_ = 0;
}

int DirectSoundDevice::SetCooperativeLevel(uint32_t level) {
    if (!directSound_) return 1;
    if (FAILED(directSound_->SetCooperativeLevel(window_, level))) return 2;
    level_ = level;
    return 0;
}

uint32_t DirectSoundDevice::ExtraBufferFlags() const {
    return (globalFocus_ ? DSBCAPS_GLOBALFOCUS : 0) | (software_ ? DSBCAPS_LOCSOFTWARE : 0);
}

int DirectSoundDevice::CreateSilenceBuffer() {
    if (!directSound_) return 1;
    if (silence_) silence_->Release();
    silence_ = nullptr;
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 8000;
    f.nAvgBytesPerSec = 8000;
    f.nBlockAlign = 1;
    f.wBitsPerSample = 8;
    f.cbSize = 18;
    DSBUFFERDESC desc;
    desc.dwFlags = ExtraBufferFlags();
    desc.dwBufferBytes = 800;  // 100 ms
    desc.lpwfxFormat = &f;
    if (FAILED(directSound_->CreateSoundBuffer(&desc, &silence_, nullptr))) {
        silence_ = nullptr;
        return 2;
    }
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    HRESULT hr = silence_->Lock(0, 800, &p1, &n1, &p2, &n2, 0);
    // A lost buffer has to be restored before it can be locked. This is tried once; a second
    // failure gives up.
    if (hr == DSERR_BUFFERLOST) {
        silence_->Restore();
        hr = silence_->Lock(0, 800, &p1, &n1, &p2, &n2, 0);
    }
    if (FAILED(hr)) {
        silence_->Release();
        silence_ = nullptr;
        return 3;
    }
    // 8-bit PCM is unsigned with its midpoint at 0x80, so that value is silence and zero would be
    // a full negative swing. The second part exists only if the locked range wraps around the
    // buffer's end.
    std::memset(p1, 0x80, n1);
    if (p2) std::memset(p2, 0x80, n2);
    if (FAILED(silence_->Unlock(p1, n1, p2, n2))) {
        silence_->Release();
        silence_ = nullptr;
        return 4;
    }
    return 0;
}

int DirectSoundDevice::PlaySilenceIfPlaying(IDirectSoundBuffer* buffer) {
    if (!silence_ || !buffer) return 1;
    uint32_t status = 0;
    buffer->GetStatus(&status);
    // Flags of 0 mean no looping, so the 100 ms of silence play once per call. Should GetStatus
    // write nothing, the buffer counts as not playing.
    if (status & DSBSTATUS_PLAYING) silence_->Play(0, 0, 0);
    return 0;
}

// ---- SoundDevice ----

SoundDevice::~SoundDevice() {
    // This body runs before the base destructor, so the sounds and the primary buffer are gone
    // before the output object is released.
    DestroyAllSounds();
    ReleasePrimaryBuffer();
    // Another device may have taken the global pointer meanwhile; that one is left in place.
    if (gSoundDevice == this) gSoundDevice = nullptr;
}

int SoundDevice::SetPrimaryFormat(void* window, bool globalFocus, bool software, const GUID* device, uint8_t channels,
                                  int rateCode, uint16_t bits) {
    // The window, focus, software and device arguments matter only when the output is created
    // here. An existing device keeps its own settings.
    if (!directSound_) {
        int r = Create(window, globalFocus, software, device);
        if (r != 0) return r;
    }
    ReleasePrimaryBuffer();
    // DirectSound lets only a priority-level owner change the primary format.
    if (level_ < DSSCL_PRIORITY) return -1;
    DSBUFFERDESC desc;
    // A primary buffer is created without size or format; the format follows through SetFormat.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (FAILED(directSound_->CreateSoundBuffer(&desc, &primary_, nullptr))) {
        primary_ = nullptr;
        return 6;
    }
    uint32_t rate = rateCode == 8    ? 8000
                    : rateCode == 11 ? 11025
                    : rateCode == 22 ? 22050
                    : rateCode == 44 ? 44100
                                     : uint32_t(rateCode);
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    // 16 bits and 2 channels at 44100 Hz give a block of 4 bytes and 176400 bytes per second.
    f.nBlockAlign = uint16_t(bits / 8 * channels);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    f.wBitsPerSample = bits;
    f.cbSize = 18;
    if (FAILED(primary_->SetFormat(&f))) return -2;
    return 0;
}

void SoundDevice::ReleasePrimaryBuffer() {
    if (primary_) primary_->Release();
    primary_ = nullptr;
}

namespace {

// Shared by the three creators: `open` fills the new object, and its non-zero result is returned
// unchanged after the object is deleted. On success the list owns the sound, and *out is a plain
// pointer that goes stale when the sound is destroyed.
template <class Buffer, class OpenFn>
int CreateLoose(std::list<SoundBuffer*>& list, Buffer** out, int noMemory, OpenFn open) {
    if (out) *out = nullptr;
    auto* sound = new (std::nothrow) Buffer();
    if (!sound) return noMemory;
    int r = open(*sound);
    if (r != 0) {
        delete sound;
        return r;
    }
    list.push_back(sound);
    if (out) *out = sound;
    return 0;
}

}  // namespace

int SoundDevice::CreateStaticSound(StaticSoundBuffer** out, const char* name, int dataMode) {
    return CreateLoose(sounds_, out, 8, [&](StaticSoundBuffer& s) { return s.Open(name, dataMode); });
}

int SoundDevice::CreateDuplicateSound(StaticSoundBuffer** out, StaticSoundBuffer* source) {
    return CreateLoose(sounds_, out, 3, [&](StaticSoundBuffer& s) { return s.Duplicate(source); });
}

int SoundDevice::CreateStreamingSound(StreamingSoundBuffer** out, const char* first, const char* second) {
    return CreateLoose(sounds_, out, 7, [&](StreamingSoundBuffer& s) { return s.Open(first, second); });
}

int SoundDevice::DestroySound(SoundBuffer* sound) {
    if (!sound) return 1;
    // Only the pointer value is compared, so a sound that isn't in the list, or was already
    // destroyed, is not touched.
    auto it = std::find(sounds_.begin(), sounds_.end(), sound);
    if (it == sounds_.end()) return 2;
    sounds_.erase(it);
    delete sound;
    return 0;
}

void SoundDevice::DestroyAllSounds() {
    for (SoundBuffer* s : sounds_) delete s;
    sounds_.clear();
}

void SoundDevice::PauseAllSounds() {
    for (SoundBuffer* s : sounds_) s->Pause();
}

void SoundDevice::ResumeAllSounds() {
    for (SoundBuffer* s : sounds_) s->Resume();
}

void SoundDevice::StopAllSounds() {
    for (SoundBuffer* s : sounds_) s->Stop();
}

// ---- device list ----

int EnumerateSoundDevices() {
    // Starting from an empty list keeps a second call from doubling the entries. It also
    // invalidates guidPointer values taken from the old ones.
    FreeSoundDeviceList();
    DirectSoundEnumerateA(
        [](const GUID* guid, const char* description, const char* module, void*) {
            SoundDeviceInfo& info = gSoundDeviceList.emplace_back();
            if (guid) info.guid = *guid;
            info.description = description ? description : "";
            info.module = module ? module : "";
            return true;
        },
        nullptr);
    // The copy lives in the list node, so its address is stable from here on.
    for (auto& info : gSoundDeviceList) {
        static const GUID zero;
        // A null pointer passed to Create as the device selects the default output.
        info.guidPointer = std::memcmp(&info.guid, &zero, sizeof(GUID)) ? &info.guid : nullptr;
    }
    return gSoundDeviceList.empty() ? -1 : 0;
}

void FreeSoundDeviceList() { gSoundDeviceList.clear(); }

// ---- WAV dump ----

namespace {

// RIFF numbers are little-endian, so the low byte goes first: 0x1234 is stored as 34 12. `p` is a
// reference and moves past what was written.
void PutU16(uint8_t*& p, uint16_t v) {
    *p++ = uint8_t(v);
    *p++ = uint8_t(v >> 8);
}
void PutU32(uint8_t*& p, uint32_t v) {
    PutU16(p, uint16_t(v));
    PutU16(p, uint16_t(v >> 16));
}
void PutTag(uint8_t*& p, const char* tag) {
    std::memcpy(p, tag, 4);
    p += 4;
}

bool WriteAll(HFILE file, const void* data, uint32_t size) {
    uint32_t written = 0;
    // A short write, as on a full disk, counts as a failure too.
    return WriteFile(file, data, size, &written) && written == size;
}

// Leaves the file position behind the patched field, so it is for use once the data has been
// written.
bool WriteU32At(HFILE file, uint32_t offset, uint32_t value) {
    uint8_t bytes[4];
    uint8_t* p = bytes;
    PutU32(p, value);
    return SetFilePointer(file, int32_t(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           WriteAll(file, bytes, 4);
}

}  // namespace

int SaveSoundAsWav(const char* name, const char* path, SllDecoderManager* manager) {
    if (!manager) manager = gSoundDecoderManager;
    if (!name || !path || !manager) return 1;
    return SaveDecoderAsWav(manager->OpenDecoder(name, nullptr, true, nullptr), path);
}

int SaveDecoderAsWav(SoundDecoder* decoder, const char* path) {
    if (!decoder) return 2;
    // Declared before the path check, so the decoder is released on that return as well. The
    // file's guard comes later and therefore closes the file first.
    struct Release {
        SoundDecoder* d;
        ~Release() { d->Release(); }
    } release{decoder};
    if (!path) return 1;

    HFILE file = CreateFileA(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (file == HFILE_ERROR) return 3;
    struct Close {
        HFILE f;
        ~Close() { CloseHandle(f); }
    } close{file};
    try {
        const WAVEFORMATEX& f = *decoder->GetFormat();
        // Upper limit for the data: the reported size plus one second. A decoder that keeps
        // delivering past its stated size can't grow the file without end.
        uint32_t budget = decoder->GetDataSize() + f.nAvgBytesPerSec;
        // 46 bytes: 12 for RIFF and WAVE, 8 + 18 for the format chunk, 8 for the data chunk's
        // head. The RIFF size leaves out its own first 8 bytes, hence 38 plus the data.
        uint8_t header[46];
        uint8_t* p = header;
        PutTag(p, "RIFF");
        PutU32(p, 38);  // fixed below
        PutTag(p, "WAVE");
        PutTag(p, "fmt ");
        PutU32(p, 18);
        PutU16(p, f.wFormatTag);
        PutU16(p, f.nChannels);
        PutU32(p, f.nSamplesPerSec);
        PutU32(p, f.nAvgBytesPerSec);
        PutU16(p, f.nBlockAlign);
        PutU16(p, f.wBitsPerSample);
        PutU16(p, f.cbSize);
        PutTag(p, "data");
        PutU32(p, budget);  // fixed below
        if (!WriteAll(file, header, sizeof(header))) return 6;

        std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[32768]);
        if (!chunk) return 4;
        uint32_t written = 0;
        while (budget > 0) {
            uint32_t n = decoder->Read(chunk.get(), 32768);
            // 0 ends the dump; a count larger than the chunk can't be valid and ends it too.
            if (n == 0 || n > 32768) break;
            n = std::min(n, budget);
            if (!WriteAll(file, chunk.get(), n)) return 6;
            budget -= n;
            written += n;
        }
        // The real sizes replace the estimates, at offset 4 for the RIFF chunk and 42 for the data
        // chunk.
        if (!WriteU32At(file, 4, 38 + written) || !WriteU32At(file, 42, written)) return 6;
    } catch (...) {
        return 6;
    }
    return 0;
}

}  // namespace pmk
