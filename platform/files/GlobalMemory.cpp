#include "platform/files/GlobalMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/BlockKeep.h"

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

// Each block is two mappings (body and guard page): a quarter of the limit
// leaves half of the process's mappings to everything else, and half the
// memory keeps a script's pictures from starving the rest of the machine.
MappedBlockBudget DefaultBudget() {
    size_t limit = 65530;  // the kernel's default
    if (FILE* f = std::fopen("/proc/sys/vm/max_map_count", "r")) {
        unsigned long long v = 0;
        if (std::fscanf(f, "%llu", &v) == 1 && v > 0) limit = static_cast<size_t>(v);
        std::fclose(f);
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const size_t memory = pages > 0 ? static_cast<size_t>(pages) * PageSize() : size_t{1} << 32;
    return {limit / 4, memory / 2};
}

std::atomic<size_t> gBudgetBlocks{0}, gBudgetBytes{0};
std::atomic<size_t> gUsedBlocks{0}, gUsedBytes{0};

void LoadDefaultBudgetOnce() {
    static const bool loaded = [] {
        const MappedBlockBudget b = DefaultBudget();
        size_t none = 0;
        gBudgetBlocks.compare_exchange_strong(none, b.blocks);
        none = 0;
        gBudgetBytes.compare_exchange_strong(none, b.bytes);
        return true;
    }();
    (void)loaded;
}

// Takes room for one block of mapped bytes; false when the budget has none.
bool Reserve(size_t mapped) {
    LoadDefaultBudgetOnce();
    const bool blocksLeft = gUsedBlocks.fetch_add(1) + 1 <= gBudgetBlocks.load();
    const bool bytesLeft = gUsedBytes.fetch_add(mapped) + mapped <= gBudgetBytes.load();
    if (!blocksLeft || !bytesLeft) {
        gUsedBlocks.fetch_sub(1);
        gUsedBytes.fetch_sub(mapped);
        return false;
    }
    return true;
}

void Unreserve(size_t mapped) {
    gUsedBlocks.fetch_sub(1);
    gUsedBytes.fetch_sub(mapped);
}

// A few freed mappings wait for the next block of the same length: pictures made and dropped
// every frame (a transition's work images) would otherwise write fresh pages, a fault each, every
// time. Bounded, so that what waits costs little memory.
BlockKeep& KeptMappings() {
    // Never destroyed: blocks may be freed from static destructors.
    static BlockKeep* keep =
        new BlockKeep(8, size_t{96} << 20, [](const BlockKeep::Block& b) { ::munmap(b.start, b.bytes); });
    return *keep;
}

// The block ends where the guard page starts (to within the 16-byte alignment). Zeroed, as
// a fresh mapping is, whatever the flags: callers have always had it so.
void* MapBlock(size_t size) {
    const size_t page = PageSize();
    const size_t body = RoundUp(size, 16);
    const size_t used = RoundUp(kHeader + body, page);
    if (!Reserve(used + page)) return nullptr;
    auto* start = static_cast<unsigned char*>(KeptMappings().Take(used + page).start);
    if (start) {
        std::memset(start + used - body - kHeader, 0, kHeader + body);
    } else {
        void* base = ::mmap(nullptr, used + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            Unreserve(used + page);
            return nullptr;
        }
        start = static_cast<unsigned char*>(base);
        ::mprotect(start + used, page, PROT_NONE);
    }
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
        const size_t mapped = h->mapped;
        KeptMappings().Keep({reinterpret_cast<void*>(start), mapped});
        Unreserve(mapped);
    }
    return nullptr;
}

size_t GlobalSize(const void* block) { return block ? HeaderOf(block)->size : 0; }

MappedBlockBudget GetMappedBlockBudget() {
    LoadDefaultBudgetOnce();
    return {gBudgetBlocks.load(), gBudgetBytes.load()};
}

MappedBlockBudget GetMappedBlockUse() { return {gUsedBlocks.load(), gUsedBytes.load()}; }

void SetMappedBlockBudget(const MappedBlockBudget& budget) {
    LoadDefaultBudgetOnce();
    gBudgetBlocks = budget.blocks;
    gBudgetBytes = budget.bytes;
}

}  // namespace platform
