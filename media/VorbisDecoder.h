#pragma once
// A sound decoder over an Ogg Vorbis stream, through the Ogg Vorbis module.
// Always delivers little-endian signed 16-bit PCM.

#include <cstdint>

#include "media/SoundDecoder.h"
#include "platform/modules/OggVorbisModule.h"

namespace pmk {

class StreamBase;

class VorbisDecoder : public SoundDecoder {
public:
    explicit VorbisDecoder(const platform::OggVorbisModule* module);
    // Clears the module state (which closes the source) and drops any claim left.
    ~VorbisDecoder() override;

    // 0 ok; 1 the module does not recognise the stream; 2 it cannot seek.
    // The decoder takes a claim on the stream only on success.
    int Open(StreamBase* source);

    uint32_t GetLengthMs() override { return lengthMs_; }
    uint32_t GetDataSize() override { return dataSize_; }
    // 0 ok; 5 at or beyond the length; 6 the seek failed.
    int SeekMs(uint32_t ms) override;
    uint32_t GetPositionMs() override;
    bool IsAtEnd() override { return atEnd_; }
    uint32_t Read(void* buffer, uint32_t bytes) override;
    const platform::WAVEFORMATEX* GetFormat() override { return &format_; }

private:
    static size_t ReadCallback(void* ptr, size_t size, size_t count, void* self);
    static int SeekCallback(void* self, int64_t offset, int origin);
    static int CloseCallback(void* self);
    static long TellCallback(void* self);

    const platform::OggVorbisModule* module_;
    StreamBase* source_ = nullptr;
    platform::OggVorbisState* state_ = nullptr;
    bool opened_ = false;
    platform::WAVEFORMATEX format_;
    uint32_t lengthMs_ = 0;
    uint32_t dataSize_ = 0;
    uint32_t pcmTotal_ = 0;
    bool atEnd_ = false;
};

}  // namespace pmk
