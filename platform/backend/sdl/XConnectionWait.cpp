#include "platform/backend/sdl/XConnectionWait.h"

#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/backend/sdl/XErrorTolerance.h"
#include "platform/backend/sdl/XLibrary.h"

namespace platform::sdl {

bool XConnectionWait::Bind(SDL_Window* window) {
    if (Bound() || tried_ || window == nullptr) return Bound();
    tried_ = true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    const auto number = XLibraryFunction<int (*)(void*)>("XConnectionNumber");
    queued_ = XLibraryFunction<Queued>("XEventsQueued");
    if (!number || !queued_) return false;
    display_ = info.info.x11.display;
    fd_ = number(display_);
    return Bound();
}

XConnectionWait::Outcome XConnectionWait::Wait(int ms, int wakeFd) {
    if (!Bound()) return Outcome::kUnavailable;
    if (TheDisplayIsGone()) {
        // Nothing comes from a broken connection, and it may read as ready for ever.
        pollfd wake = {wakeFd, POLLIN, 0};
        if (wakeFd < 0 || poll(&wake, 1, ms) <= 0) return Outcome::kTimeout;
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t r = read(wakeFd, &count, sizeof count);
        return Outcome::kWoken;
    }
    // Flushes, then takes in what the server already sent: events a reply's read brought along
    // sit in the library, where the descriptor no longer shows them.
    constexpr int kQueuedAfterFlush = 2;
    if (queued_(display_, kQueuedAfterFlush) > 0) return Outcome::kReadable;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int n = poll(fds, wakeFd >= 0 ? 2 : 1, ms);
    // A signal ends it like a wake; a failed wait leaves the waiting to SDL.
    if (n < 0) return errno == EINTR ? Outcome::kWoken : Outcome::kUnavailable;
    if (n == 0) return Outcome::kTimeout;
    if (wakeFd >= 0 && (fds[1].revents & POLLIN) != 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t r = read(wakeFd, &count, sizeof count);
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return Outcome::kWoken;
    }
    return Outcome::kReadable;
}

}  // namespace platform::sdl
