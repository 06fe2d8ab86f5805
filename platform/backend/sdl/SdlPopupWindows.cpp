/*
 * Shows the open levels of a menu in a pool of small windows, one level to a window. Show takes
 * windows from the front of the pool, makes or resizes them through Ready, paints them and hides
 * the ones left over. The place it stores in each popup is what ToTracking later adds to a mouse
 * point, so both work in the tracking window's pixels. Windows outlive the menu and are destroyed
 * only by ReleaseAll.
 */
#include "platform/backend/sdl/SdlPopupWindows.h"

#include <algorithm>

#include "platform/backend/sdl/SdlWindows.h"

namespace platform::sdl {

bool SdlPopupWindows::Ready(Popup& p, int screenX, int screenY, int w, int h) {
    if (!p.window) {
        UnmanagedWhile unmanaged(true);
        p.window = SDL_CreateWindow("", screenX, screenY, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP | kUnmanaged);
        if (!p.window) return false;
        p.renderer = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
    } else {
        SDL_SetWindowSize(p.window, w, h);
        SDL_SetWindowPosition(p.window, screenX, screenY);
    }
    if (!p.renderer) return false;
    // The texture is kept while the size stays the same, so moving the selection only uploads new
    // pixels.
    if (!p.texture || p.textureWidth != w || p.textureHeight != h) {
        if (p.texture) SDL_DestroyTexture(p.texture);
        p.texture = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
        p.textureWidth = p.texture ? w : 0;
        p.textureHeight = p.texture ? h : 0;
    }
    return p.texture != nullptr;
}

void SdlPopupWindows::Show(const Shown& s, const MenuNavigator& nav, const std::vector<MenuPanel>& panels,
                           const MenuPainter& painter) {
    // Panel coordinates start at the top of the strip, above the client area: with the client's
    // top at 100 and a strip of 20, a panel at y 20 opens at screen y 100.
    const int ox = s.host.client.left, oy = s.host.client.top - s.strip;
    const auto& levels = nav.Levels();
    SDL_Window* const keys = SDL_GetKeyboardFocus();
    bool mapped = false;
    size_t used = 0;
    // A bar's level 0 gets no popup, so there level 1 uses popup 0: the pool is counted by its own
    // index.
    for (size_t i = nav.IsBar() ? 1 : 0; i < levels.size() && i < panels.size(); ++i) {
        const MenuPanel& panel = panels[i];
        const int w = std::max(1, int(panel.frame.right - panel.frame.left));
        const int h = std::max(1, int(panel.frame.bottom - panel.frame.top));
        if (used == popups_.size()) popups_.emplace_back();
        Popup& p = popups_[used];
        // A level that gets no window ends the loop; Hide below then takes it and the deeper ones
        // off the screen.
        if (!Ready(p, ox + panel.frame.left, oy + panel.frame.top, w, h)) break;
        p.x = panel.frame.left;
        p.y = panel.frame.top;
        // The panel drawn at the popup window's own origin.
        MenuPanel local = panel;
        // Needs the place set just above: a frame from 40 to 200 becomes 0 to 160.
        auto shift = [&](RECT& r) { r = {r.left - p.x, r.top - p.y, r.right - p.x, r.bottom - p.y}; };
        shift(local.frame);
        for (RECT& r : local.items) shift(r);
        MenuPixels pixels{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
        painter.PaintPopup(pixels, *levels[i].items, local, levels[i].selected);
        SDL_UpdateTexture(p.texture, nullptr, pixels.pixels.data(), w * 4);
        if (!(SDL_GetWindowFlags(p.window) & SDL_WINDOW_SHOWN)) {
            SDL_ShowWindow(p.window);
            mapped = true;
        }
        SDL_RenderCopy(p.renderer, p.texture, nullptr, nullptr);
        SDL_RenderPresent(p.renderer);
        ++used;
    }
    Hide(used);
    // The focus was read before the loop, since mapping a window can move it; with nothing newly
    // mapped it is left alone.
    if (mapped && keys) GiveKeysTo(keys);
}

void SdlPopupWindows::Hide(size_t from) {
    for (size_t k = from; k < popups_.size(); ++k) {
        if (popups_[k].window) SDL_HideWindow(popups_[k].window);
    }
}

bool SdlPopupWindows::ToTracking(Uint32 trackingId, Uint32 eventId, int* x, int* y) const {
    if (eventId == trackingId) return true;
    for (const Popup& p : popups_) {
        // A point at 5,8 in a popup placed at 40,20 becomes 45,28.
        if (p.window && SDL_GetWindowID(p.window) == eventId) {
            *x += p.x;
            *y += p.y;
            return true;
        }
    }
    return false;
}

void SdlPopupWindows::ReleaseAll() {
    for (Popup& p : popups_) {
        // The texture goes first: destroying a renderer frees its textures too, and the pointer
        // would then be stale.
        if (p.texture) SDL_DestroyTexture(p.texture);
        if (p.renderer) SDL_DestroyRenderer(p.renderer);
        if (p.window) SDL_DestroyWindow(p.window);
    }
    popups_.clear();
}

}  // namespace platform::sdl
