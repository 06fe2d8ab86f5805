#pragma once
// The window thread's wait between pictures that come a refresh apart: it sleeps on the X
// connection itself until the server sends something, another thread wakes it, or the time is up.
// SDL's own wait reads the connection in several rounds before it sleeps, each a handful of
// system calls, once a picture.
#include <SDL2/SDL.h>

namespace platform::sdl {

class XConnectionWait {
public:
    enum class Outcome {
        kUnavailable,  // not on X, or the wait failed: nothing was waited for
        kTimeout,      // nothing came, and nothing read from the connection waits to be handled
        kReadable,     // the server sent something, or events already read wait: the next pump reads
        kWoken,        // the wake descriptor
    };

    // Binds to the connection of a window SDL made, once; false off X.
    bool Bind(SDL_Window* window);
    bool Bound() const { return fd_ >= 0; }
    // Sends what is buffered, then waits up to ms for the connection or wakeFd (a descriptor that
    // reads as ready until drained; drained here).
    Outcome Wait(int ms, int wakeFd);

private:
    using Queued = int (*)(void*, int);
    void* display_ = nullptr;
    int fd_ = -1;
    Queued queued_ = nullptr;
    bool tried_ = false;
};

}  // namespace platform::sdl
