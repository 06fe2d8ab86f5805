#pragma once
// Copies device-independent bitmap rows (a BITMAPINFO block and its pixel
// rows) into surface pixels. A positive height stores rows bottom-up (image
// row r at DIB row height - 1 - r), a negative one top-down.
#include <cstdint>

#include "framework/core/Rect.h"

namespace pmk {

inline constexpr uint32_t kBiRgb = 0;
inline constexpr uint32_t kBiRle8 = 1;
inline constexpr uint32_t kBiRle4 = 2;
inline constexpr uint32_t kBiBitfields = 3;

// The 40-byte BITMAPINFOHEADER, as it lies in memory.
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// Reads the header at the start of an info block (no alignment needed).
BitmapInfoHeader ReadBitmapInfoHeader(const void* info);
void WriteBitmapInfoHeader(void* info, const BitmapInfoHeader& header);
// Entries of the colour table after the header: clrUsed, or 2^bitCount when it
// is 0, for bit counts up to 8; 0 above.
uint32_t DibColorCount(const BitmapInfoHeader& header);

// Each converter writes the destination rect of a surface of the given pitch
// from the same-sized area at the source rect's top-left of the DIB. False,
// with nothing written, for a depth or compression it does not take, or for
// rects outside the DIB. 16-bit pixels are 5-5-5 unless BI_BITFIELDS masks
// follow the header.
//
// 32-bit destination; alpha 255 except 32-bit sources, whose word is kept.
bool ConvertDibRowsOpaque32(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                            const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect);
// 32-bit destination; palette entries as stored, every other depth alpha 0.
bool ConvertDibRows32(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info, const uint8_t* dibBits,
                      int32_t dibPitch, const Rect* srcRect);
// 8-bit destination: indices as they are, colours as gray.
bool ConvertDibRows8(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info, const uint8_t* dibBits,
                     int32_t dibPitch, const Rect* srcRect);

}  // namespace pmk
