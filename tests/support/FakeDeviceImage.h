#pragma once
// Device items for the transition patterns (kinds 0 and 1) over surfaces of
// the DirectDraw stand-in, and the coordinate code of the pattern sources.
// Free of the test framework, so the fuzz targets take it too.
#include <cstdint>

#include "effects/patterns/PatternDrawTarget.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/SurfaceState.h"

namespace pmk::testsupport {

// A source pixel codes its x in bits 12-23 and its y in bits 0-11, opaque.
inline uint32_t CoordinatePixel(int32_t x, int32_t y) {
    return 0xFF000000u | (static_cast<uint32_t>(x & 0xFFF) << 12) | static_cast<uint32_t>(y & 0xFFF);
}

// A device item (kind 0 or 1) over a surface of the DirectDraw stand-in.
class FakeDeviceImage : public ImageBase, public DeviceSurfaceImage {
public:
    FakeDeviceImage(platform::DirectDraw* dd, int32_t w, int32_t h, uint8_t kind = 0,
                    platform::SurfaceFormat format = platform::SurfaceFormat::X8R8G8B8)
        : kind_(kind) {
        platform::DDSURFACEDESC2 desc{};
        desc.dwFlags = platform::DDSD_WIDTH | platform::DDSD_HEIGHT | platform::DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<uint32_t>(w);
        desc.dwHeight = static_cast<uint32_t>(h);
        desc.ddpfPixelFormat = platform::PixelFormatOf(format);
        desc.ddsCaps.dwCaps = platform::DDSCAPS_OFFSCREENPLAIN;
        // A refused surface leaves GetSurface null, which the patterns answer with 1.
        dd->CreateSurface(&desc, &surface_, nullptr);
        width_ = w;
        height_ = h;
        clip_ = Rect{0, 0, w, h};
    }
    ~FakeDeviceImage() override {
        if (surface_) surface_->Release();
    }
    FakeDeviceImage(const FakeDeviceImage&) = delete;
    FakeDeviceImage& operator=(const FakeDeviceImage&) = delete;

    platform::DirectDrawSurface* GetDirectDrawSurface() const override { return surface_; }
    uint32_t GetSurfaceFormatCode() const override { return formatCode; }
    platform::DirectDrawSurface* GetSurface() const { return surface_; }
    uint8_t GetKind() const override { return kind_; }
    uint8_t* GetBits() const override { return nullptr; }
    uint8_t* GetRowPointer(int32_t) const override { return nullptr; }
    int SetColorKey(int, int, int) override { return 1; }
    int SetColorKeyFromPixel(int32_t, int32_t) override { return 1; }
    int ClearColorKey() override {
        colorKey_ = kNoColorKey;
        return 1;
    }
    int Restore(uint8_t) override { return 0; }
    bool SetClipRect(const Rect* rect) override {
        clip_ = rect ? *rect : Rect{0, 0, width_, height_};
        return true;
    }
    bool ClipToClipRect(Rect*) const override { return true; }

    // The raw key the surface's blits skip, and the item's key with it.
    void SetKey(uint32_t raw) {
        platform::DDCOLORKEY key{raw, raw};
        surface_->SetColorKey(platform::DDCKEY_SRCBLT, &key);
        colorKey_ = raw;
    }
    platform::SurfaceState& State() { return surface_->State(); }
    uint32_t Get(int32_t x, int32_t y) { return State().Get(x, y); }
    void Put(int32_t x, int32_t y, uint32_t raw) { State().Put(x, y, raw); }
    void Fill(uint32_t raw) {
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x) Put(x, y, raw);
    }
    void FillCoordinates() {
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x) Put(x, y, CoordinatePixel(x, y) & 0xFFFFFF);
    }

    uint32_t formatCode = 32;  // X8R8G8B8

private:
    platform::DirectDrawSurface* surface_ = nullptr;
    uint8_t kind_;
};

}  // namespace pmk::testsupport
