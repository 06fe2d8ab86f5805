#pragma once
// Shared state of the window layer: the class and window tables and the
// per-thread queues, all behind one mutex. Not for engine code.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/win/Message.h"
#include "platform/win/Window.h"

namespace platform {

struct WindowClass {
    std::string name;
    WNDCLASSEXA wc;
};

struct WindowObject {
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;  // the class's
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    uint32_t thread = 0;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    RECT rect{};
    bool visible = false;
    bool enabled = true;
    bool topmost = false;
    bool destroying = false;
    bool minimized = false;
    uint32_t raises = 0;  // SetForegroundWindow calls
    int invalidations = 0;
    HMENU systemMenu = nullptr;
};

struct SentMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    uint32_t senderThread = 0;
    SentMessage* next = nullptr;  // in the receiver's queue
};

// Sent messages in order, linked through the senders' own records: a send
// allocates nothing, so it still reaches its window when memory has run out
// (the session end sends its questions then).
class SentQueue {
public:
    bool empty() const { return head_ == nullptr; }
    SentMessage* front() const { return head_; }
    void push_back(SentMessage* m) {
        m->next = nullptr;
        (tail_ ? tail_->next : head_) = m;
        tail_ = m;
    }
    void pop_front() {
        head_ = head_->next;
        if (head_ == nullptr) tail_ = nullptr;
    }
    // Unlinks every message the predicate takes, in order, after handing it to done.
    template <class Pred, class Done>
    void RemoveIf(Pred pred, Done done) {
        SentMessage** link = &head_;
        tail_ = nullptr;
        while (SentMessage* m = *link) {
            if (pred(m)) {
                *link = m->next;
                done(m);
            } else {
                tail_ = m;
                link = &m->next;
            }
        }
    }

private:
    SentMessage* head_ = nullptr;
    SentMessage* tail_ = nullptr;
};

struct ThreadQueue {
    std::condition_variable cv;
    std::deque<MSG> posted;
    SentQueue sent;
    bool alerted = false;  // AlertThread: ends the thread's current or next event wait
};

struct WindowState {
    std::mutex mutex;
    std::map<std::string, WindowClass> classes;  // key: upper-cased name
    std::set<HWND> windows;
    std::map<uint32_t, std::shared_ptr<ThreadQueue>> queues;
    HWND foreground = nullptr;
    int desktopInvalidations = 0;
    uint64_t hostInput = 0;  // NoteHostInput calls so far

    ThreadQueue& QueueFor(uint32_t thread) {
        auto& q = queues[thread];
        if (!q) q = std::make_shared<ThreadQueue>();
        return *q;
    }
    bool Live(HWND h) const { return h && windows.count(h) != 0; }
};

WindowState& State();
std::string UpperAscii(const char* s);
// Tells the backend how a live top-level window now looks (call without the lock).
void SyncHostWindow(HWND hwnd);
// The event wait of a thread whose host events do not come to it (every thread but a backend's
// window thread): up to ms on its queue, until a message is queued for it, it is alerted, or host
// input newer than inputSeen comes; true for any of those, and an alert is used up.
bool WaitOnThreadQueue(uint32_t ms, uint64_t inputSeen);
// Whether the calling thread has a message or an alert (used up), or host input is newer than inputSeen.
bool ThreadWakeDue(uint64_t inputSeen);

}  // namespace platform
