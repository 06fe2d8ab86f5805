#pragma once

namespace platform::sdl {

// On X, a request aimed at a window that another client (or the server) has just destroyed fails
// with BadWindow, and the X library's default answer to any error is to end the program. Such a
// failure is a race the program cannot avoid, never a fault of its own: it is let pass. Other
// errors go on to the handler in force before. Does nothing off X.
void TolerateVanishedWindows();

}  // namespace platform::sdl
