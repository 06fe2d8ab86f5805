#pragma once
// A recursive lock that knows its owner thread and depth, and the scoped guard
// that takes it. Shared state between the window thread, the game thread and
// the feeder threads is always guarded through these.
#include <atomic>
#include <cstdint>

#include "platform/core/Sync.h"

namespace pmk {

class RecursiveLock {
public:
    RecursiveLock();
    virtual ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    virtual void Lock();
    // Only the owner may call it; each Lock needs one Unlock.
    virtual void Unlock();
    virtual bool IsOwnedByCurrentThread() const;

    // Levels the calling thread holds (0 when another thread or nobody owns it).
    int32_t DepthHeldByCurrentThread() const;

private:
    platform::CRITICAL_SECTION cs_;
    std::atomic<uint32_t> owner_{kNoOwner};
    int32_t depth_ = 0;  // written only by the owner
    static constexpr uint32_t kNoOwner = 0xFFFFFFFFu;
};

class LockGuard {
public:
    explicit LockGuard(RecursiveLock& lock) : lock_(lock) { Lock(); }
    ~LockGuard() {
        while (levels_ > 0) Unlock();
    }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

    void Lock() {
        lock_.Lock();
        ++levels_;
    }
    // Releases one level this guard took; with none held it does nothing.
    void Unlock() {
        if (levels_ <= 0) return;
        --levels_;
        lock_.Unlock();
    }
    int32_t Levels() const { return levels_; }

private:
    RecursiveLock& lock_;
    int32_t levels_ = 0;
};

}  // namespace pmk
