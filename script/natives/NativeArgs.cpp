#include "script/natives/NativeArgs.h"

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

}  // namespace pmk
