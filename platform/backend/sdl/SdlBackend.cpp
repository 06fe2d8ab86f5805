#include "platform/backend/sdl/SdlBackend.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backend/HostEvents.h"
#include "platform/backend/HostFacts.h"
#include "platform/backend/MenuPainter.h"
#include "platform/backend/MessageBoxPainter.h"
#include "platform/backend/ZenityChooser.h"
#include "platform/backend/sdl/SdlKeys.h"
#include "platform/core/Clock.h"
#include "platform/dsound/SoftwareMixer.h"
#include "platform/text/CodePage.h"
#include "platform/win/RaiseRequests.h"
#include "platform/win/Icon.h"
#include "platform/win/KeyState.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuNavigator.h"
#include "platform/win/MessageBoxNavigator.h"
#include "platform/win/Message.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowInternal.h"

namespace platform {
namespace {

constexpr WPARAM kMkLButton = 0x1, kMkRButton = 0x2, kMkShift = 0x4, kMkControl = 0x8, kMkMButton = 0x10;
constexpr WPARAM kSizeRestored = 0, kSizeMinimized = 1;
// How long a window manager's answers to leaving full screen are waited for, and how often at
// most the windowed place is put back over them.
constexpr Uint32 kSettleMs = 1500;
constexpr int kMaxReplaces = 4;
constexpr WPARAM kWaInactive = 0, kWaActive = 1;

LPARAM PointLParam(int x, int y) { return static_cast<LPARAM>((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

std::string ToUtf8(const std::string& cp932) {
    std::string utf8;
    return Cp932ToUtf8(cp932, &utf8) ? utf8 : std::string();
}

// Mouse-message key flags from the state tables.
WPARAM MouseKeyFlags() {
    WPARAM flags = 0;
    if (GetKeyState(VK_LBUTTON) & 0x8000) flags |= kMkLButton;
    if (GetKeyState(VK_RBUTTON) & 0x8000) flags |= kMkRButton;
    if (GetKeyState(VK_MBUTTON) & 0x8000) flags |= kMkMButton;
    if (GetKeyState(VK_SHIFT) & 0x8000) flags |= kMkShift;
    if (GetKeyState(VK_CONTROL) & 0x8000) flags |= kMkControl;
    return flags;
}

// A picture handed over for a window, and the rectangle changed since the last upload.
struct PendingFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    SDL_Rect dirty{0, 0, 0, 0};  // empty when 0 wide
    // The window surface that already holds every change in dirty, put there by the window
    // thread as it took them (null: the pump copies them from here).
    SDL_Surface* written = nullptr;

    bool Dirty() const { return dirty.w > 0 && dirty.h > 0; }
    void MarkAll() { dirty = {0, 0, width, height}; }
    // Grows the changed rectangle by columns [left, right) of row y.
    void Mark(int y, int left, int right) {
        if (!Dirty()) {
            dirty = {left, y, right - left, 1};
            return;
        }
        const int x0 = std::min(dirty.x, left), x1 = std::max(dirty.x + dirty.w, right);
        const int y0 = std::min(dirty.y, y), y1 = std::max(dirty.y + dirty.h, y + 1);
        dirty = {x0, y0, x1 - x0, y1 - y0};
    }
};

// Copies the pixels of src that differ from dst into dst; returns the columns changed as
// [*left, *right), false when the rows are equal.
bool CopyChangedSpan(uint32_t* dst, const uint32_t* src, int width, int* left, int* right) {
    if (std::memcmp(dst, src, size_t(width) * 4) == 0) return false;
    int l = 0;
    while (dst[l] == src[l]) ++l;
    int r = width;
    while (dst[r - 1] == src[r - 1]) --r;
    std::memcpy(dst + l, src + l, size_t(r - l) * 4);
    *left = l;
    *right = r;
    return true;
}

// True for a GL driver that draws on the processor: SDL's own software renderer draws
// the same pictures for less, and can put only the changed rectangle on the screen.
bool RendererDrawsInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    const std::string_view gl(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (gl.find(soft) != std::string_view::npos) return true;
    }
    return false;
}

// True where GL can only draw on the processor, known without making a renderer (a GL one made
// to ask costs the start up to a second on a software driver): GL told to draw in software, or
// no graphics device for it to draw on.
bool GlSurelyInSoftware() {
    const char* always = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (always && *always && std::strcmp(always, "0") != 0) return true;
    const char* gallium = std::getenv("GALLIUM_DRIVER");
    if (gallium && (std::strcmp(gallium, "llvmpipe") == 0 || std::strcmp(gallium, "softpipe") == 0)) return true;
    for (const char* device : {"/dev/dri", "/dev/nvidia0", "/dev/nvidiactl"}) {
        if (access(device, F_OK) == 0) return false;
    }
    return true;
}

// A window as shown on SDL; touched by the window thread only.
struct Shown {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    // SDL's software renderer draws into the window's surface: a change can go to the screen alone.
    bool software = false;
    // The window changed since the last whole picture: the next one is drawn whole (the software
    // renderer's surface may be a new one).
    bool wholeNext = true;
    // Pictures went straight into the window's surface since the texture last took one: the
    // texture takes the whole picture before it is drawn from again.
    bool textureBehind = false;
    HostWindow host;       // as last applied, or as the user last moved it
    HICON icon = nullptr;  // as last shown
    bool fullScreen = false;
    uint32_t raises = 0;  // the window's foreground requests as last applied
    // Until then, after leaving full screen, the window manager's moves and sizes are its answers
    // to the switch, not the user's: the windowed place is put back over them.
    Uint32 settleUntil = 0;
    int replaces = 0;
    // Until then a new window waits for the window manager's first answer: it may put the frame
    // where the client was asked for, before the frame's edges were known to take off.
    Uint32 firstPlaceUntil = 0;
    // The menu bar's strip above the picture (0 high without a bar or in full screen).
    int strip = 0;
    SDL_Texture* stripTexture = nullptr;
    int stripTextureWidth = 0;
    // Open popups while a menu is tracked, drawn over the picture.
    SDL_Texture* overlay = nullptr;
    std::vector<SDL_Rect> overlayRects;
};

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

// The key a drawn message box takes for an SDL key, 0 for none.
int BoxKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return ' ';
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_ESCAPE: return MenuKey(key);
    default: return 0;
    }
}

// True for a key that makes a character: a printable key without Ctrl, Alt or the system key.
bool TypesText(const SDL_Keysym& key) {
    if (key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return false;
    return !(key.sym & SDLK_SCANCODE_MASK) && key.sym >= 0x20 && key.sym != 0x7F;
}

// An SDL hat position as hundredths of a degree clockwise from up.
uint32_t HatAngle(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
    }
}

void MixCallback(void* mixer, Uint8* stream, int bytes) {
    static_cast<SoftwareMixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(stream), uint32_t(bytes) / 4);
}

class Sdl final : public Backend {
public:
    Sdl() : windowThread_(std::this_thread::get_id()), windowThreadId_(GetCurrentThreadId()) {
        // Other threads end the window thread's event wait with this event of ours.
        wakeEvent_ = SDL_RegisterEvents(1);
        if (wakeEvent_ == Uint32(-1)) wakeEvent_ = SDL_USEREVENT;
        // The engine scales with its own letterbox logic; the host only copies pixels.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // Only the software renderer draws on the window's surface: the surface goes straight to
        // the X server, changed rectangles alone, not redrawn whole through GL at each update.
        if (!SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_StopTextInput();  // on until the engine opens its input context
        // Sticks are optional: without the subsystem none is ever plugged in.
        joysticksReady_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            audioReady_ = true;
        } else {
            std::fprintf(stderr, "pellmark: no sound output (%s); running silent\n", SDL_GetError());
        }
        ReadMonitors();
        // The engine's pointer starts where the player's is: a first switch to full screen keeps it
        // there instead of taking it to the corner, where the full-screen menu would open.
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        MoveCursorTo(x, y);
    }

    ~Sdl() override {
        CloseAudio();
        for (auto& [hwnd, s] : shown_) Release(s);
        if (boxRenderer_) SDL_DestroyRenderer(boxRenderer_);
        if (boxWindow_) SDL_DestroyWindow(boxWindow_);
        for (auto& [id, cursor] : cursors_) SDL_FreeCursor(cursor);
        for (auto& [shape, cursor] : colourCursors_) SDL_FreeCursor(cursor);
        for (auto& [id, stick] : sticks_) {
            DetachJoystick(stick.index);
            SDL_JoystickClose(stick.joystick);
        }
        if (joysticksReady_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        if (audioReady_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // ---- Windows and frames ----
    void WindowChanged(const HostWindow& window) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            changed_[window.hwnd] = window;
        }
        // A window already shown takes its changes at the next pump, as one: a switch of screen
        // mode goes through several styles and places that the desktop must not show one by one.
        if (!OnWindowThread()) {
            WakeWindowThread();
        } else if (!shown_.count(window.hwnd)) {
            ApplyPending();
        }
    }

    void WindowDestroyed(HWND hwnd) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            changed_.erase(hwnd);
            frames_.erase(hwnd);
            presentAsked_.erase(hwnd);
            destroyed_.push_back(hwnd);
        }
        ApplyOrWake();
    }

    void PresentFrame(HWND hwnd, const FrameView& frame) override {
        if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || frame.pitch < frame.width * 4) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            PendingFrame& f = frames_[hwnd];
            bool resized = f.width != frame.width || f.height != frame.height;
            if (resized) {
                f.width = frame.width;
                f.height = frame.height;
                f.pixels.assign(size_t(frame.width) * size_t(frame.height), 0);
            }
            // Only rows that changed go up to the texture; rows the caller left alone are not compared.
            int first = 0, last = frame.height;
            if (!resized && frame.changedRows >= 0) {
                first = std::clamp(frame.firstChanged, 0, frame.height);
                last = std::clamp(first + frame.changedRows, first, frame.height);
            }
            // On the window thread, a picture the window shows at its own scale also goes into the
            // window's surface in the same pass, each row while it is in the cache: the pump then
            // only shows it.
            SDL_Surface* surface = nullptr;
            Shown* shown = nullptr;
            if (!resized && OnWindowThread()) {
                auto it = shown_.find(hwnd);
                if (it != shown_.end() && (!f.Dirty() || f.written != nullptr)) {
                    shown = &it->second;
                    surface = SurfaceAtOwnScale(*shown, f);
                    if (surface != nullptr && f.Dirty() && surface != f.written) {
                        SDL_UnlockSurface(surface);
                        surface = nullptr;
                    }
                }
            }
            const auto* row = reinterpret_cast<const uint8_t*>(frame.pixels) + ptrdiff_t(first) * frame.pitch;
            for (int y = first; y < last; ++y, row += frame.pitch) {
                uint32_t* dst = &f.pixels[size_t(y) * size_t(frame.width)];
                const auto* from = reinterpret_cast<const uint32_t*>(row);
                int left = 0, right = 0;
                if (CopyChangedSpan(dst, from, frame.width, &left, &right)) {
                    f.Mark(y, left, right);
                    if (surface != nullptr) {
                        auto* to = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(y + shown->strip) * surface->pitch;
                        std::memcpy(reinterpret_cast<uint32_t*>(to) + left, from + left, size_t(right - left) * 4);
                    }
                }
            }
            if (surface != nullptr) {
                SDL_UnlockSurface(surface);
                shown->textureBehind = true;
            }
            f.written = f.Dirty() ? surface : nullptr;
            if (resized) f.MarkAll();
            presentAsked_[hwnd] = true;
        }
        // Shown at the window thread's next pump, never here: a picture handed over in bands
        // goes to the screen once, whole.
        if (!OnWindowThread()) WakeWindowThread();
    }

    bool ReadPresentedRows(HWND hwnd, int width, int height, int first, int rows, uint32_t* out,
                           int pitch) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return ReadFrameRows(frames_, hwnd, width, height, first, rows, out, pitch);
    }

    void WaitForVerticalBlank() override {
        if (vsyncWanted_.exchange(true)) return;
        ApplyOrWake();
    }

    // ---- Event pump ----
    void PumpEvents() override {
        if (!OnWindowThread()) return;
        ApplyPending();
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
    }

    bool WaitsInHostEvents() override { return OnWindowThread(); }

    // Only what reaches the engine ends the wait: input, and messages the events post (a close,
    // a repaint, a move). The rest (the audio device, the keymap, the window's own states, the
    // wakes of other threads' hand-overs) is handled and the wait goes on.
    bool WaitEvents(uint32_t ms, uint64_t inputSeen) override {
        if (!OnWindowThread()) return WaitOnThreadQueue(ms, inputSeen);
        const Uint32 start = SDL_GetTicks();
        for (;;) {
            PumpEvents();
            if (ThreadWakeDue(inputSeen)) return true;
            const Uint32 spent = SDL_GetTicks() - start;
            if (spent >= ms) return false;
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<uint32_t>(ms - spent, INT32_MAX)))) Handle(e);
        }
    }

    void WakeThread(uint32_t threadId) override {
        if (threadId == windowThreadId_) WakeWindowThread();
    }
    bool EventSourceFailed() override { return false; }
    DirectInputSupport InputSupport() override { return {}; }

    // ---- Audio ----
    bool HasAudioDevice() override { return audioReady_; }

    bool OpenAudio(SoftwareMixer& mixer) override {
        if (!audioReady_) return false;
        std::lock_guard<std::mutex> lock(audioMutex_);
        if (audioDevice_) return true;
        SDL_AudioSpec want{};
        want.freq = int(mixer.OutputRate());
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;  // about 23 ms at 44.1 kHz
        want.callback = &MixCallback;
        want.userdata = &mixer;
        SDL_AudioSpec have{};
        audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!audioDevice_) {
            std::fprintf(stderr, "pellmark: sound output cannot be opened (%s); running silent\n", SDL_GetError());
            return false;
        }
        SDL_PauseAudioDevice(audioDevice_, 0);
        return true;
    }

    void CloseAudio() override {
        std::lock_guard<std::mutex> lock(audioMutex_);
        if (!audioDevice_) return;
        SDL_CloseAudioDevice(audioDevice_);
        audioDevice_ = 0;
    }

    bool RefusesAudioCall(AudioCall, uint32_t) override { return false; }

    // ---- Cursor ----
    void CursorChanged() override {
        cursorChanged_.store(true);
        ApplyOrWake();
    }

    void WarpCursor(int x, int y) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            warp_ = {true, x, y};
        }
        ApplyOrWake();
    }

    void SetMouseCapture(HWND hwnd) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            capture_ = {true, hwnd};
        }
        ApplyOrWake();
    }

    // ---- Dialogs ----
    int ShowMessageBox(const MessageBoxRequest& r) override {
        MessageBoxNavigator nav(r.type);
        const std::vector<MessageBoxButton>& buttons = nav.Buttons();
        std::string error;
        if (OnWindowThread()) {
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

    FileDialogAnswer ShowFileDialog(const FileDialogRequest& r) override { return RunZenityChooser(r); }

    UINT TrackMenu(const MenuTrack& track) override {
        if (!OnWindowThread()) return 0;
        auto it = shown_.find(track.hwnd);
        if (it == shown_.end() || !it->second.renderer) return 0;
        Shown& s = it->second;
        if (track.bar && s.strip <= 0) return 0;
        MenuNavigator nav(track.items, track.bar, track.mnemonic);
        std::vector<MenuPanel> panels;
        PaintMenus(s, nav, track, &panels);
        if (track.bar && track.byMouse) {
            nav.Click(0, panels[0].HitTest(barClickX_, 0));
            PaintMenus(s, nav, track, &panels);
        }
        const Uint32 windowId = SDL_GetWindowID(s.window);
        Render(s);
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
            case SDL_MOUSEMOTION:
                if (e.motion.windowID == windowId) {
                    auto [level, item] = MenuHit(panels, e.motion.x, e.motion.y);
                    if (level >= 0) nav.Hover(static_cast<size_t>(level), item);
                }
                break;
            case SDL_MOUSEBUTTONDOWN: {
                auto [level, item] = MenuHit(panels, e.button.x, e.button.y);
                if (level < 0) {
                    nav.Click(0, -1);
                } else if (item >= 0) {
                    nav.Click(static_cast<size_t>(level), item);
                }
                break;
            }
            case SDL_MOUSEBUTTONUP: {
                // Pressing on the bar, dragging to a popup's item and releasing picks it.
                auto [level, item] = MenuHit(panels, e.button.x, e.button.y);
                const bool popupLevel = level > 0 || (level == 0 && !nav.IsBar());
                if (popupLevel && item >= 0) nav.Click(static_cast<size_t>(level), item);
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    nav.Key(VK_MENU);
                }
                Handle(e);
                break;
            case SDL_QUIT:
                SDL_PushEvent(&e);
                nav.Key(VK_MENU);
                break;
            default: Handle(e); break;
            }
            if (nav.Result() == MenuNavigator::Outcome::Open) {
                PaintMenus(s, nav, track, &panels);
                Render(s);
            }
        }
        s.overlayRects.clear();
        PaintStrip(s, -1);
        Render(s);
        return nav.Result() == MenuNavigator::Outcome::Chosen ? nav.Chosen() : 0;
    }

    // ---- Clipboard ----
    std::string GetClipboardText() override {
        if (!OnWindowThread()) {
            std::lock_guard<std::mutex> lock(mutex_);
            return clipboard_;
        }
        std::string cp932;
        if (char* text = SDL_GetClipboardText()) {
            if (!Utf8ToCp932(text, &cp932)) cp932.clear();
            SDL_free(text);
        }
        return cp932;
    }

    bool SetClipboardText(const std::string& cp932) override {
        std::string utf8;
        if (!Cp932ToUtf8(cp932, &utf8)) return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            clipboard_ = cp932;
            clipboardPending_ = utf8;
            hasClipboardPending_ = true;
        }
        ApplyOrWake();
        return true;
    }

    // ---- Input method ----
    bool HasInputMethod() override { return true; }

    void SetImeOpen(HWND hwnd, bool open) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            imeOpen_[hwnd] = open;
            imeChanged_ = true;
        }
        ApplyOrWake();
    }

    void SetImeCompositionRect(HWND, const RECT& rect) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            imeRect_ = rect;
            imeChanged_ = true;
        }
        ApplyOrWake();
    }

    // ---- Monitors and system facts ----
    std::vector<MonitorDesc> Monitors() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return monitors_;
    }

    PowerState GetPowerState() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return power_;
    }

    void SetPowerState(const PowerState& state) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            power_ = state;
            powerChanged_ = true;
        }
        ApplyOrWake();
    }

    uint32_t DriveType(const std::string& hostPath) override { return HostDriveType(hostPath); }
    std::vector<std::string> CdRomMounts() override { return HostCdRomMounts(kHostMountTable); }
    MEMORYSTATUS MemoryStatus() override { return HostMemoryStatus(); }

    bool TimerCaps(uint32_t* minPeriod) override {
        if (minPeriod) *minPeriod = 1;
        return true;
    }
    // The host's sleeps are already fine-grained.
    void TimerPeriod(uint32_t, bool) override {}

private:
    bool OnWindowThread() const { return std::this_thread::get_id() == windowThread_; }

    // What another thread hands over is applied by the window thread's next pump: a window thread
    // blocked in its event wait is woken for it.
    void ApplyOrWake() {
        if (OnWindowThread()) {
            ApplyPending();
        } else {
            WakeWindowThread();
        }
    }
    void WakeWindowThread() {
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

    // A GL renderer that draws on the processor gives way to SDL's software one, unless a
    // renderer was asked for by name (SDL_RENDER_DRIVER) or PMK_PRESENT=gl keeps GL.
    static bool SoftwareInsteadOfGl() {
        const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        if (driver && *driver) return false;
        const char* present = std::getenv("PMK_PRESENT");
        return !(present && std::strcmp(present, "gl") == 0);
    }

    SDL_Window* WindowOf(HWND hwnd) {
        auto it = shown_.find(hwnd);
        return it == shown_.end() ? nullptr : it->second.window;
    }

    HWND HwndOf(Uint32 windowId) {
        auto it = byId_.find(windowId);
        return it == byId_.end() ? nullptr : it->second;
    }

    void Release(Shown& s) {
        if (s.texture) SDL_DestroyTexture(s.texture);
        if (s.stripTexture) SDL_DestroyTexture(s.stripTexture);
        if (s.overlay) SDL_DestroyTexture(s.overlay);
        if (s.renderer) SDL_DestroyRenderer(s.renderer);
        if (s.window) {
            byId_.erase(SDL_GetWindowID(s.window));
            SDL_DestroyWindow(s.window);
        }
        s = Shown();
    }

    // Pixels of 24 bits are stored in 32.
    static int DepthOf(const SDL_DisplayMode& mode, int otherwise) {
        int bits = int(SDL_BITSPERPIXEL(mode.format));
        if (bits <= 0) return otherwise;
        return bits == 24 ? 32 : bits;
    }

    // The desktop's monitors from SDL; a stand-in desktop when SDL reports none.
    void ReadMonitors() {
        std::vector<MonitorDesc> list;
        int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i) {
            SDL_Rect b{}, u{};
            if (SDL_GetDisplayBounds(i, &b) != 0) continue;
            if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
            MonitorDesc m;
            m.rect = {b.x, b.y, b.x + b.w, b.y + b.h};
            m.workArea = {u.x, u.y, u.x + u.w, u.y + u.h};
            SDL_DisplayMode mode{};
            if (SDL_GetDesktopDisplayMode(i, &mode) == 0) {
                m.bitsPerPixel = DepthOf(mode, m.bitsPerPixel);
                m.refreshRate = mode.refresh_rate;
            }
            const char* name = SDL_GetDisplayName(i);
            if (name == nullptr || !Utf8ToCp932(name, &m.adapter)) m.adapter.clear();
            int modes = SDL_GetNumDisplayModes(i);
            for (int k = 0; k < modes; ++k) {
                if (SDL_GetDisplayMode(i, k, &mode) != 0) continue;
                m.modes.push_back({mode.w, mode.h, DepthOf(mode, 32), mode.refresh_rate});
            }
            list.push_back(m);
        }
        if (list.empty()) list.push_back({{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 32});
        std::lock_guard<std::mutex> lock(mutex_);
        monitors_ = std::move(list);
    }

    // A borderless window covering a monitor is the exclusive full-screen path's window.
    bool IsFullScreen(const HostWindow& h) {
        if ((h.style & WS_CAPTION) == WS_CAPTION || !(h.style & WS_POPUP)) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        for (const MonitorDesc& m : monitors_) {
            if (h.client == m.rect) return true;
        }
        return false;
    }

    // ---- Applying what was handed over (window thread) ----
    void ApplyPending() {
        std::map<HWND, HostWindow> changed;
        std::vector<HWND> destroyed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            changed.swap(changed_);
            destroyed.swap(destroyed_);
        }
        for (HWND hwnd : destroyed) {
            auto it = shown_.find(hwnd);
            if (it == shown_.end()) continue;
            Release(it->second);
            shown_.erase(it);
        }
        std::vector<HWND> created;
        for (auto& [hwnd, host] : changed) {
            if (ApplyWindow(host)) created.push_back(hwnd);
        }

        bool imeChanged = false, powerChanged = false, hasClipboard = false;
        std::map<HWND, bool> imeOpen;
        RECT imeRect{};
        PowerState power;
        std::string clipboard;
        Warp warp;
        Capture capture;
        if (vsyncWanted_.load() && !vsyncApplied_) {
            vsyncApplied_ = true;
            for (auto& [hwnd, s] : shown_) {
                if (s.renderer) SDL_RenderSetVSync(s.renderer, 1);
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A window new on the host gets its whole last picture.
            for (HWND hwnd : created) {
                auto it = frames_.find(hwnd);
                if (it == frames_.end()) continue;
                it->second.MarkAll();
                presentAsked_[hwnd] = true;
            }
            for (auto& [hwnd, asked] : presentAsked_) {
                auto shown = shown_.find(hwnd);
                // Pictures of windows not on the host wait for them.
                if (!asked || shown == shown_.end()) continue;
                asked = false;  // the entry stays: asking again allocates nothing
                auto f = frames_.find(hwnd);
                // A picture with no pixel changed leaves the screen as it is.
                if (f == frames_.end() || !f->second.Dirty()) continue;
                // Straight from the handed-over picture into the texture: the one copy on the way.
                PendingFrame& frame = f->second;
                const SDL_Rect changed = frame.dirty;
                frame.dirty = {0, 0, 0, 0};
                SDL_Surface* written = std::exchange(frame.written, nullptr);
                if (written != nullptr && Holds(shown->second, frame, written)) {
                    toShow_.push_back({hwnd, changed, true});
                } else if (WriteToSurface(shown->second, frame, changed)) {
                    toShow_.push_back({hwnd, changed, true});
                } else if (Upload(shown->second, frame, changed)) {
                    toShow_.push_back({hwnd, changed, false});
                }
            }
            imeChanged = std::exchange(imeChanged_, false);
            if (imeChanged) {
                imeOpen = imeOpen_;
                imeRect = imeRect_;
            }
            powerChanged = std::exchange(powerChanged_, false);
            power = power_;
            hasClipboard = std::exchange(hasClipboardPending_, false);
            if (hasClipboard) clipboard = clipboardPending_;
            warp = std::exchange(warp_, Warp());
            capture = std::exchange(capture_, Capture());
        }
        // Shown outside the lock: a present may wait for the vertical blank.
        for (const ToShow& show : toShow_) {
            Shown& s = shown_[show.hwnd];
            const SDL_Rect to{show.changed.x, show.changed.y + s.strip, show.changed.w, show.changed.h};
            if (!show.inSurface) {
                Render(s, &show.changed);
            } else if (SDL_UpdateWindowSurfaceRects(s.window, &to, 1) != 0) {
                Render(s);
            }
        }
        toShow_.clear();  // keeps its room: presenting allocates nothing
        if (cursorChanged_.exchange(false)) ApplyCursor();
        if (warp.pending) ApplyWarp(warp.x, warp.y);
        // SDL captures for the window with the keyboard focus, which is the engine's window here.
        if (capture.pending && SDL_CaptureMouse(capture.hwnd ? SDL_TRUE : SDL_FALSE) != 0 && capture.hwnd) {
            std::fprintf(stderr, "pellmark: the mouse cannot be captured (%s)\n", SDL_GetError());
        }
        if (imeChanged) ApplyIme(imeOpen, imeRect);
        if (powerChanged) {
            bool awake = !power.screenSaverActive || (power.executionState & ES_DISPLAY_REQUIRED);
            awake ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
        }
        if (hasClipboard) SDL_SetClipboardText(clipboard.c_str());
    }

    // True when the window is new on the host.
    bool ApplyWindow(const HostWindow& h) {
        auto it = shown_.find(h.hwnd);
        if (!h.visible) {
            if (it != shown_.end() && it->second.window) SDL_HideWindow(it->second.window);
            if (it != shown_.end()) it->second.host = h;
            return false;
        }
        Shown& s = shown_[h.hwnd];
        int width = std::max(1, Width(h.client));
        int height = std::max(1, Height(h.client));
        const bool fullNow = IsFullScreen(h);
        // The window grows by the bar's strip; the client keeps its size below it.
        const int strip = h.menuBar.empty() || fullNow ? 0 : GetSystemMetrics(SM_CYMENU);
        std::string title = ToUtf8(h.title);
        bool framed = (h.style & WS_CAPTION) == WS_CAPTION;
        bool created = false;
        if (!s.window) {
            Uint32 flags = SDL_WINDOW_HIDDEN | (framed ? 0 : SDL_WINDOW_BORDERLESS);
            s.window =
                SDL_CreateWindow(title.c_str(), h.client.left, h.client.top - strip, width, height + strip, flags);
            if (!s.window) {
                std::fprintf(stderr, "pellmark: window cannot be shown (%s)\n", SDL_GetError());
                shown_.erase(h.hwnd);
                return false;
            }
            Uint32 vsync = vsyncApplied_ ? SDL_RENDERER_PRESENTVSYNC : 0;
            const bool softwareWanted = SoftwareInsteadOfGl();
            if (softwareWanted && (glFoundInSoftware_ || GlSurelyInSoftware())) {
                s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE | vsync);
            } else {
                s.renderer = SDL_CreateRenderer(s.window, -1, vsync);
                if (s.renderer && softwareWanted && RendererDrawsInSoftware(s.renderer)) {
                    // Asked once: later windows go to the software renderer at once.
                    glFoundInSoftware_ = true;
                    SDL_DestroyRenderer(s.renderer);
                    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE | vsync);
                }
            }
            if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE | vsync);
            SDL_RendererInfo info{};
            s.software = s.renderer && SDL_GetRendererInfo(s.renderer, &info) == 0 && info.name &&
                         std::strcmp(info.name, "software") == 0;
            // Some renderers sync by default: only the engine's wait turns it on.
            if (s.renderer) SDL_RenderSetVSync(s.renderer, vsyncApplied_ ? 1 : 0);
            byId_[SDL_GetWindowID(s.window)] = h.hwnd;
            created = true;
        } else if (title != ToUtf8(s.host.title)) {
            SDL_SetWindowTitle(s.window, title.c_str());
        }
        bool full = IsFullScreen(h);
        if (full != s.fullScreen) {
            // A window manager frames the window and keeps its place before full screen to restore
            // after it: that place must stay the windowed one.
            int top = 0, left = 0, bottom = 0, right = 0;
            const bool managed = SDL_GetWindowBordersSize(s.window, &top, &left, &bottom, &right) == 0 &&
                                 (top | left | bottom | right) != 0;
            if (full && !managed) {
                // Over the monitor first: where no window manager acts on the request, it still fills.
                SDL_SetWindowBordered(s.window, SDL_FALSE);
                SDL_SetWindowPosition(s.window, h.client.left, h.client.top);
                SDL_SetWindowSize(s.window, width, height);
            }
            SDL_SetWindowFullscreen(s.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            s.fullScreen = full;
            s.settleUntil = full ? 0 : SDL_GetTicks() + kSettleMs;
            s.replaces = 0;
        }
        if (created && !full) s.firstPlaceUntil = SDL_GetTicks() + kSettleMs;
        if (!full) PlaceWindowed(s, h, strip);
        SDL_SetWindowAlwaysOnTop(s.window, (h.exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
        ApplyIcon(s, h.icon);
        // The engine's client size stays the picture's size; the host letterboxes it in full screen.
        if (s.renderer) SDL_RenderSetLogicalSize(s.renderer, width, height + strip);
        bool wasMinimized = s.host.minimized;
        const uint32_t raises = ForegroundRequests(h.hwnd);
        const bool raised = !created && raises != s.raises;
        s.raises = raises;
        s.host = h;
        s.strip = strip;
        PaintStrip(s, -1);
        SDL_ShowWindow(s.window);
        // Desktop programs take the focus as they open; without a window manager
        // nobody would hand it over and keys would go nowhere.
        if ((created || raised) && !h.minimized) {
            SDL_RaiseWindow(s.window);
            SDL_SetWindowInputFocus(s.window);
        }
        if (h.minimized) {
            SDL_MinimizeWindow(s.window);
        } else if (wasMinimized) {
            SDL_RestoreWindow(s.window);
        }
        Render(s);
        // SDL may hand the software renderer a new surface only as it reads the resize back.
        s.wholeNext = true;
        return created;
    }

    // The windowed frame, its client below the bar's strip.
    static void PlaceWindowed(Shown& s, const HostWindow& h, int strip) {
        SDL_SetWindowBordered(s.window, (h.style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(s.window, std::max(1, Width(h.client)), std::max(1, Height(h.client)) + strip);
        SDL_SetWindowPosition(s.window, h.client.left, h.client.top - strip);
    }

    // While settling after full screen: a place or size the window manager gave that is not the
    // windowed one is put back (it restores its own idea of the window, and places the frame
    // where the client was asked for while the frame was gone). True when the event was such an answer.
    bool Settling(Shown& s) {
        if (s.settleUntil == 0) return false;
        if (SDL_TICKS_PASSED(SDL_GetTicks(), s.settleUntil)) {
            s.settleUntil = 0;
            return false;
        }
        int x = 0, y = 0, w = 0, hgt = 0;
        SDL_GetWindowPosition(s.window, &x, &y);
        SDL_GetWindowSize(s.window, &w, &hgt);
        const RECT& c = s.host.client;
        const bool placed = x == c.left && y == c.top - s.strip && w == Width(c) && hgt == Height(c) + s.strip;
        if (!placed && s.replaces < kMaxReplaces) {
            ++s.replaces;
            PlaceWindowed(s, s.host, s.strip);
        }
        return true;
    }

    // A new window's first place, when the window manager put its frame's corner where the client
    // was asked for: the client, off by exactly the frame's edges, is put back once. A player's
    // move lands elsewhere and stays. True when the event was that answer.
    bool FramedWhereTheClientWasAsked(Shown& s, int x, int y) {
        if (s.firstPlaceUntil == 0) return false;
        if (SDL_TICKS_PASSED(SDL_GetTicks(), s.firstPlaceUntil)) {
            s.firstPlaceUntil = 0;
            return false;
        }
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(s.window, &top, &left, &bottom, &right) != 0 || (top | left) == 0) return false;
        const RECT& c = s.host.client;
        if (x != c.left + left || y != c.top - s.strip + top) return false;
        s.firstPlaceUntil = 0;
        PlaceWindowed(s, s.host, s.strip);
        return true;
    }

    // With SDL's software renderer showing the picture at its own scale, puts the changed
    // rectangle straight into the window's surface (under mutex_): no texture upload, no clear and
    // copy of the whole window, one copy on the way. False where the renderer must draw it.
    bool WriteToSurface(Shown& s, const PendingFrame& f, const SDL_Rect& changed) {
        SDL_Surface* surface = SurfaceAtOwnScale(s, f);
        if (!surface) return false;
        for (int y = changed.y; y < changed.y + changed.h; ++y) {
            auto* to = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(y + s.strip) * surface->pitch;
            std::memcpy(reinterpret_cast<uint32_t*>(to) + changed.x,
                        &f.pixels[size_t(y) * size_t(f.width) + size_t(changed.x)], size_t(changed.w) * 4);
        }
        SDL_UnlockSurface(surface);
        s.textureBehind = true;
        return true;
    }

    // The window's surface, locked, where SDL's software renderer shows the picture at its own
    // scale (window thread); null where the renderer must draw it.
    SDL_Surface* SurfaceAtOwnScale(Shown& s, const PendingFrame& f) {
        if (!s.software || s.wholeNext || !s.overlayRects.empty() || !s.texture || s.textureWidth != f.width ||
            s.textureHeight != f.height || f.width != Width(s.host.client) || f.height != Height(s.host.client)) {
            return nullptr;
        }
        float sx = 0, sy = 0;
        SDL_Rect view{};
        SDL_RenderGetScale(s.renderer, &sx, &sy);
        SDL_RenderGetViewport(s.renderer, &view);
        if (sx != 1.0f || sy != 1.0f || view.x != 0 || view.y != 0) return nullptr;
        SDL_Surface* surface = SDL_GetWindowSurface(s.window);
        if (!surface || surface->format->format != SDL_PIXELFORMAT_RGB888 || surface->w != f.width ||
            surface->h != f.height + s.strip || SDL_LockSurface(surface) != 0) {
            return nullptr;
        }
        return surface;
    }

    // Whether the window's surface is still the one PresentFrame put the picture's changes into,
    // shown as it was (window thread). A surface made anew since was drawn whole from the picture.
    bool Holds(Shown& s, const PendingFrame& f, SDL_Surface* written) {
        SDL_Surface* surface = SurfaceAtOwnScale(s, f);
        if (!surface) return false;
        SDL_UnlockSurface(surface);
        return surface == written;
    }

    // Puts the changed rectangle of the picture into the window's texture (under mutex_), the
    // whole picture when the texture is behind the screen; false when there is nothing to show it with.
    bool Upload(Shown& s, const PendingFrame& f, const SDL_Rect& changed) {
        if (!s.renderer) return false;
        SDL_Rect rect = s.textureBehind ? SDL_Rect{0, 0, f.width, f.height} : changed;
        s.textureBehind = false;
        if (!s.texture || s.textureWidth != f.width || s.textureHeight != f.height) {
            if (s.texture) SDL_DestroyTexture(s.texture);
            s.texture =
                SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
            s.textureWidth = s.texture ? f.width : 0;
            s.textureHeight = s.texture ? f.height : 0;
            if (!s.texture) return false;
            // A new texture holds garbage: it takes the whole picture.
            rect = {0, 0, f.width, f.height};
        }
        const uint32_t* from = &f.pixels[size_t(rect.y) * size_t(f.width) + size_t(rect.x)];
        SDL_UpdateTexture(s.texture, &rect, from, f.width * 4);
        return true;
    }

    // Shows the window's picture; with changed, a software renderer at the picture's own scale
    // redraws and puts on the screen only that rectangle of it.
    void Render(Shown& s, const SDL_Rect* changed = nullptr) {
        if (!s.renderer) return;
        const int width = Width(s.host.client), height = Height(s.host.client);
        if (changed && s.software && s.texture && s.overlayRects.empty() && !s.wholeNext &&
            !(changed->x == 0 && changed->y == 0 && changed->w == s.textureWidth && changed->h == s.textureHeight)) {
            float sx = 0, sy = 0;
            SDL_Rect view{};
            SDL_RenderGetScale(s.renderer, &sx, &sy);
            SDL_RenderGetViewport(s.renderer, &view);
            if (sx == 1.0f && sy == 1.0f && view.x == 0 && view.y == 0 && s.textureWidth == width &&
                s.textureHeight == height) {
                const SDL_Rect to{changed->x, changed->y + s.strip, changed->w, changed->h};
                if (SDL_RenderCopy(s.renderer, s.texture, changed, &to) == 0 && SDL_RenderFlush(s.renderer) == 0 &&
                    SDL_UpdateWindowSurfaceRects(s.window, &to, 1) == 0) {
                    return;
                }
            }
        }
        s.wholeNext = false;
        if (s.textureBehind) {
            // The screen holds pictures the texture never took: it takes the last one whole.
            std::lock_guard<std::mutex> lock(mutex_);
            auto f = frames_.find(s.host.hwnd);
            if (f != frames_.end() && f->second.width > 0) {
                Upload(s, f->second, {0, 0, f->second.width, f->second.height});
            }
        }
        SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
        SDL_RenderClear(s.renderer);
        if (s.strip > 0 && s.stripTexture) {
            SDL_Rect bar{0, 0, width, s.strip};
            SDL_RenderCopy(s.renderer, s.stripTexture, nullptr, &bar);
        }
        SDL_Rect picture{0, s.strip, width, height};
        if (s.texture) SDL_RenderCopy(s.renderer, s.texture, nullptr, s.strip > 0 ? &picture : nullptr);
        if (s.overlay) {
            for (const SDL_Rect& r : s.overlayRects) SDL_RenderCopy(s.renderer, s.overlay, &r, &r);
        }
        SDL_RenderPresent(s.renderer);
    }

    // A modal box in a window of its own, on the window thread: raised and given the keyboard, it
    // answers keys, clicks and its close box; other threads' sends are served meanwhile. False,
    // with nothing answered, when no window can be made for it.
    bool RunDrawnBox(const MessageBoxRequest& r, MessageBoxNavigator& nav) {
        if (!boxPainter_) boxPainter_ = std::make_unique<MessageBoxPainter>();
        const MessageBoxPainter& painter = *boxPainter_;
        const MessageBoxLayout layout = painter.Layout(r.caption, r.text, nav.Buttons());
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
        if (SDL_Window* owner = WindowOf(r.owner)) {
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
        SDL_Window* giveBack = WindowOf(r.owner) ? WindowOf(r.owner) : SDL_GetKeyboardFocus();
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
                    Handle(e);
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
            default: Handle(e); break;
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

    MenuPainter& Painter() {
        if (!painter_) painter_ = std::make_unique<MenuPainter>();
        return *painter_;
    }

    // Draws the menu bar into the strip's texture, the item selected highlighted (-1: none).
    void PaintStrip(Shown& s, int selected) {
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

    // Lays out and draws the open popups of a tracked menu over the window (window pixels).
    void PaintMenus(Shown& s, const MenuNavigator& nav, const MenuTrack& track, std::vector<MenuPanel>* panels) {
        const int width = std::max(1, Width(s.host.client)), height = std::max(1, Height(s.host.client)) + s.strip;
        const RECT bounds{0, 0, width, height};
        panels->clear();
        const auto& levels = nav.Levels();
        for (size_t i = 0; i < levels.size(); ++i) {
            if (i == 0 && nav.IsBar()) {
                panels->push_back(Painter().LayoutBar(*levels[0].items, s.strip));
                continue;
            }
            int x = track.x - s.host.client.left, y = track.y - s.host.client.top + s.strip;
            if (i > 0) {
                const RECT& parent = (*panels)[i - 1].items[static_cast<size_t>(std::max(0, levels[i - 1].selected))];
                x = i == 1 && nav.IsBar() ? parent.left : parent.right;
                y = i == 1 && nav.IsBar() ? s.strip : parent.top;
            }
            panels->push_back(Painter().LayoutPopup(*levels[i].items, x, y, bounds));
        }
        if (nav.IsBar()) PaintStrip(s, levels[0].selected);
        if (!s.overlay) {
            s.overlay = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        }
        s.overlayRects.clear();
        if (!s.overlay) return;
        MenuPixels pixels{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
        for (size_t i = nav.IsBar() ? 1 : 0; i < levels.size(); ++i) {
            const MenuPanel& p = (*panels)[i];
            Painter().PaintPopup(pixels, *levels[i].items, p, levels[i].selected);
            s.overlayRects.push_back({p.frame.left, p.frame.top, p.frame.right - p.frame.left, p.frame.bottom - p.frame.top});
        }
        SDL_UpdateTexture(s.overlay, nullptr, pixels.pixels.data(), width * 4);
    }

    // The level and item under a window point: deepest popup first; level -1 outside every menu.
    static std::pair<int, int> MenuHit(const std::vector<MenuPanel>& panels, int x, int y) {
        for (size_t i = panels.size(); i-- > 0;) {
            const RECT& f = panels[i].frame;
            if (x >= f.left && x < f.right && y >= f.top && y < f.bottom) return {int(i), panels[i].HitTest(x, y)};
        }
        return {-1, -1};
    }

    void ApplyCursor() {
        SDL_ShowCursor(IsCursorShown() ? SDL_ENABLE : SDL_DISABLE);
        static const std::pair<uint32_t, SDL_SystemCursor> kSystem[] = {
            {IDC_ARROW, SDL_SYSTEM_CURSOR_ARROW},
            {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM},
            {IDC_WAIT, SDL_SYSTEM_CURSOR_WAIT},
            {IDC_CROSS, SDL_SYSTEM_CURSOR_CROSSHAIR},
            {IDC_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
            {IDC_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW},
            {IDC_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
            {IDC_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},
            {IDC_SIZEALL, SDL_SYSTEM_CURSOR_SIZEALL},
            {IDC_NO, SDL_SYSTEM_CURSOR_NO},
            {IDC_APPSTARTING, SDL_SYSTEM_CURSOR_WAITARROW},
        };
        HCURSOR shape = GetCursor();
        if (shape && shape->image) {
            SDL_Cursor*& colour = colourCursors_[shape];
            if (!colour) colour = MakeColourCursor(*shape->image);
            if (colour) {
                SDL_SetCursor(colour);
                return;
            }
        }
        SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
        for (const auto& [win, sdl] : kSystem) {
            if (shape == LoadCursorA(nullptr, win)) id = sdl;
        }
        SDL_Cursor*& cursor = cursors_[id];
        if (!cursor) cursor = SDL_CreateSystemCursor(id);
        if (cursor) SDL_SetCursor(cursor);
    }

    static SDL_Cursor* MakeColourCursor(const CursorImage& c) {
        SDL_Surface* surface = PictureSurface(c.image);
        if (!surface) return nullptr;
        SDL_Cursor* cursor = SDL_CreateColorCursor(surface, c.hotX, c.hotY);
        SDL_FreeSurface(surface);
        if (!cursor) std::fprintf(stderr, "pellmark: colour cursor not made (%s)\n", SDL_GetError());
        return cursor;
    }

    // A surface holding a copy of the picture (SDL keeps none of the caller's memory).
    static SDL_Surface* PictureSurface(const IconImage& p) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return nullptr;
        for (int y = 0; y < p.height; ++y) {
            std::memcpy(static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(y) * surface->pitch,
                        &p.pixels[size_t(y) * size_t(p.width)], size_t(p.width) * 4);
        }
        return surface;
    }

    void ApplyIcon(Shown& s, HICON icon) {
        if (icon == s.icon) return;
        s.icon = icon;
        IconImage picture;
        if (!GetIconImage(icon, &picture)) return;
        if (SDL_Surface* surface = PictureSurface(picture)) {
            SDL_SetWindowIcon(s.window, surface);
            SDL_FreeSurface(surface);
        }
    }

    void ApplyWarp(int x, int y) {
        for (auto& [hwnd, s] : shown_) {
            const RECT& c = s.host.client;
            if (s.window && x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
                // The picture sits below the bar's strip, scaled in full screen: the
                // renderer's logical points are what mouse events come back in.
                int wx = x - c.left, wy = y - c.top + s.strip;
                if (s.renderer) SDL_RenderLogicalToWindow(s.renderer, float(wx), float(wy), &wx, &wy);
                SDL_WarpMouseInWindow(s.window, wx, wy);
                return;
            }
        }
        SDL_WarpMouseGlobal(x, y);
    }

    void ApplyIme(const std::map<HWND, bool>& open, const RECT& rect) {
        bool any = std::any_of(open.begin(), open.end(), [](const auto& p) { return p.second; });
        if (any) {
            SDL_Rect r{rect.left, rect.top, Width(rect), Height(rect)};
            SDL_SetTextInputRect(&r);
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }

    // ---- Host events (window thread) ----
    void Handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            uint8_t dik = SdlScancodeToDik(e.key.keysym.scancode);
            // With text input on, a key that types comes back as SDL text too.
            bool typed = e.type == SDL_KEYDOWN && SDL_IsTextInputActive() && TypesText(e.key.keysym);
            if (dik) KeyEvent(HwndOf(e.key.windowID), dik, e.type == SDL_KEYDOWN, typed);
            break;
        }
        case SDL_TEXTINPUT: {
            std::string cp932;
            if (Utf8ToCp932(e.text.text, &cp932)) {
                CommitImeText(HwndOf(e.text.windowID), cp932);
            } else {
                std::fprintf(stderr, "pellmark: typed text has no Shift-JIS form; dropped\n");
            }
            break;
        }
        case SDL_TEXTEDITING: Editing(e.edit); break;
        case SDL_MOUSEMOTION: MouseMoved(e.motion.windowID, e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: MouseButton(e.button); break;
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (notches) MouseWheelEvent(HwndOf(e.wheel.windowID), int16_t(std::clamp(notches * 120, -32768, 32767)));
            break;
        }
        case SDL_WINDOWEVENT: WindowEvent(e.window); break;
        case SDL_DISPLAYEVENT: {
            ReadMonitors();
            MonitorDesc primary = Monitors().front();
            for (auto& [hwnd, s] : shown_) {
                PostMessageA(hwnd, WM_DISPLAYCHANGE, WPARAM(primary.bitsPerPixel),
                             PointLParam(Width(primary.rect), Height(primary.rect)));
            }
            break;
        }
        case SDL_JOYDEVICEADDED: StickAdded(e.jdevice.which); break;
        case SDL_JOYDEVICEREMOVED: {
            // A stick pulled out while read leaves a neutral, detached device behind.
            auto it = sticks_.find(e.jdevice.which);
            if (it == sticks_.end()) break;
            DetachJoystick(it->second.index);
            SDL_JoystickClose(it->second.joystick);
            sticks_.erase(it);
            break;
        }
        case SDL_JOYAXISMOTION: {
            auto it = sticks_.find(e.jaxis.which);
            if (it == sticks_.end() || e.jaxis.axis > 1) break;
            // SDL's -32768..32767 onto the device's 0..65535; the device scales to the engine's range.
            int32_t value = int32_t(e.jaxis.value) + 32768;
            (e.jaxis.axis == 0 ? it->second.x : it->second.y) = value;
            SetJoystickAxes(it->second.index, it->second.x, it->second.y);
            break;
        }
        case SDL_JOYHATMOTION: {
            auto it = sticks_.find(e.jhat.which);
            if (it == sticks_.end() || e.jhat.hat != 0) break;
            SetJoystickPov(it->second.index, HatAngle(e.jhat.value));
            break;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: {
            auto it = sticks_.find(e.jbutton.which);
            if (it == sticks_.end() || e.jbutton.button >= 32) break;
            SetJoystickButton(it->second.index, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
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
        default: break;
        }
    }

    void FinishDrop(Uint32 windowId) {
        dropOpen_.erase(windowId);
        auto it = drops_.find(windowId);
        if (it == drops_.end()) return;
        std::vector<std::string> files = std::move(it->second);
        drops_.erase(it);
        HWND hwnd = HwndOf(windowId);
        if (!hwnd || files.empty()) return;
        // SDL tells no drop point: the pointer's place over the window stands for it.
        int x = 0, y = 0;
        GetCursorPos(&x, &y);
        const RECT& c = shown_[hwnd].host.client;
        DropFilesEvent(hwnd, files, x - c.left, y - c.top);
    }

    void StickAdded(int deviceIndex) {
        SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
        if (!joystick) return;
        JoystickSpec spec;
        const char* name = SDL_JoystickName(joystick);
        if (!name || !Utf8ToCp932(name, &spec.name)) spec.name = "Joystick";
        spec.buttons = uint32_t(std::clamp(SDL_JoystickNumButtons(joystick), 0, 32));
        spec.axes = uint32_t(std::clamp(SDL_JoystickNumAxes(joystick), 0, 2));
        spec.povs = uint32_t(std::clamp(SDL_JoystickNumHats(joystick), 0, 4));
        int index = AttachJoystick(spec);
        if (index < 0) {
            SDL_JoystickClose(joystick);
            return;
        }
        sticks_[SDL_JoystickInstanceID(joystick)] = {joystick, index, 32768, 32768};
        SetJoystickAxes(index, 32768, 32768);
    }

    void Editing(const SDL_TextEditingEvent& edit) {
        HWND hwnd = HwndOf(edit.windowID);
        if (!hwnd) return;
        ImeComposition c;
        if (!Utf8ToCp932(edit.text, &c.text)) return;
        // The caret comes in characters; the composition counts bytes.
        int32_t chars = 0;
        size_t at = 0;
        while (at < c.text.size() && chars < edit.start) {
            at += Cp932DecodeChar(c.text.data() + at, c.text.size() - at, nullptr) > 1 ? 2 : 1;
            ++chars;
        }
        c.cursor = int32_t(std::min(at, c.text.size()));
        c.firstClauseEnd = uint32_t(c.text.size());
        SetImeComposition(hwnd, c);
    }

    void MouseMoved(Uint32 windowId, int x, int y) {
        HWND hwnd = HwndOf(windowId);
        if (!hwnd) return;
        const Shown& s = shown_[hwnd];
        const RECT& c = s.host.client;
        y -= s.strip;
        MouseMoveEvent(c.left + x, c.top + y);
        PostMessageA(hwnd, WM_MOUSEMOVE, MouseKeyFlags(), PointLParam(x, y));
    }

    void MouseButton(const SDL_MouseButtonEvent& b) {
        static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        int button = -1;
        switch (b.button) {
        case SDL_BUTTON_LEFT: button = 0; break;
        case SDL_BUTTON_RIGHT: button = 1; break;
        case SDL_BUTTON_MIDDLE: button = 2; break;
        case SDL_BUTTON_X1: button = 3; break;
        default: return;
        }
        bool down = b.type == SDL_MOUSEBUTTONDOWN;
        HWND hwnd = HwndOf(b.windowID);
        const int strip = hwnd ? shown_[hwnd].strip : 0;
        if (hwnd && b.y < strip) {
            // A click on the bar opens it; the loop starts at the item clicked.
            if (down && button == 0) {
                barClickX_ = b.x;
                PostMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, PointLParam(b.x, b.y));
            }
            return;
        }
        if (hwnd) MouseMoved(b.windowID, b.x, b.y);
        SetMouseButton(button, down);
        if (hwnd && button < 3) {
            PostMessageA(hwnd, down ? kDown[button] : kUp[button], MouseKeyFlags(), PointLParam(b.x, b.y - strip));
        }
    }

    void WindowEvent(const SDL_WindowEvent& w) {
        HWND hwnd = HwndOf(w.windowID);
        if (!hwnd) return;
        Shown& s = shown_[hwnd];
        switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE: PostMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_EXPOSED:
            Render(s);
            PostMessageA(hwnd, WM_PAINT, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetInputFocus(true);
            PostMessageA(hwnd, WM_ACTIVATE, kWaActive, 0);
            PostMessageA(hwnd, WM_SETFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            SetInputFocus(false);
            PostMessageA(hwnd, WM_ACTIVATE, kWaInactive, 0);
            PostMessageA(hwnd, WM_KILLFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_MOVED: {
            if (Settling(s) || FramedWhereTheClientWasAsked(s, w.data1, w.data2)) break;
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
            Render(s);
            if (Settling(s)) break;
            RECT& c = s.host.client;
            const int height = w.data2 - s.strip;
            if (s.fullScreen || (w.data1 == Width(c) && height == Height(c))) break;
            c.right = c.left + w.data1;
            c.bottom = c.top + height;
            PostMessageA(hwnd, WM_SIZE, kSizeRestored, PointLParam(w.data1, height));
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED: PostMessageA(hwnd, WM_SIZE, kSizeMinimized, 0); break;
        case SDL_WINDOWEVENT_RESTORED:
            PostMessageA(hwnd, WM_SIZE, kSizeRestored, PointLParam(Width(s.host.client), Height(s.host.client)));
            break;
        default: break;
        }
    }

    struct Warp {
        bool pending = false;
        int x = 0;
        int y = 0;
    };

    struct Capture {
        bool pending = false;
        HWND hwnd = nullptr;
    };

    const std::thread::id windowThread_;
    const uint32_t windowThreadId_;
    Uint32 wakeEvent_ = SDL_USEREVENT;
    // What any thread hands over, under mutex_.
    std::mutex mutex_;
    std::map<HWND, HostWindow> changed_;
    std::vector<HWND> destroyed_;
    std::map<HWND, PendingFrame> frames_;
    std::map<HWND, bool> presentAsked_;
    std::map<HWND, bool> imeOpen_;
    RECT imeRect_{};
    bool imeChanged_ = false;
    PowerState power_;
    bool powerChanged_ = false;
    std::string clipboard_;
    std::string clipboardPending_;
    bool hasClipboardPending_ = false;
    Warp warp_;
    Capture capture_;
    std::atomic<bool> vsyncWanted_{false};
    std::vector<MonitorDesc> monitors_;
    std::atomic<bool> cursorChanged_{false};
    // The window thread's own.
    std::map<HWND, Shown> shown_;
    // Windows to show after an upload, what changed, and whether it is already in the window's surface.
    struct ToShow {
        HWND hwnd;
        SDL_Rect changed;
        bool inSurface;
    };
    std::vector<ToShow> toShow_;
    std::map<Uint32, HWND> byId_;
    std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
    std::map<HCURSOR, SDL_Cursor*> colourCursors_;
    bool vsyncApplied_ = false;
    // A GL renderer was made and found drawing on the processor.
    bool glFoundInSoftware_ = false;
    std::map<Uint32, std::vector<std::string>> drops_;  // files of drops not yet complete, by window
    std::set<Uint32> dropOpen_;                         // windows between a drop's begin and complete
    struct Stick {
        SDL_Joystick* joystick = nullptr;
        int index = -1;
        int32_t x = 32768;
        int32_t y = 32768;
    };
    bool joysticksReady_ = false;
    std::map<SDL_JoystickID, Stick> sticks_;
    // Audio.
    bool audioReady_ = false;
    std::unique_ptr<MenuPainter> painter_;
    std::unique_ptr<MessageBoxPainter> boxPainter_;
    SDL_Window* boxWindow_ = nullptr;
    SDL_Renderer* boxRenderer_ = nullptr;
    int barClickX_ = 0;
    std::mutex audioMutex_;
    SDL_AudioDeviceID audioDevice_ = 0;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(std::string* why) {
    // SIGTERM belongs to the session's end (win/SessionEnd.h), not to an SDL quit event nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = SDL_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) {
        if (why) *why = std::string("no display (video driver ") + (driver ? driver : "none") + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::make_unique<Sdl>();
}

}  // namespace platform
