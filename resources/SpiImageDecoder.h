#pragma once
// A Susie image plug-in ("00IN") as an image decoder of the image-loader
// manager: it decodes from memory into a BITMAPINFO block and pixel rows.
#include <string>

#include "platform/core/Module.h"
#include "resources/ImageDecoder.h"
#include "resources/SusiePluginApi.h"

namespace pmk {

class ImageLoaderManager;

class SpiImageDecoder : public ImageDecoder {
public:
    // extensions: the "JPG\0JPEG\0\0" list, copied.
    explicit SpiImageDecoder(const std::string& extensions) : extensions_(extensions) {}
    ~SpiImageDecoder() override;

    // 0; 4 no manager; -2 IsSupported or GetPicture missing; 8 registration
    // failed (the manager released this decoder). On success the decoder owns the module.
    int Bind(ImageLoaderManager* manager, platform::HMODULE module, const char* description);

    bool IsSupported(const void* data, uint32_t size, const char* path) override;
    int Load(const void*, uint32_t, ImageTargetRequestFunc, void*, bool, ImageProgressFunc, void*) override {
        return kGllNotSupported;
    }
    // 0; 4 no data (or one out alone); 1 GetPicture failed; 3 the blocks do not hold the picture they describe.
    int Decode(const void* data, uint32_t size, void** infoOut, void** pixelsOut, ImageProgressFunc progress,
               void* progressContext) override;
    int Save(int32_t, const void*, int32_t, int32_t, int32_t, int32_t, ImageWriteFunc, void*, const uint32_t*,
             ImageProgressFunc, void*) override {
        return kGllNotSupported;
    }

    const std::string& TypeString() const { return type_; }

    static constexpr size_t kProbeSize = 2048;

private:
    // Keeps the plug-in's blocks (freeing both on 3) and hands them over when outs are given.
    int KeepPicture(void* info, void* pixels, void** infoOut, void** pixelsOut);

    platform::HMODULE module_ = nullptr;
    std::string type_;
    std::string extensions_;
    SpiIsSupportedFunc isSupported_ = nullptr;
    SpiGetPictureFunc getPicture_ = nullptr;
    SpiGetPictureInfoFunc getPictureInfo_ = nullptr;
    SpiGetPreviewFunc getPreview_ = nullptr;
    SpiConfigurationDlgFunc configurationDlg_ = nullptr;
};

}  // namespace pmk
