#pragma once
// The X server's word that a window of ours lost the keyboard, as the server says it. SDL passes
// over a loss to a grab (a window manager's key shortcut, Alt+Tab, taking the keyboard for a
// moment) and tells the others late, after the key releases it makes up for the window: read in
// order with the other events, it says that keys held now had their chord go elsewhere.
#include <SDL2/SDL.h>

namespace platform::sdl {

class XFocusOutNews {
public:
    // From now on the server's focus losses come through SDL's queue; its other events do not.
    static void Listen();
    // Whether the event is such a loss.
    static bool Is(const SDL_Event& e);
};

}  // namespace platform::sdl
