#pragma once
// Natives 59-72: strings in script memory. Every write stays inside the block
// that holds its destination, else the script faults and nothing is written.
// Case mapping touches ASCII letters only and skips the trail byte of every
// two-byte character; comparisons are bytewise (the locale collation of the
// platform these scripts came from cannot be reproduced); numbers are read in
// the C locale.
#include "script/natives/NativeArgs.h"

namespace pmk {

int32_t Native_StrCopy(NativeArgs& args);          // 59
int32_t Native_StrMid(NativeArgs& args);           // 60
int32_t Native_StrCopyUntil(NativeArgs& args);     // 61
int32_t Native_StrCat(NativeArgs& args);           // 62
int32_t Native_StrLen(NativeArgs& args);           // 63
int32_t Native_StrCmp(NativeArgs& args);           // 64
int32_t Native_StrCmpI(NativeArgs& args);          // 65
int32_t Native_StrMatchCount(NativeArgs& args);    // 66
int32_t Native_StrFormat(NativeArgs& args);        // 67
int32_t Native_StrToInt(NativeArgs& args);         // 68
int32_t Native_StrToFloat(NativeArgs& args);       // 69
int32_t Native_StrUpper(NativeArgs& args);         // 70
int32_t Native_StrLower(NativeArgs& args);         // 71
int32_t Native_CopyToClipboard(NativeArgs& args);  // 72

// The longest text native 67 produces, without its NUL.
inline constexpr size_t kStrFormatLimit = 1023;

}  // namespace pmk
