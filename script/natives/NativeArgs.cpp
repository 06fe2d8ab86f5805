#include "script/natives/NativeArgs.h"

namespace pmk {

int32_t NativeArgs::i32(int k) {
    int32_t v = 0;
    uint32_t at = block_ + 4u * static_cast<uint32_t>(k);
    if (k < 0 || !arena_.Read32(at, v)) faulted_ = true;
    return v;
}

const char* NativeArgs::str(int k, uint32_t max) {
    uint32_t a = u32(k);
    if (a == 0) return nullptr;
    if (arena_.StringLength(a, max) < 0) {
        faulted_ = true;
        return nullptr;
    }
    return reinterpret_cast<const char*>(arena_.Ptr(a));
}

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

}  // namespace pmk
