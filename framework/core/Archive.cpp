/*
 * Hands out memory for entry reads and takes it back, both calls sharing the GlobalBlock record
 * behind context.
 */
#include "framework/core/Archive.h"

#include "platform/files/GlobalMemory.h"

namespace pmk {

void* GlobalAllocBlock(uint32_t size, void* context, void* readyBlock) {
    auto* block = static_cast<GlobalBlock*>(context);
    if (size == 0 || !block) return nullptr;
    block->size = size;
    // An adopted block ends in platform::GlobalFree as well, so it must come from
    // platform::GlobalAlloc.
    block->pointer = readyBlock ? readyBlock : platform::GlobalAlloc(platform::GMEM_FIXED, size);
    return block->pointer;
}

void GlobalFreeBlock(void* context) {
    auto* block = static_cast<GlobalBlock*>(context);
    if (!block) return;
    platform::GlobalFree(block->pointer);
    block->pointer = nullptr;
    block->size = 0;
}

}  // namespace pmk
