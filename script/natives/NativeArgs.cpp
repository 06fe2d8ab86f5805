/*
 * Resolves address slots to pointers and copies string results out, with an address outside script
 * memory marking the call faulted and 0 yielding nothing.
 */
#include "script/natives/NativeArgs.h"

#include <cstring>

namespace pmk {

ScriptRef NativeArgs::ref(int k) {
    uint32_t a = u32(k);
    if (a == 0) return ScriptRef();
    if (!arena_.Valid(a, 4)) {
        faulted_ = true;
        return ScriptRef();
    }
    return ScriptRef(arena_.Ptr(a));
}

uint8_t* NativeArgs::buf(int k, uint32_t size) {
    uint32_t a = u32(k);
    if (a == 0) return nullptr;
    if (!arena_.Valid(a, size)) {
        faulted_ = true;
        return nullptr;
    }
    return arena_.Ptr(a);
}

int32_t NativeArgs::PutString(int bufferSlot, int capacitySlot, const char* text) {
    if (!text) text = "";
    const size_t length = std::strlen(text);
    const uint32_t capacity = u32(capacitySlot);
    if (capacity == 0) return static_cast<int32_t>(length + 1);
    uint8_t* out = buf(bufferSlot, capacity);
    // A buffer address of 0 is not a fault, so it needs its own answer, 1.
    if (!out) return faulted_ ? 0 : 1;
    // With capacity 4, "abcdef" gives n = 3 and the NUL lands in out[3]; capacity is at least 1
    // here, so the subtraction cannot wrap.
    const size_t n = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
    return 0;
}

}  // namespace pmk
