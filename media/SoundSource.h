#pragma once
// Where sound buffers get their sounds: a name resolved to the full path where
// it is found, and a decoder opened on that path. The application installs the
// one over the file manager and the sound decoder manager; tests install theirs.

#include <string>

namespace pmk {

class SoundDecoder;

class SoundSource {
public:
    virtual ~SoundSource() = default;
    // 0 with the full path; positive when the name is not found.
    virtual int ResolveFile(const char* name, std::string* fullPath) = 0;
    // A decoder (one owner: the caller) or null when none opens the file.
    virtual SoundDecoder* OpenDecoder(const char* fullPath) = 0;
};

// The source over gFileManager and gSoundDecoderManager.
SoundSource* DefaultSoundSource();

// The default source unless a test installs its own; null makes every open fail.
extern SoundSource* gSoundSource;

}  // namespace pmk
