#pragma once
// The end of the user's session. On the desktop a logout or shutdown (and a
// plain `kill`) reaches the process as SIGTERM; it is turned into what the
// window system does at a logout: each top-level window is asked with
// WM_QUERYENDSESSION (sent, so it runs on the window's own thread, inside its
// next get, peek or modal wait), then told the outcome with WM_ENDSESSION
// (wParam 1 when every window agreed), and an agreed end ends the process.
#include <functional>

namespace platform {

// Asks every top-level window of the process, then tells each the outcome; true when none refused
// (a window agrees by returning non-zero). Any thread may call it.
bool EndSession();

// Installs the SIGTERM handler and its watching thread (once per process; later calls only replace
// ended). After an agreed end ended runs; without one the process ends as SIGTERM ends it.
void WatchSessionEnd(std::function<void()> ended = {});

// The session ends for a reason of the process's own (its display went away): every window is
// asked and told as on SIGTERM, on the watching thread, and then the process ends with CODE and
// its exit line whatever they answered (WHY must outlive the process). Returns at once. Without
// a watch the process ends at once.
void LeaveSession(int code, const char* why);

}  // namespace platform
