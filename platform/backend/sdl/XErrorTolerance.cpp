#include "platform/backend/sdl/XErrorTolerance.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/backend/sdl/XLibrary.h"
#include "platform/core/ExitReport.h"

namespace platform::sdl {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);
using SetHandler = Handler (*)(Handler);

// The handler each of ours hands other errors to: the X library's own below the one set before
// SDL's video starts; SDL's (which gives the desktop its mode back first) below the one set after.
std::atomic<Handler> gBelowSdl{nullptr};
std::atomic<Handler> gAboveSdl{nullptr};
// The X library's own handler, which prints its report and ends the program with 1.
std::atomic<Handler> gXLibraryHandler{nullptr};

template <std::atomic<Handler>* Next>
int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    const Handler next = Next->load();
    if (next && next == gXLibraryHandler.load()) {
        char why[96];
        std::snprintf(why, sizeof why, "the X server refused a request (error %d, request %d.%d)",
                      int(error->error_code), int(error->request_code), int(error->minor_code));
        ReportExit(1, why);
    }
    return next ? next(display, error) : 0;
}

// Sets HANDLER as the X library's error handler, keeping the one it replaces in NEXT.
void Install(Handler handler, std::atomic<Handler>* next) {
    const auto set = XLibraryFunction<SetHandler>("XSetErrorHandler");
    if (!set) return;
    gXLibraryHandler.store(XLibraryFunction<Handler>("_XDefaultError"));
    const Handler previous = set(handler);
    if (previous != handler) next->store(previous);
}

}  // namespace

void TolerateVanishedWindowsBeforeVideo() { Install(&OnXError<&gBelowSdl>, &gBelowSdl); }

void TolerateVanishedWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    Install(&OnXError<&gAboveSdl>, &gAboveSdl);
}

}  // namespace platform::sdl
