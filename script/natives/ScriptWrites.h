#pragma once
// Where a native may write into script memory: a destination must lie whole
// inside the block that holds its first byte (a string variable, a heap
// block, a buffer), so a script that passes a short buffer faults instead of
// overwriting whatever follows it.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

// The destination's bytes when [address, address + size) lies inside one
// live block; otherwise null and the call faults. Null without a fault for
// address 0.
uint8_t* WritableSpan(NativeArgs& args, uint32_t address, uint64_t size);
// The bytes left in the block from address on (0 when none, the call then faults).
uint32_t WritableRoom(NativeArgs& args, uint32_t address);
// Readable bytes [address, address + size) of script memory; null (and a fault) outside it.
const uint8_t* ReadableSpan(NativeArgs& args, uint32_t address, uint64_t size);

// The string-into-buffer convention with the block rule: capacity 0 answers
// the length with its NUL; otherwise the text cut to capacity - 1 bytes and
// its NUL, which must lie inside the buffer's block (else a fault), and 0.
int32_t PutBoundedString(NativeArgs& args, int bufferSlot, int capacitySlot, const char* text);

}  // namespace pmk
