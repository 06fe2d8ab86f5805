/*
 * Wraps a critical section and records its owner and depth, both changed only while the section is
 * held, so a thread can ask whether it holds the lock.
 */
#include "framework/core/RecursiveLock.h"

namespace pmk {

RecursiveLock::RecursiveLock() { platform::InitializeCriticalSection(&cs_); }

RecursiveLock::~RecursiveLock() { platform::DeleteCriticalSection(&cs_); }

void RecursiveLock::Lock() {
    platform::EnterCriticalSection(&cs_);
    owner_.store(platform::GetCurrentThreadId(), std::memory_order_relaxed);
    ++depth_;
}

void RecursiveLock::Unlock() {
    if (!IsOwnedByCurrentThread()) return;  // a stray unlock must not release another thread's hold
    // The owner must be cleared before leaving; afterwards the next thread may already have stored
    // its own id, which this would erase.
    if (--depth_ == 0) owner_.store(kNoOwner, std::memory_order_relaxed);
    platform::LeaveCriticalSection(&cs_);
}

bool RecursiveLock::IsOwnedByCurrentThread() const {
    return owner_.load(std::memory_order_relaxed) == platform::GetCurrentThreadId();
}

int32_t RecursiveLock::DepthHeldByCurrentThread() const { return IsOwnedByCurrentThread() ? depth_ : 0; }

}  // namespace pmk
