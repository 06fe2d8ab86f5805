/*
 * Checks a name one character at a time, so that a Shift-JIS trail byte of 0x5C is not taken for a
 * backslash.
 */
#include "script/vm/SaveFolderName.h"

#include <cstring>

#include "platform/text/ShiftJis.h"

namespace pmk {

bool IsPlainName(const char* name) {
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (size_t i = 0; name[i]; ++i) {
        const char c = name[i];
        if (c == '\\' || c == '/' || c == ':') return false;
        // A lead byte right before the NUL skips nothing, or the loop would run past the end.
        if (platform::IsDBCSLeadByte(c) && name[i + 1] != 0) ++i;
    }
    return true;
}

}  // namespace pmk
