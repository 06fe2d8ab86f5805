#include "framework/core/RecursiveLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/core/EventObject.h"

namespace pmk {
namespace {

TEST(RecursiveLock, DepthCountsPerOwnerAndOtherThreadsWait) {
    RecursiveLock lock;
    lock.Lock();
    lock.Lock();
    EXPECT_TRUE(lock.IsOwnedByCurrentThread());
    EXPECT_EQ(lock.DepthHeldByCurrentThread(), 2);

    std::atomic<bool> acquired{false};
    std::atomic<bool> sawOwner{true};
    std::thread other([&] {
        sawOwner = lock.IsOwnedByCurrentThread();
        lock.Lock();
        acquired = true;
        EXPECT_EQ(lock.DepthHeldByCurrentThread(), 1);
        lock.Unlock();
    });
    lock.Unlock();
    // One level still held: the other thread cannot be inside.
    EXPECT_FALSE(acquired.load());
    EXPECT_TRUE(lock.IsOwnedByCurrentThread());
    lock.Unlock();
    other.join();
    EXPECT_FALSE(sawOwner.load());
    EXPECT_TRUE(acquired.load());
    EXPECT_FALSE(lock.IsOwnedByCurrentThread());
}

TEST(RecursiveLock, UnlockByNonOwnerLeavesOwnerHolding) {
    RecursiveLock lock;
    lock.Lock();
    std::thread([&] { lock.Unlock(); }).join();
    EXPECT_TRUE(lock.IsOwnedByCurrentThread());
    EXPECT_EQ(lock.DepthHeldByCurrentThread(), 1);
    lock.Unlock();
}

TEST(LockGuard, ReleasesOnlyTheLevelsItTook) {
    RecursiveLock lock;
    lock.Lock();  // a level held outside the guard
    {
        LockGuard guard(lock);
        guard.Lock();
        EXPECT_EQ(lock.DepthHeldByCurrentThread(), 3);
        guard.Unlock();
        guard.Unlock();
        guard.Unlock();  // nothing left to release
        EXPECT_EQ(guard.Levels(), 0);
        EXPECT_EQ(lock.DepthHeldByCurrentThread(), 1);
    }
    EXPECT_EQ(lock.DepthHeldByCurrentThread(), 1);
    {
        LockGuard guard(lock);
        guard.Lock();
    }  // the destructor releases both levels
    EXPECT_EQ(lock.DepthHeldByCurrentThread(), 1);
    lock.Unlock();
}

TEST(EventObject, WaitResultsAndFlag) {
    EventObject e;
    EXPECT_EQ(e.Wait(0), 1);  // not signalled: times out at once
    EXPECT_FALSE(e.IsSignalled());
    e.Set();
    EXPECT_TRUE(e.IsSignalled());
    EXPECT_EQ(e.Wait(0), 0);
    // Auto reset: the kernel state is consumed, the flag stays until Reset.
    EXPECT_EQ(e.Wait(0), 1);
    EXPECT_TRUE(e.IsSignalled());
    e.Reset();
    EXPECT_FALSE(e.IsSignalled());
}

TEST(EventObject, SetFromAnotherThreadWakesInfiniteWait) {
    EventObject e;
    std::thread setter([&] { e.Set(); });
    EXPECT_EQ(e.Wait(0xFFFFFFFFu), 0);
    setter.join();
}

}  // namespace
}  // namespace pmk
