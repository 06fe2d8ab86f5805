#pragma once
// The built-in sound decoder module: Ogg Vorbis through the decoder module
// "wuvorbis.dll". Registered with the sound decoder manager only when loaded.

#include "platform/modules/OggVorbisModule.h"
#include "resources/SoundPluginModule.h"

namespace pmk {

class StreamBase;

class OggVorbisLibrary : public SoundPluginModule {
public:
    // Loads the module by path (relative names are taken from the base folder).
    explicit OggVorbisLibrary(const char* path);
    // Serves decoders from the given module table (null: not loaded).
    explicit OggVorbisLibrary(const platform::OggVorbisModule* module) : module_(module) {}

    bool IsLoaded() const { return module_ != nullptr; }

    // Error codes: -2 no module, 5 no file, 8 no memory, 1 not Ogg Vorbis,
    // 2 not seekable, 12 anything else. A failed open rewinds the file.
    SoundDecoder* OpenDecoder(File* file, int* error) override;
    // The same over a read stream; the decoder takes its own claim on it.
    SoundDecoder* OpenDecoderOnStream(StreamBase* stream, int* error);

private:
    const platform::OggVorbisModule* module_ = nullptr;
};

// Registers the binding as type 2 "Ogg Vorbis format" for "OGG" with the
// sound decoder manager when the module loads; otherwise destroys it.
int RegisterOggVorbisDecoder(class SllDecoderManager* manager);

}  // namespace pmk
