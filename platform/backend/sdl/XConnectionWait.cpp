#include "platform/backend/sdl/XConnectionWait.h"

#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform::sdl {

bool XConnectionWait::Bind(SDL_Window* window) {
    if (Bound() || tried_ || window == nullptr) return Bound();
    tried_ = true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL loaded the X library itself; it is only looked up here, never loaded.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return false;
    using Number = int (*)(void*);
    auto number = reinterpret_cast<Number>(dlsym(x11, "XConnectionNumber"));
    queued_ = reinterpret_cast<Queued>(dlsym(x11, "XEventsQueued"));
    // SDL holds the library as long as its video runs, and so the backend.
    dlclose(x11);
    if (!number || !queued_) return false;
    display_ = info.info.x11.display;
    fd_ = number(display_);
    return Bound();
}

XConnectionWait::Outcome XConnectionWait::Wait(int ms, int wakeFd) {
    if (!Bound()) return Outcome::kUnavailable;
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
