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

std::atomic<Handler> gPrevious{nullptr};

int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    const Handler previous = gPrevious.load();
    return previous ? previous(display, error) : 0;
}

}  // namespace

void TolerateVanishedWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    // SDL loaded the X library itself; it is only looked up here, never loaded.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"))) {
        const Handler previous = set(OnXError);
        if (previous != OnXError) gPrevious.store(previous);
    }
    dlclose(x11);
}

}  // namespace platform::sdl
