/*
 * Maps engine objects to integer handles and back. HandleOf takes a slot for a new object, Resolve
 * checks a handle against that slot, and Revoke empties it and moves its generation on. The object
 * map and the slots must change together, so the methods that change them hold the lock.
 */
#include "script/natives/ScriptHandleTable.h"

#include <algorithm>
#include <functional>

#include "framework/core/ObjectRevocation.h"

namespace pmk {

int32_t ScriptHandleTable::HandleOf(void* object, ScriptFamily family) {
    if (!object) return 0;
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t index;
    auto it = byObject_.find(object);
    if (it != byObject_.end()) {
        index = it->second;
    } else {
        if (!freeSlots_.empty()) {
            // With std::greater the heap's front is the smallest index, which pop_heap moves to
            // the back.
            std::pop_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<>());
            index = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            // An index must fit in 20 bits, so the table is full at 1048576 slots.
            if (slots_.size() > kIndexMask) return 0;
            index = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        // The generation is left as the last Revoke set it, which keeps handles of the slot's
        // former object from matching.
        slots_[index].object = object;
        slots_[index].family = family;
        byObject_[object] = index;
    }
    // Index 5 in generation 2 gives 0x40200005.
    return static_cast<int32_t>(kHandleBit | slots_[index].generation << kIndexBits | index);
}

void* ScriptHandleTable::Resolve(int32_t handle, ScriptFamily family) const {
    uint32_t h = static_cast<uint32_t>(handle);
    // The top two bits must be 01, which turns away negative values and small integers before any
    // slot is read.
    if ((h & 0xC0000000u) != kHandleBit) return nullptr;
    uint32_t index = h & kIndexMask;
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    if (!s.object || s.generation != ((h >> kIndexBits) & kGenerationMask) || s.family != family) return nullptr;
    return s.object;
}

void ScriptHandleTable::Revoke(const void* object) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = byObject_.find(object);
    if (it == byObject_.end()) return;
    Slot& s = slots_[it->second];
    s.object = nullptr;
    s.family = nullptr;
    // Generations run from 0 to 1023; after 1023 the mask brings the value back to 0.
    s.generation = (s.generation + 1) & kGenerationMask;
    // A slot whose generation wrapped is retired, so no old handle ever resolves again.
    if (s.generation != 0) {
        freeSlots_.push_back(it->second);
        std::push_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<>());
    }
    byObject_.erase(it);
}

void ScriptHandleTable::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    slots_.clear();
    freeSlots_.clear();
    byObject_.clear();
}

ScriptHandleTable& ScriptHandles() {
    // Never destroyed: objects going at exit still revoke through it.
    static ScriptHandleTable* const table = [] {
        auto* t = new ScriptHandleTable;
        SetObjectRevokeHook([](const void* object) { ScriptHandles().Revoke(object); });
        return t;
    }();
    return *table;
}

}  // namespace pmk
