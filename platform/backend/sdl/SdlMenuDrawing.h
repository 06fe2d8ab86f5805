#pragma once
// The menu bar's strip above a window's picture and the popups of a tracked menu over it, drawn
// into the window's own textures (window thread).
#include <memory>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/MenuPainter.h"
#include "platform/backend/sdl/SdlMonitors.h"
#include "platform/backend/sdl/SdlPopupWindows.h"
#include "platform/win/MenuNavigator.h"

namespace platform::sdl {

struct Shown;

class SdlMenuDrawing {
public:
    explicit SdlMenuDrawing(const SdlMonitors& monitors) : monitors_(monitors) {}

    // Draws the menu bar into the strip's texture, the item selected highlighted (-1: none).
    void PaintStrip(Shown& s, int selected);
    // Lays out and draws the open popups of a tracked menu over the window (window pixels).
    // A window over its owner shows them in windows of their own, below it.
    void PaintMenus(Shown& s, const MenuNavigator& nav, const MenuTrack& track, std::vector<MenuPanel>* panels);
    SdlPopupWindows& PopupWindows() { return popupWindows_; }
    void ReleaseAll() { popupWindows_.ReleaseAll(); }

private:
    MenuPainter& Painter();
    // The monitor the window is on, in the window's pixels.
    RECT MonitorAround(const Shown& s) const;

    const SdlMonitors& monitors_;
    std::unique_ptr<MenuPainter> painter_;
    SdlPopupWindows popupWindows_;
};

}  // namespace platform::sdl
