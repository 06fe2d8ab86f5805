/*
 * Hands out script memory as offsets into one reserved address range, tracking live and free
 * blocks in two ordered maps. Allocate reuses the first hole that fits or else raises top_,
 * committing pages as needed. Free merges a block with its free neighbours and lowers top_ when
 * the result is the last block. As a result no two holes touch and none ends at top_, which the
 * merging relies on.
 */
#include "script/vm/ScriptArena.h"

#include "platform/core/VirtualMemory.h"

namespace pmk {

namespace {
constexpr uint32_t kAlign = 16;

uint32_t PageCeil(uint64_t v) {
    const uint64_t page = platform::PageSize();
    return static_cast<uint32_t>((v + page - 1) / page * page);
}
}  // namespace

ScriptArena::ScriptArena() { base_ = static_cast<uint8_t*>(platform::VirtualReserve(kReserve)); }

ScriptArena::~ScriptArena() { platform::VirtualRelease(base_, kReserve); }

bool ScriptArena::Commit(uint32_t end) {
    if (end <= committed_) return true;
    uint64_t target = PageCeil(end);
    if (target > kLimit) target = kLimit;
    if (!platform::VirtualCommit(base_ + committed_, static_cast<size_t>(target - committed_))) return false;
    committed_ = static_cast<uint32_t>(target);
    return true;
}

uint32_t ScriptArena::Allocate(uint32_t size) {
    if (!base_) return 0;
    // Rounded in 64 bits so that sizes near 4 GiB cannot wrap to a small block. A request for 20
    // bytes takes 32, and one for 0 takes 16, so it still gets its own address.
    uint64_t want = (uint64_t{size == 0 ? 1u : size} + kAlign - 1) / kAlign * kAlign;
    uint32_t address = 0;
    // First fit in address order keeps the layout the same in every run.
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second < want) continue;
        address = it->first;
        uint32_t rest = it->second - static_cast<uint32_t>(want);
        free_.erase(it);
        if (rest) free_[address + static_cast<uint32_t>(want)] = rest;
        break;
    }
    if (!address) {
        // Top_ moves only after the commit succeeds, so a failed request leaves the arena
        // unchanged.
        if (want > kLimit - top_ || !Commit(static_cast<uint32_t>(top_ + want))) return 0;
        address = top_;
        top_ += static_cast<uint32_t>(want);
    }
    used_[address] = static_cast<uint32_t>(want);
    // A reused hole still holds its former contents, so the whole rounded block is cleared.
    std::memset(base_ + address, 0, static_cast<size_t>(want));
    return address;
}

void ScriptArena::Free(uint32_t address) {
    auto it = used_.find(address);
    if (it == used_.end()) return;
    uint32_t size = it->second;
    used_.erase(it);
    auto next = free_.find(address + size);
    if (next != free_.end()) {
        size += next->second;
        free_.erase(next);
    }
    // The block is in neither map now, so the entry before lower_bound is the nearest hole below
    // it.
    auto prev = free_.lower_bound(address);
    if (prev != free_.begin()) {
        --prev;
        if (prev->first + prev->second == address) {
            address = prev->first;
            size += prev->second;
            free_.erase(prev);
        }
    }
    if (address + size == top_) {
        // The window shrinks, so stale pointers past it fault the script.
        top_ = address;
        const uint32_t keep = PageCeil(top_);
        // If decommitting fails, committed_ stays, so it still matches the pages that are
        // accessible.
        if (keep < committed_ && platform::VirtualDecommit(base_ + keep, committed_ - keep)) committed_ = keep;
    } else {
        free_[address] = size;
    }
}

uint32_t ScriptArena::BlockSize(uint32_t address) const {
    auto it = used_.find(address);
    return it == used_.end() ? 0 : it->second;
}

uint32_t ScriptArena::BlockRoom(uint32_t address) const {
    // Finds the first block starting after address; the one before it is the only candidate. For a
    // 32-byte block at 0x10000, address 0x10008 gives 24 and 0x10020 gives 0.
    auto it = used_.upper_bound(address);
    if (it == used_.begin()) return 0;
    --it;
    const uint32_t offset = address - it->first;
    return offset < it->second ? it->second - offset : 0;
}

int64_t ScriptArena::LongStringLength(uint32_t address, uint32_t max) const {
    if (!Valid(address, 1)) return -1;
    uint64_t span = uint64_t{top_} - address;
    if (span > max) span = max;
    const void* nul = std::memchr(base_ + address, 0, static_cast<size_t>(span));
    if (!nul) return -1;
    return static_cast<const uint8_t*>(nul) - (base_ + address);
}

uint32_t ScriptArena::CopyString(const char* text) {
    size_t n = std::strlen(text) + 1;
    if (n > kLimit) return 0;
    uint32_t a = Allocate(static_cast<uint32_t>(n));
    if (a) std::memcpy(base_ + a, text, n);
    return a;
}

}  // namespace pmk
