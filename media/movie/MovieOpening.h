#pragma once
// The opening steps every movie class shares: the name resolved through the
// file manager, the archive stream with the module's extension code, and the
// volume curve. Codes are those Open returns.
#include <cstdint>

#include "framework/core/PathHelpers.h"
#include "platform/modules/movie/MovieModule.h"

namespace pmk {

class FileManager;
class StreamBase;

// The module's code for an archived movie's extension (any case); -1 when
// the table has none.
int32_t MovieExtensionCode(const char* name);

// The attenuation the modules take for a volume of 0..256 (clamped).
int32_t MovieVolumeAttenuation(int32_t volume);

// A file-layer stream as the modules read it; holds the one reference the
// file manager handed out until Release.
class MovieStreamAdapter final : public platform::MovieStream {
public:
    explicit MovieStreamAdapter(StreamBase* stream) : stream_(stream) {}
    void Release() override;
    uint32_t Read(void* buffer, uint32_t count) override;
    bool Seek(int64_t offset) override;
    int64_t Size() override;

private:
    ~MovieStreamAdapter() = default;
    StreamBase* stream_;
};

// What the module is given for one movie.
struct MovieSource {
    platform::MovieStream* stream = nullptr;  // archived movies; the caller's until a factory keeps it
    int32_t extension = 0;
    char path[kMaxPath] = {};  // loose movies: the resolved path
    bool loose = false;

    const char* Path() const { return loose ? path : nullptr; }
    // Gives the stream back when the module did not keep it.
    void ReleaseStream();
};

// Steps 4 and 5 of opening: 0 with the source filled; 3 an archived movie's
// extension outside the table; 4 not found or the stream does not open.
int ResolveMovieSource(FileManager* files, const char* name, MovieSource* source);

// Tells the modules which sound device to play through (the engine's, or none).
void PublishMovieSoundDevice();

}  // namespace pmk
