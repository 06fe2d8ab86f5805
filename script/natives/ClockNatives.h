#pragma once
// Natives 541-550: the millisecond clock, the local time and the script's
// stopwatches (a program-wide TimerArray, freed with the game script host).
#include "display/TimerArray.h"
#include "script/natives/NativeArgs.h"

namespace pmk {

extern TimerArray gScriptStopwatches;

int32_t Native_GetTime(NativeArgs& args);               // 541
int32_t Native_GetLocalTime(NativeArgs& args);          // 542
int32_t Native_AllocStopwatches(NativeArgs& args);      // 543
int32_t Native_ResetStopwatch(NativeArgs& args);        // 544
int32_t Native_GetStopwatch(NativeArgs& args);          // 545
int32_t Native_SetStopwatch(NativeArgs& args);          // 546
int32_t Native_PauseStopwatch(NativeArgs& args);        // 547
int32_t Native_ResumeStopwatch(NativeArgs& args);       // 548
int32_t Native_PauseAllStopwatches(NativeArgs& args);   // 549
int32_t Native_ResumeAllStopwatches(NativeArgs& args);  // 550

}  // namespace pmk
