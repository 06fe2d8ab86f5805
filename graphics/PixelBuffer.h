#pragma once
// The plainest image: 8, 16 (R5G6B5) or 32-bit pixels in one block, with the
// image interface and a lock that its users take while one thread fills it
// and another reads it (the movie frame buffers). It locks nothing itself.
#include <cstdint>

#include "framework/core/RecursiveLock.h"
#include "resources/ImageBase.h"

namespace pmk {

class PixelBuffer : public ClipRectImage {
public:
    PixelBuffer() = default;
    ~PixelBuffer() override;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    uint8_t GetKind() const override { return 5; }
    uint8_t* GetBits() const override { return pixels_; }
    uint8_t* GetRowPointer(int32_t y) const override;
    // 8-bit: r's low byte; 16-bit: the R5G6B5 word; 32-bit: 0x00RRGGBB; other depths keep the key.
    int SetColorKey(int r, int g, int b) override;
    int SetColorKeyFromPixel(int32_t x, int32_t y) override;
    // 0 ok; 1 no pixels or a size not positive; else Create's result. Contents are not kept.
    virtual int Resize(int32_t width, int32_t height);

    // 0 ok; 1 width or height not positive or bpp below 8; 2 no memory (also over kMaxImageBytes).
    int Create(int32_t width, int32_t height, int bpp);
    void Destroy();
    // The byte, word or pixel; kNoColorKey (-1) outside, without pixels or at another depth.
    uint32_t GetPixel(int32_t x, int32_t y) const;

    uint8_t GetBitsPerPixel() const { return bpp_; }
    uint32_t GetBlockSize() const { return blockSize_; }
    RecursiveLock& Lock() { return lock_; }

private:
    uint8_t* pixels_ = nullptr;
    uint8_t bpp_ = 0;
    uint32_t blockSize_ = 0;
    RecursiveLock lock_;
};

}  // namespace pmk
