/*
 * Checks script addresses against the arena before a native uses the memory behind them. Writes
 * are measured against the rest of one block, reads against the arena's valid range, and a failed
 * check faults the call.
 */
#include "script/natives/ScriptWrites.h"

#include <cstring>

namespace pmk {

uint8_t* WritableSpan(NativeArgs& args, uint32_t address, uint64_t size) {
    if (address == 0) return nullptr;
    const uint32_t room = args.Arena().BlockRoom(address);
    if (room == 0 || size > room) {
        args.Fault();
        return nullptr;
    }
    return args.Arena().Ptr(address);
}

uint32_t WritableRoom(NativeArgs& args, uint32_t address) {
    const uint32_t room = args.Arena().BlockRoom(address);
    if (room == 0) args.Fault();
    return room;
}

const uint8_t* ReadableSpan(NativeArgs& args, uint32_t address, uint64_t size) {
    // The size is tested before the cast, which would turn 0x100000001 into 1.
    if (size > UINT32_MAX || !args.Arena().Valid(address, static_cast<uint32_t>(size))) {
        args.Fault();
        return nullptr;
    }
    return args.Arena().Ptr(address);
}

int32_t PutBoundedString(NativeArgs& args, int bufferSlot, int capacitySlot, const char* text) {
    if (!text) text = "";
    const size_t length = std::strlen(text);
    const uint32_t buffer = args.u32(bufferSlot);
    const uint32_t capacity = args.u32(capacitySlot);
    if (args.Faulted()) return 0;
    if (capacity == 0) return static_cast<int32_t>(length + 1);
    // Capacity 0 has already returned, so the subtraction cannot wrap. "hello" with capacity 4
    // copies 3 bytes and a NUL; with capacity 10 it needs only 6 bytes of room.
    const size_t n = length < capacity - 1 ? length : capacity - 1;
    uint8_t* out = WritableSpan(args, buffer, n + 1);
    // Null without a fault means buffer address 0, answered with 1.
    if (!out) return args.Faulted() ? 0 : 1;
    std::memcpy(out, text, n);
    out[n] = 0;
    return 0;
}

}  // namespace pmk
