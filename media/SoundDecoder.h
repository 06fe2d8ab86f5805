#pragma once
// A source of PCM: fixed format, length, size and millisecond seeking.

#include <cstdint>

#include "framework/core/RefCounted.h"
#include "platform/dsound/WaveFormat.h"

namespace pmk {

// Shared between a sound buffer and whoever opened it.
class SoundDecoder : public RefCounted {
public:
    virtual uint32_t GetLengthMs() = 0;
    // Total PCM bytes.
    virtual uint32_t GetDataSize() = 0;
    // 0 ok, non-zero failure; 0 ms rewinds and clears the end flag.
    virtual int SeekMs(uint32_t ms) = 0;
    virtual uint32_t GetPositionMs() = 0;
    // True once a read has reached the end of the data.
    virtual bool IsAtEnd() = 0;
    // Bytes delivered; fewer than asked only at the end or at a gap in the data.
    virtual uint32_t Read(void* buffer, uint32_t bytes) = 0;
    // Valid as long as the decoder lives.
    virtual const platform::WAVEFORMATEX* GetFormat() = 0;
};

}  // namespace pmk
