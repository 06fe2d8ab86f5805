#pragma once
// Every image the engine reads goes through the one image-loader manager. Its
// plug-in part keeps the image decoders (built in, or from *.GLL modules) and
// finds one by extension, content or type id.
#include <cstdint>

#include "resources/ImageDecoder.h"
#include "resources/PluginList.h"

namespace pmk {

// Image decoders are shared by reference count; the list holds one claim.
struct ImagePluginTraits {
    using Object = ImageDecoder;
    using GetObjectFunc = GetGllLoadObjectFunc;
    static constexpr const char* kPattern = "*.GLL";
    static constexpr PluginExportNames kExports = kGllExports;
    template <class T>
    static void Release(T* object)
    {
        object->Release();
    }
};

class ImageLoaderManager {
public:
    ImageLoaderManager() = default;
    ImageLoaderManager(const ImageLoaderManager&) = delete;
    ImageLoaderManager& operator=(const ImageLoaderManager&) = delete;
    virtual ~ImageLoaderManager();

    // Removes every decoder of the type id (released, module unloaded).
    virtual void UnregisterPlugin(int32_t typeId);
    virtual void UnloadAllPlugins();
    // 0 appended; 1 null decoder; 2 no memory (the decoder is released).
    virtual int RegisterBuiltIn(ImageDecoder* decoder, const char* extensions, const char* typeString,
                                int32_t typeId, PluginAssistFunc assist, PluginAssistFunc2 assist2,
                                PluginConfigDlgFunc configDialog);
    // 0 loaded; 1 bad path; 2 not loadable; 3 export missing; 4 no object; 5 other.
    virtual int LoadPlugin(const char* path);
    // -1 folder not resolvable, else how many "*.GLL" modules failed to load.
    virtual int LoadPluginsInFolder(const char* folder);
    // The first decoder whose IsSupported accepts the data.
    virtual ImageDecoder* FindByContent(const void* data, uint32_t size, const char* path);
    // With forSave, decoders that cannot save are passed over.
    virtual ImageDecoder* FindByExtension(const char* name, bool forSave);
    virtual ImageDecoder* FindByType(int32_t typeId);

    // For the script API, which answers -2 itself when this is null.
    PluginAssistFunc2 GetAssistFunc2ByType(int32_t typeId) const;

protected:
    PluginList<ImagePluginTraits> plugins_;
};

extern ImageLoaderManager* gImageLoaderManager;

}  // namespace pmk
