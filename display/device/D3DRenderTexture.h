#pragma once
// A small off-screen scene whose picture is mirrored into a Direct3D texture,
// drawn on a quad by its render item. The texture is sized by the device's
// rules, so it may be larger than the picture it holds.
#include <cstdint>

#include "display/device/Canvas.h"
#include "display/device/DeviceResource.h"
#include "display/device/ImageTexture.h"
#include "graphics/DeviceImageSource.h"
#include "resources/ImageBase.h"

namespace pmk {

class Display;

class D3DRenderTexture : public ClipRectImage,
                         public Canvas,
                         public DeviceResource,
                         public DeviceSurfaceImage,
                         public CanvasBackedImage {
public:
    // A null display: the texture display.
    explicit D3DRenderTexture(Display* display = nullptr);
    ~D3DRenderTexture() override;

    // 0; 1 no display; 2 the device has no texture of that format or it cannot be made; 3 a side
    // beyond the device's largest texture, or the picture cannot be made; 4 no memory for the
    // layer or list; 5 the layer refused the picture; 6 anything else. A failure leaves it empty.
    int Create(uint32_t formatCode, int32_t width, int32_t height, int bpp, int layerMode, bool systemMemory);
    // As a render surface presents into its mirror: 0; 1 no texture; -1 nothing to copy.
    int Present(bool dirtyOnly);
    int Recreate(int bpp) override;
    int GetCanvasKind() const override { return 8; }

    uint8_t GetKind() const override { return 8; }
    int GetResourceKind() const override { return 8; }
    // The texture's size; the picture's is GetImageWidth and GetImageHeight.
    int32_t GetWidth() const override { return texture_.GetWidth(); }
    int32_t GetHeight() const override { return texture_.GetHeight(); }
    int32_t GetPitch() const override { return image_.GetPitch(); }
    Rect* GetBounds(Rect* out) const override { return image_.GetClipRect(out); }
    uint8_t* GetBits() const override { return image_.GetBits(); }
    uint8_t* GetRowPointer(int32_t y) const override { return image_.GetRowPointer(y); }
    int SetColorKey(int r, int g, int b) override;
    // The picture's pixel there as the texture's key: 1 outside or without a texture.
    int SetColorKeyFromPixel(int32_t x, int32_t y) override;
    uint32_t GetColorKey() const override { return texture_.GetColorKey(); }
    int ClearColorKey() override;
    // 0 nothing to do or restored; 1 re-creating, 2 presenting, 3 the key by colour, 4 by pixel.
    int Restore(uint8_t onlyIfLost) override;
    uint32_t GetFormatCode() const override { return formatCode_; }
    int32_t GetImageWidth() const override { return image_.GetWidth(); }
    int32_t GetImageHeight() const override { return image_.GetHeight(); }
    long double GetU(int32_t x) const override { return TextureCoordinate(x, GetWidth(), image_.GetWidth()); }
    long double GetV(int32_t y) const override { return TextureCoordinate(y, GetHeight(), image_.GetHeight()); }
    platform::DirectDrawSurface* GetDirectDrawSurface() const override { return texture_.GetDirectDrawSurface(); }
    uint32_t GetSurfaceFormatCode() const override { return formatCode_; }
    ImageSurface* GetCanvasImage() const override {
        return image_.GetBits() ? const_cast<ImageSurface*>(&image_) : nullptr;
    }

    // 0; 1 no display; 2 no such format or the texture cannot be made; 3 a side too large.
    int CreateTexture(uint32_t formatCode, int32_t width, int32_t height, bool systemMemory);

private:
    void ReleaseAll();

    Display* display_ = nullptr;
    ImageTexture texture_;
    uint32_t formatCode_ = 0;
    bool systemMemory_ = false;
    bool dcBacked_ = false;
    int32_t keyPixelX_ = -1, keyPixelY_ = -1;
};

}  // namespace pmk
