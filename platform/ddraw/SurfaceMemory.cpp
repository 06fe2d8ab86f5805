/*
 * Hands out pixel memory from the shared pool or the heap, and on freeing looks the pointer up to
 * learn which one it came from.
 */
#include "platform/ddraw/SurfaceMemory.h"

#include <new>

#include "platform/core/SharedPixels.h"

namespace platform {

uint8_t* AllocateSurfaceBytes(size_t bytes, bool shown) {
    if (shown) {
        if (uint8_t* memory = AllocateSharedPixels(bytes)) return memory;
    }
    return static_cast<uint8_t*>(::operator new(bytes));
}

void FreeSurfaceBytes(uint8_t* bytes) noexcept {
    if (bytes == nullptr) return;
    SharedBlock block;
    // Only a pointer to a block's start counts.
    if (FindSharedPixels(bytes, 1, &block) && block.base == bytes) {
        FreeSharedPixels(bytes);
        return;
    }
    ::operator delete(bytes);
}

}  // namespace platform
