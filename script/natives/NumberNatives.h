#pragma once
// Natives 81-93: 16.16 trigonometry on the 512-step angle, float arithmetic
// on bit patterns, the index of the largest or smallest slot, and the two
// random generators (the subtractive one shared with effects, the Mersenne
// Twister of the game script host).
#include "script/natives/NativeArgs.h"

namespace pmk {

int32_t Native_Sin(NativeArgs& args);           // 81
int32_t Native_Cos(NativeArgs& args);           // 82
int32_t Native_PolarPoint(NativeArgs& args);    // 83
int32_t Native_Random(NativeArgs& args);        // 84
int32_t Native_SeedRandom(NativeArgs& args);    // 85
int32_t Native_RandomMt(NativeArgs& args);      // 86
int32_t Native_SeedRandomMt(NativeArgs& args);  // 87
int32_t Native_FloatAdd(NativeArgs& args);      // 88
int32_t Native_FloatSub(NativeArgs& args);      // 89
int32_t Native_FloatMul(NativeArgs& args);      // 90
int32_t Native_FloatDiv(NativeArgs& args);      // 91
int32_t Native_IndexOfMax(NativeArgs& args);    // 92
int32_t Native_IndexOfMin(NativeArgs& args);    // 93

}  // namespace pmk
