#include "platform/win/SessionEnd.h"

#include <dirent.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ExitReport.h"
#include "platform/core/SignalWatch.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowInternal.h"

namespace platform {

namespace {

std::once_flag gWatchStarted;
std::atomic<bool> gWatching{false};
// Set by LeaveSession before its SIGTERM: how the process ends once the windows were told.
std::atomic<int> gLeaveCode{0};
std::atomic<const char*> gLeaveWhy{nullptr};
std::mutex gEndedMutex;
// Shared, so that the watcher takes it without copying the callable (which
// may allocate).
std::shared_ptr<const std::function<void()>> gEnded;

// A desktop box runs in a fork of this process, which keeps the SIGTERM
// handler above (and so ignores SIGTERM) and would stay on the screen after
// us: the forks of this executable end with it.
void EndOwnForks() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) return;
    const pid_t me = ::getpid();
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != 0) continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        FILE* stat = std::fopen((dir + "/stat").c_str(), "r");
        if (!stat) continue;
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const char* close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        if (!close || std::sscanf(close + 1, " %c %ld", &state, &parent) != 2 || parent != me) continue;
        char exe[PATH_MAX];
        const ssize_t m = ::readlink((dir + "/exe").c_str(), exe, sizeof exe - 1);
        if (m <= 0) continue;
        exe[m] = 0;
        if (std::strcmp(exe, self) == 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    ::closedir(proc);
}

pid_t gForkParent = 0;

void BeforeFork() { gForkParent = ::getpid(); }

// A fork (the desktop's message box runs in one) takes SIGTERM as usual and
// dies with us even when we are killed outright: a box left behind would
// keep the game's single-instance lock and refuse every later start.
void OnForkChild() {
    signal(SIGTERM, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the line above could ask to follow it.
    if (::getppid() != gForkParent) ::_exit(0);
}

void EndProcess() {
    EndOwnForks();
    std::fflush(nullptr);
    // Ends as an unhandled SIGTERM would, so the sender sees what it asked for.
    signal(SIGTERM, SIG_DFL);
    raise(SIGTERM);
}

constexpr size_t kWindowsAtHand = 64;

// The top-level windows, into room taken beforehand: memory may have run
// out. Past that room more is asked for, and without it the rest are left.
void CollectTopLevel(std::vector<HWND>& windows) {
    windows.clear();
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (HWND w : s.windows) {
        if ((w->style & WS_CHILD) || w->destroying) continue;
        if (windows.size() == windows.capacity()) {
            try {
                windows.reserve(windows.capacity() * 2 + 1);
            } catch (const std::bad_alloc&) {
                return;
            }
        }
        windows.push_back(w);
    }
}

bool AskAndTell(std::vector<HWND>& windows) {
    CollectTopLevel(windows);
    bool agreed = true;
    for (HWND hwnd : windows) {
        // A window gone meanwhile has nothing to keep.
        if (IsWindow(hwnd) && SendMessageA(hwnd, WM_QUERYENDSESSION, 0, 0) == 0) agreed = false;
    }
    for (HWND hwnd : windows) {
        if (IsWindow(hwnd)) SendMessageA(hwnd, WM_ENDSESSION, agreed ? 1 : 0, 0);
    }
    return agreed;
}

// The watching thread's own, on that thread for as long as it runs (which is to the end).
thread_local std::vector<HWND> tWindows;

// What the end needs of the watching thread is taken before the handler comes: when the
// signal comes the process may have no memory or mapping left (a thread's first allocation
// maps its own heap). The starter waits for it too: a process that ends at once must not tear
// down the window state under this thread's first look at it.
void BeginWatch() {
    tWindows.reserve(kWindowsAtHand);
    ProcessSentMessages();
}

[[noreturn]] void Leave() {
    EndOwnForks();
    ReportExit(gLeaveCode.load(), gLeaveWhy.load());
    std::fflush(nullptr);
    // Other threads may be anywhere: nothing of the process's own end runs.
    ::_exit(gLeaveCode.load());
}

void OnTerm() {
    bool agreed = true;
    try {
        agreed = AskAndTell(tWindows);
    } catch (const std::bad_alloc&) {
        // Whatever the windows managed to keep is kept; the end goes on.
    }
    if (gLeaveCode.load() != 0) Leave();
    if (!agreed) return;
    std::shared_ptr<const std::function<void()>> ended;
    {
        std::lock_guard<std::mutex> lock(gEndedMutex);
        ended = gEnded;
    }
    if (ended && *ended) {
        (*ended)();
    } else {
        EndProcess();
    }
}

}  // namespace

bool EndSession() {
    std::vector<HWND> windows;
    return AskAndTell(windows);
}

void WatchSessionEnd(std::function<void()> ended) {
    {
        std::lock_guard<std::mutex> lock(gEndedMutex);
        gEnded = std::make_shared<const std::function<void()>>(std::move(ended));
    }
    std::call_once(gWatchStarted, [] {
        // In place before the handler, so that no fork keeps it.
        pthread_atfork(&BeforeFork, nullptr, &OnForkChild);
        if (WatchSignal(SIGTERM, &BeginWatch, &OnTerm)) {
            gWatching.store(true);
        } else {
            std::fprintf(stderr, "pellmark: SIGTERM cannot be watched; a logout ends the game unsaved\n");
        }
    });
}

void LeaveSession(int code, const char* why) {
    gLeaveWhy.store(why);
    gLeaveCode.store(code);
    if (!gWatching.load()) Leave();
    ::kill(::getpid(), SIGTERM);
}

}  // namespace platform
