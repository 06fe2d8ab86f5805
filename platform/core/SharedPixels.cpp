#include "platform/core/SharedPixels.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <map>
#include <mutex>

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

}  // namespace

uint8_t* AllocateSharedPixels(size_t bytes) {
    if (bytes == 0) return nullptr;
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
    {
        Blocks& b = Instance();
        std::lock_guard<std::mutex> lock(b.mutex);
        auto it = b.byBase.find(static_cast<const uint8_t*>(memory));
        if (it == b.byBase.end()) return;
        if (it->second.given) b.freedGiven.push_back(it->second.id);
        b.byBase.erase(it);
    }
    shmdt(memory);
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
