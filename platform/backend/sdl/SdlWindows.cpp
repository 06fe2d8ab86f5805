#include "platform/backend/sdl/SdlWindows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/backend/sdl/RendererChoice.h"
#include "platform/backend/sdl/XErrorTolerance.h"
#include "platform/core/Clock.h"
#include "platform/core/SharedPixels.h"
#include "platform/win/RaiseRequests.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"

namespace platform::sdl {
namespace {

// The window GiveKeysTo last gave the keyboard back to, and until when its focus events may be
// the bounce that took it away and back.
SDL_Window* gKeysBackTo = nullptr;
Uint32 gKeysBackUntil = 0;
constexpr Uint32 kKeysBackMs = 1000;

// How long a window manager's answers to leaving full screen are waited for, and how often at
// most the windowed place is put back over them.
constexpr Uint32 kSettleMs = 1500;
constexpr int kMaxReplaces = 4;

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

// Grows the rectangle by columns [left, right) of row y.
void Grow(SDL_Rect& r, int y, int left, int right) {
    if (r.w <= 0 || r.h <= 0) {
        r = {left, y, right - left, 1};
        return;
    }
    const int x0 = std::min(r.x, left), x1 = std::max(r.x + r.w, right);
    const int y0 = std::min(r.y, y), y1 = std::max(r.y + r.h, y + 1);
    r = {x0, y0, x1 - x0, y1 - y0};
}

// Puts rows [first, last) of a picture (row first at rows, pitch bytes apart) into the window's
// surface where they differ from what it shows, growing changed by them: the picture's own copy
// is left behind for those rows, which it takes back from the surface (ahead). Any rows already
// ahead are of this surface.
void WriteChangedRows(PendingFrame& f, SDL_Surface* surface, int strip, const uint8_t* rows, int pitch, int first,
                      int last, SDL_Rect& changed) {
    auto* const pixels = static_cast<uint8_t*>(surface->pixels);
    int top = f.ahead.memory ? f.ahead.top : last, bottom = f.ahead.memory ? f.ahead.bottom : first;
    for (int y = first; y < last; ++y, rows += pitch) {
        auto* to = reinterpret_cast<uint32_t*>(pixels + ptrdiff_t(y + strip) * surface->pitch);
        int left = 0, right = 0;
        if (CopyChangedSpan(to, reinterpret_cast<const uint32_t*>(rows), f.width, &left, &right)) {
            Grow(changed, y, left, right);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (top < bottom) f.ahead = {pixels, surface->pitch, strip, top, bottom, surface->w, surface->h};
}

// Whole milliseconds from now until at (performance counter), rounded up, 1 to 1000: a wait that
// ends no sooner than at, and never spins.
int MsUntil(int64_t at, int64_t now) {
    const int64_t perMs = std::max<int64_t>(QueryPerformanceFrequency() / 1000, 1);
    return static_cast<int>(std::clamp<int64_t>((at - now + perMs - 1) / perMs, 1, 1000));
}

// A refresh of the display the window is on, in performance-counter ticks (60 Hz where the mode
// does not say).
int64_t RefreshOf(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    const int hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 1
                       ? mode.refresh_rate
                       : 60;
    return QueryPerformanceFrequency() / hz;
}

}  // namespace

void PendingFrame::Mark(int y, int left, int right) { Grow(dirty, y, left, right); }

void PendingFrame::CatchUp() {
    if (ahead.memory) {
        for (int y = ahead.top; y < ahead.bottom; ++y) {
            std::memcpy(&pixels[size_t(y) * size_t(width)], ahead.memory + ptrdiff_t(y + ahead.strip) * ahead.pitch,
                        size_t(width) * 4);
        }
        ahead = {};
    }
    if (lent.first) {
        const uint8_t* row = lent.first;
        for (int y = lent.firstRow; y < lent.lastRow; ++y, row += lent.pitch) {
            std::memcpy(&pixels[size_t(y) * size_t(width)], row, size_t(width) * 4);
        }
        lent = {};
    }
}

SDL_Surface* PictureSurface(const IconImage& p) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    for (int y = 0; y < p.height; ++y) {
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(y) * surface->pitch,
                    &p.pixels[size_t(y) * size_t(p.width)], size_t(p.width) * 4);
    }
    return surface;
}

// Added before any renderer is made, the watch is called ahead of the renderers' own.
SdlWindows::SdlWindows(const SdlWindowThread& thread, const SdlMonitors& monitors, SdlMenuDrawing& drawing)
    : thread_(thread), monitors_(monitors), drawing_(drawing) {
    SDL_AddEventWatch(&SdlWindows::SurfaceWatch, this);
}

SdlWindows::~SdlWindows() { SDL_DelEventWatch(&SdlWindows::SurfaceWatch, this); }

// SDL makes a window's surface anew at its next use once it has sent a size change, freeing the
// old one there, at the same size too (sized away and back before either is handled, a full-screen
// switch); that use may come before the engine handles the event (a present taken after a wait
// read the event in). So the rows only the surface holds come back into the pictures here, as SDL
// sends the event (window thread). SDL calls it holding its watchers' lock: nothing that
// sends or pushes an event (a wake too) may be called under mutex_.
int SdlWindows::SurfaceWatch(void* self, SDL_Event* event) {
    if (event->type != SDL_WINDOWEVENT) return 1;
    auto* windows = static_cast<SdlWindows*>(self);
    std::lock_guard<std::mutex> lock(windows->mutex_);
    for (auto& [hwnd, f] : windows->frames_) f.CatchUp();
    return 1;
}

void SdlWindows::Changed(const HostWindow& window) {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_[window.hwnd] = window;
}

void SdlWindows::Destroyed(HWND hwnd) {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.erase(hwnd);
    frames_.erase(hwnd);
    presentAsked_.erase(hwnd);
    destroyed_.push_back(hwnd);
}

bool SdlWindows::Present(HWND hwnd, const FrameView& frame) {
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || frame.pitch < frame.width * 4) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        PendingFrame& f = frames_[hwnd];
        bool resized = f.width != frame.width || f.height != frame.height;
        // Only rows that changed go up to the texture; rows the caller left alone are not compared.
        int first = 0, last = frame.height;
        if (!resized && frame.changedRows >= 0) {
            first = std::clamp(frame.firstChanged, 0, frame.height);
            last = std::clamp(first + frame.changedRows, first, frame.height);
        }
        // A picture lent before and never taken back is still as it was lent; once up, it is not
        // needed where a new lend covers its rows (the lender draws that one elsewhere).
        if (f.lent.first) {
            if (frame.lent && !resized && !f.Dirty() && first <= f.lent.firstRow && last >= f.lent.lastRow) {
                f.lent = {};
            } else {
                f.CatchUp();
            }
        }
        if (resized) {
            f.width = frame.width;
            f.height = frame.height;
            f.pixels.assign(size_t(frame.width) * size_t(frame.height), 0);
            // Pictures from another thread may queue behind a held one: the queue's picture is made
            // with the frame, so the first queued (a fade's start) writes no fresh pages.
            if (thread_.OnIt()) {
                std::vector<uint32_t>().swap(f.next);
            } else {
                f.next.assign(f.pixels.size(), 0);
            }
            f.queued = false;
            f.ahead = {};
        }
        f.paced = !thread_.OnIt();
        // One presented on the window thread goes up at once, with what was queued before it.
        if (f.queued && !f.paced) {
            f.CatchUp();
            std::swap(f.pixels, f.next);
            SDL_UnionRect(&f.dirty, &f.nextDirty, &f.dirty);
            f.queued = false;
        }
        // The held picture's time came and the window thread has not put it up yet: it still goes
        // up, for its refresh, and this one after it.
        if (!resized && f.paced && f.held && f.Dirty() && QueryPerformanceCounter() >= f.openAt) {
            if (!f.queued) {
                f.CatchUp();
                f.next = f.pixels;
                f.nextDirty = {0, 0, 0, 0};
                f.queued = true;
            }
            const auto* row = reinterpret_cast<const uint8_t*>(frame.pixels);
            for (int y = 0; y < frame.height; ++y, row += frame.pitch) {
                int left = 0, right = 0;
                if (CopyChangedSpan(&f.next[size_t(y) * size_t(frame.width)], reinterpret_cast<const uint32_t*>(row),
                                    frame.width, &left, &right))
                    Grow(f.nextDirty, y, left, right);
            }
            presentAsked_[hwnd] = true;
            return true;
        }
        // Lent by another thread with nothing else waiting, or lent from memory the server reads in
        // place: the window thread puts it up from the lender's pixels, and nothing is copied here.
        if (frame.lent && !resized && !f.Dirty() && !f.queued && first < last &&
            (f.paced || DirectFor(hwnd, f, frame))) {
            f.lent = {reinterpret_cast<const uint8_t*>(frame.pixels) + ptrdiff_t(first) * frame.pitch, frame.pitch,
                      first, last};
            f.dirty = {0, first, frame.width, last - first};
            f.written = nullptr;
            presentAsked_[hwnd] = true;
            return f.paced && WakeFor(f);
        }
        // On the window thread, a picture the window shows at its own scale also goes into the
        // window's surface in the same pass, each row while it is in the cache: the pump then
        // only shows it.
        SDL_Surface* surface = nullptr;
        Shown* shown = nullptr;
        if (!resized && thread_.OnIt()) {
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
        if (surface != nullptr) {
            // Into the window's surface alone, compared with what it shows: the picture's own
            // copy takes these rows back only when something needs them (one copy a present).
            // SurfaceAtOwnScale left rows ahead only in this surface.
            WriteChangedRows(f, surface, shown->strip, row, frame.pitch, first, last, f.dirty);
            SDL_UnlockSurface(surface);
            shown->textureBehind = true;
        } else {
            f.CatchUp();
            for (int y = first; y < last; ++y, row += frame.pitch) {
                uint32_t* dst = &f.pixels[size_t(y) * size_t(frame.width)];
                int left = 0, right = 0;
                if (CopyChangedSpan(dst, reinterpret_cast<const uint32_t*>(row), frame.width, &left, &right)) {
                    f.Mark(y, left, right);
                }
            }
        }
        f.written = f.Dirty() ? surface : nullptr;
        if (resized) f.MarkAll();
        presentAsked_[hwnd] = true;
        return f.paced && WakeFor(f);
    }
}

bool SdlWindows::WakeFor(PendingFrame& f) const {
    // Nothing changed: nothing to put up.
    if (!f.Dirty()) return false;
    // The window thread's wait has not ended yet, and ends by itself at the picture's time (within
    // the millisecond the wait is counted in).
    const int64_t now = QueryPerformanceCounter();
    const int64_t ms = QueryPerformanceFrequency() / 1000;
    const int64_t at = std::max(now, f.slotAt);
    if (waitingUntil_ == 0 || now >= waitingUntil_ || waitingUntil_ > at + ms) return true;
    // Held until then, as if the window thread had seen it: a wake a little late keeps the pace.
    f.held = true;
    f.openAt = at;
    return false;
}

bool SdlWindows::ReadPresentedRows(HWND hwnd, int width, int height, int first, int rows, uint32_t* out,
                                   int pitch) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto f = frames_.find(hwnd);
    if (f == frames_.end()) return false;
    f->second.CatchUp();
    // The latest picture handed over, even one queued behind a picture still to go up.
    const PendingFrame& p = f->second;
    return CopyFrameRows(p.queued ? p.next.data() : p.pixels.data(), p.width, p.height, width, height, first, rows,
                         out, pitch);
}

void SdlWindows::TakeBack(HWND hwnd) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto f = frames_.find(hwnd);
    if (f != frames_.end() && f->second.lent.first) f->second.CatchUp();
}

void SdlWindows::CatchUpLocked(HWND hwnd) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto f = frames_.find(hwnd);
    if (f != frames_.end()) f->second.CatchUp();
}

SDL_Window* SdlWindows::WindowOf(HWND hwnd) {
    auto it = shown_.find(hwnd);
    return it == shown_.end() ? nullptr : it->second.window;
}

HWND SdlWindows::HwndOf(Uint32 windowId) {
    auto it = byId_.find(windowId);
    return it == byId_.end() ? nullptr : it->second;
}

void SdlWindows::Release(Shown& s) {
    if (s.window) direct_.Forget(s.window);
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

void SdlWindows::ReleaseAll() {
    for (auto& [hwnd, s] : shown_) Release(s);
    direct_.Release();
}

// A borderless window covering a monitor is the exclusive full-screen path's window.
bool SdlWindows::IsFullScreen(const HostWindow& h) const {
    if ((h.style & WS_CAPTION) == WS_CAPTION || !(h.style & WS_POPUP)) return false;
    return monitors_.Covers(h.client);
}

void SdlWindows::ApplyPending() {
    direct_.LetGoFreed();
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
        heldUntil_ = 0;
        const int64_t now = QueryPerformanceCounter();
        for (auto& [hwnd, asked] : presentAsked_) {
            auto shown = shown_.find(hwnd);
            // Pictures of windows not on the host wait for them.
            if (!asked || shown == shown_.end()) continue;
            asked = false;  // the entry stays: asking again allocates nothing
            auto f = frames_.find(hwnd);
            // A picture with no pixel changed leaves the screen as it is.
            if (f == frames_.end() || !f->second.Dirty()) continue;
            PendingFrame& frame = f->second;
            if (!Due(shown->second, frame, now)) {
                asked = true;
                HoldUntil(frame.openAt);
                continue;
            }
            // Straight from the handed-over picture into the texture: the one copy on the way.
            SDL_Rect changed = frame.dirty;
            frame.dirty = {0, 0, 0, 0};
            lastUpAt_ = now;
            SDL_Surface* written = std::exchange(frame.written, nullptr);
            if (frame.lent.first != nullptr && WriteLent(shown->second, frame, &changed)) {
                if (changed.w > 0) toShow_.push_back({hwnd, changed, true});
            } else if (written != nullptr && Holds(shown->second, frame, written)) {
                toShow_.push_back({hwnd, changed, true});
            } else if (WriteToSurface(shown->second, frame, changed)) {
                toShow_.push_back({hwnd, changed, true});
            } else if (Upload(shown->second, frame, changed)) {
                toShow_.push_back({hwnd, changed, false});
            }
            // The picture handed over after it goes up a refresh after it.
            if (frame.queued) {
                frame.CatchUp();
                std::swap(frame.pixels, frame.next);
                frame.dirty = frame.nextDirty;
                frame.queued = false;
                frame.held = frame.Dirty();  // the same picture again holds nothing
                frame.openAt = shown->second.upAt + shown->second.refresh;
                asked = true;
                HoldUntil(frame.openAt);
            }
        }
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
        // A server slow to take the picture shortens its time up: the next counts from nearer the end.
        s.upAt = std::max(s.upAt, QueryPerformanceCounter() - s.refresh / 4);
    }
    toShow_.clear();  // keeps its room: presenting allocates nothing
}

int SdlWindows::HeldWaitMs() const {
    return heldUntil_ == 0 ? -1 : MsUntil(heldUntil_, QueryPerformanceCounter());
}

int SdlWindows::StreamWaitMs() {
    const int64_t now = QueryPerformanceCounter();
    int64_t first = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [hwnd, s] : shown_) {
        auto f = frames_.find(hwnd);
        if (f == frames_.end()) continue;
        // The last two pictures went up a refresh apart, and the next one's time is still to come.
        const int64_t slot = s.upAt + s.refresh;
        const bool stream = s.prevUpAt != 0 && s.upAt - s.prevUpAt <= s.refresh * 3 / 2 && now < slot;
        f->second.slotAt = stream ? slot : 0;
        if (stream && (first == 0 || slot < first)) first = slot;
    }
    return first == 0 ? -1 : MsUntil(first, now);
}

void SdlWindows::WaitingUntil(int64_t until) {
    std::lock_guard<std::mutex> lock(mutex_);
    waitingUntil_ = until;
}

bool SdlWindows::Due(Shown& s, PendingFrame& f, int64_t now) {
    if (s.refresh <= 0) s.refresh = RefreshOf(s.window);
    if (f.paced && s.upAt != 0 && now < s.upAt + s.refresh) {
        f.held = true;
        f.openAt = s.upAt + s.refresh;
        return false;
    }
    s.prevUpAt = f.paced ? s.upAt : 0;
    // A wake a little late keeps the pace: the next picture's refresh counts from this one's time.
    s.upAt = f.paced && f.held && now - f.openAt < s.refresh / 4 ? f.openAt : now;
    f.held = false;
    return true;
}

void GiveKeysTo(SDL_Window* window) {
    if (!window) return;
    SDL_SetWindowInputFocus(window);
    gKeysBackTo = window;
    gKeysBackUntil = SDL_GetTicks() + kKeysBackMs;
}

bool SdlWindows::OverFullScreenOwner(const HostWindow& h) const {
    auto owner = shown_.find(h.owner);
    return h.owner && owner != shown_.end() && owner->second.fullScreen;
}

bool SdlWindows::KeysGoneFrom(const Shown& s) {
    SDL_Window* now = SDL_GetKeyboardFocus();
    if (now == s.window) return false;
    if (now) {
        auto it = byId_.find(SDL_GetWindowID(now));
        if (it != byId_.end() && shown_[it->second].overOwner) return false;
    }
    return true;
}

bool SdlWindows::FocusNews(Shown& s, Uint8 event) {
    if (s.overOwner) return false;
    if (event == SDL_WINDOWEVENT_FOCUS_LOST) {
        s.gainToSkip = gKeysBackTo == s.window && !SDL_TICKS_PASSED(SDL_GetTicks(), gKeysBackUntil) && !KeysGoneFrom(s);
        return !s.gainToSkip;
    }
    return !std::exchange(s.gainToSkip, false);
}

// True when the window is new on the host.
bool SdlWindows::ApplyWindow(const HostWindow& h) {
    // The window's surface may be made anew below.
    CatchUpLocked(h.hwnd);
    auto it = shown_.find(h.hwnd);
    if (!h.visible) {
        if (it != shown_.end() && it->second.window) {
            const bool hadKeys = SDL_GetKeyboardFocus() == it->second.window;
            SDL_HideWindow(it->second.window);
            // Without a window manager the keyboard would go to no window at all.
            if (hadKeys && it->second.overOwner) GiveKeysTo(WindowOf(h.owner));
        }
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
        s.overOwner = OverFullScreenOwner(h);
        Uint32 flags = SDL_WINDOW_HIDDEN | (framed && !s.overOwner ? 0 : SDL_WINDOW_BORDERLESS);
        if (s.overOwner) flags |= kUnmanaged;
        {
            UnmanagedWhile unmanaged(s.overOwner);
            s.window =
                SDL_CreateWindow(title.c_str(), h.client.left, h.client.top - strip, width, height + strip, flags);
        }
        if (!s.window) {
            std::fprintf(stderr, "pellmark: window cannot be shown (%s)\n", SDL_GetError());
            shown_.erase(h.hwnd);
            return false;
        }
        EndTheSessionWhenTheDisplayGoes(s.window);
        Uint32 vsync = vsyncApplied_ ? SDL_RENDERER_PRESENTVSYNC : 0;
        s.renderer = MakeRenderer(s.window, vsync);
        if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE | vsync);
        SDL_RendererInfo info{};
        s.software = s.renderer && SDL_GetRendererInfo(s.renderer, &info) == 0 && info.name &&
                     std::strcmp(info.name, "software") == 0;
        // Some renderers sync by default: only the engine's wait turns it on.
        if (s.renderer) SDL_RenderSetVSync(s.renderer, vsyncApplied_ ? 1 : 0);
        byId_[SDL_GetWindowID(s.window)] = h.hwnd;
        created = true;
        s.refresh = RefreshOf(s.window);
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
        s.refresh = RefreshOf(s.window);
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
    drawing_.PaintStrip(s, -1);
    SDL_Window* const keys = SDL_GetKeyboardFocus();
    const bool mapped = (SDL_GetWindowFlags(s.window) & SDL_WINDOW_SHOWN) != 0;
    SDL_ShowWindow(s.window);
    // The owner keeps the keyboard over the strip.
    if (s.overOwner && !mapped && keys && keys != s.window) GiveKeysTo(keys);
    // Desktop programs take the focus as they open; without a window manager
    // nobody would hand it over and keys would go nowhere.
    if ((created || raised) && !h.minimized && !s.overOwner) {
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

// A new window's renderer: SDL's software one wherever GL would draw on the processor too, decided
// before any renderer is made. Where that cannot be known yet the software one shows the pictures
// and GL is asked once the game rests after one (AskGlNow); the answer is kept for later windows
// and for the next start on this desktop.
SDL_Renderer* SdlWindows::MakeRenderer(SDL_Window* window, Uint32 vsync) {
    RendererFacts facts = EnvironmentRendererFacts();
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    facts.driverNamed = facts.driverNamed || (driver && *driver);
    std::string desktop;
    facts.serverDirect = ServerLetsGlReachDevice(window, &desktop);
    facts.remembered = glAnswer_ != GlAnswer::kUnknown ? glAnswer_ : RecallGlAnswer(GlAnswerFile(), desktop);
    if (RendererFactsHook hook = GetRendererFactsHook()) hook(&facts);
    switch (ChooseRenderer(facts)) {
    case RendererPlan::kAskGl:
        if (!glAsked_) askGlFor_ = desktop;
        [[fallthrough]];
    case RendererPlan::kSoftware: return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | vsync);
    case RendererPlan::kSdlDefault:
    case RendererPlan::kGl: break;
    }
    return SDL_CreateRenderer(window, -1, vsync);
}

int SdlWindows::AskGlInMs() const {
    if (askGlFor_.empty() || lastUpAt_ == 0) return -1;
    const int64_t now = QueryPerformanceCounter(),
                  at = lastUpAt_ + QueryPerformanceFrequency() * kQuietBeforeAskingGlMs / 1000;
    return now >= at ? 0 : MsUntil(at, now);
}

void SdlWindows::AskGlNow() {
    glAsked_ = true;
    glAnswer_ = AskGl();
    if (glAnswer_ != GlAnswer::kUnknown) RememberGlAnswer(GlAnswerFile(), askGlFor_, glAnswer_);
    askGlFor_.clear();
}

// The windowed frame, its client below the bar's strip.
void SdlWindows::PlaceWindowed(Shown& s, const HostWindow& h, int strip) {
    const bool framed = (h.style & WS_CAPTION) == WS_CAPTION && !s.overOwner;
    const int width = std::max(1, Width(h.client)), height = std::max(1, Height(h.client)) + strip;
    SDL_SetWindowBordered(s.window, framed ? SDL_TRUE : SDL_FALSE);
    // A window manager offers its maximise only for a window it may size: a window with the
    // maximise box may be sized from its own size up. Its maximise comes back to the engine as the
    // box's command, and other sizes are put back (WindowEvent).
    const bool maximisable = framed && (h.style & WS_MAXIMIZEBOX);
    if (maximisable) SDL_SetWindowMinimumSize(s.window, width, height);
    SDL_SetWindowResizable(s.window, maximisable ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(s.window, width, height);
    SDL_SetWindowPosition(s.window, h.client.left, h.client.top - strip);
}

void SdlWindows::PutBack(Shown& s) { PlaceWindowed(s, s.host, s.strip); }

// While settling after full screen: a place or size the window manager gave that is not the
// windowed one is put back (it restores its own idea of the window, and places the frame
// where the client was asked for while the frame was gone). True when the event was such an answer.
bool SdlWindows::Settling(Shown& s) {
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
bool SdlWindows::FramedWhereTheClientWasAsked(Shown& s, int x, int y) {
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
bool SdlWindows::WriteToSurface(Shown& s, PendingFrame& f, const SDL_Rect& changed) {
    SDL_Surface* surface = SurfaceAtOwnScale(s, f);
    if (!surface) return false;
    f.CatchUp();
    for (int y = changed.y; y < changed.y + changed.h; ++y) {
        auto* to = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(y + s.strip) * surface->pitch;
        std::memcpy(reinterpret_cast<uint32_t*>(to) + changed.x,
                    &f.pixels[size_t(y) * size_t(f.width) + size_t(changed.x)], size_t(changed.w) * 4);
    }
    SDL_UnlockSurface(surface);
    s.textureBehind = true;
    return true;
}

// With SDL's software renderer showing the picture at its own scale, puts a lent picture's rows on
// the screen straight from the lender's memory where the server reads it in place (changed becomes
// empty: nothing more to show), else writes them into the window's surface where they differ from
// it (under mutex_): the one copy on the way. changed becomes what changed there. False where the
// surface cannot take it.
bool SdlWindows::WriteLent(Shown& s, PendingFrame& f, SDL_Rect* changed) {
    int w = 0, h = 0;
    if (f.lent.first) SDL_GetWindowSize(s.window, &w, &h);
    if (f.lent.first && !s.wholeNext && w == f.width && h == f.height + s.strip && AtOwnScale(s, f) &&
        direct_.Put(s.window, f.lent.first, f.lent.pitch, f.width, f.lent.firstRow, f.lent.lastRow, s.strip)) {
        // On the screen, and in neither the surface nor the texture: the lent rows stay recorded
        // until their lender takes them back or lends newer ones over them.
        s.surfaceBehind = true;
        s.textureBehind = true;
        *changed = {0, 0, 0, 0};
        s.upAt = std::max(s.upAt, QueryPerformanceCounter() - s.refresh / 4);
        return true;
    }
    SDL_Surface* surface = SurfaceAtOwnScale(s, f);
    if (!surface) return false;
    // Taken into pixels as the surface was found (a window of another size): drawn from there.
    if (!f.lent.first) {
        SDL_UnlockSurface(surface);
        return false;
    }
    *changed = {0, 0, 0, 0};
    WriteChangedRows(f, surface, s.strip, f.lent.first, f.lent.pitch, f.lent.firstRow, f.lent.lastRow, *changed);
    f.lent = {};
    SDL_UnlockSurface(surface);
    s.textureBehind = true;
    return true;
}

bool SdlWindows::AtOwnScale(Shown& s, const PendingFrame& f) {
    if (!s.software || !s.overlayRects.empty() || !s.texture || s.textureWidth != f.width ||
        s.textureHeight != f.height || f.width != Width(s.host.client) || f.height != Height(s.host.client)) {
        return false;
    }
    float sx = 0, sy = 0;
    SDL_Rect view{};
    SDL_RenderGetScale(s.renderer, &sx, &sy);
    SDL_RenderGetViewport(s.renderer, &view);
    return sx == 1.0f && sy == 1.0f && view.x == 0 && view.y == 0;
}

bool SdlWindows::DirectFor(HWND hwnd, const PendingFrame& f, const FrameView& frame) {
    auto it = shown_.find(hwnd);
    if (it == shown_.end() || it->second.wholeNext || !AtOwnScale(it->second, f)) return false;
    SharedBlock block;
    return FindSharedPixels(frame.pixels, size_t(frame.pitch) * size_t(frame.height), &block);
}

// The window's surface, locked, where SDL's software renderer shows the picture at its own
// scale (window thread); null where the renderer must draw it.
SDL_Surface* SdlWindows::SurfaceAtOwnScale(Shown& s, PendingFrame& f) {
    if (s.wholeNext || s.surfaceBehind || !AtOwnScale(s, f)) return nullptr;
    // A window of another size gets a new surface here, and the old one's memory goes with it.
    if (f.ahead.memory != nullptr) {
        int w = 0, h = 0;
        SDL_GetWindowSize(s.window, &w, &h);
        if (w != f.ahead.w || h != f.ahead.h) f.CatchUp();
    }
    SDL_Surface* surface = SDL_GetWindowSurface(s.window);
    // Made anew with no size change told (SurfaceWatch takes the rows back at each): they are
    // gone, and are never read from there.
    if (surface && f.ahead.memory != nullptr && f.ahead.memory != surface->pixels) f.ahead = {};
    if (!surface || surface->format->format != SDL_PIXELFORMAT_RGB888 || surface->w != f.width ||
        surface->h != f.height + s.strip || SDL_LockSurface(surface) != 0) {
        return nullptr;
    }
    return surface;
}

// Whether the window's surface is still the one PresentFrame put the picture's changes into,
// shown as it was (window thread). A surface made anew since was drawn whole from the picture.
bool SdlWindows::Holds(Shown& s, PendingFrame& f, SDL_Surface* written) {
    SDL_Surface* surface = SurfaceAtOwnScale(s, f);
    if (!surface) return false;
    SDL_UnlockSurface(surface);
    return surface == written;
}

// Puts the changed rectangle of the picture into the window's texture (under mutex_), the
// whole picture when the texture is behind the screen; false when there is nothing to show it with.
bool SdlWindows::Upload(Shown& s, PendingFrame& f, const SDL_Rect& changed) {
    if (!s.renderer) return false;
    f.CatchUp();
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
void SdlWindows::Render(Shown& s, const SDL_Rect* changed) {
    if (!s.renderer) return;
    // Drawing may make the window's surface anew.
    CatchUpLocked(s.host.hwnd);
    const int width = Width(s.host.client), height = Height(s.host.client);
    if (changed && s.software && s.texture && s.overlayRects.empty() && !s.wholeNext && !s.surfaceBehind &&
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
    s.surfaceBehind = false;
    if (s.textureBehind) {
        // The screen holds pictures the texture never took: it takes the last one whole.
        std::lock_guard<std::mutex> lock(mutex_);
        auto f = frames_.find(s.host.hwnd);
        if (f != frames_.end() && f->second.width > 0) {
            Upload(s, f->second, {0, 0, f->second.width, f->second.height});
            // A picture waiting for its refresh goes up with this: its refresh starts now.
            if (f->second.held && f->second.Dirty()) s.upAt = QueryPerformanceCounter();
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

void SdlWindows::ApplyIcon(Shown& s, HICON icon) {
    if (icon == s.icon) return;
    s.icon = icon;
    IconImage picture;
    if (!GetIconImage(icon, &picture)) return;
    if (SDL_Surface* surface = PictureSurface(picture)) {
        SDL_SetWindowIcon(s.window, surface);
        SDL_FreeSurface(surface);
    }
}

}  // namespace platform::sdl
