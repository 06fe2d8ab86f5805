/*
 * Owns one heap block of pixels and reads pixel values and a transparent colour from it. Create
 * frees the old block before it checks its arguments, then allocates a zeroed one; Resize just
 * changes the layout while the block is large enough. Pixel reads and the colour key follow the
 * depth that Create stored.
 */
#include "graphics/PixelBuffer.h"

#include <cstring>
#include <new>

namespace pmk {

PixelBuffer::~PixelBuffer() { Destroy(); }

uint8_t* PixelBuffer::GetRowPointer(int32_t y) const { return RowOf(pixels_, y); }

void PixelBuffer::Destroy() {
    delete[] pixels_;
    pixels_ = nullptr;
    width_ = 0;
    blockSize_ = 0;
    colorKey_ = kNoColorKey;
}

int PixelBuffer::Create(int32_t width, int32_t height, int bpp) {
    Destroy();
    const uint8_t bits = static_cast<uint8_t>(bpp);
    if (width <= 0 || height <= 0 || bits < 8) return 1;
    const int64_t pitch = RowPitch(width, bits);
    // The pitch is tested alone first, so a huge one is rejected before it is multiplied by the
    // height.
    if (pitch > kMaxImageBytes || pitch * height > kMaxImageBytes) return 2;
    pixels_ = new (std::nothrow) uint8_t[static_cast<size_t>(pitch * height)]();
    if (!pixels_) return 2;
    blockSize_ = static_cast<uint32_t>(pitch * height);
    bpp_ = bits;
    SetLayout(width, height, pitch);
    return 0;
}

int PixelBuffer::Resize(int32_t width, int32_t height) {
    if (!pixels_ || width <= 0 || height <= 0) return 1;
    if (width == width_ && height == height_) return 0;
    const int64_t pitch = RowPitch(width, bpp_);
    // blockSize_ keeps the allocated size, so a buffer that shrank can grow back without
    // allocating. Beyond that size Create frees the old block first, and a failure leaves no
    // pixels.
    if (pitch > kMaxImageBytes || pitch * height > int64_t{blockSize_}) return Create(width, height, bpp_);
    SetLayout(width, height, pitch);
    return 0;
}

uint32_t PixelBuffer::GetPixel(int32_t x, int32_t y) const {
    if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return kNoColorKey;
    const uint8_t* row = pixels_ + static_cast<ptrdiff_t>(y) * pitch_;
    switch (bpp_) {
    case 8: return row[x];
    case 16: {
        uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        return v;
    }
    case 32: {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    default: return kNoColorKey;
    }
}

int PixelBuffer::SetColorKey(int r, int g, int b) {
    const uint32_t ur = static_cast<uint32_t>(r) & 0xFF, ug = static_cast<uint32_t>(g) & 0xFF,
                   ub = static_cast<uint32_t>(b) & 0xFF;
    switch (bpp_) {
    case 8: colorKey_ = ur; break;
    // For 255, 128, 8 the parts are 0xF800, 0x400 and 1, giving 0xFC01.
    case 16: colorKey_ = (ur & 0xF8) * 256 + (ug & 0xFC) * 8 + (ub >> 3); break;
    case 32: colorKey_ = ur << 16 | ug << 8 | ub; break;
    default: break;
    }
    return colorKey_ == kNoColorKey ? 1 : 0;
}

int PixelBuffer::SetColorKeyFromPixel(int32_t x, int32_t y) {
    colorKey_ = GetPixel(x, y);
    return colorKey_ == kNoColorKey ? 1 : 0;
}

}  // namespace pmk
