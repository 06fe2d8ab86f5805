#pragma once
// Pages the calling thread has written or read for the first time (minor faults): memory that
// comes back already touched costs none, a fresh picture of a screen's size costs thousands.
#include <sys/resource.h>

namespace pmk::testsupport {

inline long MinorFaultsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

}  // namespace pmk::testsupport
