#pragma once
// A read stream over a fixed global memory block (platform::GlobalAlloc) that
// it owns until the block is detached.
#include "framework/core/StreamBase.h"

namespace pmk {

class MemoryStream : public SizedStream {
public:
    MemoryStream() = default;
    ~MemoryStream() override;

    // Takes the block; 10 when one is already attached.
    int Attach(void* block, uint32_t size);

    int Seek(uint32_t offset) override;
    int SeekRelative(int32_t delta) override;
    int SeekFromEnd(uint32_t distance) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    void* GetData(bool detach) override;

private:
    // Read at block_ + position_: the position is an offset, never a pointer
    // outside the block.
    unsigned char* block_ = nullptr;
};

}  // namespace pmk
