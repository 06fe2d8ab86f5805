#pragma once
// Every image the engine reads goes through the one image-loader manager. Its
// plug-in part keeps the image decoders (built in, or from *.GLL modules) and
// finds one by extension, content or type id.
#include <cstdint>

#include "resources/CachedImage.h"
#include "resources/ImageCache.h"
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
    static void Release(T* object) {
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
    virtual int RegisterBuiltIn(ImageDecoder* decoder, const char* extensions, const char* typeString, int32_t typeId,
                                PluginAssistFunc assist, PluginAssistFunc2 assist2, PluginConfigDlgFunc configDialog);
    // 0 loaded; 1 bad path; 2 not loadable; 3 export missing; 4 no object; 5 other.
    virtual int LoadPlugin(const char* path);
    // -1 folder not resolvable, else how many "*.GLL" modules failed to load.
    virtual int LoadPluginsInFolder(const char* folder);
    // The first decoder whose IsSupported accepts the data.
    virtual ImageDecoder* FindByContent(const void* data, uint32_t size, const char* path);
    // With forSave, decoders that cannot save are passed over.
    virtual ImageDecoder* FindByExtension(const char* name, bool forSave);
    virtual ImageDecoder* FindByType(int32_t typeId);

    // Loading. The out-pointers may be null; extra data (a new[] block the
    // caller then owns) is delivered only when both extra outs are given and
    // the size is not 0.
    //
    // Decodes the bytes with the decoder their content names: 0 loaded, 1 no
    // decoder or it failed, else the fallback's code. After a failure once the
    // target was requested, failure(context) has been called.
    virtual int LoadMemory(const void* data, uint32_t size, ImageTargetRequestFunc target, ImageFailureFunc failure,
                           void* context, bool want8Bit, ImageProgressFunc progress, void* progressContext,
                           const char* path, int32_t* offsetX, int32_t* offsetY, uint8_t** extraData,
                           int32_t* extraSize);
    // Reads the whole file (-3 when it cannot), tries the decoder of its
    // extension and then LoadMemory; the target may be requested twice.
    virtual int LoadFile(const char* name, ImageTargetRequestFunc target, ImageFailureFunc failure, void* context,
                         bool want8Bit, ImageProgressFunc progress, void* progressContext, int32_t* offsetX,
                         int32_t* offsetY, uint8_t** extraData, int32_t* extraSize);
    // A new image (the caller holds it) decoded by the decoder, or the one the
    // content names when null; null on failure or when the decoder's blocks
    // do not hold what their header says.
    virtual CachedImage* DecodeToCachedImage(const void* data, uint32_t size, ImageDecoder* decoder, const char* path);
    // Through the cache when it is on: the image with one claim for the caller, or null.
    virtual CachedImage* GetImage(const char* name);
    // Writes through the decoder of the type id (0: the first of the name's
    // extension that can save). 1 none; -3 file not created; else the
    // decoder's code. A failed save leaves no file.
    virtual int SaveFile(const char* name, int32_t mode, const void* pixels, int32_t width, int32_t height,
                         int32_t bitDepth, int32_t pitch, const uint32_t* palette, int32_t typeId,
                         ImageProgressFunc progress, void* progressContext);

    // For the script API, which answers -2 itself when this is null.
    PluginAssistFunc2 GetAssistFunc2ByType(int32_t typeId) const;

    // Negative: chosen from the physical memory; else megabytes, at most half
    // the physical memory. Returns the budget in bytes; 0 switches the cache off.
    uint32_t SetCacheBudget(int32_t megabytes);
    // 0 stored (the cache takes a claim); -1 the key is present already; 1 a
    // null argument; 2 cache off; 6 no memory.
    int AddToCache(CachedImage* image, const char* key);
    // The image with one claim added for the caller, or null (absent, or cache off).
    CachedImage* FindCachedImage(const char* key);
    // 0 cached; 1 cache off; 2 loading failed.
    int PreloadImage(const char* name);
    bool IsCacheOn() const { return cache_.IsOn(); }
    const ImageCache& Cache() const { return cache_; }

protected:
    // Load through one decoder, or Decode and convert when it sends the caller
    // there: 0 loaded; 1 the decoder failed (the failure callback told);
    // otherwise LoadThroughDecode's result.
    int LoadWithDecoder(ImageDecoder* decoder, const void* data, uint32_t size, ImageTargetRequestFunc target,
                        ImageFailureFunc failure, void* context, bool want8Bit, ImageProgressFunc progress,
                        void* progressContext, const char* path, int32_t* offsetX, int32_t* offsetY,
                        uint8_t** extraData, int32_t* extraSize);
    // Decode, then convert into the caller's target.
    int LoadThroughDecode(const void* data, uint32_t size, ImageDecoder* decoder, ImageTargetRequestFunc target,
                          ImageFailureFunc failure, void* context, bool want8Bit, const char* path, int32_t* offsetX,
                          int32_t* offsetY, uint8_t** extraData, int32_t* extraSize);
    // Builds an image from the blocks a decoder just handed over (both freed on failure).
    static CachedImage* AdoptDecoded(ImageDecoder* decoder, void* info, void* pixels);

    PluginList<ImagePluginTraits> plugins_;
    ImageCache cache_;
};

// The budget the automatic rule gives for a physical memory size in bytes.
uint32_t AutomaticCacheBudget(uint64_t physicalBytes);

extern ImageLoaderManager* gImageLoaderManager;

}  // namespace pmk
