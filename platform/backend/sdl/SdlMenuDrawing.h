#pragma once
// The menu bar's strip above a window's picture and the popups of a tracked menu over it, drawn
// into the window's own textures (window thread).
#include <memory>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/MenuPainter.h"
#include "platform/win/MenuNavigator.h"

namespace platform::sdl {

struct Shown;

class SdlMenuDrawing {
public:
    // Draws the menu bar into the strip's texture, the item selected highlighted (-1: none).
    void PaintStrip(Shown& s, int selected);
    // Lays out and draws the open popups of a tracked menu over the window (window pixels).
    void PaintMenus(Shown& s, const MenuNavigator& nav, const MenuTrack& track, std::vector<MenuPanel>* panels);

private:
    MenuPainter& Painter();

    std::unique_ptr<MenuPainter> painter_;
};

}  // namespace platform::sdl
