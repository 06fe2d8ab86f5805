#pragma once
// A decoded bitmap shared by reference count: the blocks a decoder handed
// over (BITMAPINFO and bottom-up rows, both GlobalAlloc), its placement offset
// and its extra data. The cache keeps one claim per entry; whoever is handed
// one by a lookup holds another and releases it.
#include <cstdint>
#include <memory>

#include "framework/core/RefCounted.h"

namespace pmk {

class CachedImage : public RefCounted {
public:
    // Takes the two blocks; memorySize is what the cache accounts for them.
    CachedImage(void* info, void* pixels, uint32_t memorySize, int32_t pitch)
        : info_(info), pixels_(pixels), memorySize_(memorySize), pitch_(pitch) {}
    CachedImage(const CachedImage&) = delete;
    CachedImage& operator=(const CachedImage&) = delete;

    virtual ~CachedImage();
    virtual void SetOffset(int32_t x, int32_t y);
    virtual int32_t GetOffsetX() { return offsetX_; }
    virtual int32_t GetOffsetY() { return offsetY_; }
    // Takes a block allocated with new[].
    virtual void SetExtraData(uint8_t* data, int32_t size);
    // With takeOver the caller owns the block (delete[]) and the image forgets it.
    virtual uint8_t* GetExtraData(bool takeOver);
    virtual int32_t GetExtraDataSize() { return extraDataSize_; }

    bool IsShared() const { return RefCount() != 0; }

    const void* Info() const { return info_; }
    const uint8_t* Pixels() const { return static_cast<const uint8_t*>(pixels_); }
    uint32_t MemorySize() const { return memorySize_; }
    int32_t Pitch() const { return pitch_; }
    int32_t Width() const;
    // Rows, whatever way the DIB stores them.
    int32_t Height() const;
    uint16_t BitCount() const;

private:
    void* info_;
    void* pixels_;
    uint32_t memorySize_;
    int32_t pitch_;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    std::unique_ptr<uint8_t[]> extraData_;
    int32_t extraDataSize_ = 0;
};

}  // namespace pmk
