/*
 * Gives scripts blocks of arena memory and fills or copies bytes in it. Allocation records the
 * block's address in gScriptMemoryBlocks, and freeing accepts only addresses found there. The fill
 * and copy natives get real pointers through the span helpers, whose null result ends the call
 * with 0.
 */
#include "script/natives/MemoryNatives.h"

#include <cstring>

#include "script/natives/ScriptGlobals.h"
#include "script/natives/ScriptWrites.h"
#include "script/vm/ScriptArena.h"

namespace pmk {

int32_t Native_Alloc(NativeArgs& args) {
    const int32_t size = args.i32(0);
    if (size <= 0) return 0;
    // Arena blocks come zero-filled, so 75 and 76 hand out the same kind of block.
    const uint32_t block = args.Arena().Allocate(static_cast<uint32_t>(size));
    // A failed allocation is address 0 and must stay out of the set, or Native_Free would accept
    // 0.
    if (block) gScriptMemoryBlocks.insert(block);
    return static_cast<int32_t>(block);
}

int32_t Native_AllocZeroed(NativeArgs& args) { return Native_Alloc(args); }

int32_t Native_Free(NativeArgs& args) {
    const uint32_t address = args.u32(0);
    auto it = gScriptMemoryBlocks.find(address);
    // An address inside a block, or one already freed, is not in the set and gives 0.
    if (it == gScriptMemoryBlocks.end()) return 0;
    gScriptMemoryBlocks.erase(it);
    args.Arena().Free(address);
    return 1;
}

int32_t Native_FillInts(NativeArgs& args) {
    const uint32_t dst = args.u32(0);
    const int32_t value = args.i32(1);
    const int32_t count = args.i32(2);
    if (args.Faulted() || !dst) return 0;
    if (count <= 0) return 1;
    // The size is computed in 64 bits: 1073741824 ints would wrap to 0 bytes in 32.
    uint8_t* out = WritableSpan(args, dst, uint64_t{4} * static_cast<uint32_t>(count));
    if (!out) return 0;
    for (int32_t i = 0; i < count; ++i) std::memcpy(out + 4 * static_cast<size_t>(i), &value, 4);
    return 1;
}

int32_t Native_FillBytes(NativeArgs& args) {
    const uint32_t dst = args.u32(0);
    const int32_t value = args.i32(1);
    const int32_t count = args.i32(2);
    if (args.Faulted() || !dst) return 0;
    if (count <= 0) return 1;
    uint8_t* out = WritableSpan(args, dst, static_cast<uint32_t>(count));
    if (!out) return 0;
    std::memset(out, value & 0xFF, static_cast<size_t>(count));
    return 1;
}

int32_t Native_CopyBytes(NativeArgs& args) {
    const uint32_t dst = args.u32(0);
    const uint32_t src = args.u32(1);
    const int32_t count = args.i32(2);
    if (args.Faulted() || !dst || !src) return 0;
    if (count <= 0) return 1;
    // Both spans are checked before a byte moves; memmove allows them to overlap.
    const uint8_t* in = ReadableSpan(args, src, static_cast<uint32_t>(count));
    if (!in) return 0;
    uint8_t* out = WritableSpan(args, dst, static_cast<uint32_t>(count));
    if (!out) return 0;
    std::memmove(out, in, static_cast<size_t>(count));
    return 1;
}

}  // namespace pmk
