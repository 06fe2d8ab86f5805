#include "platform/core/Sync.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

// Base of every object a HANDLE points at. The magic word lets a stale or
// foreign pointer fail a call instead of being used.
struct KernelObject {
    static constexpr uint32_t kMagic = 0x4B4F424Au;
    uint32_t magic = kMagic;
    std::atomic<int> refs{1};
    std::mutex mutex;
    std::condition_variable cv;
    bool signalled = false;
    bool manualReset = true;

    virtual ~KernelObject() { magic = 0; }
    virtual void OnLastRelease() {}
};

struct ThreadObject : KernelObject {
    std::thread thread;
    void OnLastRelease() override {
        if (!thread.joinable()) return;
        // The last reference may be the thread's own: it cannot join itself.
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
};

struct MutexObject : KernelObject {
    int fd = -1;
    bool owned = false;
    ~MutexObject() override {
        if (fd >= 0) close(fd);  // also drops the lock
    }
};

std::mutex gMutexFolderLock;
std::string gMutexFolder;

std::string MutexPath(const char* name) {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(gMutexFolderLock);
        folder = gMutexFolder;
    }
    if (folder.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        folder = runtime && *runtime ? runtime : "/tmp";
    }
    // Names are Shift-JIS bytes: spell them in hex so any byte is a valid file name.
    std::string path = folder + "/pellmark-";
    for (const char* p = name; *p; ++p) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*p));
        path += hex;
    }
    return path + ".lock";
}

KernelObject* FromHandle(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
    auto* obj = static_cast<KernelObject*>(h);
    return obj->magic == KernelObject::kMagic ? obj : nullptr;
}

void Release(KernelObject* obj) {
    if (obj->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        obj->OnLastRelease();
        delete obj;
    }
}

std::atomic<uint32_t> gNextThreadId{1};
thread_local uint32_t tThreadId = 0;
thread_local int tComDepth = 0;

struct ThreadStart {
    ThreadObject* self;
    ThreadProc proc;
    void* arg;
};

void ThreadMain(ThreadStart start) {
    start.proc(start.arg);
    {
        std::lock_guard<std::mutex> lock(start.self->mutex);
        start.self->signalled = true;
        start.self->cv.notify_all();
    }
    Release(start.self);
}

}  // namespace

HANDLE CreateEventA(bool manualReset, bool initialState) {
    auto* e = new (std::nothrow) KernelObject;
    if (!e) return nullptr;
    e->manualReset = manualReset;
    e->signalled = initialState;
    return e;
}

bool SetEvent(HANDLE event) {
    KernelObject* e = FromHandle(event);
    if (!e) return false;
    // Notify under the lock: a woken waiter may close the event at once, and
    // must not find this thread still touching it.
    std::lock_guard<std::mutex> lock(e->mutex);
    e->signalled = true;
    if (e->manualReset) {
        e->cv.notify_all();
    } else {
        e->cv.notify_one();
    }
    return true;
}

bool ResetEvent(HANDLE event) {
    KernelObject* e = FromHandle(event);
    if (!e) return false;
    std::lock_guard<std::mutex> lock(e->mutex);
    e->signalled = false;
    return true;
}

uint32_t WaitForSingleObject(HANDLE handle, uint32_t ms) {
    KernelObject* obj = FromHandle(handle);
    if (!obj) return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(obj->mutex);
    auto ready = [obj] { return obj->signalled; };
    if (ms == INFINITE) {
        obj->cv.wait(lock, ready);
    } else if (!obj->cv.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
        return WAIT_TIMEOUT;
    }
    if (!obj->manualReset) obj->signalled = false;
    return WAIT_OBJECT_0;
}

bool CloseHandle(HANDLE handle) {
    KernelObject* obj = FromHandle(handle);
    if (!obj) return false;
    Release(obj);
    return true;
}

HANDLE _beginthreadex(ThreadProc proc, void* arg, uint32_t* threadId) {
    if (!proc) return nullptr;
    auto* t = new (std::nothrow) ThreadObject;
    if (!t) return nullptr;
    t->refs.store(2);  // the caller's handle and the running thread
    // The id is fixed before the thread runs so the caller sees it at once.
    uint32_t id = gNextThreadId.fetch_add(1);
    if (threadId) *threadId = id;
    try {
        t->thread = std::thread([t, proc, arg, id] {
            tThreadId = id;
            ThreadMain({t, proc, arg});
        });
    } catch (...) {
        delete t;
        return nullptr;
    }
    return t;
}

uint32_t GetCurrentThreadId() {
    if (tThreadId == 0) tThreadId = gNextThreadId.fetch_add(1);
    return tThreadId;
}

HANDLE CreateMutexA(void*, bool initialOwner, const char* name) {
    if (!name || !*name) return nullptr;
    int fd = open(MutexPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    auto* m = new (std::nothrow) MutexObject;
    if (!m) {
        close(fd);
        return nullptr;
    }
    m->fd = fd;
    if (initialOwner) m->owned = flock(fd, LOCK_EX | LOCK_NB) == 0;
    return m;
}

HANDLE OpenMutexA(uint32_t, bool, const char* name) {
    if (!name || !*name) return nullptr;
    int fd = open(MutexPath(name).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // A lock we can take is held by nobody: there is no mutex to open.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        flock(fd, LOCK_UN);
        close(fd);
        return nullptr;
    }
    auto* m = new (std::nothrow) MutexObject;
    if (!m) {
        close(fd);
        return nullptr;
    }
    m->fd = fd;
    return m;
}

bool ReleaseMutex(HANDLE mutex) {
    auto* m = dynamic_cast<MutexObject*>(FromHandle(mutex));
    if (!m || !m->owned) return false;
    flock(m->fd, LOCK_UN);
    m->owned = false;
    return true;
}

void SetMutexFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(gMutexFolderLock);
    gMutexFolder = folder ? folder : "";
}

int32_t CoInitialize(void*) { return tComDepth++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (tComDepth > 0) --tComDepth;
}

int ComInitDepth() { return tComDepth; }

}  // namespace platform
