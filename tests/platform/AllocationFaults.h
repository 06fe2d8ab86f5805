#pragma once
// Global operator new of the platform tests, replaced so that a test can make
// memory run out on the other threads of the process, as it does when the
// mapping limit is reached: while a ScopedAllocationFaults lives, every
// allocation on a thread other than the one that made it throws
// std::bad_alloc (the nothrow forms give null). The sanitizers bring their
// own operator new, which cannot be replaced: there the faults are not
// available.
#include <thread>

namespace platform::testsupport {

class ScopedAllocationFaults {
public:
    ScopedAllocationFaults();
    ~ScopedAllocationFaults();
    ScopedAllocationFaults(const ScopedAllocationFaults&) = delete;
    ScopedAllocationFaults& operator=(const ScopedAllocationFaults&) = delete;
    static bool Available();
};

}  // namespace platform::testsupport
