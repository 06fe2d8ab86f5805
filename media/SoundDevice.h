#pragma once
// The one sound output device: the mixer's output object, the silent buffer
// played whenever a sound stops or pauses, the primary format, and the loose
// sounds scripts create. Also the output device list and the WAV dump.

#include <cstdint>
#include <list>
#include <string>

#include "platform/dsound/DirectSound.h"

namespace pmk {

class SoundBuffer;
class StaticSoundBuffer;
class StreamingSoundBuffer;
class SllDecoderManager;
class SoundDecoder;

class DirectSoundDevice {
public:
    DirectSoundDevice();
    DirectSoundDevice(const DirectSoundDevice&) = delete;
    DirectSoundDevice& operator=(const DirectSoundDevice&) = delete;
    virtual ~DirectSoundDevice();

    // 0; 1 no COM for the constructing thread; 2 no output object; 3 the device does not open; 4 no cooperative
    // level; 5 no silent buffer. Calling it again starts from scratch.
    int Create(void* window, bool globalFocus, bool software, const platform::GUID* device);
    void ReleaseDevice();
    // 0; 1 no output object; 2 refused.
    int SetCooperativeLevel(uint32_t level);
    // 0; 1 no output; 2 not made; 3 lock failed; 4 unlock failed.
    int CreateSilenceBuffer();
    // Starts the silent buffer when `buffer` plays: 0; 1 no silent buffer or no argument.
    int PlaySilenceIfPlaying(platform::IDirectSoundBuffer* buffer);

    platform::IDirectSound* GetDirectSound() const { return directSound_; }
    bool GlobalFocus() const { return globalFocus_; }
    bool Software() const { return software_; }
    // Extra creation flags every secondary buffer gets.
    uint32_t ExtraBufferFlags() const;
    int FeederPriority() const { return feederPriority_; }
    uint32_t CooperativeLevel() const { return level_; }
    platform::IDirectSoundBuffer* SilenceBuffer() const { return silence_; }

protected:
    bool comAvailable_ = false;
    bool globalFocus_ = false;
    bool software_ = false;
    int feederPriority_ = 2;  // 2 leaves feeder threads at their normal priority
    platform::IDirectSound* directSound_ = nullptr;
    void* window_ = nullptr;
    uint32_t level_ = 0;
    platform::IDirectSoundBuffer* silence_ = nullptr;
};

class SoundDevice : public DirectSoundDevice {
public:
    SoundDevice() = default;
    ~SoundDevice() override;

    // Creates the device first when needed (its result returned unchanged).
    // 0; -1 cooperative level below priority; 6 no primary buffer; -2 format refused.
    // Rate code 8, 11, 22 and 44 name the usual rates; any other is Hz.
    int SetPrimaryFormat(void* window, bool globalFocus, bool software, const platform::GUID* device, uint8_t channels,
                         int rateCode, uint16_t bits);
    void ReleasePrimaryBuffer();
    platform::IDirectSoundBuffer* PrimaryBuffer() const { return primary_; }

    // Loose sounds: on success appended and stored in *out; on failure *out is null.
    // 8 / 3 / 7: no memory; otherwise the Open or Duplicate result.
    int CreateStaticSound(StaticSoundBuffer** out, const char* name, int dataMode);
    int CreateDuplicateSound(StaticSoundBuffer** out, StaticSoundBuffer* source);
    int CreateStreamingSound(StreamingSoundBuffer** out, const char* first, const char* second);
    // 0; 1 null; 2 not created here (left alone).
    int DestroySound(SoundBuffer* sound);
    void DestroyAllSounds();
    void PauseAllSounds();
    void ResumeAllSounds();
    void StopAllSounds();
    size_t SoundCount() const { return sounds_.size(); }

private:
    platform::IDirectSoundBuffer* primary_ = nullptr;
    std::list<SoundBuffer*> sounds_;
};

// Every sound buffer finds its output object and flags here.
extern SoundDevice* gSoundDevice;

struct SoundDeviceInfo {
    platform::GUID guid;
    const platform::GUID* guidPointer = nullptr;  // null for the primary sound driver
    std::string description;
    std::string module;
};

extern std::list<SoundDeviceInfo> gSoundDeviceList;

// 0 at least one device; -1 none.
int EnumerateSoundDevices();
void FreeSoundDeviceList();

// Decodes a sound into a RIFF/WAVE file through the manager (null:
// gSoundDecoderManager). 0; 1 missing argument or manager; 2 no decoder;
// 3 file not created; 4 no memory; 6 other failure.
int SaveSoundAsWav(const char* name, const char* path, SllDecoderManager* manager = nullptr);
// The writing part: the decoder (destroyed here in every case) into `path`.
int SaveDecoderAsWav(SoundDecoder* decoder, const char* path);

}  // namespace pmk
