#pragma once

namespace platform::sdl {

// On X, a request aimed at a window that another client (or the server) has just destroyed fails
// with BadWindow, and the X library's default answer to any error is to end the program. Such a
// failure is a race the program cannot avoid, never a fault of its own: it is let pass. Other
// errors go on to the handler in force before.
//
// Before SDL's video starts: SDL keeps the handler it finds and puts it back as its video quits,
// just before its last exchange with the server, where a refusal still pending would otherwise
// meet the X library's own handler and end a game that was closing normally with 1.
void TolerateVanishedWindowsBeforeVideo();
// Once SDL's video runs, over SDL's own handler (which would give the desktop its mode back at any
// error). Does nothing off X.
void TolerateVanishedWindows();

}  // namespace platform::sdl
