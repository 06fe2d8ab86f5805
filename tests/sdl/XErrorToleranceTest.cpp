#include "platform/backend/sdl/XErrorTolerance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/sdl/XScreen.h"

// Last: their macros would rename the platform's types.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// A request the server refuses because its window went between the asking and the sending: the
// X library's own answer would end the program (a game quit with 1 at a player's window move).
TEST(XErrorTolerance, ARequestAimedAtAWindowThatWentDoesNotEndTheProgram) {
    std::string why;
    std::unique_ptr<platform::Backend> backend = xtest::StartSdl(&why);
    ASSERT_NE(backend, nullptr) << why;
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(d, gone);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = gone;
    e.xclient.format = 32;
    XSendEvent(d, gone, False, 0, &e);
    XSync(d, False);
    XCloseDisplay(d);
}

// In a death test's child: starts the backend and gives its own connection to the server, as its
// windows use it; the child ends with 2 or 3 where that fails.
Display* StartOnOwnConnection(std::unique_ptr<platform::Backend>* backend) {
    std::string why;
    *backend = xtest::StartSdl(&why);
    if (!*backend) std::exit(2);
    SDL_Window* w = SDL_CreateWindow("own connection", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) std::exit(3);
    Display* own = info.info.x11.display;
    SDL_DestroyWindow(w);
    return own;
}

// The same refusal still on its way when the game closes: SDL puts back the handler it found as its
// video quits, just before its last exchange with the server, where the refusal arrives. A game
// that closed normally ended with 1.
TEST(XErrorTolerance, ARefusalStillPendingAsTheBackendClosesDoesNotEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::unique_ptr<platform::Backend> backend;
            Display* own = StartOnOwnConnection(&backend);
            Display* d = XOpenDisplay(nullptr);
            if (!d) std::exit(4);
            const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
            XDestroyWindow(d, gone);
            XSync(d, False);
            XCloseDisplay(d);
            // Queued, not yet sent: the refusal comes back as the connection closes.
            XMapWindow(own, gone);
            backend.reset();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Any other refusal still ends the program as the X library does, but says so in the game's own
// words: the library's report alone left a player's log without the line every failing end gives.
TEST(XErrorTolerance, AnotherRefusalEndsTheProgramWithTheGamesOwnLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::unique_ptr<platform::Backend> backend;
            Display* own = StartOnOwnConnection(&backend);
            // A pixmap nobody made: the server answers BadPixmap.
            XFreePixmap(own, 0x1fffff);
            XSync(own, False);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "pellmark: the game ended with code 1: the X server refused a request \\(error 4,");
}

// The server ends and another connection of the process than the game window's meets it first
// (SDL's own second one, for its wakes): the X library's exit there ended the game unsaved, without
// the game's line. The end goes the display's way instead.
TEST(XErrorTolerance, AnyConnectionMeetingTheDisplaysEndEndsTheGameItsOwnWay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            xtest::OwnServer server;
            if (server.pid <= 0) std::exit(5);
            ::setenv("DISPLAY", server.display.c_str(), 1);
            std::string why;
            std::unique_ptr<platform::Backend> backend = xtest::StartSdl(&why);
            if (!backend) std::exit(2);
            SDL_Window* w = SDL_CreateWindow("display's end", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
            if (!w) std::exit(3);
            platform::sdl::EndTheSessionWhenTheDisplayGoes(w);
            Display* other = XOpenDisplay(nullptr);
            if (!other) std::exit(4);
            server.End();
            XSync(other, False);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "pellmark: the game ended with code 1: the connection to the display was lost");
}

}  // namespace
