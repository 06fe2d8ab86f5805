#include "platform/backend/sdl/SdlEvents.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/backend/HostEvents.h"
#include "platform/backend/sdl/SdlKeys.h"
#include "platform/backend/sdl/XFocusOutNews.h"
#include "platform/win/Cursor.h"
#include "platform/win/Menu.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"

namespace platform::sdl {
namespace {

constexpr WPARAM kSizeRestored = 0, kSizeMinimized = 1;
constexpr WPARAM kWaInactive = 0, kWaActive = 1;
// A keyboard gone from all our windows for this long is gone: SDL drops the focus for a moment
// while the screen mode changes, and a window manager hands it from one of our windows to another
// in two steps.
constexpr Uint32 kFocusGoneMs = 400;

// True for a key that makes a character: a printable key without Ctrl, Alt or the system key.
bool TypesText(const SDL_Keysym& key) {
    if (key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return false;
    return !(key.sym & SDLK_SCANCODE_MASK) && key.sym >= 0x20 && key.sym != 0x7F;
}

// A press that is not ours to post: one X hands to the window under the pointer while the keyboard
// is with no window (SDL names no window for it), and the modifiers SDL reports down as a window
// gains the keyboard, pressed while another program had it. Those come right after the gain,
// after one exchange with the server: a loaded one may take some milliseconds, a player's own
// press comes later or after another event.
bool PressedElsewhere(const SDL_KeyboardEvent& key, Uint32 focusGainedAt) {
    constexpr Uint32 kExchangeMs = 100;
    if (key.windowID == 0) return true;
    if (!focusGainedAt || key.repeat || key.timestamp - focusGainedAt > kExchangeMs) return false;
    const SDL_Scancode s = key.keysym.scancode;
    return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_MODE;
}

}  // namespace

void SdlEvents::Handle(const SDL_Event& e) {
    const Uint32 focusGainedAt = focusGainedAt_;
    focusGainedAt_ = 0;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        uint8_t dik = SdlScancodeToDik(e.key.keysym.scancode);
        if (e.type == SDL_KEYDOWN && PressedElsewhere(e.key, focusGainedAt)) {
            if (dik) KeyPressedElsewhere(dik);
            focusGainedAt_ = focusGainedAt;
            break;
        }
        // With text input on, a key that types comes back as SDL text too.
        bool typed = e.type == SDL_KEYDOWN && SDL_IsTextInputActive() && TypesText(e.key.keysym);
        if (dik) KeyEvent(windows_.HwndOf(e.key.windowID), dik, e.type == SDL_KEYDOWN, typed);
        break;
    }
    case SDL_TEXTINPUT: textInput_.Typed(e.text); break;
    case SDL_TEXTEDITING: textInput_.Editing(e.edit); break;
    case SDL_MOUSEMOTION: mouse_.Moved(e.motion.windowID, e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: mouse_.Button(e.button); break;
    case SDL_MOUSEWHEEL: {
        int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (notches) MouseWheelEvent(windows_.HwndOf(e.wheel.windowID), int16_t(std::clamp(notches * 120, -32768, 32767)));
        break;
    }
    case SDL_WINDOWEVENT:
        // Any window of ours counts, the drawn message box's too.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            KeyboardFocus(true);
            focusGainedAt_ = e.window.timestamp ? e.window.timestamp : 1;
        }
        WindowEvent(e.window);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) KeyboardFocus(false);
        break;
    case SDL_DISPLAYEVENT: {
        monitors_.Read();
        MonitorDesc primary = monitors_.List().front();
        for (auto& [hwnd, s] : windows_.All()) {
            PostMessageA(hwnd, WM_DISPLAYCHANGE, WPARAM(primary.bitsPerPixel),
                         PointLParam(Width(primary.rect), Height(primary.rect)));
        }
        break;
    }
    case SDL_DROPBEGIN:
        drops_[e.drop.windowID].clear();
        dropOpen_.insert(e.drop.windowID);
        break;
    case SDL_DROPFILE:
        // Files gather until the drop completes, so one drop is one message.
        if (e.drop.file) drops_[e.drop.windowID].push_back(e.drop.file);
        SDL_free(e.drop.file);
        if (!dropOpen_.count(e.drop.windowID)) FinishDrop(e.drop.windowID);
        break;
    case SDL_DROPTEXT:
        std::fprintf(stderr, "pellmark: dropped text ignored; only files are taken\n");
        SDL_free(e.drop.file);
        break;
    case SDL_DROPCOMPLETE: FinishDrop(e.drop.windowID); break;
    // Before the releases SDL makes up for the keys held as the keyboard goes.
    case SDL_SYSWMEVENT:
        if (XFocusOutNews::Is(e)) KeyboardTakenAway();
        break;
    default: sticks_.Handle(e); break;
    }
}

void SdlEvents::KeyboardFocus(bool gained) {
    if (gained) {
        deactivateAt_ = 0;
        if (!active_) {
            active_ = true;
            ActivateAppEvent(true);
        }
    } else if (active_ && deactivateAt_ == 0) {
        deactivateAt_ = SDL_GetTicks() + kFocusGoneMs;
        if (deactivateAt_ == 0) deactivateAt_ = 1;
    }
}

int SdlEvents::CheckActivation() {
    if (deactivateAt_ == 0) return -1;
    const Uint32 now = SDL_GetTicks();
    if (!SDL_TICKS_PASSED(now, deactivateAt_)) return int(deactivateAt_ - now);
    deactivateAt_ = 0;
    // The keyboard went on to another window of ours (a message box, the full-screen menu's).
    if (SDL_GetKeyboardFocus() != nullptr) return -1;
    active_ = false;
    ActivateAppEvent(false);
    return -1;
}

void SdlEvents::FinishDrop(Uint32 windowId) {
    dropOpen_.erase(windowId);
    auto it = drops_.find(windowId);
    if (it == drops_.end()) return;
    std::vector<std::string> files = std::move(it->second);
    drops_.erase(it);
    HWND hwnd = windows_.HwndOf(windowId);
    if (!hwnd || files.empty()) return;
    // SDL tells no drop point: the pointer's place over the window stands for it.
    int x = 0, y = 0;
    GetCursorPos(&x, &y);
    const RECT& c = windows_.At(hwnd).host.client;
    DropFilesEvent(hwnd, files, x - c.left, y - c.top);
}

void SdlEvents::WindowEvent(const SDL_WindowEvent& w) {
    HWND hwnd = windows_.HwndOf(w.windowID);
    if (!hwnd) return;
    Shown& s = windows_.At(hwnd);
    switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE: PostMessageA(hwnd, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_EXPOSED:
        windows_.Render(s);
        PostMessageA(hwnd, WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!windows_.FocusNews(s, w.event)) break;
        SetInputFocus(true);
        PostMessageA(hwnd, WM_ACTIVATE, kWaActive, 0);
        PostMessageA(hwnd, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (!windows_.FocusNews(s, w.event)) break;
        SetInputFocus(false);
        PostMessageA(hwnd, WM_ACTIVATE, kWaInactive, 0);
        PostMessageA(hwnd, WM_KILLFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_MOVED: {
        if (windows_.Settling(s) || windows_.FramedWhereTheClientWasAsked(s, w.data1, w.data2)) break;
        // Only the user's moves are news; the engine's own come back as what it set.
        RECT& c = s.host.client;
        const int top = w.data2 + s.strip;
        if (s.fullScreen || (w.data1 == c.left && top == c.top)) break;
        int width = Width(c), height = Height(c);
        c = {w.data1, top, w.data1 + width, top + height};
        // The engine reads its client's place on the screen from its window record: pointer
        // positions and its next placement of the window start from there.
        NoteHostMove(hwnd, w.data1, top);
        PostMessageA(hwnd, WM_MOVE, 0, PointLParam(w.data1, top));
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        // The software renderer draws on a new surface now: the whole picture goes there.
        s.wholeNext = true;
        windows_.Render(s);
        if (windows_.Settling(s)) break;
        RECT& c = s.host.client;
        const int height = w.data2 - s.strip;
        if (s.fullScreen || (w.data1 == Width(c) && height == Height(c))) break;
        // Sizable only for the window manager's maximise: the engine's size stays.
        if (SDL_GetWindowFlags(s.window) & SDL_WINDOW_RESIZABLE) {
            if (!(SDL_GetWindowFlags(s.window) & SDL_WINDOW_MAXIMIZED)) windows_.PutBack(s);
            break;
        }
        c.right = c.left + w.data1;
        c.bottom = c.top + height;
        PostMessageA(hwnd, WM_SIZE, kSizeRestored, PointLParam(w.data1, height));
        break;
    }
    case SDL_WINDOWEVENT_MAXIMIZED:
        // The window manager's maximise is the maximise box: the engine decides what it does (it
        // switches to full screen), the window keeps its place meanwhile.
        SDL_RestoreWindow(s.window);
        if (s.host.style & WS_MAXIMIZEBOX) PostMessageA(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // The window manager's minimise is the minimise box: the engine's window goes iconic through
        // its own handling, so that a restore later finds it iconic.
        if (!s.host.minimized && !s.minimizeTold) {
            s.minimizeTold = true;
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
        PostMessageA(hwnd, WM_SIZE, kSizeMinimized, 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // An iconic window the desktop brings back gets the restore command, as from a task bar; a
        // window not iconic would take it for the restore box of a full screen.
        if (s.host.minimized || s.minimizeTold) PostMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        s.minimizeTold = false;
        PostMessageA(hwnd, WM_SIZE, kSizeRestored, PointLParam(Width(s.host.client), Height(s.host.client)));
        break;
    default: break;
    }
}

}  // namespace platform::sdl
