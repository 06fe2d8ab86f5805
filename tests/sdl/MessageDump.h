#pragma once
// The messages a test's window took, a line each (message, wParam, lParam), for a failure's report.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/Message.h"

namespace xtest {

inline std::string DumpMessages(const std::vector<platform::MSG>& messages) {
    std::string out;
    char line[80];
    for (const platform::MSG& m : messages) {
        std::snprintf(line, sizeof line, "%04x %llx %llx\n", m.message, (unsigned long long)m.wParam,
                      (unsigned long long)m.lParam);
        out += line;
    }
    return out;
}

}  // namespace xtest
