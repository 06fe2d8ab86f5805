/*
 * Owns and frees the blocks of one decoded bitmap, and reads its dimensions and bit count from the
 * info block on each call.
 */
#include "resources/CachedImage.h"

#include "platform/files/GlobalMemory.h"
#include "resources/DibRowConvert.h"

namespace pmk {

CachedImage::~CachedImage() {
    platform::GlobalFree(info_);
    platform::GlobalFree(pixels_);
}

void CachedImage::SetOffset(int32_t x, int32_t y) {
    offsetX_ = x;
    offsetY_ = y;
}

void CachedImage::SetExtraData(uint8_t* data, int32_t size) {
    // Deletes the block set before, if there is one.
    extraData_.reset(data);
    extraDataSize_ = size;
}

uint8_t* CachedImage::GetExtraData(bool takeOver) {
    if (!takeOver) return extraData_.get();
    // Taking over clears the size too, so callers must read GetExtraDataSize first.
    extraDataSize_ = 0;
    return extraData_.release();
}

int32_t CachedImage::Width() const { return ReadBitmapInfoHeader(info_).width; }

int32_t CachedImage::Height() const {
    const int32_t h = ReadBitmapInfoHeader(info_).height;
    return h < 0 ? -h : h;
}

uint16_t CachedImage::BitCount() const { return ReadBitmapInfoHeader(info_).bitCount; }

}  // namespace pmk
