#pragma once
// The engine's top-level windows as shown on SDL, and the pictures presented into them. Any
// thread hands over window changes and pictures; the window thread applies them at its pump.
#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/sdl/RendererChoice.h"
#include "platform/backend/sdl/SdlMenuDrawing.h"
#include "platform/backend/sdl/SdlMonitors.h"
#include "platform/backend/sdl/SdlWindowThread.h"
#include "platform/backend/sdl/XShmPresenter.h"
#include "platform/win/Icon.h"

namespace platform::sdl {

// A picture handed over for a window, and the rectangle changed since the last upload.
struct PendingFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    SDL_Rect dirty{0, 0, 0, 0};  // empty when 0 wide
    // The window surface that already holds every change in dirty, put there by the window
    // thread as it took them (null: the pump copies them from here).
    SDL_Surface* written = nullptr;
    // Rows [top, bottom) of pixels are older than the window surface's: the window thread's own
    // presents go into the surface alone, and pixels takes them back from there (CatchUp) before
    // anything reads or compares them, or the surface may be made anew. memory is the surface's
    // as it was (null: pixels is whole), never dereferenced once caught up; w and h its size.
    struct AheadRows {
        const uint8_t* memory = nullptr;
        int pitch = 0;
        int strip = 0;
        int top = 0;
        int bottom = 0;
        int w = 0;
        int h = 0;
    } ahead;
    // A picture another thread lent rather than copied (FrameView::lent): its rows [firstRow,
    // lastRow) are newer than pixels (and than ahead's) until the window thread writes them into the
    // surface or CatchUp takes them; its owner leaves them as they are until TakeBackFrame.
    struct LentRows {
        const uint8_t* first = nullptr;  // row firstRow
        int pitch = 0;
        int firstRow = 0;
        int lastRow = 0;
    } lent;

    // Handed over by another thread: it goes up no sooner than a refresh after the picture before
    // it, and a later one handed over meanwhile takes its place.
    bool paced = false;
    // Waiting for the refresh of the picture before it to end, at openAt (performance counter).
    bool held = false;
    int64_t openAt = 0;
    // While pictures come a refresh apart: when the next may go up (performance counter; 0: no
    // such stream), as the window thread last saw it before an event wait.
    int64_t slotAt = 0;
    // A picture handed over after the held one's time came but before the window thread put that one
    // up: it waits here, the held one still goes up first.
    bool queued = false;
    std::vector<uint32_t> next;
    SDL_Rect nextDirty{0, 0, 0, 0};

    bool Dirty() const { return dirty.w > 0 && dirty.h > 0; }
    void MarkAll() { dirty = {0, 0, width, height}; }
    // Grows the changed rectangle by columns [left, right) of row y.
    void Mark(int y, int left, int right);
    // Copies the rows the surface, then a lent picture, holds newer into pixels.
    void CatchUp();
};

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
    // Pictures went to the screen past the window's surface (XShmPresenter): it is drawn whole
    // before anything of it is shown again.
    bool surfaceBehind = false;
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
    // A window over the full-screen window that owns it (the full-screen menu strip): no window
    // manager frames or activates it, the keyboard stays with the owner, and its menus' popups
    // are windows of their own below it.
    bool overOwner = false;
    // Its keyboard went to a strip or popup just mapped and came back before the loss was read:
    // the gain that ends it is no news either.
    bool gainToSkip = false;
    // The window manager minimised the window and the engine was told (SC_MINIMIZE), perhaps not
    // yet handled: the restore that follows is told as well.
    bool minimizeTold = false;
    // A refresh of the display the window is on, and when the picture on it went up as paced
    // (performance counter; 0: none yet). A late wake does not push the next picture's time back.
    int64_t refresh = 0;
    int64_t upAt = 0;
    // The paced picture before the last went up then (0: none, or the last was not paced).
    int64_t prevUpAt = 0;
};

// A window no window manager takes on: no frame, no activation, out of the task bar.
inline constexpr Uint32 kUnmanaged = SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;

// While it lives, the windows SDL makes on X are override-redirect, whatever their kind.
class UnmanagedWhile {
public:
    explicit UnmanagedWhile(bool on) : on_(on) {
        if (on_) SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
    }
    ~UnmanagedWhile() {
        if (on_) SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
    }
    UnmanagedWhile(const UnmanagedWhile&) = delete;
    UnmanagedWhile& operator=(const UnmanagedWhile&) = delete;

private:
    bool on_;
};

// Gives a window of ours the keyboard back where SDL took it to another without the player
// (without a window manager SDL hands every window it maps the keyboard).
void GiveKeysTo(SDL_Window* window);

// A surface holding a copy of the picture (SDL keeps none of the caller's memory).
SDL_Surface* PictureSurface(const IconImage& p);

class SdlWindows {
public:
    SdlWindows(const SdlWindowThread& thread, const SdlMonitors& monitors, SdlMenuDrawing& drawing);
    ~SdlWindows();
    SdlWindows(const SdlWindows&) = delete;
    SdlWindows& operator=(const SdlWindows&) = delete;

    // ---- Handed over by any thread ----
    void Changed(const HostWindow& window);
    void Destroyed(HWND hwnd);
    // True when the window thread must be woken to show the picture (another thread's): false
    // when it waits already until the picture's time.
    bool Present(HWND hwnd, const FrameView& frame);
    bool ReadPresentedRows(HWND hwnd, int width, int height, int first, int rows, uint32_t* out, int pitch);
    // The window's lent picture, if not yet shown, is copied now: its owner is about to change it.
    void TakeBack(HWND hwnd);
    // True the first time the vertical blank is asked for.
    bool WantVsync() { return !vsyncWanted_.exchange(true); }

    // ---- Window thread ----
    // Applies the windows' changes and shows the pictures handed over.
    void ApplyPending();
    // Milliseconds until the first picture held for its refresh may go up (at least 1), -1 when
    // none is held: the window thread's wait ends then, and its pump puts it up.
    int HeldWaitMs() const;
    // Milliseconds until the next picture of a window whose pictures come a refresh apart may go up
    // (at least 1), -1 when none does: the window thread's wait ends then, and the game's thread
    // need not wake it for that picture.
    int StreamWaitMs();
    // The window thread's event wait ends by itself at until (performance counter), which is no
    // later than StreamWaitMs said; 0 when it is not in such a wait.
    void WaitingUntil(int64_t until);
    // Milliseconds until GL is to be asked what it draws on (0: now), -1 while it is not: asked
    // once a picture is up and none has followed for a while, it takes none of the pictures' time.
    int AskGlInMs() const;
    // Asks it, on a hidden window of its own, and keeps the answer.
    void AskGlNow();
    bool IsShown(HWND hwnd) const { return shown_.count(hwnd) != 0; }
    // The window as shown (made empty when it is not).
    Shown& At(HWND hwnd) { return shown_[hwnd]; }
    std::map<HWND, Shown>& All() { return shown_; }
    SDL_Window* WindowOf(HWND hwnd);
    HWND HwndOf(Uint32 windowId);
    // Shows the window's picture; with changed, a software renderer at the picture's own scale
    // redraws and puts on the screen only that rectangle of it.
    void Render(Shown& s, const SDL_Rect* changed = nullptr);
    // While settling after full screen: a place or size the window manager gave that is not the
    // windowed one is put back. True when the event was such an answer.
    bool Settling(Shown& s);
    // A new window's first place, when the window manager put its frame's corner where the client
    // was asked for: put back once. True when the event was that answer.
    bool FramedWhereTheClientWasAsked(Shown& s, int x, int y);
    // Puts the window back at the engine's windowed place and size.
    void PutBack(Shown& s);
    // False while the keyboard is with the window or with a window over its owner.
    bool KeysGoneFrom(const Shown& s);
    // True when a focus event of the window is news to the engine: the windows over their owners
    // never hold the keyboard for it, and a loss undone at once by GiveKeysTo (SDL gave a strip
    // or popup just mapped the keyboard, and it went back) is none.
    bool FocusNews(Shown& s, Uint8 event);
    void ReleaseAll();

private:
    void Release(Shown& s);
    bool IsFullScreen(const HostWindow& h) const;
    // A window owned by one of ours in full screen: the full-screen menu strip over the picture.
    bool OverFullScreenOwner(const HostWindow& h) const;
    bool ApplyWindow(const HostWindow& h);
    static void PlaceWindowed(Shown& s, const HostWindow& h, int strip);
    SDL_Renderer* MakeRenderer(SDL_Window* window, Uint32 vsync);
    bool WriteToSurface(Shown& s, PendingFrame& f, const SDL_Rect& changed);
    bool WriteLent(Shown& s, PendingFrame& f, SDL_Rect* changed);
    SDL_Surface* SurfaceAtOwnScale(Shown& s, PendingFrame& f);
    // Whether SDL's software renderer shows the picture at its own scale, the window just its size.
    bool AtOwnScale(Shown& s, const PendingFrame& f);
    // Whether a lent picture of the window may go to the screen straight from the lender's pixels
    // (window thread).
    bool DirectFor(HWND hwnd, const PendingFrame& f, const FrameView& frame);
    bool Holds(Shown& s, PendingFrame& f, SDL_Surface* written);
    // Takes the window's picture back from its surface (window thread; takes mutex_).
    void CatchUpLocked(HWND hwnd);
    // Sees every window event as SDL sends it, before any renderer does.
    static int SurfaceWatch(void* self, SDL_Event* event);
    bool Upload(Shown& s, PendingFrame& f, const SDL_Rect& changed);
    void ApplyIcon(Shown& s, HICON icon);
    // Whether the picture goes up now; else it stays held until its time (under mutex_).
    bool Due(Shown& s, PendingFrame& f, int64_t now);
    // Whether a picture handed over by another thread needs the window thread woken (under mutex_).
    bool WakeFor(PendingFrame& f) const;
    // Wakes the window thread's wait by then at the latest (under mutex_).
    void HoldUntil(int64_t openAt) {
        if (heldUntil_ == 0 || openAt < heldUntil_) heldUntil_ = openAt;
    }

    const SdlWindowThread& thread_;
    const SdlMonitors& monitors_;
    SdlMenuDrawing& drawing_;
    // What any thread hands over, under mutex_.
    std::mutex mutex_;
    std::map<HWND, HostWindow> changed_;
    std::vector<HWND> destroyed_;
    std::map<HWND, PendingFrame> frames_;
    std::map<HWND, bool> presentAsked_;
    std::atomic<bool> vsyncWanted_{false};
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
    bool vsyncApplied_ = false;
    // The first time a held picture may go up (performance counter; 0: none held).
    int64_t heldUntil_ = 0;
    // See WaitingUntil (under mutex_).
    int64_t waitingUntil_ = 0;
    // What GL answered when asked in this run, whether it was, and the desktop it is still to be
    // asked for once a picture is up (empty: none).
    GlAnswer glAnswer_ = GlAnswer::kUnknown;
    bool glAsked_ = false;
    std::string askGlFor_;
    // When a picture last went up (performance counter; 0: none yet; window thread).
    int64_t lastUpAt_ = 0;
    static constexpr int kQuietBeforeAskingGlMs = 300;
    XShmPresenter direct_;
};

}  // namespace platform::sdl
