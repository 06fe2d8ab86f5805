#include "framework/core/WorkerThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/core/ComThread.h"
#include "platform/core/Sync.h"

namespace pmk {
namespace {

// A body that runs until asked to stop, recording what it saw.
struct Body {
    WorkerThread* thread = nullptr;
    std::atomic<int> runs{0};
    std::atomic<int> joinFromInside{-1};
    std::atomic<bool> sawRunningAtStart{false};
    std::atomic<uint32_t> id{0};
    std::atomic<bool> knowsItsId{false};
    EventObject checked;
    EventObject done;

    void Loop() {
        ++runs;
        sawRunningAtStart = thread->IsRunning();
        id = platform::GetCurrentThreadId();
        knowsItsId = thread->GetThreadId() == id;  // also when the body starts before Start returns
        checked.Set();
        thread->WaitForStopRequest(0xFFFFFFFFu);
        // The wait consumed the event; the flag keeps the stop visible.
        EXPECT_FALSE(thread->ShouldContinue());
    }
    void JoinSelf() {
        ++runs;
        joinFromInside = thread->Join();
        done.Set();
    }
};

TEST(WorkerThread, StartReturnsRunningAndJoinStopsIt) {
    WorkerThread t;
    Body body{&t};
    ASSERT_EQ(t.SetCallback(RefCountedCallback::Bind(&body, &Body::Loop)), 0);
    EXPECT_TRUE(t.IsRunning());  // set before Start returned
    EXPECT_TRUE(t.ShouldContinue());
    EXPECT_NE(t.GetHandle(), nullptr);
    body.checked.Wait(0xFFFFFFFFu);
    EXPECT_EQ(t.Join(), 0);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.GetHandle(), nullptr);
    EXPECT_EQ(t.GetThreadId(), 0xFFFFFFFFu);
    EXPECT_EQ(body.runs.load(), 1);
    EXPECT_TRUE(body.sawRunningAtStart.load());
    EXPECT_TRUE(body.knowsItsId.load());
    EXPECT_EQ(t.Join(), 0);  // nothing left to join
}

// Set through the worker's handle, the priority is what the worker reads of
// itself, and the reverse; the host's scheduler takes it where it lets the
// thread come back up (here: as root, or with room under RLIMIT_NICE).
TEST(WorkerThread, PriorityIsTheThreadsWhicheverHandleSetsIt) {
    struct Prober {
        EventObject lowered, seen, restored;
        std::atomic<int> insideAfterLowered{99};
        std::atomic<int> niceLowered{0};
        void Loop() {
            lowered.Wait(0xFFFFFFFFu);
            insideAfterLowered = platform::GetThreadPriority(platform::GetCurrentThread());
            niceLowered = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
            platform::SetThreadPriority(platform::GetCurrentThread(), platform::THREAD_PRIORITY_NORMAL);
            seen.Set();
            restored.Wait(0xFFFFFFFFu);
        }
    } prober;
    WorkerThread t;
    ASSERT_EQ(t.SetCallback(RefCountedCallback::Bind(&prober, &Prober::Loop)), 0);
    EXPECT_EQ(platform::GetThreadPriority(t.GetHandle()), platform::THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(platform::SetThreadPriority(t.GetHandle(), platform::THREAD_PRIORITY_LOWEST));
    EXPECT_FALSE(platform::SetThreadPriority(t.GetHandle(), 7));
    prober.lowered.Set();
    prober.seen.Wait(0xFFFFFFFFu);
    EXPECT_EQ(prober.insideAfterLowered, platform::THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(platform::GetThreadPriority(t.GetHandle()), platform::THREAD_PRIORITY_NORMAL);
    if (geteuid() == 0) {
        EXPECT_GT(prober.niceLowered, getpriority(PRIO_PROCESS, 0));
    }
    prober.restored.Set();
    EXPECT_EQ(t.Join(), 0);
    EXPECT_FALSE(platform::SetThreadPriority(nullptr, platform::THREAD_PRIORITY_LOWEST));
}

// The single-thread game lowers and restores its own thread, which is the process's main thread:
// every restore brings it back to the nice value the process started with, however often it was
// lowered. Played in a child, whose main thread the steps may move without touching this process.
TEST(WorkerThread, TheMainThreadComesBackToTheProcessesPriorityEveryTime) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may bring a lowered thread back up here";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int start = getpriority(PRIO_PROCESS, 0);
        struct Step {
            int priority, offset;
        };
        const Step steps[] = {{platform::THREAD_PRIORITY_LOWEST, 10},   {platform::THREAD_PRIORITY_NORMAL, 0},
                              {platform::THREAD_PRIORITY_LOWEST, 10},   {platform::THREAD_PRIORITY_NORMAL, 0},
                              {platform::THREAD_PRIORITY_HIGHEST, -10}, {platform::THREAD_PRIORITY_NORMAL, 0}};
        int failed = 0;
        for (const Step& step : steps) {
            ++failed;
            if (!platform::SetThreadPriority(platform::GetCurrentThread(), step.priority)) _exit(failed);
            if (getpriority(PRIO_PROCESS, 0) != std::clamp(start + step.offset, -20, 19)) _exit(failed);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " left the main thread elsewhere";
}

TEST(WorkerThread, CallbackRunsOncePerStart) {
    WorkerThread t;
    Body body{&t};
    RefCountedCallback cb = RefCountedCallback::Bind(&body, &Body::Loop);
    t.SetCallbackFrom(cb);
    EXPECT_EQ(cb.UseCount(), 2);
    ASSERT_EQ(t.Start(), 0);
    t.Join();
    EXPECT_EQ(body.runs.load(), 1);
    EXPECT_EQ(cb.UseCount(), 1);  // the stored copy was dropped after running
    ASSERT_EQ(t.Start(), 0);      // the empty default body now
    t.Join();
    EXPECT_EQ(body.runs.load(), 1);
}

TEST(WorkerThread, JoinFromInsideReturnsTwoAndBodyFinishes) {
    WorkerThread t;
    Body body{&t};
    ASSERT_EQ(t.SetCallback(RefCountedCallback::Bind(&body, &Body::JoinSelf)), 0);
    ASSERT_EQ(body.done.Wait(0xFFFFFFFFu), 0);
    EXPECT_EQ(t.Join(), 0);
    EXPECT_EQ(body.joinFromInside.load(), 2);
    EXPECT_EQ(body.runs.load(), 1);
}

TEST(WorkerThread, RestartWhileHoldingTheLockTwiceDoesNotDeadlock) {
    // SetCallback holds the lock and Start takes it again before joining the
    // previous run, whose last RequestStop needs the same lock.
    WorkerThread t;
    Body first{&t};
    Body second{&t};
    ASSERT_EQ(t.SetCallback(RefCountedCallback::Bind(&first, &Body::Loop)), 0);
    ASSERT_EQ(t.SetCallback(RefCountedCallback::Bind(&second, &Body::Loop)), 0);
    EXPECT_TRUE(t.ShouldContinue());
    t.Join();
    EXPECT_EQ(first.runs.load(), 1);
    EXPECT_EQ(second.runs.load(), 1);
    EXPECT_NE(first.id.load(), second.id.load());
}

// A waiter woken by a body's end must find the thread no longer running, or a loop that waits
// again while it runs (a preloader's idle wait) sleeps out its whole time-out.
TEST(WorkerThread, AWaiterWokenByTheBodysEndFindsItStopped) {
    struct Quick : WorkerThread {
        EventObject go;
        void Run() override { go.Wait(0xFFFFFFFFu); }
        ~Quick() override { Join(); }
    } t;
    int stillRunning = 0;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(t.Start(), 0);
        t.go.Set();
        ASSERT_TRUE(t.WaitForStopRequest(0xFFFFFFFFu));
        stillRunning += t.IsRunning() ? 1 : 0;
    }
    EXPECT_EQ(stillRunning, 0);
}

TEST(WorkerThread, DerivedRunIsTheDefaultBody) {
    struct Counter : WorkerThread {
        std::atomic<int> runs{0};
        void Run() override {
            ++runs;
            while (ShouldContinue()) WaitForStopRequest(0xFFFFFFFFu);
        }
        ~Counter() override { Join(); }
    } t;
    ASSERT_EQ(t.Start(), 0);
    t.RequestStop();
    EXPECT_EQ(t.Join(), 0);
    EXPECT_EQ(t.runs.load(), 1);
}

TEST(ComThread, CountedPerThread) {
    EXPECT_EQ(ReleaseComForThread(), 1);  // never acquired
    EXPECT_EQ(AcquireComForThread(), 0);
    EXPECT_EQ(AcquireComForThread(), 0);
    EXPECT_EQ(platform::ComInitDepth(), 1);  // one CoInitialize
    std::atomic<int> otherRelease{0};
    WorkerThread other;
    struct Probe {
        std::atomic<int>* out;
        void Go() { *out = ReleaseComForThread(); }
    } probe{&otherRelease};
    other.SetCallback(RefCountedCallback::Bind(&probe, &Probe::Go));
    other.Join();
    EXPECT_EQ(otherRelease.load(), 1);  // the count belongs to this thread
    EXPECT_EQ(ReleaseComForThread(), 0);
    EXPECT_EQ(platform::ComInitDepth(), 1);
    EXPECT_EQ(ReleaseComForThread(), 0);
    EXPECT_EQ(platform::ComInitDepth(), 0);  // the second release uninitialises
    EXPECT_EQ(ReleaseComForThread(), 1);
}

TEST(ComThread, AlreadyInitialisedThreadFailsWithoutCounting) {
    ASSERT_EQ(platform::CoInitialize(nullptr), platform::S_OK);
    EXPECT_EQ(AcquireComForThread(), 1);
    EXPECT_EQ(platform::ComInitDepth(), 1);  // the outside initialisation is left alone
    EXPECT_EQ(ReleaseComForThread(), 1);
    platform::CoUninitialize();
}

}  // namespace
}  // namespace pmk
