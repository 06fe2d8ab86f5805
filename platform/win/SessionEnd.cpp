#include "platform/win/SessionEnd.h"

#include <semaphore.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/Message.h"
#include "platform/win/Window.h"

namespace platform {

namespace {

sem_t gTermSignals;
std::once_flag gWatchStarted;
std::mutex gEndedMutex;
std::function<void()> gEnded;

// Only a semaphore post is safe in the handler; the thread does the rest.
void OnTerm(int) { sem_post(&gTermSignals); }

void EndProcess() {
    std::fflush(nullptr);
    // Ends as an unhandled SIGTERM would, so the sender sees what it asked for.
    signal(SIGTERM, SIG_DFL);
    raise(SIGTERM);
}

constexpr size_t kWindowsAtHand = 64;

bool Collect(HWND hwnd, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return true;
}

bool AskAndTell(std::vector<HWND>& windows) {
    windows.clear();
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&windows));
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

void Watch() {
    // What the end needs of this thread is taken now: when the signal comes
    // the process may have no memory or mapping left (a thread's first
    // allocation maps its own heap).
    std::vector<HWND> windows;
    windows.reserve(kWindowsAtHand);
    ProcessSentMessages();
    for (;;) {
        if (sem_wait(&gTermSignals) != 0) {
            if (errno == EINTR) continue;
            return;
        }
        bool agreed = true;
        try {
            agreed = AskAndTell(windows);
        } catch (const std::bad_alloc&) {
            // Whatever the windows managed to keep is kept; the end goes on.
        }
        if (!agreed) continue;
        std::function<void()> ended;
        {
            std::lock_guard<std::mutex> lock(gEndedMutex);
            ended = gEnded;
        }
        if (ended) {
            ended();
        } else {
            EndProcess();
        }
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
        gEnded = std::move(ended);
    }
    std::call_once(gWatchStarted, [] {
        if (sem_init(&gTermSignals, 0, 0) != 0) {
            std::fprintf(stderr, "pellmark: SIGTERM cannot be watched; a logout ends the game unsaved\n");
            return;
        }
        std::thread(Watch).detach();
        struct sigaction action {};
        action.sa_handler = &OnTerm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
    });
}

}  // namespace platform
