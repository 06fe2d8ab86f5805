#pragma once
// What text surfaces and text textures need of the display: the DirectDraw
// object their surfaces are made with, the depth of the mode shown, and the
// Direct3D device's texture formats and size rules.
#include <cstdint>

#include "platform/ddraw/DirectDraw.h"

namespace pmk {

class Direct3DDevice;

// Texture capability bits of the device's triangle caps.
inline constexpr uint32_t kTextureCapsPow2 = 0x2;
inline constexpr uint32_t kTextureCapsSquareOnly = 0x20;
inline constexpr uint32_t kTextureCapsNonPow2Conditional = 0x100;

struct TextureRules {
    uint32_t caps = 0;  // kTextureCaps* bits
    uint32_t minWidth = 0;
    uint32_t minHeight = 0;
    uint32_t maxWidth = 0;  // 0: no limit
    uint32_t maxHeight = 0;
};

class TextSurfaceDevice {
public:
    virtual ~TextSurfaceDevice() = default;
    // Null while the display has none.
    virtual platform::DirectDraw* GetDirectDraw() const = 0;
    // Bits per pixel of the mode the display shows.
    virtual int DisplayDepth() const = 0;
    // The Direct3D device rasterises in hardware: textures are then managed, not in system memory.
    virtual bool HardwareDevice() const = 0;
    // The device's format for a pixel-format code; null when it has none (or no device at all).
    virtual const platform::DDPIXELFORMAT* GetTextureFormat(uint32_t code) const = 0;
    virtual TextureRules GetTextureRules() const = 0;
};

// The display's own devices behind the interface; the display outlives it.
class DisplayTextDevice final : public TextSurfaceDevice {
public:
    explicit DisplayTextDevice(Direct3DDevice& device) : device_(device) {}
    platform::DirectDraw* GetDirectDraw() const override;
    int DisplayDepth() const override;
    bool HardwareDevice() const override;
    const platform::DDPIXELFORMAT* GetTextureFormat(uint32_t code) const override;
    TextureRules GetTextureRules() const override;

private:
    Direct3DDevice& device_;
};

// The device text surfaces and textures use: set at start-up, or by a constructor given one.
extern TextSurfaceDevice* gTextSurfaceDevice;

}  // namespace pmk
