#include "script/vm/SaveFolderName.h"

#include <cstddef>
#include <cstdint>

#include "platform/text/ShiftJis.h"

namespace pmk {

bool StaysInFolder(const char* name) {
    if (!name || !*name || *name == '\\' || *name == '/') return false;
    size_t elementStart = 0;
    for (size_t i = 0;; ++i) {
        const char c = name[i];
        if (c == 0 || c == '\\' || c == '/') {
            const size_t length = i - elementStart;
            if (length == 2 && name[elementStart] == '.' && name[elementStart + 1] == '.') return false;
            if (c == 0) return true;
            elementStart = i + 1;
        } else if (c == ':') {
            return false;
        } else if (platform::IsDBCSLeadByte(c) && name[i + 1] != 0) {
            ++i;
        }
    }
}

}  // namespace pmk
