#pragma once
// Fixed memory blocks that change owners across modules (whole-file reads,
// detached stream data, pixel buffers). Any block from GlobalAlloc is freed by
// GlobalFree, whoever allocated it.
#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr uint32_t GMEM_FIXED = 0x0000;
inline constexpr uint32_t GMEM_ZEROINIT = 0x0040;
inline constexpr uint32_t GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A block of at least size bytes (zeroed with GMEM_ZEROINIT); null when out of memory.
void* GlobalAlloc(uint32_t flags, size_t size);
// Frees a block (null is allowed); returns null like the call it stands in for.
void* GlobalFree(void* block);
// The size the block was allocated with; 0 for null.
size_t GlobalSize(const void* block);

// Blocks of 1 MB and more are each mapped from the system. Past this budget
// GlobalAlloc refuses them, so that pictures a script makes without end
// cannot take the last mapping or the last memory another allocation needs.
// The default comes from the machine's memory and its mapping limit.
struct MappedBlockBudget {
    size_t blocks = 0;
    size_t bytes = 0;
};
MappedBlockBudget GetMappedBlockBudget();
// What the live mapped blocks take of it.
MappedBlockBudget GetMappedBlockUse();
void SetMappedBlockBudget(const MappedBlockBudget& budget);

}  // namespace platform
