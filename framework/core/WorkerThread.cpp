#include "framework/core/WorkerThread.h"

#include "platform/win/Message.h"

namespace pmk {

WorkerThread::~WorkerThread() {
    Join();
    LockGuard guard(lock_);
    callback_.Reset();
}

bool WorkerThread::IsRunning() const { return running_.IsSignalled(); }

bool WorkerThread::ShouldContinue() const { return !stop_.IsSignalled(); }

void WorkerThread::AssignCallback(const RefCountedCallback& callback) {
    LockGuard guard(lock_);
    if (&callback == &callback_) return;
    callback_.Reset();
    callback_ = callback;
}

int WorkerThread::SetCallback(const RefCountedCallback& callback) {
    LockGuard guard(lock_);
    AssignCallback(callback);
    return Start();
}

void WorkerThread::SetCallbackFrom(const RefCountedCallback& callback) { AssignCallback(callback); }

int WorkerThread::Start() {
    LockGuard guard(lock_);
    Join();
    stop_.Reset();
    running_.Reset();
    handshake_ = platform::CreateEventA(false, false);
    uint32_t id = 0;
    platform::HANDLE handle = platform::_beginthreadex(&WorkerThread::ThreadProc, this, &id);
    int result = 1;
    if (handle != nullptr && handle != platform::INVALID_HANDLE_VALUE) {
        thread_ = handle;
        threadId_.store(id);
        platform::WaitForSingleObject(handshake_, platform::INFINITE);
        result = 0;
    }
    platform::CloseHandle(handshake_);
    handshake_ = nullptr;
    return result;
}

unsigned WorkerThread::ThreadProc(void* arg) {
    auto* self = static_cast<WorkerThread*>(arg);
    RefCountedCallback copy;
    {
        // Start holds the lock until the handshake, so this read cannot race it.
        copy = self->callback_;
    }
    // The body may ask for its own id before Start has stored it.
    self->threadId_.store(platform::GetCurrentThreadId());
    self->running_.Set();
    platform::SetEvent(self->handshake_);
    if (copy.HasTarget()) {
        copy.Invoke();
        LockGuard guard(self->lock_);
        // A body runs once per start; a callback stored meanwhile for the
        // next start is kept.
        if (self->callback_.SameTarget(copy)) self->callback_.Reset();
    } else {
        self->Run();
    }
    // Not running before the stop shows: a waiter woken by the stop must not find the thread
    // still running and wait out another time-out for a signal already taken.
    self->running_.Reset();
    self->RequestStop();
    copy.Reset();
    return 0;
}

int WorkerThread::Join() {
    LockGuard guard(lock_);
    RequestStop();
    if (!thread_) return 0;
    if (threadId_.load() == platform::GetCurrentThreadId()) return 2;
    platform::HANDLE handle = thread_;
    thread_ = nullptr;
    threadId_.store(0xFFFFFFFFu);
    // The finishing thread takes this lock in its last RequestStop, so every
    // level this thread holds is released while it waits, not just the guard's.
    int32_t held = lock_.DepthHeldByCurrentThread();
    for (int32_t i = 0; i < held; ++i) lock_.Unlock();
    uint32_t wait = platform::WaitForSingleObject(handle, platform::INFINITE);
    for (int32_t i = 0; i < held; ++i) lock_.Lock();
    if (wait != platform::WAIT_OBJECT_0) {
        thread_ = handle;  // left open, as the wait failed
        return 1;
    }
    platform::CloseHandle(handle);
    return 0;
}

void WorkerThread::RequestStop() {
    {
        LockGuard guard(lock_);
        stop_.Set();
    }
    // A thread resting in an event wait sees the request at once.
    if (const uint32_t id = threadId_.load(); id != 0xFFFFFFFFu) platform::AlertThread(id);
}

bool WorkerThread::WaitForStopRequest(uint32_t ms) { return stop_.Wait(ms) != 1; }

uint32_t WorkerThread::GetThreadId() const { return threadId_.load(); }

platform::HANDLE WorkerThread::GetHandle() const {
    LockGuard guard(lock_);
    return thread_;
}

}  // namespace pmk
