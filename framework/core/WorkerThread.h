#pragma once
// A thread object with a start handshake and a cooperative stop request. The
// game thread, the sound feeders and the file preloader all run on these.
// Stop is cooperative: the body polls ShouldContinue or WaitForStopRequest.
#include <atomic>
#include <cstdint>

#include "framework/core/EventObject.h"
#include "framework/core/RecursiveLock.h"
#include "framework/core/RefCountedCallback.h"
#include "platform/core/Sync.h"

namespace pmk {

class WorkerThread {
public:
    WorkerThread() = default;
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // The body run when no callback is set; empty here.
    virtual void Run() {}
    virtual bool IsRunning() const;
    virtual bool ShouldContinue() const;
    // Stores the callback (unless it is already this thread's) and starts.
    virtual int SetCallback(const RefCountedCallback& callback);
    // 0 started (the new thread has set its running event), 1 failed.
    virtual int Start();
    // Stores the callback without starting.
    virtual void SetCallbackFrom(const RefCountedCallback& callback);
    // 0 joined or nothing to join, 1 the wait failed, 2 called on the thread itself.
    virtual int Join();
    virtual void RequestStop();
    // True unless the wait timed out.
    virtual bool WaitForStopRequest(uint32_t ms);
    virtual uint32_t GetThreadId() const;
    virtual platform::HANDLE GetHandle() const;

private:
    static unsigned ThreadProc(void* arg);
    void AssignCallback(const RefCountedCallback& callback);

    platform::HANDLE thread_ = nullptr;
    std::atomic<uint32_t> threadId_{0xFFFFFFFFu};
    EventObject stop_;
    EventObject running_;
    mutable RecursiveLock lock_;
    RefCountedCallback callback_;
    platform::HANDLE handshake_ = nullptr;
};

}  // namespace pmk
