#include "platform/core/SharedPixels.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/core/BlockKeep.h"

namespace platform {
namespace {

struct Block {
    int id = -1;
    size_t size = 0;
    bool given = false;
};

struct Blocks {
    std::mutex mutex;
    std::map<const uint8_t*, Block> byBase;
    std::vector<int> freedGiven;
};

Blocks& Instance() {
    static Blocks* blocks = new Blocks;  // never destroyed: frees may come from static destructors
    return *blocks;
}

// Screen-sized blocks, freed, wait for the next of their size still attached here and in the
// server: a canvas or work image made again at the screen's size writes no fresh pages, and the
// server keeps the attachment it has. The tag is the id; negative: the server was given it.
constexpr size_t kKeepFrom = size_t{1} << 20;

intptr_t TagOf(const Block& block) { return block.given ? -intptr_t{block.id} - 1 : intptr_t{block.id}; }

Block BlockOf(const BlockKeep::Block& kept) {
    const bool given = kept.tag < 0;
    return Block{static_cast<int>(given ? -kept.tag - 1 : kept.tag), kept.bytes, given};
}

void Detach(const BlockKeep::Block& kept) {
    if (const Block block = BlockOf(kept); block.given) {
        Blocks& b = Instance();
        std::lock_guard<std::mutex> lock(b.mutex);
        b.freedGiven.push_back(block.id);
    }
    shmdt(kept.start);
}

BlockKeep& Kept() {
    static BlockKeep* keep = new BlockKeep(4, size_t{64} << 20, &Detach);
    return *keep;
}

}  // namespace

uint8_t* AllocateSharedPixels(size_t bytes) {
    if (bytes == 0) return nullptr;
    if (const BlockKeep::Block kept = Kept().Take(bytes); kept.start != nullptr) {
        // Zeroed, as a fresh block is; the server reads none of it until it is lent again.
        auto* base = static_cast<uint8_t*>(kept.start);
        std::memset(base, 0, bytes);
        Blocks& b = Instance();
        std::lock_guard<std::mutex> lock(b.mutex);
        b.byBase[base] = BlockOf(kept);
        return base;
    }
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* memory = shmat(id, nullptr, 0);
    // Removed now, it lives while attached: here, and in the server once it is given.
    shmctl(id, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1)) return nullptr;
    auto* base = static_cast<uint8_t*>(memory);
    Blocks& b = Instance();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.byBase[base] = Block{id, bytes, false};
    return base;
}

void FreeSharedPixels(void* memory) noexcept {
    if (memory == nullptr) return;
    BlockKeep::Block block{memory, 0, 0};
    {
        Blocks& b = Instance();
        std::lock_guard<std::mutex> lock(b.mutex);
        auto it = b.byBase.find(static_cast<const uint8_t*>(memory));
        if (it == b.byBase.end()) return;
        block.bytes = it->second.size;
        block.tag = TagOf(it->second);
        b.byBase.erase(it);
    }
    if (block.bytes >= kKeepFrom) {
        Kept().Keep(block);
    } else {
        Detach(block);
    }
}

bool FindSharedPixels(const void* memory, size_t bytes, SharedBlock* out) {
    const auto* p = static_cast<const uint8_t*>(memory);
    Blocks& b = Instance();
    std::lock_guard<std::mutex> lock(b.mutex);
    auto it = b.byBase.upper_bound(p);
    if (it == b.byBase.begin()) return false;
    --it;
    const size_t offset = static_cast<size_t>(p - it->first);
    if (offset > it->second.size || bytes > it->second.size - offset) return false;
    *out = SharedBlock{it->second.id, it->first, it->second.size};
    return true;
}

void MarkSharedGiven(int id) {
    Blocks& b = Instance();
    std::lock_guard<std::mutex> lock(b.mutex);
    for (auto& [base, block] : b.byBase) {
        if (block.id == id) block.given = true;
    }
}

std::vector<int> TakeFreedSharedIds() {
    Blocks& b = Instance();
    std::lock_guard<std::mutex> lock(b.mutex);
    std::vector<int> ids;
    ids.swap(b.freedGiven);
    return ids;
}

}  // namespace platform
