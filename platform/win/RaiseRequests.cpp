/*
 * Carries a request to come forward from one process to another by SIGUSR1. The asking side finds
 * the lock owner's process id, checks in /proc that the signal is caught there, and sends it; the
 * watching side then goes over its own top-level windows. WatchRaiseRequests has to run in the
 * owner before a request can reach it.
 */
#include "platform/win/RaiseRequests.h"

#include "platform/core/MutexOwner.h"
#include "platform/core/SignalWatch.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/Menu.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowInternal.h"

namespace platform {

namespace {

std::once_flag gWatchStarted;

// A process that does not catch SIGUSR1 would be ended by it: only one that watches is asked.
bool CatchesRaiseSignal(int pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* status = std::fopen(path.c_str(), "r");
    if (!status) return false;
    char line[256];
    unsigned long long caught = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) {
        found = std::sscanf(line, "SigCgt: %llx", &caught) == 1;
    }
    std::fclose(status);
    // The mask is hexadecimal with signal n at bit n - 1: where SIGUSR1 is 10, bit 9 (0x200) must
    // be set.
    return found && (caught & (1ull << (SIGUSR1 - 1))) != 0;
}

void RaiseOwnWindows() {
    // Handles are gathered under the lock and used after its release, because IsWindow below takes
    // the same lock, which is not recursive.
    std::vector<HWND> windows;
    {
        WindowState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (HWND w : s.windows) {
            if ((w->style & WS_CHILD) || w->destroying || !w->visible) continue;
            windows.push_back(w);
        }
    }
    for (HWND hwnd : windows) {
        if (!IsWindow(hwnd)) continue;
        // Restored by the window's own handler, as a click on its task bar entry would.
        if (IsIconic(hwnd)) SendMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        SetForegroundWindow(hwnd);
    }
}

}  // namespace

bool RaiseLockOwner(HANDLE lock) {
    const int pid = MutexOwnerProcessId(lock);
    if (pid <= 0 || !CatchesRaiseSignal(pid)) return false;
    // True says the signal was sent, not that a window has come forward.
    return ::kill(pid, SIGUSR1) == 0;
}

uint32_t ForegroundRequests(HWND hwnd) {
    WindowState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.Live(hwnd) ? hwnd->raises : 0;
}

void WatchRaiseRequests() {
    std::call_once(gWatchStarted, [] { WatchSignal(SIGUSR1, {}, &RaiseOwnWindows); });
}

}  // namespace platform
