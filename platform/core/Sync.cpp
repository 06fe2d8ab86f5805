#include "platform/core/Sync.h"

#include "platform/core/MutexOwner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
    std::atomic<pid_t> tid{0};  // the host's id, set as the thread starts
    std::atomic<int> priority{0};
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
    std::string path;
    // The owner removes the lock file while it still holds the lock, so no one
    // can have locked that file meanwhile; takers check the name still leads to it.
    void GiveUp() {
        if (!owned) return;
        unlink(path.c_str());
        flock(fd, LOCK_UN);
        owned = false;
    }
    ~MutexObject() override {
        GiveUp();
        if (fd >= 0) close(fd);
    }
};

std::mutex gMutexFolderLock;
std::string gMutexFolder;

// Longer names are hashed, so that the lock file's name stays within the
// host's 255-byte limit.
constexpr size_t kMaxSpelledName = 100;

uint64_t Fnv1a(const char* text, uint64_t basis) {
    uint64_t h = basis;
    for (const char* p = text; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001B3ull;
    return h;
}

thread_local std::string tMutexFailure;

// "user NAME", or "user 1234" when the id has no name.
std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return std::string("user ") + found->pw_name;
    return "user " + std::to_string(uid);
}

// Whether the path, which is not a link, is this user's own and closed to everyone else; says why not.
bool OwnAndPrivate(const struct stat& st, const std::string& path, const char* what, std::string* why) {
    if (st.st_uid != geteuid()) {
        *why = std::string(what) + " " + path + " belongs to " + UserName(st.st_uid);
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        *why = std::string(what) + " " + path + " is open to other users (mode " + mode + ")";
        return false;
    }
    return true;
}

// A folder of this user's own named FOLDER, made 0700 when missing and never a link; says why not.
bool PrivateFolder(const std::string& folder, std::string* why) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot make the lock folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) {
        *why = "cannot read the lock folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        *why = "the lock folder " + folder + " is " + (S_ISLNK(st.st_mode) ? "a symbolic link" : "not a folder") +
               ", put there by " + UserName(st.st_uid);
        return false;
    }
    return OwnAndPrivate(st, folder, "the lock folder", why);
}

// The runtime folder when it is one this user can lock in and nobody else can write to; says why not.
bool UsableRuntimeFolder(const std::string& folder, std::string* why) {
    struct stat st;
    if (folder[0] != '/') {
        *why = "the runtime folder " + folder + " is not a full path";
    } else if (stat(folder.c_str(), &st) != 0) {
        *why = "the runtime folder " + folder + " cannot be read: " + std::strerror(errno);
    } else if (!S_ISDIR(st.st_mode)) {
        *why = "the runtime folder " + folder + " is not a folder";
    } else if (st.st_uid != geteuid()) {
        *why = "the runtime folder " + folder + " belongs to " + UserName(st.st_uid);
    } else if ((st.st_mode & 022) != 0) {
        *why = "the runtime folder " + folder + " is open to other users";
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
        *why = "the runtime folder " + folder + " cannot be written: " + std::strerror(errno);
    } else {
        return true;
    }
    return false;
}

// This user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made when missing; empty with why set
// when there is none of this user's own (sudo keeps the caller's home, which root must not write in).
std::string CacheFolder(std::string* why) {
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        cache = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            *why = "there is no home folder for a cache";
            return {};
        }
        cache = std::string(home) + "/.cache";
    }
    if (mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot make the cache folder " + cache + ": " + std::strerror(errno);
        return {};
    }
    struct stat st;
    if (stat(cache.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = "the cache folder " + cache + " is not a folder";
        return {};
    }
    if (st.st_uid != geteuid()) {
        *why = "the cache folder " + cache + " belongs to " + UserName(st.st_uid);
        return {};
    }
    return cache;
}

// The folder of the lock files; empty, with tMutexFailure set, when there is none fit to use.
// The runtime folder comes first; without a usable one (sudo, cron, a bare container, a stale
// variable) the locks go to a folder of the user's own in the user's cache, where no other user
// can plant a name; only without that, to one in the temp folder, which every user shares.
std::string LockFolder() {
    {
        std::lock_guard<std::mutex> lock(gMutexFolderLock);
        if (!gMutexFolder.empty()) return gMutexFolder;
    }
    std::vector<std::string> refused;
    std::string why;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        if (UsableRuntimeFolder(runtime, &why)) return runtime;
        refused.push_back(why);
    }
    const std::string cache = CacheFolder(&why);
    if (!cache.empty() && PrivateFolder(cache + "/pellmark", &why)) return cache + "/pellmark";
    refused.push_back(why);
    const char* temp = std::getenv("TMPDIR");
    const std::string shared =
        std::string(temp && *temp ? temp : "/tmp") + "/pellmark-" + std::to_string(static_cast<unsigned>(geteuid()));
    if (PrivateFolder(shared, &why)) return shared;
    refused.push_back(why);
    tMutexFailure.clear();
    for (const std::string& r : refused) tMutexFailure += (tMutexFailure.empty() ? "" : "; ") + r;
    return {};
}

// The lock file's path; empty when there is no folder for it (tMutexFailure says why).
std::string MutexPath(const char* name) {
    const std::string folder = LockFolder();
    if (folder.empty()) return {};
    std::string path = folder + "/pellmark-";
    char hex[40];
    if (std::strlen(name) > kMaxSpelledName) {
        // Two differently seeded hashes: 128 bits leave no collision to fear between names.
        std::snprintf(hex, sizeof hex, "h-%016llx%016llx",
                      static_cast<unsigned long long>(Fnv1a(name, 0xCBF29CE484222325ull)),
                      static_cast<unsigned long long>(Fnv1a(name, 0x84222325CBF29CE4ull)));
        return path + hex + ".lock";
    }
    // Names are Shift-JIS bytes: spell them in hex so any byte is a valid file name.
    for (const char* p = name; *p; ++p) {
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*p));
        path += hex;
    }
    return path + ".lock";
}

// Opens the lock file, never through a link, and only when it is this user's own regular file;
// -1 with tMutexFailure set otherwise.
int OpenLockFile(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            tMutexFailure = "the lock file " + path + " is a symbolic link, put there by " + UserName(st.st_uid);
        } else {
            tMutexFailure = "cannot open the lock file " + path + ": " + std::strerror(error);
            if (lstat(path.c_str(), &st) == 0 && st.st_uid != geteuid())
                tMutexFailure += " (it belongs to " + UserName(st.st_uid) + ")";
        }
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        tMutexFailure = "the lock file " + path + " is not a regular file";
        close(fd);
        return -1;
    }
    if (st.st_uid != geteuid()) {
        tMutexFailure = "the lock file " + path + " belongs to " + UserName(st.st_uid);
        close(fd);
        return -1;
    }
    // A second name of the file may lie outside the lock folder, where others can reach it.
    if (st.st_nlink != 1) {
        tMutexFailure = "the lock file " + path + " has " + std::to_string(st.st_nlink) + " links";
        close(fd);
        return -1;
    }
    return fd;
}

bool SameFile(int fd, const std::string& path) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

KernelObject* FromHandle(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE || h == kCurrentThread) return nullptr;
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
thread_local ThreadObject* tSelf = nullptr;  // the thread's object while it runs, when it has one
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
            t->tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
            tSelf = t;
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

namespace {

thread_local int tPriority = THREAD_PRIORITY_NORMAL;

// Nice offsets from the process's own for each level, LOWEST first.
constexpr int kNiceOffset[] = {10, 5, 0, -5, -10};

// Whether the host lets a thread go down to nice value `nice` (lower is more urgent).
bool MayNice(int nice) {
    if (geteuid() == 0) return true;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return false;
    return limit.rlim_cur == RLIM_INFINITY || 20 - static_cast<int>(limit.rlim_cur) <= nice;
}

// The process's own nice value, read once before any level is applied: the process id names the
// main thread, whose value moves when the single-thread game lowers it, and read again after that
// each restore would leave the thread where it was and each lowering push it a step further down.
std::optional<int> ProcessNice() {
    static const std::optional<int> nice = []() -> std::optional<int> {
        errno = 0;
        const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
        return errno == 0 ? std::optional<int>(value) : std::nullopt;
    }();
    return nice;
}

// Applies the level to a host thread. Best effort: a level the host refuses leaves it as it was.
void ApplyNice(pid_t tid, int priority) {
    const std::optional<int> processNice = ProcessNice();
    if (!processNice) return;
    const int normal = *processNice;
    const int wanted = std::clamp(normal + kNiceOffset[priority - THREAD_PRIORITY_LOWEST], -20, 19);
    // A thread lowered now must be able to come back up to normal later.
    if (!MayNice(std::min(wanted, normal))) return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), wanted);
}

}  // namespace

HANDLE GetCurrentThread() { return kCurrentThread; }

bool SetThreadPriority(HANDLE thread, int priority) {
    if (priority < THREAD_PRIORITY_LOWEST || priority > THREAD_PRIORITY_HIGHEST) return false;
    if (thread == kCurrentThread && !tSelf) {
        tPriority = priority;
        ApplyNice(static_cast<pid_t>(syscall(SYS_gettid)), priority);
        return true;
    }
    auto* t = thread == kCurrentThread ? tSelf : dynamic_cast<ThreadObject*>(FromHandle(thread));
    if (!t) return false;
    t->priority.store(priority);
    if (const pid_t tid = t->tid.load()) ApplyNice(tid, priority);
    return true;
}

int GetThreadPriority(HANDLE thread) {
    if (thread == kCurrentThread && !tSelf) return tPriority;
    auto* t = thread == kCurrentThread ? tSelf : dynamic_cast<ThreadObject*>(FromHandle(thread));
    return t ? t->priority.load() : THREAD_PRIORITY_NORMAL;
}

HANDLE CreateMutexA(void*, bool initialOwner, const char* name) {
    tMutexFailure.clear();
    if (!name || !*name) {
        tMutexFailure = "the lock has no name";
        return nullptr;
    }
    const std::string path = MutexPath(name);
    if (path.empty()) return nullptr;
    auto* m = new (std::nothrow) MutexObject;
    if (!m) {
        tMutexFailure = "out of memory";
        return nullptr;
    }
    m->path = path;
    // A few tries: each lost race is another owner removing the file just as it was opened.
    for (int attempt = 0; attempt < 8; ++attempt) {
        m->fd = OpenLockFile(m->path, O_CREAT);
        if (m->fd < 0) break;
        if (!initialOwner || flock(m->fd, LOCK_EX | LOCK_NB) != 0) return m;
        if (SameFile(m->fd, m->path)) {
            m->owned = true;
            // The owner's process id, for a later start that asks it to come forward.
            char pid[24];
            const int n = std::snprintf(pid, sizeof pid, "%d\n", static_cast<int>(getpid()));
            if (ftruncate(m->fd, 0) != 0 || pwrite(m->fd, pid, static_cast<size_t>(n), 0) != n) {
                // Without it the lock still works; only the request to come forward cannot be sent.
            }
            return m;
        }
        close(m->fd);  // unlocks the removed file
        m->fd = -1;
    }
    if (tMutexFailure.empty()) tMutexFailure = "the lock file " + path + " kept being replaced";
    delete m;
    return nullptr;
}

HANDLE OpenMutexA(uint32_t, bool, const char* name) {
    if (!name || !*name) return nullptr;
    const std::string path = MutexPath(name);
    if (path.empty()) return nullptr;
    int fd = OpenLockFile(path, 0);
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
    m->path = path;
    return m;
}

const char* MutexFailure() { return tMutexFailure.c_str(); }

int MutexOwnerProcessId(HANDLE mutex) {
    auto* m = dynamic_cast<MutexObject*>(FromHandle(mutex));
    if (!m || m->fd < 0) return 0;
    char text[24] = {};
    const ssize_t n = pread(m->fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && *end == '\n' && pid > 0 && pid <= INT32_MAX ? static_cast<int>(pid) : 0;
}

bool HoldsMutex(HANDLE mutex) {
    auto* m = dynamic_cast<MutexObject*>(FromHandle(mutex));
    return m && m->owned;
}

bool ReleaseMutex(HANDLE mutex) {
    auto* m = dynamic_cast<MutexObject*>(FromHandle(mutex));
    if (!m || !m->owned) return false;
    m->GiveUp();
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
