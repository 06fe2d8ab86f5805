/*
 * Serves bounded reads and clamped seeks from one attached memory block, which is freed by the
 * destructor unless GetData detached it first, after which Attach accepts a new one.
 */
#include "framework/core/MemoryStream.h"

#include <cstring>

#include "platform/files/GlobalMemory.h"

namespace pmk {

MemoryStream::~MemoryStream() { platform::GlobalFree(block_); }

int MemoryStream::Attach(void* block, uint32_t size) {
    if (block_) return 10;
    block_ = static_cast<unsigned char*>(block);
    position_ = 0;
    size_ = size;
    return 0;
}

int MemoryStream::Seek(uint32_t offset) {
    if (!block_) return 1;
    MoveTo(offset);
    return 0;
}

int MemoryStream::SeekRelative(int32_t delta) {
    if (!block_) return 1;
    MoveBy(delta);
    return 0;
}

int MemoryStream::SeekFromEnd(uint32_t distance) {
    if (!block_) return 1;
    MoveBackFromEnd(distance);
    return 0;
}

uint32_t MemoryStream::Read(void* buffer, uint32_t count) {
    if (!block_ || !buffer) return 0;
    // Attach and the clamping seeks keep position_ at or below size_, so this cannot wrap: size
    // 10, position 8 and count 5 copy 2 bytes.
    uint32_t left = size_ - position_;
    if (count > left) count = left;
    std::memcpy(buffer, block_ + position_, count);
    position_ += count;
    return count;
}

void* MemoryStream::GetData(bool detach) {
    void* data = block_;
    if (detach) {
        block_ = nullptr;
        position_ = 0;
    }
    return data;
}

}  // namespace pmk
