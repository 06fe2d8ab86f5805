#pragma once
// The native table: compiled scripts call natives by number, so the number
// is each native's position in this one table and never changes.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

class ScriptVm;

inline constexpr uint32_t kNativeCount = 809;

struct NativeTableEntry {
    const char* name;
    NativeFn fn;
};

// The entry for a number below kNativeCount.
const NativeTableEntry& NativeEntry(uint32_t number);
// The function registered at that number; null past the table.
NativeFn NativeFunction(uint32_t number);
// Registers numbers first..last in order; 1 unless the VM's table ends right before first.
int RegisterNativeRange(ScriptVm& vm, uint32_t first, uint32_t last);

// The empty native shared by several numbers.
int32_t Native_DoNothing(NativeArgs& args);

}  // namespace pmk
