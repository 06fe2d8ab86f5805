// Ogg Vorbis files through the decoder binding: open, read, seek, read again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/MemoryStream.h"
#include "media/OggVorbisLibrary.h"
#include "media/SoundDecoder.h"
#include "platform/files/GlobalMemory.h"

// Decodes the input from a memory stream in up to 64 reads of 16384 bytes, 1 MiB at most, then
// seeks to the middle and back to the start, reading once after each seek.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pmk::OggVorbisLibrary library("wuvorbis.dll");
    auto* stream = new pmk::MemoryStream();
    // Empty input still gets a one-byte block, while the stream is told the true size of 0.
    void* block = platform::GlobalAlloc(0, size ? size : 1);
    if (size) std::memcpy(block, data, size);
    stream->Attach(block, uint32_t(size));
    int error = 0;
    std::unique_ptr<pmk::SoundDecoder> decoder(library.OpenDecoderOnStream(stream, &error));
    // Drops this function's own reference whether or not a decoder was opened; the stream must not
    // be touched here afterwards.
    stream->Release();
    if (!decoder) return 0;
    std::vector<uint8_t> buffer(16384);
    for (int i = 0; i < 64; ++i) {
        uint32_t n = decoder->Read(buffer.data(), uint32_t(buffer.size()));
        if (n > buffer.size()) __builtin_trap();
        if (n == 0) break;
    }
    decoder->SeekMs(decoder->GetLengthMs() / 2);
    decoder->Read(buffer.data(), uint32_t(buffer.size()));
    decoder->SeekMs(0);
    decoder->Read(buffer.data(), uint32_t(buffer.size()));
    return 0;
}
