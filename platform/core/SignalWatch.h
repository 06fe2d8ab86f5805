#pragma once
// A signal answered on a thread of its own: the handler only posts a
// semaphore, the one thing it may safely do, and the watching thread runs the
// answer once for each post, outside the handler.
#include <functional>

namespace platform {

// Starts watching SIG. BEGIN runs first on the watching thread, before the handler is installed: what
// the thread must take while memory is sure to be there. Then ANSWER runs there after each signal.
// Once per signal in a process; false when the signal cannot be watched.
bool WatchSignal(int sig, const std::function<void()>& begin, std::function<void()> answer);

}  // namespace platform
