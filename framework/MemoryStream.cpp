/*
 * Reads from one memory block that the object owns from Attach until GetData detaches it or the
 * destructor frees it. Seeks clamp the offset to between 0 and the size, so Read can subtract it
 * without wrapping.
 */
#include "framework/MemoryStream.h"

#include <cstring>

#include "platform/files/GlobalMemory.h"

namespace pmk {

MemoryStream::~MemoryStream() { platform::GlobalFree(block_); }

int MemoryStream::Attach(void* block, uint32_t size) {
    if (block_) return 10;
    block_ = static_cast<unsigned char*>(block);
    offset_ = 0;
    size_ = size;
    return 0;
}

int MemoryStream::Seek(uint32_t offset) {
    if (!block_) return 1;
    offset_ = offset < size_ ? offset : size_;
    return 0;
}

int MemoryStream::SeekRelative(int32_t delta) {
    if (!block_) return 1;
    // Summing in 64 bits keeps the sign: offset 10 with delta -20 gives -10, which becomes 0.
    int64_t target = static_cast<int64_t>(offset_) + delta;
    offset_ = static_cast<uint32_t>(target < 0 ? 0 : target > size_ ? size_ : target);
    return 0;
}

int MemoryStream::SeekFromEnd(uint32_t distance) {
    if (!block_) return 1;
    offset_ = distance > size_ ? 0 : size_ - distance;
    return 0;
}

uint32_t MemoryStream::Read(void* buffer, uint32_t count) {
    if (!block_ || !buffer) return 0;
    uint32_t left = size_ - offset_;
    if (count > left) count = left;
    std::memcpy(buffer, block_ + offset_, count);
    offset_ += count;
    return count;
}

void* MemoryStream::GetData(bool detach) {
    void* data = block_;
    // After detaching, the caller owns the block and Attach accepts a new one.
    if (detach) {
        block_ = nullptr;
        offset_ = 0;
    }
    return data;
}

}  // namespace pmk
