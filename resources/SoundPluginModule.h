#pragma once
// The object a sound decoder module gives the sound decoder manager; it opens
// decoders over files. The manager deletes it when its entry goes.

namespace pmk {

class File;
class SoundDecoder;

class SoundPluginModule {
public:
    SoundPluginModule() = default;
    SoundPluginModule(const SoundPluginModule&) = delete;
    SoundPluginModule& operator=(const SoundPluginModule&) = delete;
    virtual ~SoundPluginModule() = default;

    // A decoder over the already opened file, or null with a code in *error
    // (when given). On failure the file is left rewound for the next module.
    virtual SoundDecoder* OpenDecoder(File* file, int* error) = 0;
    virtual int Reserved() { return -2; }
    virtual int Reserved2(void* /*arg*/) { return -2; }
};

}  // namespace pmk
