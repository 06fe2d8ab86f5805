#pragma once
// Handles for engine objects held by scripts. A script integer cannot carry a
// 64-bit address, so each object gets a slot; the handle encodes the slot
// and its generation: 0x40000000 | generation << 20 | index. Handles are
// always positive, never 0, 1, 2, -1, -2 or 0xFFFF, and never an arena
// address. Revoking bumps the generation, so an old copy of the handle no
// longer resolves.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pmk {

// One tag per object family, compared by identity.
using ScriptFamily = const void*;
template <class T>
ScriptFamily ScriptFamilyOf() {
    static const char tag = 0;
    return &tag;
}

class ScriptHandleTable {
public:
    static constexpr uint32_t kHandleBit = 0x40000000;
    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kGenerationMask = 0x3FF;

    // The object's handle, made on first use; the same object keeps the same
    // handle until revoked. 0 for a null object or a full table.
    int32_t HandleOf(void* object, ScriptFamily family);
    template <class T>
    int32_t HandleOf(T* object) {
        return HandleOf(static_cast<void*>(object), ScriptFamilyOf<T>());
    }

    // The live object behind a handle when it belongs to that family; null for
    // 0, a stale or forged handle, or another family.
    void* Resolve(int32_t handle, ScriptFamily family) const;
    template <class T>
    T* Resolve(int32_t handle) const {
        return static_cast<T*>(Resolve(handle, ScriptFamilyOf<T>()));
    }

    // Called from the object's destructor: its handle stops resolving.
    void Revoke(const void* object);

    // Live handles.
    size_t Count() const { return byObject_.size(); }
    // Forgets every object and generation (a new run gives the same handles again).
    void Clear();

private:
    struct Slot {
        void* object = nullptr;
        ScriptFamily family = nullptr;
        uint32_t generation = 0;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;  // reused lowest-first for a fixed order
    std::unordered_map<const void*, uint32_t> byObject_;
    // Objects without handles may go on other threads (decoded images, files):
    // their revocation must not race the game thread's lookups of the map.
    // Resolve reads slots only, which other threads never change.
    std::mutex lock_;
};

// The program-wide table; the first use installs it as the revocation hook
// of the engine's object bases (tasks, images, files).
ScriptHandleTable& ScriptHandles();

}  // namespace pmk
