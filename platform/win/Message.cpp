/*
 * Keeps posted and sent messages per thread under one shared mutex. Posted ones wait in order to
 * be taken, while a sender blocks until the receiving thread has run the handler. Get, peek,
 * WaitMessage and a waiting sender run pending sends through RunSentLocked, which gives up the
 * lock around each handler so that handlers can post and send in turn. A thread may sleep on its
 * queue's condition variable or in the host's event wait, so a post to another thread notifies the
 * first under the lock and wakes the second after releasing it. Waiters notice host input by
 * comparing a running count with their own earlier reading.
 */
#include "platform/win/Message.h"

#include <chrono>
#include <thread>

#include "platform/backend/Backend.h"
#include "platform/core/Clock.h"
#include "platform/core/Sync.h"
#include "platform/win/WindowInternal.h"

namespace platform {
namespace {

// Copies the procedure out under the lock, so the caller can run it with the lock free.
WNDPROC ProcOf(WindowState& s, HWND hwnd) {
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.Live(hwnd) ? hwnd->proc : nullptr;
}

// Runs every message sent to this thread by others. Called with the lock held;
// releases it around each handler.
void RunSentLocked(WindowState& s, ThreadQueue& q, std::unique_lock<std::mutex>& lock) {
    // Each entry is popped before its handler runs, so a handler that peeks or gets, and so comes
    // back here, does not run it twice. The queue is looked at afresh after each handler, as more
    // sends may have arrived.
    while (!q.sent.empty()) {
        SentMessage* m = q.sent.front();
        q.sent.pop_front();
        WNDPROC proc = s.Live(m->hwnd) ? m->hwnd->proc : nullptr;
        lock.unlock();
        LRESULT r = proc ? proc(m->hwnd, m->msg, m->wParam, m->lParam) : 0;
        lock.lock();
        // A window that died while the message waited gives 0 but still sets done, or its sender
        // would wait forever. The entry lives on the sender's stack, so it must not be touched
        // once the lock is next released.
        m->result = r;
        m->done = true;
        s.QueueFor(m->senderThread).cv.notify_all();
    }
}

// Both bounds 0 mean no range; otherwise both ends count, so 5 to 9 takes 5 and 9. A window filter
// also turns away thread messages, whose hwnd is null.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// The first matching posted message; WM_QUIT passes every filter.
std::deque<MSG>::iterator FindPosted(ThreadQueue& q, HWND hwnd, UINT lo, UINT hi) {
    // With A, B and WM_QUIT queued and a filter that fits B alone, the first search finds B and,
    // once B is removed, the next finds WM_QUIT while A still waits.
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (it->message == WM_QUIT || Matches(*it, hwnd, lo, hi)) return it;
    }
    return q.posted.end();
}

// A blocked get or wait on the host's events looks again this often even without a wake.
constexpr uint32_t kHostWaitStepMs = 1000;
// While passed-over messages sit in the queue the thread sleeps on the queue, not in the host's
// wait, so the step is short to get host events pumped again soon.
constexpr uint32_t kPassedOverStepMs = 5;

// The time is read before the lock is taken: reading an injected clock may run a test's player,
// which posts in turn.
bool Post(WindowState& s, uint32_t thread, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t time) {
    ThreadQueue& q = s.QueueFor(thread);
    q.posted.push_back(MSG{hwnd, msg, wParam, lParam, time, {0, 0}});
    q.cv.notify_all();
    return true;
}

// A thread blocked in its host's event wait does not see its queue: the host wakes it.
// Called without the lock.
void WakeIfOther(uint32_t thread) {
    if (thread != GetCurrentThreadId()) GetBackend().WakeThread(thread);
}

bool WakeDueLocked(ThreadQueue& q, const WindowState& s, uint64_t inputSeen) {
    // The look uses up the alert but leaves messages queued: after one AlertThread, the first
    // check is true and the next false if nothing else is new.
    const bool due = !q.sent.empty() || !q.posted.empty() || q.alerted || s.hostInput != inputSeen;
    q.alerted = false;
    return due;
}

}  // namespace

bool PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowState& s = State();
    uint32_t thread = GetCurrentThreadId();
    const uint32_t time = timeGetTime();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (hwnd) {
            if (!s.Live(hwnd)) return false;
            thread = hwnd->thread;
        }
        Post(s, thread, hwnd, msg, wParam, lParam, time);
    }
    // Comes after the message is queued and the lock released, so the woken thread can take the
    // lock and find it.
    WakeIfOther(thread);
    return true;
}

bool PostThreadMessageA(uint32_t threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowState& s = State();
    const uint32_t time = timeGetTime();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Tested before Post asks for the queue, so an unknown id leaves nothing queued.
        if (!s.queues.count(threadId)) return false;
        Post(s, threadId, nullptr, msg, wParam, lParam, time);
    }
    WakeIfOther(threadId);
    return true;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowState& s = State();
    uint32_t self = GetCurrentThreadId();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.Live(hwnd)) return 0;
    // For a window of this thread the handler is a plain call, ahead of whatever is queued. The
    // lock goes first because the handler may post or send, and one thread cannot lock a
    // std::mutex twice.
    if (hwnd->thread == self) {
        WNDPROC proc = hwnd->proc;
        lock.unlock();
        return proc(hwnd, msg, wParam, lParam);
    }
    // The receiver's queue points into this stack frame, so the function must not return before
    // done is set.
    SentMessage m{hwnd, msg, wParam, lParam};
    m.senderThread = self;
    const uint32_t receiver = hwnd->thread;
    s.QueueFor(receiver).sent.push_back(&m);
    s.QueueFor(receiver).cv.notify_all();
    lock.unlock();
    WakeIfOther(receiver);
    lock.lock();
    ThreadQueue& mine = s.QueueFor(self);
    while (!m.done) {
        // Messages sent to us meanwhile run here, so two threads sending to
        // each other do not deadlock.
        RunSentLocked(s, mine, lock);
        // RunSentLocked frees the lock around handlers, so the answer may have come, and its
        // notify gone by, in the meantime. Waiting without this second look could block for good.
        if (!m.done) mine.cv.wait(lock);
    }
    return m.result;
}

void PostQuitMessage(int exitCode) {
    WindowState& s = State();
    const uint32_t time = timeGetTime();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The queue is the calling thread's own, so no wake follows.
    Post(s, GetCurrentThreadId(), nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, time);
}

bool PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    // Pumped before the lock is taken: NoteHostInput and the posting functions need the same
    // mutex.
    GetBackend().PumpEvents();
    WindowState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    ThreadQueue& q = s.QueueFor(GetCurrentThreadId());
    // Sends go first, so this same peek can find what their handlers post.
    RunSentLocked(s, q, lock);
    auto it = FindPosted(q, hwnd, filterMin, filterMax);
    if (it == q.posted.end()) return false;
    // A null msg only asks whether something matches. Without PM_REMOVE the message stays for the
    // next peek.
    if (msg) *msg = *it;
    if (removeFlags & PM_REMOVE) q.posted.erase(it);
    return true;
}

namespace {

// Blocks until the queue may hold news: in the host's event wait on a thread its events come to
// (a message from another thread wakes it there), else on the queue. A message the caller passes
// over (filtered out) would end the host's wait at once: the queue is then watched in short steps.
void WaitForNews(Backend& backend, WindowState& s, ThreadQueue& q, std::unique_lock<std::mutex>& lock,
                 bool passedOver) {
    if (!backend.WaitsInHostEvents()) {
        q.cv.wait(lock);
    } else if (passedOver) {
        q.cv.wait_for(lock, std::chrono::milliseconds(kPassedOverStepMs));
    } else {
        // Read before the lock is released, so input arriving between here and the host's wait
        // shows as a count that differs from this one.
        const uint64_t inputSeen = s.hostInput;
        lock.unlock();
        backend.WaitEvents(kHostWaitStepMs, inputSeen);
        lock.lock();
    }
}

}  // namespace

int GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    Backend& backend = GetBackend();
    if (!msg || backend.EventSourceFailed()) return -1;
    WindowState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex, std::defer_lock);
    for (;;) {
        backend.PumpEvents();
        lock.lock();
        ThreadQueue& q = s.QueueFor(GetCurrentThreadId());
        // Tested on every round, since the window may be destroyed while this thread waits.
        if (hwnd && !s.Live(hwnd)) return -1;
        RunSentLocked(s, q, lock);
        auto it = FindPosted(q, hwnd, filterMin, filterMax);
        if (it != q.posted.end()) {
            *msg = *it;
            q.posted.erase(it);
            return msg->message == WM_QUIT ? 0 : 1;
        }
        // Nothing matched, so whatever is still queued was filtered out.
        WaitForNews(backend, s, q, lock, !q.posted.empty());
        lock.unlock();
    }
}

bool TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
    int vk = static_cast<int>(msg->wParam);
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    int ch = 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Letters follow Shift alone: key 'C' gives 'C' with it and 67 - 65 + 97 = 99, 'c',
        // without. Digits come out as digits whether or not Shift is down.
        ch = shift ? vk : vk - 'A' + 'a';
    } else if ((vk >= '0' && vk <= '9') || vk == ' ' || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB ||
               vk == 0x08) {
        ch = vk;
    }
    if (!ch) return false;
    UINT charMsg = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    WindowState& s = State();
    const uint32_t time = timeGetTime();
    std::lock_guard<std::mutex> lock(s.mutex);
    return Post(s, GetCurrentThreadId(), msg->hwnd, charMsg, static_cast<WPARAM>(ch), msg->lParam, time);
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    // Looked up at dispatch, not when the message was queued, so a window that died in between
    // gives 0.
    WNDPROC proc = ProcOf(State(), msg->hwnd);
    return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

bool WaitMessage() {
    Backend& backend = GetBackend();
    WindowState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex, std::defer_lock);
    for (;;) {
        backend.PumpEvents();
        lock.lock();
        ThreadQueue& q = s.QueueFor(GetCurrentThreadId());
        if (!q.sent.empty()) {
            // Having run a send ends the wait even with nothing posted, so a peek afterwards may
            // find no message.
            RunSentLocked(s, q, lock);
            return true;
        }
        if (!q.posted.empty()) return true;
        WaitForNews(backend, s, q, lock, false);
        lock.unlock();
    }
}

uint32_t MsgWaitForMultipleObjects(uint32_t count, const void* const*, bool, uint32_t ms, uint32_t) {
    if (count != 0) return WAIT_FAILED;
    return MsgWaitForInput(HostInputCount(), ms);
}

uint32_t MsgWaitForInput(uint64_t inputSeen, uint32_t ms) {
    Backend& backend = GetBackend();
    for (;;) {
        // News already there ends the call without a host wait; the look after the wait catches
        // what came as it ended.
        if (ThreadWakeDue(inputSeen)) return WAIT_OBJECT_0;
        // A wait without end goes a step at a time: a wake the host missed still ends it.
        if (backend.WaitEvents(ms == INFINITE ? kHostWaitStepMs : ms, inputSeen) || ThreadWakeDue(inputSeen))
            return WAIT_OBJECT_0;
        if (ms != INFINITE) return WAIT_TIMEOUT;
    }
}

uint64_t HostInputCount() {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.hostInput;
}

void NoteHostInput() {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A count, not a flag, so that one thread noticing the input does not hide it from the others.
    ++s.hostInput;
    for (auto& [thread, q] : s.queues) q->cv.notify_all();
}

bool AlertThread(uint32_t threadId) {
    if (threadId == 0 || threadId == 0xFFFFFFFFu) return false;
    WindowState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        ThreadQueue& q = s.QueueFor(threadId);
        // The flag stays up until WakeDueLocked reads it, so an alert that comes early ends the
        // next wait. GetMessageA and WaitMessage do not return for it.
        q.alerted = true;
        q.cv.notify_all();
    }
    WakeIfOther(threadId);
    return true;
}

bool ThreadWakeDue(uint64_t inputSeen) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return WakeDueLocked(s.QueueFor(GetCurrentThreadId()), s, inputSeen);
}

bool WaitOnThreadQueue(uint32_t ms, uint64_t inputSeen) {
    WindowState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    ThreadQueue& q = s.QueueFor(GetCurrentThreadId());
    // The test leaves the alert up; WakeDueLocked then clears it and gives the answer, false when
    // ms ran out without news.
    q.cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return !q.sent.empty() || !q.posted.empty() || q.alerted || s.hostInput != inputSeen;
    });
    return WakeDueLocked(q, s, inputSeen);
}

void ProcessSentMessages() {
    WindowState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    RunSentLocked(s, s.QueueFor(GetCurrentThreadId()), lock);
}

int RunServingSends(const std::function<int()>& work) {
    WindowState& s = State();
    const uint32_t caller = GetCurrentThreadId();
    bool done = false;
    int result = 0;
    // work runs without the lock and must not throw, as an exception leaving a std::thread ends
    // the program.
    std::thread worker([&] {
        const int r = work();
        std::lock_guard<std::mutex> lock(s.mutex);
        result = r;
        done = true;
        s.QueueFor(caller).cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        for (;;) {
            ThreadQueue& q = s.QueueFor(caller);
            RunSentLocked(s, q, lock);
            // Read under the same hold of the lock that leads into the wait, so the worker's
            // notify cannot slip in between.
            if (done) break;
            q.cv.wait(lock);
        }
    }
    // The worker uses this function's locals by reference, so it has to end before they do.
    worker.join();
    return result;
}

}  // namespace platform
