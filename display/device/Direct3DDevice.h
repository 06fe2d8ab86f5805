#pragma once
// The Direct3D layer of the display: one device on a render surface, its caps
// and texture formats, and a cache of render and texture-stage states so that
// a state reaches the device only when its value changes.
#include <cstdint>
#include <memory>

#include "display/device/DirectDrawDevice.h"
#include "platform/ddraw/Direct3D.h"

namespace pmk {

// What a texture resource offers the device: the surface to bind (null when it has none).
class TextureSurfaceSource {
public:
    virtual ~TextureSurfaceSource() = default;
    virtual platform::DirectDrawSurface* GetDirectDrawSurface() const = 0;
};

class Direct3DDevice : public DirectDrawDevice {
public:
    Direct3DDevice();
    ~Direct3DDevice() override;

    // 0 ok, -1 the device was made but its z-buffer was not, 1 no DirectDraw object or surface,
    // 2 no IDirect3D7, 3 the device cannot be made, 4 its caps cannot be read, 5 the viewport failed.
    int CreateDevice(platform::DirectDrawSurface* target, const platform::RECT* screen, bool withZBuffer);
    // 0 ok (or no z-buffer needed), 1 no IDirect3D7 or surface, 2 no format of that depth (0: the
    // surface's), 3 no DirectDraw object, 4 the z-buffer surface cannot be made.
    int CreateZBuffer(platform::DirectDrawSurface* target, int depth);
    void ReleaseDevice();
    // The device's format for a pixel-format code 4..256; null when it has none.
    const platform::DDPIXELFORMAT* GetTextureFormat(uint32_t code) const;

    // Each: 0 ok, 1 no device, 2 the device refused (the cache keeps the old value).
    int SetCullMode(uint8_t v);
    int SetShadeMode(uint8_t v);
    int SetColorKeyEnable(uint8_t v);
    int SetAlphaBlendEnable(uint8_t v);
    int SetSrcBlend(uint8_t v);
    int SetDestBlend(uint8_t v);
    int SetAlphaTestEnable(uint8_t v);
    int SetTextureFactor(int32_t v);
    int SetColorOp(uint8_t v);
    int SetColorArg1(uint8_t v);
    int SetColorArg2(uint8_t v);
    int SetAlphaOp(uint8_t v);
    int SetAlphaArg1(uint8_t v);
    int SetAlphaArg2(uint8_t v);
    int SetAlphaRef(uint8_t v);
    int SetAlphaFunc(uint8_t v);
    // 1 also when the texture has no surface.
    int SetTexture(const TextureSurfaceSource* texture);
    // Sends every cached state again, then binds the texture again; the last failure or 0.
    int ReapplyRenderStates();

    platform::Direct3DDevice* GetDevice() const { return device_; }
    platform::DirectDrawSurface* GetZBuffer() const { return zBuffer_; }
    uint8_t ZBufferDepth() const { return zBufferDepth_; }
    uint32_t SupportedTextureFormats() const { return supportedTextureFormats_; }
    uint8_t CanDrawTlVertex() const { return tlVertex_; }
    uint8_t CanAlphaGouraud() const { return alphaGouraud_; }
    uint8_t CanAlphaTest() const { return alphaTest_; }
    uint8_t ZBufferless() const { return zBufferless_; }
    uint16_t MaxTextureBlendStages() const { return maxBlendStages_; }
    uint32_t TriangleTextureCaps() const { return triTextureCaps_; }
    uint32_t MinTextureWidth() const { return minTextureWidth_; }
    uint32_t MinTextureHeight() const { return minTextureHeight_; }
    uint32_t MaxTextureWidth() const { return maxTextureWidth_; }
    uint32_t MaxTextureHeight() const { return maxTextureHeight_; }

private:
    enum Slot {
        kCull,
        kShade,
        kColorKey,
        kAlphaBlend,
        kSrcBlend,
        kDestBlend,
        kAlphaTest,
        kColorOp,
        kColorArg1,
        kColorArg2,
        kAlphaOp,
        kAlphaArg1,
        kAlphaArg2,
        kAlphaRef,
        kAlphaFunc,
        kTextureFactor,
        kSlots
    };
    int SetState(Slot slot, uint32_t value);
    void EmptyCache();
    void ReadCaps(const platform::D3DDEVICEDESC7& desc);
    bool CreateChosenDevice(platform::DirectDrawSurface* target);
    static platform::HRESULT TextureFormatEnumCallback(platform::DDPIXELFORMAT* format, void* self);

    platform::Direct3D* d3d_ = nullptr;
    platform::Direct3DDevice* device_ = nullptr;
    platform::DirectDrawSurface* zBuffer_ = nullptr;
    std::unique_ptr<platform::DDPIXELFORMAT> textureFormats_[7];
    uint8_t tlVertex_ = 0;
    uint8_t alphaGouraud_ = 0;
    uint8_t alphaTest_ = 0;
    uint8_t zBufferless_ = 0;
    uint16_t maxBlendStages_ = 0;
    uint32_t triTextureCaps_ = 0;
    uint32_t textureOpCaps_ = 0;
    uint32_t srcBlendCaps_ = 0;
    uint32_t destBlendCaps_ = 0;
    uint32_t minTextureWidth_ = 0;
    uint32_t minTextureHeight_ = 0;
    uint32_t maxTextureWidth_ = 0;
    uint32_t maxTextureHeight_ = 0;
    uint32_t supportedTextureFormats_ = 0;
    uint8_t zBufferDepth_ = 0;
    uint32_t cache_[kSlots] = {};
    const TextureSurfaceSource* bound_ = nullptr;  // not owned
};

}  // namespace pmk
