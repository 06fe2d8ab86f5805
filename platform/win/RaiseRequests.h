#pragma once
// A second start of a single-instance game brings the running copy forward.
// The copy that holds the lock wrote its process id into the lock file; the
// later start sends it SIGUSR1, and the owner's watching thread restores each
// of its minimised top-level windows and brings them to the front.
#include <cstdint>

#include "platform/core/Sync.h"
#include "platform/win/Window.h"

namespace platform {

// Asks the process that holds the lock (an OpenMutexA handle) to bring its windows to the front;
// false when it cannot be asked (no process id, or the process does not watch for the request).
bool RaiseLockOwner(HANDLE lock);

// Installs the SIGUSR1 handler and its watching thread (once per process).
void WatchRaiseRequests();

// How often the window was made the foreground window (SetForegroundWindow): the desktop backend
// brings the host window to the front at each new count.
uint32_t ForegroundRequests(HWND hwnd);

}  // namespace platform
