#pragma once
#include <SDL2/SDL.h>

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

// When the connection to the display that holds WINDOW breaks (the server ended, the session
// went), the X library ends the program with 1 and nothing saved. Instead the game is let go on
// drawing to nothing while the session ends as on SIGTERM (the game saves its logs and settings),
// and then the process ends with 1 and its own line. Nothing off X. From then
// on any other connection of the process that breaks first (SDL's own second one) starts the
// same end.
void EndTheSessionWhenTheDisplayGoes(SDL_Window* window);
// True once a connection to the display broke: SDL's waits and wakes, which would go through a
// second connection of SDL's own, are not used, and no refusal of the server ends the program.
bool TheDisplayIsGone();
// Also true once the server closed the watched connection, which the X library may not have read
// yet: checked just before a write through another connection (SDL's wake), which would meet the
// dead server first.
bool TheServerHungUp();

}  // namespace platform::sdl
