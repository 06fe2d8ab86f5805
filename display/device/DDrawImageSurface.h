#pragma once
// An image held in a DirectDraw surface of the resource display instead of in
// program memory. Render items blit it to the back surface; after the device
// lost its surfaces it makes itself again and reloads what it showed: the
// file, the bytes it was loaded from, or the colour it was cleared to.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/device/Direct3DDevice.h"
#include "graphics/DeviceImageSource.h"
#include "graphics/DevicePixelFormat.h"
#include "resources/ImageBase.h"

namespace pmk {

class CachedImage;
class DibSurface;
class Display;

// The bytes a device image is loaded from: a decoded image found in the cache, or the file's
// (or the caller's) bytes. Shared by the device images that load files.
struct DeviceImageData {
    ~DeviceImageData();
    CachedImage* decoded = nullptr;  // one claim held
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    std::string cacheKey;  // the resolved name a decoded image is cached under; empty: none
    std::shared_ptr<void> file;
    // Rows a run-length picture's stream writes, from the bottom; -1: any row may hold data.
    int64_t writtenRows = -1;

    // 0 ok; missing when there is neither name nor bytes or the file cannot be read.
    int Acquire(const char* name, const void* data, uint32_t dataSize, int missing);
    // Decodes the bytes (cached under the name when one was given); false when nothing decodes them.
    bool Decode(const char* name);
    // A run-length file may claim a huge picture yet write a few rows: its stream is checked and
    // measured before a surface that size is made. False for a broken stream or a picture no
    // surface could hold; other data passes unmeasured.
    bool MeasureRunLength();
};

class DDrawImageSurface : public ClipRectImage, public virtual TextureSurfaceSource, public DeviceSurfaceImage {
public:
    // A non-null display becomes the resource display.
    explicit DDrawImageSurface(Display* display = nullptr);
    ~DDrawImageSurface() override;

    uint8_t GetKind() const override { return 0; }
    uint8_t* GetBits() const override { return nullptr; }
    uint8_t* GetRowPointer(int32_t) const override { return nullptr; }
    // 0 ok, 1 no surface, 2 no pixel-format description, 3 the surface refused the key.
    int SetColorKey(int r, int g, int b) override;
    // 0 ok, 1 no pixel there, 2 the surface refused the key.
    int SetColorKeyFromPixel(int32_t x, int32_t y) override;
    // The key in the surface's pixel format; kNoColorKey for none.
    uint32_t GetColorKey() const override { return keyValue_; }
    // 0 ok, 1 no surface, 2 the call failed.
    int ClearColorKey() override;
    // 0 nothing to do or restored; 1 reloading failed (2 no memory for the name), 3 re-creating,
    // 4 refilling the clear colour, 5 setting the key again, 6 the key pixel again.
    int Restore(uint8_t afterLoss) override;
    platform::DirectDrawSurface* GetDirectDrawSurface() const override { return surface_; }

    void Release();
    // 0 ok; 1 no display, a size not positive, or a texture without a format; 2 the display has
    // no DirectDraw object; 3 the surface cannot be made; 4 its description cannot be read.
    int Create(int32_t width, int32_t height, bool systemMemory, bool asTexture, const platform::DDPIXELFORMAT* format);
    // From the named file or, without a name, the bytes. 0 ok; 1 nothing to load or the file
    // cannot be read; 2 no image loader or the data does not decode; 3 the surface cannot be
    // made; 4 it cannot be locked; 5 its format takes no converted rows; 6 anything else.
    int Load(const char* name, const void* data, uint32_t size, bool systemMemory);
    // Fills the whole surface; it no longer shows its file. 0 ok, 1 no surface, 2 the fill failed.
    int Clear(int r, int g, int b);
    // The pixel in the surface's format (colour bits only); -1 outside, without a surface or lock.
    int32_t GetPixel(int32_t x, int32_t y) const;
    // A memory image's pixels to (x, y) within the clip rect. 0 copied or nothing to copy; 1 no
    // surface or no image pixels; 2 the lock failed or no palette could be made.
    int CopyFromImage(DibSurface* image, int32_t x, int32_t y, const Rect* sourceRect,
                      platform::DDSURFACEDESC2* locked);

    uint32_t FormatCode() const { return formatCode_; }
    uint32_t GetSurfaceFormatCode() const override { return formatCode_; }
    const PixelFormatInfo& FormatInfo() const { return formatInfo_; }
    const char* FileName() const { return fileName_.empty() ? nullptr : fileName_.c_str(); }
    bool LoadedFromMemory() const { return !memoryCopy_.empty(); }
    int32_t KeyPixelX() const { return keyPixelX_; }
    int32_t KeyPixelY() const { return keyPixelY_; }
    int32_t ClearColour() const { return clearColour_; }
    bool SystemMemory() const { return systemMemory_ != 0; }
    bool InVideoMemory() const { return inVideoMemory_ != 0; }
    // 0x00RRGGBB of the key set by colour; kNoColorKey for none.
    uint32_t KeyColour() const { return colorKey_; }
    // A decoded image of the surface's size into it (writtenRows as for CopyFromDecoded): 0 ok,
    // 4 the lock failed, 5 the format takes no converted rows.
    int CopyFromDecodedImage(const CachedImage* image, int64_t writtenRows = -1) {
        return CopyFromDecoded(image, writtenRows);
    }

protected:
    // Copies a decoded image of this surface's size into it. 0 ok, 4 the lock failed, 5 the format
    // takes no converted rows. writtenRows, when not negative, says that only the image's bottom
    // rows hold anything but colour index 0 (a run-length stream wrote no more).
    int CopyFromDecoded(const CachedImage* image, int64_t writtenRows = -1);
    // The OZG picture unpacked straight into the locked surface, when its format and pitch allow;
    // -1 when they do not (the loader decodes it then). 0 ok, 2 the streams are broken, 4 no lock.
    int UnpackOzg(const uint8_t* data, uint32_t size, bool opaqueAlpha, bool withAlpha);
    void ForgetSource();

    Display* display_ = nullptr;
    platform::DirectDrawSurface* surface_ = nullptr;
    std::string fileName_;
    std::vector<uint8_t> memoryCopy_;  // the bytes a surface loaded from memory reloads from
    uint32_t formatCode_ = 0;
    PixelFormatInfo formatInfo_;
    int32_t keyPixelX_ = -1;
    int32_t keyPixelY_ = -1;
    uint32_t keyValue_ = kNoColorKey;
    int32_t clearColour_ = -1;
    uint8_t systemMemory_ = 0;
    uint8_t inVideoMemory_ = 0;
    uint8_t asTexture_ = 0;

private:
    int LoadOnce(const char* name, const void* data, uint32_t size, bool systemMemory);
};

// The DirectDraw surface an image shows through (device images only); null otherwise.
platform::DirectDrawSurface* DeviceSurfaceOf(const ImageBase* image);

}  // namespace pmk
