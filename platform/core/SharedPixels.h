#pragma once
// Pixel memory the display server can read in place (SysV shared memory): a picture shown from it
// goes to the screen with no copy on the way. Each block is marked for removal as it is made, so
// nothing outlives the process.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Zeroed memory of bytes, or null where the system gives none (plain memory serves then).
uint8_t* AllocateSharedPixels(size_t bytes);
// Frees memory from AllocateSharedPixels (null: nothing); std::free's shape, to serve as a deleter.
void FreeSharedPixels(void* memory) noexcept;

struct SharedBlock {
    int id = -1;
    const uint8_t* base = nullptr;
    size_t size = 0;
};
// The block that holds all of [memory, memory + bytes); false when none does.
bool FindSharedPixels(const void* memory, size_t bytes, SharedBlock* out);
// The display server was given the block: once freed, its id waits in TakeFreedSharedIds.
void MarkSharedGiven(int id);
// The ids of blocks given to the server and freed since the last call: the server lets them go.
std::vector<int> TakeFreedSharedIds();

}  // namespace platform
