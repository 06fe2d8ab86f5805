#pragma once
// The one printf-like formatter scripts use (string format, file print and
// the message natives): conversions %d %i %u %x %X %c %s, the 'l' and 'h'
// size marks (slots are 32 bits either way), flags '-', '0' and '#', a
// width and a precision. Arguments are the call's slots from firstSlot on;
// %s reads its string through script memory (a bad address faults the call,
// 0 prints "(null)"). No floating point, as the platform formatter it
// replaces had none.
#include <cstddef>
#include <string>

#include "script/natives/NativeArgs.h"

namespace pmk {

// The formatted text, cut to at most limit bytes.
std::string FormatScriptText(NativeArgs& args, const char* format, int firstSlot, size_t limit);

}  // namespace pmk
