#pragma once
// Natives 75-80: heap blocks scripts allocate in script memory (recorded in
// gScriptMemoryBlocks, freed with the game script host) and fills and copies
// that stay inside the destination's block.
#include "script/natives/NativeArgs.h"

namespace pmk {

int32_t Native_Alloc(NativeArgs& args);        // 75
int32_t Native_AllocZeroed(NativeArgs& args);  // 76
int32_t Native_Free(NativeArgs& args);         // 77
int32_t Native_FillInts(NativeArgs& args);     // 78
int32_t Native_FillBytes(NativeArgs& args);    // 79
int32_t Native_CopyBytes(NativeArgs& args);    // 80

}  // namespace pmk
