#pragma once
// A read stream over a fixed global memory block (platform::GlobalAlloc) that
// it owns until the block is detached.
#include "framework/StreamBase.h"

namespace pmk {

class MemoryStream : public StreamBase {
public:
    MemoryStream() = default;
    ~MemoryStream() override;

    // Takes the block; 10 when one is already attached.
    int Attach(void* block, uint32_t size);

    uint32_t GetSize() override { return size_; }
    uint32_t Tell() override { return offset_; }
    bool IsEof() override { return offset_ == size_; }
    int Seek(uint32_t offset) override;
    int SeekRelative(int32_t delta) override;
    int SeekFromEnd(uint32_t distance) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    void* GetData(bool detach) override;

private:
    // The position is an offset, never a pointer outside the block.
    unsigned char* block_ = nullptr;
    uint32_t offset_ = 0;
    uint32_t size_ = 0;
};

}  // namespace pmk
