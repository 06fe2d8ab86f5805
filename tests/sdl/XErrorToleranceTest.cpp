#include "platform/backend/sdl/XErrorTolerance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/sdl/XScreen.h"

// Last: its macros would rename the platform's types.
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

}  // namespace
