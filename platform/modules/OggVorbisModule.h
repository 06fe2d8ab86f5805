#pragma once
// The Ogg Vorbis decoder module: the reference file-decoding calls, served by
// libvorbisfile. The decoder state is the library's own type, allocated by the
// module, so its size never matters to the caller.

#include <cstddef>
#include <cstdint>

namespace platform {

struct OggVorbisState;

struct OggVorbisCallbacks {
    size_t (*read)(void* ptr, size_t size, size_t count, void* source);
    int (*seek)(void* source, int64_t offset, int origin);  // origin 0 set, 1 current, 2 end
    int (*close)(void* source);
    long (*tell)(void* source);
};

// Error results of read.
constexpr long OV_HOLE = -3;
constexpr long OV_EBADLINK = -137;

struct OggVorbisModule {
    OggVorbisState* (*NewState)();
    void (*FreeState)(OggVorbisState* state);
    // 0 = opened. On failure the state holds nothing and the close callback was not called.
    int (*ov_open_callbacks)(void* source, OggVorbisState* state, const char* initial, long initialBytes,
                             OggVorbisCallbacks callbacks);
    // Releases the stream; calls the close callback.
    int (*ov_clear)(OggVorbisState* state);
    long (*ov_seekable)(OggVorbisState* state);
    // Channel count and rate of a link (-1 = the current one); false when unavailable.
    bool (*ov_info)(OggVorbisState* state, int link, int* channels, long* rate);
    double (*ov_time_total)(OggVorbisState* state, int link);
    int64_t (*ov_pcm_total)(OggVorbisState* state, int link);
    int64_t (*ov_raw_tell)(OggVorbisState* state);
    int (*ov_raw_seek)(OggVorbisState* state, int64_t position);
    int (*ov_time_seek)(OggVorbisState* state, double seconds);
    double (*ov_time_tell)(OggVorbisState* state);
    int64_t (*ov_pcm_tell)(OggVorbisState* state);
    // Bytes written; 0 at the end; OV_HOLE, OV_EBADLINK or another negative value on errors.
    long (*ov_read)(OggVorbisState* state, char* buffer, int length, int bigEndian, int wordSize, int isSigned,
                    int* bitstream);
};

// The module for a path whose file name is "wuvorbis.dll" (any case, any folder):
// always present here. Null for any other name.
const OggVorbisModule* LoadOggVorbisModule(const char* path);

}  // namespace platform
