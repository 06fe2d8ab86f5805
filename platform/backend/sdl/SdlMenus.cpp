#include "platform/backend/sdl/SdlMenus.h"

#include <utility>
#include <vector>

#include "platform/backend/HostEvents.h"
#include "platform/backend/sdl/SdlKeys.h"
#include "platform/win/Message.h"

namespace platform::sdl {
namespace {

// The navigation key a menu takes for an SDL key, 0 for none (letters are mnemonics).
int MenuKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_F10: return VK_MENU;
    default: return 0;
    }
}

// The level and item under a window point: deepest popup first; level -1 outside every menu.
std::pair<int, int> MenuHit(const std::vector<MenuPanel>& panels, int x, int y) {
    for (size_t i = panels.size(); i-- > 0;) {
        const RECT& f = panels[i].frame;
        if (x >= f.left && x < f.right && y >= f.top && y < f.bottom) return {int(i), panels[i].HitTest(x, y)};
    }
    return {-1, -1};
}

}  // namespace

UINT SdlMenus::Track(const MenuTrack& track) {
    if (!thread_.OnIt()) return 0;
    if (!windows_.IsShown(track.hwnd)) return 0;
    Shown& s = windows_.At(track.hwnd);
    if (!s.renderer) return 0;
    if (track.bar && s.strip <= 0) return 0;
    MenuNavigator nav(track.items, track.bar, track.mnemonic);
    std::vector<MenuPanel> panels;
    drawing_.PaintMenus(s, nav, track, &panels);
    if (track.bar && track.byMouse) {
        nav.Click(0, panels[0].HitTest(mouse_.BarClickX(), 0));
        drawing_.PaintMenus(s, nav, track, &panels);
    }
    const Uint32 windowId = SDL_GetWindowID(s.window);
    SdlPopupWindows& popups = drawing_.PopupWindows();
    windows_.Render(s);
    while (nav.Result() == MenuNavigator::Outcome::Open) {
        // A modal loop as any other: a logout's question to the window is answered while the
        // bar has the keyboard (other threads' sends wake this wait).
        ProcessSentMessages();
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100)) continue;
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The key state follows the keys; the window gets none of them.
            if (uint8_t dik = SdlScancodeToDik(e.key.keysym.scancode)) KeyEvent(nullptr, dik, e.type == SDL_KEYDOWN);
            if (e.type != SDL_KEYDOWN) break;
            const SDL_Keycode key = e.key.keysym.sym;
            if (int vk = MenuKey(key)) {
                nav.Key(vk);
            } else if (key >= 0x20 && key < 0x7F) {
                nav.Char(static_cast<char>(key));
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            int x = e.motion.x, y = e.motion.y;
            if (popups.ToTracking(windowId, e.motion.windowID, &x, &y)) {
                auto [level, item] = MenuHit(panels, x, y);
                if (level >= 0) nav.Hover(static_cast<size_t>(level), item);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN: {
            int x = e.button.x, y = e.button.y;
            popups.ToTracking(windowId, e.button.windowID, &x, &y);
            auto [level, item] = MenuHit(panels, x, y);
            if (level < 0) {
                nav.Click(0, -1);
            } else if (item >= 0) {
                nav.Click(static_cast<size_t>(level), item);
            }
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            // Pressing on the bar, dragging to a popup's item and releasing picks it.
            int x = e.button.x, y = e.button.y;
            popups.ToTracking(windowId, e.button.windowID, &x, &y);
            auto [level, item] = MenuHit(panels, x, y);
            const bool popupLevel = level > 0 || (level == 0 && !nav.IsBar());
            if (popupLevel && item >= 0) nav.Click(static_cast<size_t>(level), item);
            break;
        }
        case SDL_WINDOWEVENT: {
            // The keyboard going to a window of ours over its owner and back is no loss.
            const HWND from = windows_.HwndOf(e.window.windowID);
            const bool lost = e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && from && !windows_.At(from).overOwner &&
                              windows_.KeysGoneFrom(windows_.At(from));
            if (lost || e.window.event == SDL_WINDOWEVENT_CLOSE) nav.Key(VK_MENU);
            events_.Handle(e);
            break;
        }
        case SDL_QUIT:
            SDL_PushEvent(&e);
            nav.Key(VK_MENU);
            break;
        default: events_.Handle(e); break;
        }
        if (nav.Result() == MenuNavigator::Outcome::Open) {
            drawing_.PaintMenus(s, nav, track, &panels);
            windows_.Render(s);
        }
    }
    s.overlayRects.clear();
    popups.Hide();
    drawing_.PaintStrip(s, -1);
    windows_.Render(s);
    return nav.Result() == MenuNavigator::Outcome::Chosen ? nav.Chosen() : 0;
}

}  // namespace platform::sdl
