/*
 * Replaces the process-wide operator new and delete with versions on malloc and free, so that
 * allocations can be made to fail on demand. A living ScopedAllocationFaults names its own thread
 * as spared and raises a flag, and Allocate then gives null to other threads. The throwing forms
 * turn that null into std::bad_alloc. One flag and one thread id serve the whole process, so two
 * scopes must not overlap: the first to end switches the faults off for both.
 */
#include "tests/platform/AllocationFaults.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PMK_SANITIZED_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PMK_SANITIZED_NEW 1
#endif
#endif

namespace platform::testsupport {

namespace {

std::atomic<bool> gArmed{false};
std::thread::id gSpared;

[[maybe_unused]] void* Allocate(size_t size) {
    // The acquire load pairs with the release store in the constructor, so a thread that sees the
    // flag also sees the spared id.
    if (gArmed.load(std::memory_order_acquire) && std::this_thread::get_id() != gSpared) return nullptr;
    // malloc(0) may return null, which the callers would take for exhausted memory.
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

ScopedAllocationFaults::ScopedAllocationFaults() {
    // Must be written before the flag is raised, since readers look at it without a lock.
    gSpared = std::this_thread::get_id();
    gArmed.store(true, std::memory_order_release);
}

ScopedAllocationFaults::~ScopedAllocationFaults() { gArmed.store(false, std::memory_order_release); }

#ifdef PMK_SANITIZED_NEW
bool ScopedAllocationFaults::Available() { return false; }
#else
bool ScopedAllocationFaults::Available() { return true; }
#endif

}  // namespace platform::testsupport

#ifndef PMK_SANITIZED_NEW
// Every plain form is replaced, so that each pair of allocation and release
// meets the same allocator.
void* operator new(size_t size) {
    if (void* p = platform::testsupport::Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return platform::testsupport::Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return platform::testsupport::Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif
