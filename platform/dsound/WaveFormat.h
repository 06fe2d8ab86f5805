#pragma once
// The PCM format record that decoders hand out and sound buffers are made with.

#include <cstdint>

namespace platform {

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// Field order as in the 18-byte on-disk record; sizeof() includes padding, so
// writers must emit it field by field.
struct WAVEFORMATEX {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};

inline constexpr uint32_t kWaveFormatRecordSize = 18;

}  // namespace platform
