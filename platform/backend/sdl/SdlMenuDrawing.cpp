/*
 * Draws the menu bar into the strip's texture and the open popups into an overlay covering strip
 * and client, or into windows of their own when the window lies over its owner. PaintMenus lays
 * out one panel per open level, outermost first, then paints from them and leaves them with the
 * caller for hit tests. The textures are only filled here: the window must be rendered afterwards
 * to show them.
 */
#include "platform/backend/sdl/SdlMenuDrawing.h"

#include <algorithm>

#include "platform/backend/sdl/SdlWindows.h"

namespace platform::sdl {

MenuPainter& SdlMenuDrawing::Painter() {
    if (!painter_) painter_ = std::make_unique<MenuPainter>();
    return *painter_;
}

// Draws the menu bar into the strip's texture, the item selected highlighted (-1: none).
void SdlMenuDrawing::PaintStrip(Shown& s, int selected) {
    if (s.strip <= 0 || !s.renderer) return;
    const int width = std::max(1, Width(s.host.client));
    if (!s.stripTexture || s.stripTextureWidth != width) {
        if (s.stripTexture) SDL_DestroyTexture(s.stripTexture);
        s.stripTexture =
            SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, s.strip);
        s.stripTextureWidth = s.stripTexture ? width : 0;
        if (!s.stripTexture) return;
    }
    MenuPixels pixels{width, s.strip, std::vector<uint32_t>(static_cast<size_t>(width) * s.strip)};
    Painter().PaintBar(pixels, s.host.menuBar, Painter().LayoutBar(s.host.menuBar, s.strip), selected);
    SDL_UpdateTexture(s.stripTexture, nullptr, pixels.pixels.data(), width * 4);
}

// Shifts the monitor's rectangle so that the window's top left, strip included, is the origin.
// With the client at (100, 80) and a strip of 20 the origin is (100, 60), and a monitor of 0, 0,
// 1920, 1080 becomes -100, -60, 1820, 1020. A corner on no monitor takes the first one listed.
RECT SdlMenuDrawing::MonitorAround(const Shown& s) const {
    const int ox = s.host.client.left, oy = s.host.client.top - s.strip;
    const std::vector<MonitorDesc> list = monitors_.List();
    RECT m = list.empty() ? RECT{0, 0, 1, 1} : list.front().rect;
    for (const MonitorDesc& d : list) {
        if (ox >= d.rect.left && ox < d.rect.right && oy >= d.rect.top && oy < d.rect.bottom) m = d.rect;
    }
    return {m.left - ox, m.top - oy, m.right - ox, m.bottom - oy};
}

// Lays out and draws the open popups of a tracked menu over the window (window pixels).
void SdlMenuDrawing::PaintMenus(Shown& s, const MenuNavigator& nav, const MenuTrack& track, std::vector<MenuPanel>* panels) {
    const int width = std::max(1, Width(s.host.client)), height = std::max(1, Height(s.host.client)) + s.strip;
    // Popups in windows of their own drop down whole, inside the monitor.
    const RECT bounds = s.overOwner ? MonitorAround(s) : RECT{0, 0, width, height};
    panels->clear();
    const auto& levels = nav.Levels();
    for (size_t i = 0; i < levels.size(); ++i) {
        if (i == 0 && nav.IsBar()) {
            panels->push_back(Painter().LayoutBar(*levels[0].items, s.strip));
            continue;
        }
        int x = track.x - s.host.client.left, y = track.y - s.host.client.top + s.strip;
        if (i > 0) {
            // Panels and levels share an index, so i - 1 is the parent; a parent with nothing
            // selected counts as item 0. A bar's first popup drops below the strip, deeper ones
            // open at the parent item's right edge.
            const RECT& parent = (*panels)[i - 1].items[static_cast<size_t>(std::max(0, levels[i - 1].selected))];
            x = i == 1 && nav.IsBar() ? parent.left : parent.right;
            y = i == 1 && nav.IsBar() ? s.strip : parent.top;
        }
        panels->push_back(Painter().LayoutPopup(*levels[i].items, x, y, bounds));
    }
    if (nav.IsBar()) PaintStrip(s, levels[0].selected);
    if (s.overOwner) {
        popupWindows_.Show(s, nav, *panels, Painter());
        return;
    }
    if (!s.overlay) {
        s.overlay = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    // Emptied before the early return, so a failed texture leaves no rectangles of earlier popups.
    s.overlayRects.clear();
    if (!s.overlay) return;
    MenuPixels pixels{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    // A bar is level 0 and already in the strip.
    for (size_t i = nav.IsBar() ? 1 : 0; i < levels.size(); ++i) {
        const MenuPanel& p = (*panels)[i];
        Painter().PaintPopup(pixels, *levels[i].items, p, levels[i].selected);
        s.overlayRects.push_back({p.frame.left, p.frame.top, p.frame.right - p.frame.left, p.frame.bottom - p.frame.top});
    }
    SDL_UpdateTexture(s.overlay, nullptr, pixels.pixels.data(), width * 4);
}

}  // namespace platform::sdl
