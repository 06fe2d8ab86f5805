#pragma once
// A picture loaded into a Direct3D texture of the texture display, sized by
// the device's rules (powers of two, square, minimum and maximum), so the
// texture may be larger or smaller than the picture it holds.
#include <cstdint>

#include "display/device/DDrawImageSurface.h"
#include "display/device/DeviceResource.h"

namespace pmk {

class ImageTexture : public DDrawImageSurface, public DeviceResource {
public:
    // A non-null display becomes the texture display.
    explicit ImageTexture(Display* display = nullptr);

    uint8_t GetKind() const override { return 2; }
    int GetResourceKind() const override { return 2; }
    int32_t GetWidth() const override { return width_; }
    int32_t GetHeight() const override { return height_; }
    int SetColorKey(int r, int g, int b) override { return DDrawImageSurface::SetColorKey(r, g, b); }
    int SetColorKeyFromPixel(int32_t x, int32_t y) override { return DDrawImageSurface::SetColorKeyFromPixel(x, y); }
    uint32_t GetColorKey() const override { return DDrawImageSurface::GetColorKey(); }
    int ClearColorKey() override { return DDrawImageSurface::ClearColorKey(); }
    uint32_t GetFormatCode() const override { return formatCode_; }
    int32_t GetImageWidth() const override { return imageWidth_; }
    int32_t GetImageHeight() const override { return imageHeight_; }
    long double GetU(int32_t x) const override { return TextureCoordinate(x, width_, imageWidth_); }
    long double GetV(int32_t y) const override { return TextureCoordinate(y, height_, imageHeight_); }
    platform::DirectDrawSurface* GetDirectDrawSurface() const override { return surface_; }
    // 0 nothing to do or reloaded; 1 reloading failed (a texture loaded from memory cannot be),
    // 5 the key could not be set again, 6 the key pixel.
    int Restore(uint8_t afterLoss) override;

    void Release();
    // 0 ok; 1 no texture display; 2 the device has no format of that code; 3 nothing to load or
    // the file cannot be read; 4 no image loader or the data does not decode; 5 the texture
    // cannot be made; 6 nor locked; 7 the staging surface cannot be made; 8 rows not copied;
    // 9 the scaling Blt failed; 10 anything else.
    int Load(uint32_t formatCode, const char* name, const void* data, uint32_t size, bool systemMemory);

private:
    int LoadOnce(uint32_t formatCode, const char* name, const void* data, uint32_t size, bool systemMemory);

    Display* textureDisplay_ = nullptr;
    int32_t imageWidth_ = 0;
    int32_t imageHeight_ = 0;
};

}  // namespace pmk
