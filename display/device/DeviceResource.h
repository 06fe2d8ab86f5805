#pragma once
// What texture-like device resources offer the render items that draw them:
// the texture surface and its format, the size of the picture they hold and
// the mapping of picture positions to texture coordinates.
#include <cstdint>

#include "display/device/Direct3DDevice.h"

namespace pmk {

class DeviceResource : public virtual TextureSurfaceSource {
public:
    // Kinds of resource: 2 image texture, 3 text texture, 8 render texture.
    virtual int GetResourceKind() const = 0;
    // The texture surface's size.
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual int SetColorKey(int r, int g, int b) = 0;
    virtual int SetColorKeyFromPixel(int32_t x, int32_t y) = 0;
    // In the texture's pixel format; kNoColorKey for none.
    virtual uint32_t GetColorKey() const = 0;
    virtual int ClearColorKey() = 0;
    virtual uint32_t GetFormatCode() const = 0;
    // The picture's own size.
    virtual int32_t GetImageWidth() const = 0;
    virtual int32_t GetImageHeight() const = 0;
    virtual long double GetU(int32_t x) const = 0;
    virtual long double GetV(int32_t y) const = 0;
};

// The texture coordinate of a picture position along an axis whose texture is `texture` texels
// and picture `image` pixels: a picture scaled down into the texture is first scaled.
long double TextureCoordinate(int32_t p, int32_t texture, int32_t image);

// A picture's size made what the device's texture caps ask for: each side a power of two when
// they demand one, both sides the larger when they take square textures only.
void ApplyTextureShapeCaps(uint32_t caps, int32_t* width, int32_t* height);

}  // namespace pmk
