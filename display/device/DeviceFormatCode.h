#pragma once
// The pixel-format code of a device format: 4 X1R5G5B5, 8 R5G6B5, 16 R8G8B8,
// 32 X8R8G8B8, 64 A1R5G5B5, 128 A4R4G4B4, 256 A8R8G8B8; 2 for 8-bit palettes,
// 1 for any other format.
#include <cstdint>

#include "platform/ddraw/DirectDraw.h"

namespace pmk {

uint32_t DeviceFormatCode(const platform::DDPIXELFORMAT& format);

}  // namespace pmk
