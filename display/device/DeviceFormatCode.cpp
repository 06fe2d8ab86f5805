/*
 * Turns a DirectDraw pixel format into one numeric code; the palette test runs first because a
 * palettised format can also carry DDPF_RGB, and in another order it would reach the RGB
 * conversion instead of giving 2.
 */
#include "display/device/DeviceFormatCode.h"

namespace pmk {

uint32_t DeviceFormatCode(const platform::DDPIXELFORMAT& format) {
    using platform::SurfaceFormat;
    constexpr uint32_t kPalette8 = 0x20;  // DDPF_PALETTEINDEXED8
    if ((format.dwFlags & kPalette8) != 0 && format.dwRGBBitCount == 8) return 2;
    SurfaceFormat f;
    if ((format.dwFlags & platform::DDPF_RGB) == 0 || !platform::SurfaceFormatFromPixelFormat(format, &f)) return 1;
    switch (f) {
    case SurfaceFormat::X1R5G5B5: return 4;
    case SurfaceFormat::R5G6B5: return 8;
    case SurfaceFormat::R8G8B8: return 16;
    case SurfaceFormat::X8R8G8B8: return 32;
    case SurfaceFormat::A1R5G5B5: return 64;
    case SurfaceFormat::A4R4G4B4: return 128;
    case SurfaceFormat::A8R8G8B8: return 256;
    }
    return 1;
}

}  // namespace pmk
