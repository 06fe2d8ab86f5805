#pragma once
// The sound decoder manager: sound decoder modules built in (the Ogg Vorbis
// binding) or loaded from *.SLL modules, found by extension or type id, and
// asked in turn to open a decoder over a file.
#include <cstdint>

#include "resources/PluginList.h"
#include "resources/SoundPluginModule.h"

namespace pmk {

class File;
class SoundDecoder;

// Sound plug-in objects are deleted when their entry goes.
struct SoundPluginTraits {
    using Object = SoundPluginModule;
    using GetObjectFunc = GetSllDecodeObjectFunc;
    static constexpr const char* kPattern = "*.SLL";
    static constexpr PluginExportNames kExports = kSllExports;
    template <class T>
    static void Release(T* object) {
        delete object;
    }
};

class SllDecoderManager {
public:
    SllDecoderManager() = default;
    SllDecoderManager(const SllDecoderManager&) = delete;
    SllDecoderManager& operator=(const SllDecoderManager&) = delete;
    virtual ~SllDecoderManager();

    virtual void UnregisterPlugin(int32_t typeId);
    virtual void UnloadAllPlugins();
    // 0 appended; 1 null object; 2 no memory (the object is deleted).
    virtual int RegisterBuiltIn(SoundPluginModule* module, const char* extensions, const char* typeString,
                                int32_t typeId, PluginAssistFunc assist, PluginAssistFunc2 assist2,
                                PluginConfigDlgFunc configDialog);
    // 0 loaded; 1 bad path; 2 not loadable; 3 export missing; 4 no object; 5 other.
    virtual int LoadPlugin(const char* path);
    // -1 folder not resolvable, else how many "*.SLL" modules failed to load.
    virtual int LoadPluginsInFolder(const char* folder);
    virtual SoundPluginModule* FindByExtension(const char* name);
    virtual SoundPluginModule* FindByType(int32_t typeId);
    // A decoder over the named file (or the given one): the decoder that
    // claims the name's extension is asked first, then every other in order.
    // Error (through error when given): 0; 1 no decoder took it; 3 the file
    // does not open; 8 no memory; a code a decoder threw; 12 anything else.
    // A file opened here belongs to the decoder, or is closed on failure.
    virtual SoundDecoder* OpenDecoder(const char* name, File* file, bool wantStream, int* error);

    PluginAssistFunc2 GetAssistFunc2ByType(int32_t typeId) const;

    // Set from the settings: files are read whole even when a stream is asked for.
    void SetNoStreaming(bool noStreaming) { noStreaming_ = noStreaming; }
    bool NoStreaming() const { return noStreaming_; }

protected:
    PluginList<SoundPluginTraits> plugins_;
    bool noStreaming_ = false;
};

extern SllDecoderManager* gSoundDecoderManager;

}  // namespace pmk
