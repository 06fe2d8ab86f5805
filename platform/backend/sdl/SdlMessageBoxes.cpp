#include "platform/backend/sdl/SdlMessageBoxes.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend/HostEvents.h"
#include "platform/backend/sdl/SdlKeys.h"
#include "platform/backend/sdl/XErrorTolerance.h"
#include "platform/text/CodePage.h"
#include "platform/win/Message.h"

namespace platform::sdl {
namespace {

// The key a drawn message box takes for an SDL key, 0 for none.
int BoxKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return ' ';
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    default: return 0;
    }
}

}  // namespace

// ---- Dialogs ----
int SdlMessageBoxes::Show(const MessageBoxRequest& r) {
    MessageBoxNavigator nav(r.type);
    const std::vector<MessageBoxButton>& buttons = nav.Buttons();
    std::string error;
    if (thread_.OnIt()) {
        // SDL's own box never gets the keyboard without a window manager (X gives it to what
        // is under the pointer): the box is drawn here, in a window handed the focus.
        if (RunDrawnBox(r, nav)) return nav.Answer();
        error = SDL_GetError();
    } else {
        // Off the window thread no SDL window may be made: SDL's own box asks, in its own process.
        std::vector<SDL_MessageBoxButtonData> data;
        std::vector<std::string> labels;
        for (const MessageBoxButton& b : buttons) labels.push_back(ToUtf8(b.label));
        for (size_t i = 0; i < buttons.size(); ++i) {
            Uint32 flags = 0;
            if (i == nav.DefaultIndex()) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (buttons[i].id == nav.EscapeAnswer()) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            data.push_back({flags, buttons[i].id, labels[i].c_str()});
        }
        Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
        switch (r.type & MB_ICONMASK) {
        case MB_ICONHAND: icon = SDL_MESSAGEBOX_ERROR; break;
        case MB_ICONEXCLAMATION: icon = SDL_MESSAGEBOX_WARNING; break;
        default: break;
        }
        std::string text = ToUtf8(r.text);
        std::string caption = ToUtf8(r.caption);
        SDL_MessageBoxData box{};
        box.flags = icon;
        box.title = caption.c_str();
        box.message = text.c_str();
        box.numbuttons = int(data.size());
        box.buttons = data.data();
        int chosen = -1;
        // The box blocks its thread: this one meanwhile answers a logout's questions to its windows.
        const int shown = RunServingSends([&] {
            const int r = SDL_ShowMessageBox(&box, &chosen);
            if (r != 0) error = SDL_GetError();  // SDL keeps its error per thread
            // SDL frees its per-thread storage (the error text) only on threads it started itself.
            SDL_TLSCleanup();
            return r;
        });
        if (shown == 0) {
            if (chosen > 0) return chosen;
            // Closed without a button: what Escape answers, else the default.
            return nav.EscapeAnswer() ? nav.EscapeAnswer() : buttons[nav.DefaultIndex()].id;
        }
    }
    // No box can be shown: the terminal gets it and the default button answers.
    std::fprintf(stderr, "pellmark: no message box (%s)\n[%s] %s\n", error.c_str(),
                 Cp932ToTerminal(r.caption).c_str(), Cp932ToTerminal(r.text).c_str());
    return buttons[nav.DefaultIndex()].id;
}

void SdlMessageBoxes::Release() {
    if (boxRenderer_) SDL_DestroyRenderer(boxRenderer_);
    if (boxWindow_) SDL_DestroyWindow(boxWindow_);
    boxRenderer_ = nullptr;
    boxWindow_ = nullptr;
}

// A modal box in a window of its own, on the window thread: raised and given the keyboard, it
// answers keys, clicks and its close box; other threads' sends are served meanwhile. False,
// with nothing answered, when no window can be made for it.
bool SdlMessageBoxes::RunDrawnBox(const MessageBoxRequest& r, MessageBoxNavigator& nav) {
    if (!boxPainter_) boxPainter_ = std::make_unique<MessageBoxPainter>();
    const MessageBoxPainter& painter = *boxPainter_;
    const MessageBoxLayout layout = painter.Layout(r.caption, r.text, nav.Buttons());
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (SDL_Window* owner = windows_.WindowOf(r.owner)) {
        int ox = 0, oy = 0, ow = 0, oh = 0;
        SDL_GetWindowPosition(owner, &ox, &oy);
        SDL_GetWindowSize(owner, &ow, &oh);
        x = std::max(0, ox + (ow - layout.width) / 2);
        y = std::max(0, oy + (oh - layout.height) / 2);
    }
    // One window serves every box and is only hidden after it: SDL may be waking its event wait
    // through the newest window from another thread, and a window destroyed meanwhile ends
    // the process with an X error. Its own caption strip: the same box with a window
    // manager's frame or without one.
    const std::string title = ToUtf8(r.caption);
    if (!boxWindow_) {
        boxWindow_ = SDL_CreateWindow(title.c_str(), x, y, layout.width, layout.height,
                                      SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                          SDL_WINDOW_SKIP_TASKBAR);
        EndTheSessionWhenTheDisplayGoes(boxWindow_);
        boxRenderer_ = boxWindow_ ? SDL_CreateRenderer(boxWindow_, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        if (!boxRenderer_) {
            if (boxWindow_) SDL_DestroyWindow(boxWindow_);
            boxWindow_ = nullptr;
            return false;
        }
    } else {
        SDL_SetWindowTitle(boxWindow_, title.c_str());
        SDL_SetWindowSize(boxWindow_, layout.width, layout.height);
        SDL_SetWindowPosition(boxWindow_, x, y);
    }
    SDL_Window* w = boxWindow_;
    SDL_Renderer* renderer = boxRenderer_;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, layout.width, layout.height);
    if (!texture) return false;
    // The owner has the keyboard back after the box; a box over the desktop gives it back to
    // the window that had it (as last reported: the pump brings SDL up to date).
    SDL_PumpEvents();
    SDL_Window* giveBack = windows_.WindowOf(r.owner) ? windows_.WindowOf(r.owner) : SDL_GetKeyboardFocus();
    const Uint32 id = SDL_GetWindowID(w);
    MenuPixels pixels{layout.width, layout.height, std::vector<uint32_t>(size_t(layout.width) * layout.height)};
    auto draw = [&] {
        painter.Paint(pixels, layout, r.caption, nav);
        SDL_UpdateTexture(texture, nullptr, pixels.pixels.data(), layout.width * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    };
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
    SDL_SetWindowInputFocus(w);
    draw();
    int pressed = -1;  // the button the left button went down on
    bool quit = false;
    while (!nav.Answered()) {
        ProcessSentMessages();
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100)) {
            // A window manager may hand the focus on after the map: it is asked for again.
            if (SDL_GetKeyboardFocus() != w) SDL_SetWindowInputFocus(w);
            continue;
        }
        const size_t focused = nav.Focused();
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The key state follows the keys; the game's windows get none of them.
            if (uint8_t dik = SdlScancodeToDik(e.key.keysym.scancode)) KeyEvent(nullptr, dik, e.type == SDL_KEYDOWN);
            if (e.type == SDL_KEYDOWN && e.key.windowID == id) {
                nav.Key(BoxKey(e.key.keysym.sym), (e.key.keysym.mod & KMOD_SHIFT) != 0);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
                pressed = layout.InCloseBox(e.button.x, e.button.y) ? -2 : layout.ButtonAt(e.button.x, e.button.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // A button answers when the press and the release are both on it.
            if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
                if (pressed == -2 && layout.InCloseBox(e.button.x, e.button.y)) {
                    nav.Close();
                } else if (pressed >= 0 && layout.ButtonAt(e.button.x, e.button.y) == pressed) {
                    nav.Click(pressed);
                }
                pressed = -1;
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != id) {
                events_.Handle(e);
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                nav.Close();
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                draw();
            }
            break;
        case SDL_QUIT: quit = true; break;
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL: break;  // the game's windows wait for the box
        default: events_.Handle(e); break;
        }
        if (!nav.Answered() && nav.Focused() != focused) draw();
    }
    SDL_DestroyTexture(texture);
    SDL_HideWindow(w);
    // Without a window manager nobody else gives the keyboard back.
    if (giveBack) SDL_SetWindowInputFocus(giveBack);
    if (quit) {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
    return true;
}

}  // namespace platform::sdl
