#include "platform/backend/sdl/XErrorTolerance.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/backend/sdl/XLibrary.h"
#include "platform/core/ExitReport.h"
#include "platform/win/Message.h"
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

std::atomic<bool> gDisplayGone{false};

template <std::atomic<Handler>* Next>
int OnXError(Display* display, XErrorEvent* error) {
    // Past the display's end its refusals are the end's echoes: the session's end is under way.
    if (error->error_code == BadWindow || gDisplayGone.load()) return 0;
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

// SDL's display, whose broken connection ends the game through OnDisplayGone, and its socket.
std::atomic<Display*> gWatchedDisplay{nullptr};
std::atomic<int> gWatchedFd{-1};

void StartTheEnd() {
    if (gDisplayGone.exchange(true)) return;
    LeaveSession(1, "the connection to the display was lost");
}

// Any connection of the process may meet the dead server first, SDL's own second one (its wakes
// from other threads) among them. The X library's own answer prints its report and ends the
// program itself; this one starts the session's end instead. On a watched display the end is then
// left to OnDisplayGone. Any other still has the X library's exit as its next step: the thread
// stays here a while, running what is sent to its windows (their save), for the end to end the
// process first. It may hold a lock of SDL's that the window thread then waits for: the wait is
// bounded, so that a stuck end still ends.
int OnConnectionBroken(Display* display) {
    StartTheEnd();
    if (display == gWatchedDisplay.load()) return 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        ProcessSentMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

// In place of the X library's exit: the display is marked broken by now, so every later call on
// it returns at once and the game runs on until the session's end is through.
void OnDisplayGone(Display*, void*) { StartTheEnd(); }

}  // namespace

void EndTheSessionWhenTheDisplayGoes(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    // Older X libraries lack it: there the display's end still ends the game at once.
    const auto setExit = XLibraryFunction<SetExitHandler>("XSetIOErrorExitHandler");
    const auto setIo = XLibraryFunction<SetIoHandler>("XSetIOErrorHandler");
    const auto number = XLibraryFunction<int (*)(Display*)>("XConnectionNumber");
    if (!setExit || !setIo || !number) return;
    setExit(display, &OnDisplayGone, nullptr);
    gWatchedFd.store(number(display));
    gWatchedDisplay.store(display);
    setIo(&OnConnectionBroken);
}

bool TheDisplayIsGone() { return gDisplayGone.load(); }

bool TheServerHungUp() {
    if (gDisplayGone.load()) return true;
    const int fd = gWatchedFd.load();
    pollfd p = {fd, 0, 0};
    return fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

void TolerateVanishedWindowsBeforeVideo() { Install(&OnXError<&gBelowSdl>, &gBelowSdl); }

void TolerateVanishedWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    Install(&OnXError<&gAboveSdl>, &gAboveSdl);
}

}  // namespace platform::sdl
