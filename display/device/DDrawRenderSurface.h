#pragma once
// A small off-screen scene: a canvas (memory picture, its own layer and
// overlay list, transitions) whose picture is mirrored into a DirectDraw
// off-screen surface the render items can blit. Drawables go into its layer
// as into the screen's; each frame its item brings the mirror up to date.
#include <cstdint>

#include "display/device/Canvas.h"
#include "graphics/DeviceImageSource.h"
#include "resources/ImageBase.h"

namespace pmk {

class Display;

class DDrawRenderSurface : public ClipRectImage, public Canvas, public DeviceSurfaceImage, public CanvasBackedImage {
public:
    // A null display: the resource display.
    explicit DDrawRenderSurface(Display* display = nullptr);
    ~DDrawRenderSurface() override;

    // layerMode 0 none, 1 a layer, 2 a layer and an overlay list. 0; 1 no display; 2 the surface
    // cannot be made; 3 nor the picture; 4 no memory for the layer or list; 5 the layer refused
    // the picture; 6 anything else. A failure leaves the target empty.
    int Create(int32_t width, int32_t height, int bpp, int layerMode);
    // The picture into the mirror: the transition frame while one runs, the layer's dirty
    // bands, or the picture's own dirty rects (all of it without dirtyOnly). 0; 1 no surface;
    // -1 nothing to copy (no layer and nothing drawn); 2 or more the copy's failure.
    int Present(bool dirtyOnly);
    // The picture again at the same size in another depth: 1 no surface, 2 it failed (all released).
    int Recreate(int bpp) override;
    int GetCanvasKind() const override { return 7; }

    uint8_t GetKind() const override { return 7; }
    int32_t GetWidth() const override { return image_.GetWidth(); }
    int32_t GetHeight() const override { return image_.GetHeight(); }
    int32_t GetPitch() const override { return image_.GetPitch(); }
    Rect* GetBounds(Rect* out) const override { return image_.GetClipRect(out); }
    uint8_t* GetBits() const override { return image_.GetBits(); }
    uint8_t* GetRowPointer(int32_t y) const override { return image_.GetRowPointer(y); }
    // 0; 1 no surface; 2 its format cannot be read; 3 the surface refused the key.
    int SetColorKey(int r, int g, int b) override;
    // 1 no surface or outside the picture; else SetColorKey's code for the picture's pixel there.
    int SetColorKeyFromPixel(int32_t x, int32_t y) override;
    // 0 also without a key; 1 no surface; 2 the surface refused.
    int ClearColorKey() override;
    // 0 nothing to do or restored; 1 re-creating the surface, 2 presenting, 3 the key failed.
    int Restore(uint8_t onlyIfLost) override;

    platform::DirectDrawSurface* GetDirectDrawSurface() const override { return surface_; }
    uint32_t GetSurfaceFormatCode() const override { return formatCode_; }
    // Memory images copy from the picture, not from the mirror.
    ImageSurface* GetCanvasImage() const override {
        return image_.GetBits() ? const_cast<ImageSurface*>(&image_) : nullptr;
    }
    bool DcBacked() const { return dcBacked_; }

private:
    // 0; 1 no DirectDraw; 2 the surface cannot be made.
    int CreateSurface(int32_t width, int32_t height);
    void ReleaseAll();

    Display* display_ = nullptr;
    platform::DirectDrawSurface* surface_ = nullptr;
    uint32_t formatCode_ = 0;
    bool dcBacked_ = false;
    int32_t keyR_ = -1, keyG_ = -1, keyB_ = -1;  // the key by colour, for restoring
};

}  // namespace pmk
