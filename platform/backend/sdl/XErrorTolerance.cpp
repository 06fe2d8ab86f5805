#include "platform/backend/sdl/XErrorTolerance.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/backend/sdl/XLibrary.h"
#include "platform/core/ExitReport.h"
#include "platform/win/SessionEnd.h"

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

using IoHandler = int (*)(Display*);
using SetIoHandler = IoHandler (*)(IoHandler);
using ExitHandler = void (*)(Display*, void*);
using SetExitHandler = void (*)(Display*, ExitHandler, void*);

std::atomic<Display*> gWatchedDisplay{nullptr};
std::atomic<bool> gDisplayGone{false};

// The X library's own answer to a broken connection prints its report and ends the program
// itself, before the display's exit handler is asked: this one leaves the end to that handler
// (the X library's exit where none of ours is set).
int OnConnectionBroken(Display*) { return 0; }

// In place of the X library's exit: the display is marked broken by now, so every later call on
// it returns at once and the game runs on until the session's end is through.
void OnDisplayGone(Display*, void*) {
    if (gDisplayGone.exchange(true)) return;
    LeaveSession(1, "the connection to the display was lost");
}

}  // namespace

void EndTheSessionWhenTheDisplayGoes(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    if (gWatchedDisplay.exchange(display) == display) return;
    // Older X libraries lack it: there the display's end still ends the game at once.
    const auto setExit = XLibraryFunction<SetExitHandler>("XSetIOErrorExitHandler");
    const auto setIo = XLibraryFunction<SetIoHandler>("XSetIOErrorHandler");
    if (!setExit || !setIo) return;
    setExit(display, &OnDisplayGone, nullptr);
    setIo(&OnConnectionBroken);
}

bool TheDisplayIsGone() { return gDisplayGone.load(); }

void TolerateVanishedWindowsBeforeVideo() { Install(&OnXError<&gBelowSdl>, &gBelowSdl); }

void TolerateVanishedWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    Install(&OnXError<&gAboveSdl>, &gAboveSdl);
}

}  // namespace platform::sdl
