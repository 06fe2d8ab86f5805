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

// Under sanitizers every heap block comes fresh (freed ones wait in quarantine) and its shadow
// memory faults too: counts that cross allocations of the heap mean nothing there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kHeapFaultsCounted = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kHeapFaultsCounted = false;
#else
inline constexpr bool kHeapFaultsCounted = true;
#endif
#else
inline constexpr bool kHeapFaultsCounted = true;
#endif

}  // namespace pmk::testsupport
