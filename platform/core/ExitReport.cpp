/*
 * Reports nonzero exit codes on stderr; a null reason prints as "a failure".
 */
#include "platform/core/ExitReport.h"

#include <cstdio>

namespace platform {

void ReportExit(int code, const char* why) {
    if (code == 0) return;
    std::fprintf(stderr, "pellmark: the game ended with code %d: %s\n", code, why ? why : "a failure");
}

}  // namespace platform
