/*
 * Decodes images held in memory through a Susie plug-in module. Bind resolves the module's
 * functions and registers the decoder with the image-loader manager. IsSupported passes the
 * plug-in a probe of the file, and Decode has it produce a header block and a pixel block, which
 * KeepPicture measures against each other before they are stored or handed over.
 */
#include "resources/SpiImageDecoder.h"

#include <cstring>
#include <vector>

#include "resources/ImageLoaderManager.h"

namespace pmk {

namespace {

template <class F>
F Export(platform::HMODULE module, const char* name) {
    return reinterpret_cast<F>(platform::GetProcAddress(module, name));
}

int32_t ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

SpiImageDecoder::~SpiImageDecoder() {
    FreeKeptBlocks();
    // module_ stays null unless Bind succeeded, so a failed binding never frees the module here.
    if (module_) platform::FreeLibrary(module_);
}

int SpiImageDecoder::Bind(ImageLoaderManager* manager, platform::HMODULE module, const char* description) {
    if (!manager) return 4;
    isSupported_ = Export<SpiIsSupportedFunc>(module, "IsSupported");
    getPicture_ = Export<SpiGetPictureFunc>(module, "GetPicture");
    // These two are required. The three looked up next may be missing and are then null.
    if (!isSupported_ || !getPicture_) return -2;
    getPictureInfo_ = Export<SpiGetPictureInfoFunc>(module, "GetPictureInfo");
    getPreview_ = Export<SpiGetPreviewFunc>(module, "GetPreview");
    configurationDlg_ = Export<SpiConfigurationDlgFunc>(module, "ConfigurationDlg");
    type_ = description ? description : "";
    // After a refusal the manager has already released this object, so nothing may touch a member
    // before the return.
    if (manager->RegisterBuiltIn(this, extensions_.c_str(), type_.c_str(), 5, nullptr, nullptr, configurationDlg_) != 0)
        return 8;
    module_ = module;
    return 0;
}

bool SpiImageDecoder::IsSupported(const void* data, uint32_t size, const char* path) {
    if (!isSupported_ || !data) return false;
    // The plug-in may look at the whole probe whatever the file's length.
    std::vector<uint8_t> padded;
    // A 100-byte file is copied in front of 1948 zero bytes, so the plug-in can read 2048 bytes
    // without leaving the buffer.
    if (size < kProbeSize) {
        padded.assign(kProbeSize, 0);
        std::memcpy(padded.data(), data, size);
        data = padded.data();
    }
    return isSupported_(path ? path : "", data) != 0;
}

int SpiImageDecoder::Decode(const void* data, uint32_t size, void** infoOut, void** pixelsOut,
                            ImageProgressFunc progress, void* progressContext) {
    // The two outs go together: both given, or both null to leave the blocks with the decoder.
    if (!data || !getPicture_ || (infoOut == nullptr) != (pixelsOut == nullptr)) return 4;
    // The previous picture goes first, so a decode that fails afterwards leaves no kept blocks.
    FreeKeptBlocks();
    SpiProgressPair pair{progress, progressContext};
    void* info = nullptr;
    void* pixels = nullptr;
    const int r = getPicture_(static_cast<const char*>(data), size, kSpiFromMemory, &info, &pixels, &SpiProgressThunk,
                              reinterpret_cast<intptr_t>(&pair));
    // A plug-in may fail after filling one handle, so both are given back.
    if (r != 0 || !info || !pixels) {
        platform::GlobalFree(info);
        platform::GlobalFree(pixels);
        return 1;
    }
    return KeepPicture(info, pixels, infoOut, pixelsOut);
}

int SpiImageDecoder::KeepPicture(void* info, void* pixels, void** infoOut, void** pixelsOut) {
    // The header is the plug-in's word: check it against the blocks it came with.
    const size_t infoSize = platform::GlobalSize(info);
    const size_t pixelSize = platform::GlobalSize(pixels);
    int64_t pitch = -1, height = 0;
    // 40 bytes is the size of a BITMAPINFOHEADER; in a shorter block the fields read below could
    // lie outside it, and pitch stays -1.
    if (infoSize >= 40) {
        const auto* h = static_cast<const uint8_t*>(info);
        const int64_t width = ReadI32(h + 4);
        height = ReadI32(h + 8);
        const int bitCount = h[14] | h[15] << 8;
        // A negative height marks rows stored top to bottom; only the row count matters here. The
        // 64-bit type keeps the negation of the lowest 32-bit value from overflowing.
        if (height < 0) height = -height;
        if (width > 0 && bitCount > 0 && bitCount <= 32) {
            // Rows are padded to 4 bytes. Ten pixels at 1 bit need (10 + 7) / 8 = 2 bytes, padded
            // to 4; five at 24 bits need 3 * 5 = 15, padded to 16.
            pitch = bitCount < 16 ? (width * bitCount + 7) / 8 : int64_t(bitCount / 8) * width;
            pitch = (pitch + 3) & ~int64_t(3);
        }
    }
    // The negative test must come first, as -1 would turn into a huge number in the unsigned
    // product. The upper limit lets pitch fit the 32-bit pitch_.
    if (pitch < 0 || pitch > INT32_MAX || static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height) > pixelSize) {
        platform::GlobalFree(info);
        platform::GlobalFree(pixels);
        return 3;
    }
    info_ = info;
    pixels_ = pixels;
    pitch_ = static_cast<int32_t>(pitch);
    memorySize_ = static_cast<uint32_t>(pixelSize + infoSize);
    HandOverKeptBlocks(infoOut, pixelsOut);
    return 0;
}

}  // namespace pmk
