#pragma once
// The argument block of a native call, seen through range checks. Slot k is
// the 32-bit word at block + 4 k in script memory. A slot that must hold an
// address but points outside script memory marks the call faulted (the
// interpreter then stops the script as a bad script); 0 is never a fault, it
// means "none". Handles resolve through the handle table, so a stale or
// forged handle is simply null.
#include <cstdint>
#include <cstring>

#include "script/natives/ScriptHandleTable.h"
#include "script/vm/ScriptArena.h"

namespace pmk {

class ScriptVm;

// A script integer variable given by address: read and written through memcpy,
// since script addresses carry no alignment.
class ScriptRef {
public:
    ScriptRef() = default;
    explicit ScriptRef(uint8_t* p) : p_(p) {}
    explicit operator bool() const { return p_ != nullptr; }
    int32_t Get() const {
        int32_t v;
        std::memcpy(&v, p_, 4);
        return v;
    }
    void Set(int32_t v) const { std::memcpy(p_, &v, 4); }

private:
    uint8_t* p_ = nullptr;
};

class NativeArgs {
public:
    // Longest string a native reads (bounded search for the NUL).
    static constexpr uint32_t kMaxString = 1u << 20;
    // Marks an omitted group of optional arguments.
    static constexpr int32_t kOmittedArgument = 0xFFFF;

    NativeArgs(ScriptArena& arena, uint32_t block, ScriptVm* vm, uint32_t number)
        : arena_(arena), block_(block), vm_(vm), number_(number) {}

    int32_t i32(int k) {
        int32_t v = 0;
        if (k < 0 || !arena_.Read32(block_ + 4u * static_cast<uint32_t>(k), v)) faulted_ = true;
        return v;
    }
    uint32_t u32(int k) { return static_cast<uint32_t>(i32(k)); }
    float f32(int k) {
        int32_t v = i32(k);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    bool Omitted(int k) { return i32(k) == kOmittedArgument; }
    // The bytes of count (> 0) slots from first when they all lie in script
    // memory, checked at once (memory is one window, so the last slot tells);
    // null and a fault otherwise. Read them with memcpy: they carry no alignment.
    const uint8_t* Slots(int first, int32_t count) {
        const uint64_t start = uint64_t{block_} + 4 * uint64_t(uint32_t(first));
        const uint64_t last = start + 4 * (uint64_t(count) - 1);
        if (first < 0 || count <= 0 || last > UINT32_MAX || !arena_.Valid(uint32_t(start), 4) ||
            !arena_.Valid(uint32_t(last), 4)) {
            faulted_ = true;
            return nullptr;
        }
        return arena_.Ptr(uint32_t(start));
    }
    // An optional trailing group of count slots from first: the slots, or the
    // defaults when the first slot is the omitted marker (the other slots of
    // the group are then not read at all).
    void Group(int first, int count, const int32_t* defaults, int32_t* out) {
        const bool omitted = Omitted(first);
        for (int i = 0; i < count; ++i) out[i] = omitted ? defaults[i] : i32(first + i);
    }
    // NUL-terminated string in script memory; null for 0 or a bad address.
    const char* str(int k, uint32_t max = kMaxString) {
        const uint32_t a = u32(k);
        if (a == 0) return nullptr;
        if (arena_.StringLength(a, max) < 0) {
            faulted_ = true;
            return nullptr;
        }
        return reinterpret_cast<const char*>(arena_.Ptr(a));
    }
    // A script integer variable; empty for 0 or a bad address.
    ScriptRef ref(int k);
    // size writable bytes; null for 0 or a bad range.
    uint8_t* buf(int k, uint32_t size);
    // The object behind a handle slot, null when absent, stale or of another family.
    template <class T>
    T* handle(int k) {
        return ScriptHandles().Resolve<T>(i32(k));
    }
    // For natives where 0 means none, default or clear: a non-zero handle
    // that does not resolve in the family sets *invalid, so the native can
    // answer its wrong-kind or no-object result instead of taking it for 0.
    template <class T>
    T* handleOrNone(int k, bool* invalid) {
        const int32_t h = i32(k);
        T* object = ScriptHandles().Resolve<T>(h);
        *invalid = h != 0 && !object;
        return object;
    }

    // A string result into (buffer slot, capacity slot): capacity 0 answers
    // the length with its NUL and writes nothing; otherwise the text, cut to
    // capacity - 1 bytes, and 0. Null text is the empty string.
    int32_t PutString(int bufferSlot, int capacitySlot, const char* text);

    bool Faulted() const { return faulted_; }
    void Fault() { faulted_ = true; }
    ScriptArena& Arena() const { return arena_; }
    ScriptVm* Vm() const { return vm_; }
    uint32_t Number() const { return number_; }
    uint32_t Block() const { return block_; }

private:
    ScriptArena& arena_;
    uint32_t block_;
    ScriptVm* vm_;
    uint32_t number_;
    bool faulted_ = false;
};

// A native: reads its arguments from the view, returns the script's int result.
using NativeFn = int32_t (*)(NativeArgs& args);

}  // namespace pmk
