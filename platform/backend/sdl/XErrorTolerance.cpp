#include "platform/backend/sdl/XErrorTolerance.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>

namespace platform::sdl {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);
using SetHandler = Handler (*)(Handler);

// The handler each of ours hands other errors to: the X library's own below the one set before
// SDL's video starts; SDL's (which gives the desktop its mode back first) below the one set after.
std::atomic<Handler> gBelowSdl{nullptr};
std::atomic<Handler> gAboveSdl{nullptr};

template <std::atomic<Handler>* Next>
int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    const Handler next = Next->load();
    return next ? next(display, error) : 0;
}

// Sets HANDLER as the X library's error handler, keeping the one it replaces in NEXT.
void Install(Handler handler, std::atomic<Handler>* next) {
    // Only looked up, never loaded: where the X library is not in the process, X is not in use.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"))) {
        const Handler previous = set(handler);
        if (previous != handler) next->store(previous);
    }
    dlclose(x11);
}

}  // namespace

void TolerateVanishedWindowsBeforeVideo() { Install(&OnXError<&gBelowSdl>, &gBelowSdl); }

void TolerateVanishedWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    Install(&OnXError<&gAboveSdl>, &gAboveSdl);
}

}  // namespace platform::sdl
