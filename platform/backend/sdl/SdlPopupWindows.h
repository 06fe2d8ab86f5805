#pragma once
// The popups of a menu tracked in a window over its full-screen owner (the full-screen menu
// strip), each in a window of its own below it: they drop down whole, past the strip's own few
// pixels. No window manager takes them on, and the keyboard stays where it was (window thread).
#include <SDL2/SDL.h>

#include <vector>

#include "platform/backend/MenuPainter.h"
#include "platform/win/MenuNavigator.h"

namespace platform::sdl {

struct Shown;

class SdlPopupWindows {
public:
    // Shows the open levels past the bar, panels laid out in the tracking window's pixels.
    void Show(const Shown& s, const MenuNavigator& nav, const std::vector<MenuPanel>& panels, const MenuPainter& painter);
    // Hides the popup windows from the index on. They stay made for the next menu: SDL may be
    // waking its event wait through one from another thread.
    void Hide(size_t from = 0);
    // A mouse event's point in the tracking window's pixels: true when it came from that window
    // or one of the popups.
    bool ToTracking(Uint32 trackingId, Uint32 eventId, int* x, int* y) const;
    void ReleaseAll();

private:
    struct Popup {
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        int textureWidth = 0;
        int textureHeight = 0;
        int x = 0;  // its place in the tracking window's pixels
        int y = 0;
    };
    bool Ready(Popup& p, int screenX, int screenY, int w, int h);

    std::vector<Popup> popups_;
};

}  // namespace platform::sdl
