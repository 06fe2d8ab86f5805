/*
 * Turns encoded picture bytes into pixels in a caller's buffer or into counted CachedImage
 * objects, and writes pixels back out through a decoder. A load tries the decoder's direct Load
 * first; on -2 it decodes to an intermediate image and converts the rows into the target. GetImage
 * works only with whole images and looks in the cache before it opens a file. Both routes meet in
 * DecodeToCachedImage and share one cache, whose keys are lower-cased paths. Decoders are shared
 * objects that keep the state of their last decode, so offsets and extra data must be fetched
 * before the same decoder is used again.
 */
#include "resources/ImageLoaderManager.h"

#include <cstring>
#include <new>
#include <string>

#include "framework/core/File.h"
#include "framework/core/PathHelpers.h"
#include "platform/core/MemoryStatus.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/files/GlobalMemory.h"
#include "platform/text/ShiftJis.h"
#include "resources/DibRowConvert.h"
#include "resources/FileManager.h"
#include "resources/ImageBase.h"

namespace pmk {

ImageLoaderManager* gImageLoaderManager = nullptr;

namespace {

// Held in 64 bits so that products with a megabyte count are 64-bit too; 4096 times this is 2^32,
// which no longer fits in 32 bits.
constexpr uint64_t kMegabyte = uint64_t{1} << 20;

// The cache compares keys as given and expects lower case, so storing and finding must both pass
// through here or the same path would miss. The key must not be null; callers test that first.
std::string LowerKey(const char* key) {
    std::string lower(key);
    platform::CharLowerA(lower.data());
    return lower;
}

// Stands between a decoder and the caller's target request, so the caller is
// told of a failure only when a target was actually made.
struct TargetRelay {
    ImageTargetRequestFunc target;
    void* context;
    bool requested;
};

uint8_t* RelayTarget(int32_t width, int32_t height, int32_t depth, bool hasAlpha, int32_t* pitchOut,
                     uint32_t** paletteOut, void* context) {
    auto* relay = static_cast<TargetRelay*>(context);
    // Set before the call, so a target that returns null still counts as requested and the failure
    // callback is told.
    relay->requested = true;
    return relay->target(width, height, depth, hasAlpha, pitchOut, paletteOut, relay->context);
}

// If the decoder gave up before asking for a target, the caller has nothing to discard and hears
// only the return code.
void NotifyFailure(ImageFailureFunc failure, const TargetRelay& relay) {
    if (failure != nullptr && relay.requested) {
        failure(relay.context);
    }
}

// Outputs are written only where there is something to deliver. With no extra data its two outs
// keep their old values, so the caller must set them beforehand.
void FillOutputs(ImageDecoder* decoder, int32_t* offsetX, int32_t* offsetY, uint8_t** extraData, int32_t* extraSize) {
    if (offsetX != nullptr) {
        *offsetX = decoder->GetOffsetX();
    }
    if (offsetY != nullptr) {
        *offsetY = decoder->GetOffsetY();
    }
    if (extraData != nullptr && extraSize != nullptr) {
        // The size is read before the block is taken, because taking it over makes the decoder
        // forget the block.
        const int32_t size = decoder->GetExtraDataSize();
        if (size != 0) {
            *extraData = static_cast<uint8_t*>(decoder->GetExtraData(true));
            *extraSize = size;
        }
    }
}

int WriteToFile(const void* bytes, uint32_t count, void* context) {
    // Turns the file's true for success into the 0 for success that ImageWriteFunc expects.
    return static_cast<platform::AtomicFile*>(context)->Write(bytes, count) ? 0 : 1;
}

}  // namespace

// Walks a rising table and takes the first row whose bound is not below the memory size. Bounds
// are inclusive: exactly 128 MB gives a 10 MB budget, one byte more gives 20 MB, and 300 MB falls
// in the 512 row and gives 64 MB. Rows must stay in ascending order, or a later one could never be
// reached.
uint32_t AutomaticCacheBudget(uint64_t physicalBytes) {
    struct Step {
        uint64_t upTo;
        uint32_t budgetMb;
    };
    static constexpr Step kSteps[] = {
        {96 * kMegabyte, 0}, {128 * kMegabyte, 10}, {192 * kMegabyte, 20}, {256 * kMegabyte, 30}, {512 * kMegabyte, 64},
    };
    for (const Step& step : kSteps) {
        if (physicalBytes <= step.upTo) {
            return static_cast<uint32_t>(step.budgetMb * kMegabyte);
        }
    }
    // Anything above the last bound, 512 MB, gets this fixed budget.
    return static_cast<uint32_t>(80 * kMegabyte);
}

ImageLoaderManager::~ImageLoaderManager() {
    // A virtual call made in a destructor runs this class's own version, so an override in a
    // derived class is not used here.
    UnloadAllPlugins();
    cache_.Clear();
}

void ImageLoaderManager::UnregisterPlugin(int32_t typeId) { plugins_.Unregister(typeId); }

void ImageLoaderManager::UnloadAllPlugins() { plugins_.UnloadAll(); }

int ImageLoaderManager::RegisterBuiltIn(ImageDecoder* decoder, const char* extensions, const char* typeString,
                                        int32_t typeId, PluginAssistFunc assist, PluginAssistFunc2 assist2,
                                        PluginConfigDlgFunc configDialog) {
    return plugins_.RegisterBuiltIn(decoder, extensions, typeString, typeId, assist, assist2, configDialog);
}

int ImageLoaderManager::LoadPlugin(const char* path) { return plugins_.LoadPlugin(path); }

int ImageLoaderManager::LoadPluginsInFolder(const char* folder) {
    // The lambda goes through the virtual LoadPlugin, so a derived class that overrides it also
    // sees the modules found in a folder.
    return LoadModulesInFolder(folder, ImagePluginTraits::kPattern,
                               [this](const char* path) { return LoadPlugin(path); });
}

// The first match in list order wins when several decoders accept the same data. The pointer comes
// back without an added claim, so it must not be kept past the plug-in's removal.
ImageDecoder* ImageLoaderManager::FindByContent(const void* data, uint32_t size, const char* path) {
    for (const auto& entry : plugins_.Entries()) {
        if (entry->object->IsSupported(data, size, path)) {
            return entry->object;
        }
    }
    return nullptr;
}

ImageDecoder* ImageLoaderManager::FindByExtension(const char* name, bool forSave) {
    // The filter lets every decoder pass for loading and only those with CanSave for saving.
    return plugins_.FindByExtension(name, [forSave](ImageDecoder* d) { return !forSave || d->CanSave(); });
}

ImageDecoder* ImageLoaderManager::FindByType(int32_t typeId) { return plugins_.FindByType(typeId); }

PluginAssistFunc2 ImageLoaderManager::GetAssistFunc2ByType(int32_t typeId) const {
    return plugins_.GetAssistFunc2ByType(typeId);
}

int ImageLoaderManager::LoadMemory(const void* data, uint32_t size, ImageTargetRequestFunc target,
                                   ImageFailureFunc failure, void* context, bool want8Bit, ImageProgressFunc progress,
                                   void* progressContext, const char* path, int32_t* offsetX, int32_t* offsetY,
                                   uint8_t** extraData, int32_t* extraSize) {
    ImageDecoder* decoder = FindByContent(data, size, path);
    if (decoder == nullptr) {
        return 1;
    }
    return LoadWithDecoder(decoder, data, size, target, failure, context, want8Bit, progress, progressContext, path,
                           offsetX, offsetY, extraData, extraSize);
}

// Result -2 from Load is a request for the fallback, not a failure. Every other non-zero code, a
// cancel included, is reduced to 1.
int ImageLoaderManager::LoadWithDecoder(ImageDecoder* decoder, const void* data, uint32_t size,
                                        ImageTargetRequestFunc target, ImageFailureFunc failure, void* context,
                                        bool want8Bit, ImageProgressFunc progress, void* progressContext,
                                        const char* path, int32_t* offsetX, int32_t* offsetY, uint8_t** extraData,
                                        int32_t* extraSize) {
    TargetRelay relay{target, context, false};
    // The decoder sees the relay only when there is a real target; otherwise it gets null and can
    // tell that no output was given.
    const int result = decoder->Load(data, size, target != nullptr ? &RelayTarget : nullptr, &relay, want8Bit, progress,
                                     progressContext);
    if (result == 0) {
        FillOutputs(decoder, offsetX, offsetY, extraData, extraSize);
        return 0;
    }
    if (result == -2) {
        // The fallback receives the caller's own target and context, not the relay, and keeps its
        // own record of whether the target was requested. It takes no progress callback.
        return LoadThroughDecode(data, size, decoder, target, failure, context, want8Bit, path, offsetX, offsetY,
                                 extraData, extraSize);
    }
    NotifyFailure(failure, relay);
    return 1;
}

int ImageLoaderManager::LoadFile(const char* name, ImageTargetRequestFunc target, ImageFailureFunc failure,
                                 void* context, bool want8Bit, ImageProgressFunc progress, void* progressContext,
                                 int32_t* offsetX, int32_t* offsetY, uint8_t** extraData, int32_t* extraSize) {
    File file;
    if (name == nullptr || file.OpenRead(name) != 0) {
        return -3;
    }
    // The bytes belong to the file object, which therefore has to live until the last decoding
    // attempt below has returned.
    const void* data = file.GetData();
    const uint32_t size = file.GetSize();
    const char* path = file.GetPath();
    // The decoder the name points at first; on any failure, the one that claims the content.
    ImageDecoder* decoder = FindByExtension(name, false);
    if (decoder != nullptr && LoadWithDecoder(decoder, data, size, target, failure, context, want8Bit, progress,
                                              progressContext, path, offsetX, offsetY, extraData, extraSize) == 0) {
        return 0;
    }
    // A wrongly named picture, such as a BMP with another format's extension, is still loaded here
    // by content. The failure callback may already have run for the first attempt, so it has to
    // cope with a second round.
    return LoadMemory(data, size, target, failure, context, want8Bit, progress, progressContext, path, offsetX, offsetY,
                      extraData, extraSize);
}

// Works in three stages: decode to an image, offer it to the cache, convert it into the target.
// Failures before the target is requested only return a code; later ones are thrown as
// EGllErrorCode so that one place notifies the caller and releases the image.
int ImageLoaderManager::LoadThroughDecode(const void* data, uint32_t size, ImageDecoder* decoder,
                                          ImageTargetRequestFunc target, ImageFailureFunc failure, void* context,
                                          bool want8Bit, const char* path, int32_t* offsetX, int32_t* offsetY,
                                          uint8_t** extraData, int32_t* extraSize) {
    if (target == nullptr) {
        return kGllMissingOutput;
    }
    CachedImage* image = DecodeToCachedImage(data, size, decoder, path);
    if (image == nullptr) {
        return 1;
    }
    if (path != nullptr && cache_.IsOn()) {
        // The result is ignored on purpose of the flow: whether or not the cache takes the image,
        // the claim held here keeps it usable for the conversion.
        AddToCache(image, path);
    }
    int code = 0;
    bool requested = false;
    try {
        const BitmapInfoHeader header = ReadBitmapInfoHeader(image->Info());
        const Rect rect{0, 0, image->Width(), image->Height()};
        const bool hasAlpha = header.bitCount == 32;
        int32_t pitch = 0;
        if (want8Bit) {
            const uint32_t colours = DibColorCount(header);
            uint32_t* palette = nullptr;
            // Marked before the call so that a null return is also followed by the failure
            // callback.
            requested = true;
            // The target is asked for a palette only when the image has a colour table; otherwise
            // the palette argument is null.
            uint8_t* bits =
                target(rect.right, rect.bottom, 8, hasAlpha, &pitch, colours != 0 ? &palette : nullptr, context);
            if (bits == nullptr) {
                throw kGllNoMemory;
            }
            if (palette != nullptr) {
                // The colour table follows the 40-byte header, four bytes an entry, so 16 colours
                // copy 64 bytes. Entries beyond the count keep what the target put there.
                std::memcpy(palette, static_cast<const uint8_t*>(image->Info()) + 40, colours * 4);
            }
            // The same rectangle serves as source and destination, so the whole image is converted
            // without scaling or cropping.
            if (!ConvertDibRows8(bits, &rect, pitch, image->Info(), image->Pixels(), image->Pitch(), &rect)) {
                throw kGllRowConversionFailed;
            }
        } else {
            requested = true;
            uint8_t* bits = target(rect.right, rect.bottom, 32, hasAlpha, &pitch, nullptr, context);
            if (bits == nullptr) {
                throw kGllNoMemory;
            }
            // The two converters must share one signature, since the choice between them is made
            // through a function pointer.
            const auto convert = header.bitCount == 32 ? &ConvertDibRowsOpaque32 : &ConvertDibRows32;
            if (!convert(bits, &rect, pitch, image->Info(), image->Pixels(), image->Pitch(), &rect)) {
                throw kGllRowConversionFailed;
            }
        }
        if (offsetX != nullptr) {
            *offsetX = image->GetOffsetX();
        }
        if (offsetY != nullptr) {
            *offsetY = image->GetOffsetY();
        }
        const int32_t extra = image->GetExtraDataSize();
        if (extraData != nullptr && extraSize != nullptr && extra != 0) {
            // A shared image, for instance one the cache has just claimed, must keep its extra
            // data for later users, so the caller gets a copy. An unshared one is about to be
            // released and can give its block away.
            if (image->IsShared()) {
                auto* copy = new uint8_t[static_cast<size_t>(extra)];
                std::memcpy(copy, image->GetExtraData(false), static_cast<size_t>(extra));
                *extraData = copy;
            } else {
                *extraData = image->GetExtraData(true);
            }
            *extraSize = extra;
        }
    } catch (EGllErrorCode thrown) {
        code = thrown;
    } catch (...) {
        // Catches whatever is not one of the codes, such as a failed allocation of the copy above,
        // so the failure callback and the release below still happen.
        code = kGllOtherFailure;
    }
    if (code != 0 && requested && failure != nullptr) {
        failure(context);
    }
    // Drops the claim from decoding on success and failure alike. A cached image lives on through
    // the cache's claim.
    image->Release();
    return code;
}

// Takes ownership of both blocks at once: they end up in the returned image or are freed here, so
// the caller must not touch them again.
CachedImage* ImageLoaderManager::AdoptDecoded(ImageDecoder* decoder, void* info, void* pixels) {
    // A plug-in's blocks are checked against their own header before anything reads them.
    bool sound = info != nullptr && pixels != nullptr && platform::GlobalSize(info) >= sizeof(BitmapInfoHeader);
    if (sound) {
        const BitmapInfoHeader h = ReadBitmapInfoHeader(info);
        // A negative height marks rows stored top-down. It is widened before the sign changes,
        // because the lowest 32-bit value has no positive 32-bit counterpart.
        const int64_t rows = h.height < 0 ? -int64_t{h.height} : int64_t{h.height};
        // Bits are rounded up to whole bytes: 10 pixels at 1 bit give 17 / 8 = 2, and 5 pixels at
        // 24 bits give 127 / 8 = 15.
        const int64_t rowBytes = (int64_t{h.width} * h.bitCount + 7) / 8;
        uint64_t tableBytes = uint64_t{DibColorCount(h)} * 4;
        if (h.bitCount == 16 && h.compression == kBiBitfields) {
            // 16-bit images with bit fields carry three 4-byte colour masks after the header in
            // place of a palette.
            tableBytes = 12;
        }
        const int64_t pitch = decoder->Pitch();
        // The decoder's pitch must cover a row, and pitch times rows must fit the real pixel
        // block. At 100 x 50 and 24 bits a row needs 300 bytes, so with that pitch the block must
        // hold at least 15000. The info block must likewise hold the header and its table.
        sound = h.width > 0 && rows > 0 && rows <= kMaxImageBytes && pitch >= rowBytes &&
                pitch * rows <= kMaxImageBytes && static_cast<uint64_t>(pitch * rows) <= platform::GlobalSize(pixels) &&
                sizeof(BitmapInfoHeader) + tableBytes <= platform::GlobalSize(info);
    }
    if (!sound) {
        platform::GlobalFree(info);
        platform::GlobalFree(pixels);
        return nullptr;
    }
    auto* image = new (std::nothrow) CachedImage(info, pixels, decoder->MemorySize(), decoder->Pitch());
    // When the allocation fails no constructor has run, so the blocks still belong to this
    // function.
    if (image == nullptr) {
        platform::GlobalFree(info);
        platform::GlobalFree(pixels);
    }
    return image;
}

CachedImage* ImageLoaderManager::DecodeToCachedImage(const void* data, uint32_t size, ImageDecoder* decoder,
                                                     const char* path) {
    if (decoder == nullptr) {
        decoder = FindByContent(data, size, path);
        if (decoder == nullptr) {
            return nullptr;
        }
    }
    void* info = nullptr;
    void* pixels = nullptr;
    // Both outs are given, so a successful decode hands its blocks over instead of keeping them.
    // No progress callback is passed.
    if (decoder->Decode(data, size, &info, &pixels, nullptr, nullptr) != 0) {
        return nullptr;
    }
    CachedImage* image = AdoptDecoded(decoder, info, pixels);
    if (image == nullptr) {
        return nullptr;
    }
    // Offsets and extra data are not in the two blocks; they are copied from the decoder while it
    // still describes this picture.
    image->SetOffset(decoder->GetOffsetX(), decoder->GetOffsetY());
    const int32_t extra = decoder->GetExtraDataSize();
    if (extra != 0) {
        // The block moves from decoder to image without a copy; the decoder forgets it.
        image->SetExtraData(static_cast<uint8_t*>(decoder->GetExtraData(true)), extra);
    }
    return image;
}

// With the cache on, the name is resolved to a full path first, so different spellings of one file
// share an entry. A hit returns without opening the file.
CachedImage* ImageLoaderManager::GetImage(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    const bool cacheOn = cache_.IsOn();
    std::string key;
    if (cacheOn) {
        if (gFileManager == nullptr) {
            return nullptr;
        }
        char resolved[FileManager::kPathSize];
        // Only results above 0 count as failure here; 0 and negative values go on to the lookup.
        if (gFileManager->ResolveFile(resolved, name, nullptr) > 0) {
            return nullptr;
        }
        key = LowerKey(resolved);
        CacheNode* node = cache_.Lookup(key.c_str(), HashPathKey(key.c_str()));
        if (node != nullptr && node->value != nullptr) {
            // The cache keeps its own claim, so the caller needs another; without it a later
            // eviction could destroy the image in use.
            node->value->AddRef();
            return node->value;
        }
    }
    File file;
    if (file.OpenRead(name) != 0) {
        return nullptr;
    }
    const void* data = file.GetData();
    const uint32_t size = file.GetSize();
    CachedImage* image = nullptr;
    if (ImageDecoder* decoder = FindByExtension(name, false)) {
        image = DecodeToCachedImage(data, size, decoder, file.GetPath());
    }
    if (image == nullptr) {
        // Passing no decoder makes the content decide, both for unknown extensions and after the
        // named decoder failed.
        image = DecodeToCachedImage(data, size, nullptr, file.GetPath());
    }
    // The first flag proves that the key was filled in; the second test covers a cache switched
    // off since then. The caller keeps the claim from decoding, and the cache adds its own.
    if (image != nullptr && cacheOn && cache_.IsOn()) {
        cache_.Store(key.c_str(), image);
    }
    return image;
}

int ImageLoaderManager::SaveFile(const char* name, int32_t mode, const void* pixels, int32_t width, int32_t height,
                                 int32_t bitDepth, int32_t pitch, const uint32_t* palette, int32_t typeId,
                                 ImageProgressFunc progress, void* progressContext) {
    // A non-zero type id overrides the extension, and CanSave is not asked on that path; a decoder
    // that cannot write answers through its Save code.
    ImageDecoder* decoder = typeId != 0 ? FindByType(typeId) : FindByExtension(name, true);
    if (decoder == nullptr) {
        return 1;
    }
    char path[kMaxPath];
    platform::AtomicFile file;
    if (name == nullptr || JoinPath(path, sizeof path, name, nullptr) == 0 || !file.Begin(path)) {
        return -3;
    }
    // An unfinished or failed picture never replaces the one already there.
    const int result = decoder->Save(mode, pixels, width, height, bitDepth, pitch, &WriteToFile, &file, palette,
                                     progress, progressContext);
    if (result != 0) {
        return result;
    }
    // Commit comes only after the decoder reports success, and a failed commit gives the same -3
    // as a file that could not be begun.
    return file.Commit() ? 0 : -3;
}

uint32_t ImageLoaderManager::SetCacheBudget(int32_t megabytes) {
    platform::MEMORYSTATUS status;
    platform::GlobalMemoryStatus(&status);
    uint64_t budget = 0;
    if (megabytes < 0) {
        budget = AutomaticCacheBudget(status.dwTotalPhys);
    } else {
        budget = static_cast<uint64_t>(megabytes) * kMegabyte;
        // Only an explicit request is capped: asking for 512 on a machine with 512 MB gives 256
        // MB.
        if (budget > status.dwTotalPhys / 2) {
            budget = status.dwTotalPhys / 2;
        }
    }
    // Clamped before the narrowing cast: 4096 MB is exactly 2^32, which would be cut to 0 and
    // switch the cache off.
    if (budget > UINT32_MAX) {
        budget = UINT32_MAX;
    }
    cache_.SetBudget(static_cast<uint32_t>(budget));
    return cache_.Budget();
}

int ImageLoaderManager::AddToCache(CachedImage* image, const char* key) {
    if (image == nullptr || key == nullptr) {
        return 1;
    }
    if (!cache_.IsOn()) {
        return 2;
    }
    const int result = cache_.Store(LowerKey(key).c_str(), image);
    // Only the cache's no-memory code is translated; 0 and -1 pass through unchanged.
    return result == -2 ? 6 : result;
}

// The key is lower-cased but not resolved, so it must already be the full path under which the
// image was stored. A hit also makes the entry the most recent one.
CachedImage* ImageLoaderManager::FindCachedImage(const char* key) {
    if (key == nullptr || !cache_.IsOn()) {
        return nullptr;
    }
    const std::string lower = LowerKey(key);
    CacheNode* node = cache_.Lookup(lower.c_str(), HashPathKey(lower.c_str()));
    if (node == nullptr || node->value == nullptr) {
        return nullptr;
    }
    node->value->AddRef();
    return node->value;
}

int ImageLoaderManager::PreloadImage(const char* name) {
    if (!cache_.IsOn()) {
        return 1;
    }
    CachedImage* image = GetImage(name);
    if (image == nullptr) {
        return 2;
    }
    // Gives back the claim GetImage made for its caller; a stored image stays alive through the
    // cache's claim.
    image->Release();
    return 0;
}

}  // namespace pmk
