#include "platform/files/GlobalMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The size lives in a header in front of the block; 16 keeps the block aligned
// for SSE loads.
constexpr size_t kHeader = 16;
// Blocks this large are mapped from the system: untouched, so costing memory
// only where written (a picture may claim far more than its file fills), and
// ended by an inaccessible page that stops a run past the end.
constexpr size_t kMapFrom = size_t{1} << 20;

struct Header {
    size_t size;
    size_t mapped;  // bytes mapped from the block's page, guard page included; 0 for heap blocks
};
static_assert(sizeof(Header) == kHeader);

size_t PageSize() {
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

Header* HeaderOf(const void* block) {
    return reinterpret_cast<Header*>(static_cast<unsigned char*>(const_cast<void*>(block)) - kHeader);
}

// The block ends where the guard page starts (to within the 16-byte alignment).
void* MapBlock(size_t size) {
    const size_t page = PageSize();
    const size_t body = RoundUp(size, 16);
    const size_t used = RoundUp(kHeader + body, page);
    void* base = ::mmap(nullptr, used + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    auto* start = static_cast<unsigned char*>(base);
    ::mprotect(start + used, page, PROT_NONE);
    unsigned char* block = start + used - body;
    *HeaderOf(block) = Header{size, used + page};
    return block;
}

}  // namespace

void* GlobalAlloc(uint32_t flags, size_t size) {
    if (size > SIZE_MAX / 2) return nullptr;
    if (size >= kMapFrom) return MapBlock(size);  // zero as mapped
    auto* raw = static_cast<unsigned char*>((flags & GMEM_ZEROINIT) ? std::calloc(1, size + kHeader)
                                                                    : std::malloc(size + kHeader));
    if (!raw) return nullptr;
    *reinterpret_cast<Header*>(raw) = Header{size, 0};
    return raw + kHeader;
}

void* GlobalFree(void* block) {
    if (!block) return nullptr;
    const Header* h = HeaderOf(block);
    if (h->mapped == 0) {
        std::free(const_cast<Header*>(h));
    } else {
        const size_t page = PageSize();
        const auto start = reinterpret_cast<uintptr_t>(h) / page * page;
        ::munmap(reinterpret_cast<void*>(start), h->mapped);
    }
    return nullptr;
}

size_t GlobalSize(const void* block) { return block ? HeaderOf(block)->size : 0; }

}  // namespace platform
