#pragma once
// What the display learned about the DirectDraw and Direct3D devices it uses,
// kept for the start-up log and the system report. A display without
// DirectDraw leaves directDraw false and the rest unread.
#include <cstdint>
#include <string>

namespace pmk {

struct DisplayDeviceFacts {
    bool directDraw = false;  // DirectDraw is open
    // The selected device record's description (CP932); empty when none was selected.
    std::string selectedDevice;
    // The current monitor entry's description (CP932); hasMonitorEntry false when none.
    bool hasMonitorEntry = false;
    std::string monitorDescription;
    std::string adapterDescription;  // CP932
    std::string driverFile;          // CP932; empty when not available
    uint64_t driverVersion = 0;
    uint32_t caps = 0;              // kNoHardware, kStretchBlt
    uint64_t totalVideoMemory = 0;  // bytes; 0 = not available
    uint64_t freeVideoMemory = 0;   // bytes
    uint32_t primaryCaps = 0;       // surface capability words
    uint32_t backCaps = 0;
    uint8_t bitsPerPixel = 0;  // of the primary
    uint16_t pixelFormatType = 0;
    uint8_t redBits = 0, greenBits = 0, blueBits = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    bool vsync = false;
    bool flip = false;
    // Direct3D.
    bool direct3D = false;   // a Direct3D device exists
    uint8_t deviceKind = 0;  // 0 HEL, 1 HAL, 2 T&L
    uint8_t zBufferDepth = 0;
    uint8_t textureFormats = 0;  // kTexture555 ... kTexture8888
    uint32_t textureStages = 0;
    uint32_t minTextureWidth = 0, minTextureHeight = 0;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    bool drawPrimitiveVertex = false;
    bool gouraudAlpha = false;
    bool alphaTest = false;
    bool zBufferLessHsr = false;
    uint32_t textureCaps = 0;
    uint32_t textureOpCaps = 0;
    uint32_t srcBlendCaps = 0;
    uint32_t destBlendCaps = 0;
    // The presentation texture (the Direct3D back-end scales through it).
    uint32_t textureWidth = 0, textureHeight = 0;
    uint16_t textureFormat = 0;
    bool directBlit = false;

    static constexpr uint32_t kNoHardware = 0x02000000;
    static constexpr uint32_t kStretchBlt = 0x200;
    static constexpr uint32_t kSystemMemory = 0x800;  // surface capability
    static constexpr uint8_t kTexture555 = 0x01;
    static constexpr uint8_t kTexture565 = 0x02;
    static constexpr uint8_t kTexture1555 = 0x04;
    static constexpr uint8_t kTexture4444 = 0x08;
    static constexpr uint8_t kTexture888In24 = 0x10;
    static constexpr uint8_t kTexture888In32 = 0x20;
    static constexpr uint8_t kTexture8888 = 0x40;
    static constexpr uint32_t kTexturePow2 = 0x2;
    static constexpr uint32_t kTextureSquareOnly = 0x20;
    static constexpr uint32_t kTextureNonPow2Conditional = 0x100;
};

}  // namespace pmk
