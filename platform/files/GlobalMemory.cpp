#include "platform/files/GlobalMemory.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {
// The size lives in a header in front of the block; 16 keeps the block aligned
// for SSE loads.
constexpr size_t kHeader = 16;
}

void* GlobalAlloc(uint32_t flags, size_t size) {
    if (size > SIZE_MAX - kHeader) return nullptr;
    // calloc rather than a fill: large zeroed blocks come fresh from the system
    // and cost memory only where they are written.
    auto* raw = static_cast<unsigned char*>((flags & GMEM_ZEROINIT) ? std::calloc(1, size + kHeader)
                                                                    : std::malloc(size + kHeader));
    if (!raw) return nullptr;
    std::memcpy(raw, &size, sizeof size);
    return raw + kHeader;
}

void* GlobalFree(void* block) {
    if (block) std::free(static_cast<unsigned char*>(block) - kHeader);
    return nullptr;
}

size_t GlobalSize(const void* block) {
    if (!block) return 0;
    size_t size;
    std::memcpy(&size, static_cast<const unsigned char*>(block) - kHeader, sizeof size);
    return size;
}

}  // namespace platform
