#pragma once
// A sound source over named in-memory sounds for the sound tests: Ogg Vorbis
// files decoded by the real binding, or plain PCM served by a small decoder
// that can also be told to fail.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "media/SoundDecoder.h"
#include "media/SoundSource.h"

namespace pmk::testsupport {

// Plain PCM with a fixed format; `failAfter` bytes in, reads deliver nothing
// without reaching the end (a decoder stuck on bad data).
class PcmDecoder : public SoundDecoder {
public:
    PcmDecoder(std::vector<uint8_t> data, const platform::WAVEFORMATEX& format, uint32_t failAfter = 0xFFFFFFFFu);
    uint32_t GetLengthMs() override;
    uint32_t GetDataSize() override { return uint32_t(data_.size()); }
    int SeekMs(uint32_t ms) override;
    uint32_t GetPositionMs() override;
    bool IsAtEnd() override { return atEnd_; }
    uint32_t Read(void* buffer, uint32_t bytes) override;
    const platform::WAVEFORMATEX* GetFormat() override { return &format_; }

private:
    std::vector<uint8_t> data_;
    platform::WAVEFORMATEX format_;
    uint32_t failAfter_;
    uint32_t pos_ = 0;
    bool atEnd_ = false;
};

platform::WAVEFORMATEX PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);
// 16-bit samples as little-endian bytes.
std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& samples);
// frames of 16-bit stereo, every sample the same value.
std::vector<int16_t> Flat(uint32_t frames, int16_t value);

// Names resolve to "Z:\SOUND\<NAME>" (upper-cased); unknown names are not found.
class MemorySoundSource : public SoundSource {
public:
    void AddOgg(const std::string& name, std::vector<uint8_t> bytes);
    void AddPcm(const std::string& name, std::vector<uint8_t> data, const platform::WAVEFORMATEX& format,
                uint32_t failAfter = 0xFFFFFFFFu);
    int ResolveFile(const char* name, std::string* fullPath) override;
    SoundDecoder* OpenDecoder(const char* fullPath) override;
    int OpenCount() const { return opens_; }

private:
    struct Entry {
        bool ogg = false;
        std::vector<uint8_t> bytes;
        platform::WAVEFORMATEX format;
        uint32_t failAfter = 0xFFFFFFFFu;
    };
    std::map<std::string, Entry> entries_;
    int opens_ = 0;
};

// Every PCM sample an Ogg Vorbis file decodes to, as the buffers will see it.
std::vector<int16_t> DecodeOggWhole(const std::vector<uint8_t>& bytes);

}  // namespace pmk::testsupport
