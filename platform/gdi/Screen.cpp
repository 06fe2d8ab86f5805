#include "platform/gdi/Screen.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/backend/Backend.h"
#include "platform/win/WindowGeometry.h"

namespace platform {
namespace {

// A window's frame, and the rows whose newest picture only the backend holds: a picture shown
// straight from its own pixels (ShowOnScreen) skips the copy here, and the frame takes those rows
// back from the backend before anything else reads or draws on it.
struct Kept {
    ScreenFrame frame;
    std::vector<uint8_t> behind;  // one per row, or empty
    int behindRows = 0;
    bool presented = false;  // the backend took a picture of the frame's size
};

struct Screens {
    std::mutex mutex;
    std::map<HWND, Kept> frames;
};

// The rows this thread drew on a window while it held the window's DC open, not yet handed over.
struct Held {
    int opens = 0;
    int top = 0;
    int bottom = 0;  // top == bottom: none
};
thread_local std::map<HWND, Held> tHeld;

Screens& Instance() {
    static Screens screens;
    return screens;
}

// Takes back the rows the backend holds newer. Called with the screens' lock held.
void CatchUp(HWND hwnd, Kept& k) {
    if (k.behindRows == 0) return;
    ScreenFrame& f = k.frame;
    for (int y = 0; y < f.height;) {
        if (!k.behind[static_cast<size_t>(y)]) {
            ++y;
            continue;
        }
        int end = y + 1;
        while (end < f.height && k.behind[static_cast<size_t>(end)]) ++end;
        GetBackend().ReadPresentedRows(hwnd, f.width, f.height, y, end - y,
                                       f.pixels.data() + static_cast<size_t>(y) * f.width, f.width * 4);
        y = end;
    }
    k.behind.clear();
    k.behindRows = 0;
}

void Resize(HWND hwnd, Kept& k, int width, int height) {
    CatchUp(hwnd, k);
    ScreenFrame& f = k.frame;
    if (f.width == width && f.height == height) return;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    const int w = std::min(width, f.width), h = std::min(height, f.height);
    for (int y = 0; y < h; ++y) {
        std::copy_n(f.pixels.begin() + static_cast<ptrdiff_t>(y) * f.width, w,
                    pixels.begin() + static_cast<ptrdiff_t>(y) * width);
    }
    f.width = width;
    f.height = height;
    f.pixels = std::move(pixels);
    k.presented = false;
}

// Hands the frame to the backend, which copies it at once and shows it on its own thread; only
// rows [top, bottom) may differ from what it holds. Called with the screens' lock held.
void Present(HWND hwnd, Kept& k, int top, int bottom) {
    const ScreenFrame& f = k.frame;
    FrameView view{f.pixels.data(), f.width, f.height, f.width * 4};
    view.firstChanged = top;
    view.changedRows = bottom - top;
    GetBackend().PresentFrame(hwnd, view);
    k.presented = true;
}

void PresentHeld(HWND hwnd, int top, int bottom) {
    Screens& s = Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.frames.find(hwnd);
    if (it == s.frames.end() || !IsWindow(hwnd)) return;
    Kept& k = it->second;
    CatchUp(hwnd, k);
    Present(hwnd, k, std::min(top, k.frame.height), std::min(bottom, k.frame.height));
}

bool ClientSize(HWND hwnd, int* width, int* height) {
    RECT client{};
    if (hwnd == nullptr || !GetClientRect(hwnd, &client)) return false;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    return *width > 0 && *height > 0;
}

// DrawOnScreen with the screens' lock held and the window known to exist.
void DrawLocked(HWND hwnd, Kept& k, int width, int height,
                const std::function<void(uint32_t* pixels, int width, int height)>& draw, const RECT* touched) {
    Resize(hwnd, k, width, height);
    draw(k.frame.pixels.data(), width, height);
    int top = 0, bottom = height;
    if (touched) {
        top = std::clamp(static_cast<int>(touched->top), 0, height);
        bottom = std::clamp(static_cast<int>(touched->bottom), top, height);
    }
    auto held = tHeld.find(hwnd);
    if (held != tHeld.end()) {
        // Drawn in bands through an open DC: the backend gets the picture once, whole, as the DC
        // closes; band by band, the screen could show half of one picture over half of the last.
        Held& h = held->second;
        if (top < bottom) {
            if (h.top == h.bottom) {
                h.top = top;
                h.bottom = bottom;
            } else {
                h.top = std::min(h.top, top);
                h.bottom = std::max(h.bottom, bottom);
            }
        }
        return;
    }
    Present(hwnd, k, top, bottom);
}

}  // namespace

bool DrawOnScreen(HWND hwnd, const std::function<void(uint32_t* pixels, int width, int height)>& draw,
                  const RECT* touched) {
    int width = 0, height = 0;
    if (!ClientSize(hwnd, &width, &height)) return false;
    Screens& s = Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Asked under the lock: ForgetScreen comes after the handle is gone, and must find any frame.
    if (!IsWindow(hwnd)) return false;
    DrawLocked(hwnd, s.frames[hwnd], width, height, draw, touched);
    return true;
}

bool ShowOnScreen(HWND hwnd, const uint32_t* pixels, int pitch, int width, int height, const RECT* changed,
                  bool lend, bool* lent) {
    if (lent != nullptr) *lent = false;
    int cw = 0, ch = 0;
    if (pixels == nullptr || !ClientSize(hwnd, &cw, &ch)) return false;
    RECT area{0, 0, std::min(width, cw), std::min(height, ch)};
    if (changed != nullptr) {
        area = RECT{std::max(area.left, changed->left), std::max(area.top, changed->top),
                    std::min(area.right, changed->right), std::min(area.bottom, changed->bottom)};
        if (area.left >= area.right || area.top >= area.bottom) area = RECT{};
    }
    Screens& s = Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!IsWindow(hwnd)) return false;
    Kept& k = s.frames[hwnd];
    const int top = static_cast<int>(area.top), bottom = std::max(static_cast<int>(area.bottom), top);
    // Whole rows of a picture that covers the window, onto a frame the backend already holds at
    // this size: the backend copies them from the picture itself and the frame leaves them behind.
    // Anything else (bands held back, part of a row, a new size) goes through the frame.
    if (k.presented && k.frame.width == cw && k.frame.height == ch && width >= cw && height >= ch &&
        pitch >= cw * 4 && area.left == 0 && area.right == cw && !tHeld.count(hwnd)) {
        if (top >= bottom) return true;
        FrameView view{pixels, cw, ch, pitch};
        view.firstChanged = top;
        view.changedRows = bottom - top;
        view.lent = lend;
        GetBackend().PresentFrame(hwnd, view);
        if (lent != nullptr) *lent = lend;
        if (k.behind.empty()) k.behind.assign(static_cast<size_t>(ch), 0);
        for (int y = top; y < bottom; ++y) {
            k.behindRows += k.behind[static_cast<size_t>(y)] == 0;
            k.behind[static_cast<size_t>(y)] = 1;
        }
        return true;
    }
    auto copy = [&](uint32_t* to, int toWidth, int) {
        const int w = static_cast<int>(area.right - area.left);
        const auto* from = reinterpret_cast<const uint8_t*>(pixels);
        for (int y = top; y < bottom; ++y) {
            std::memcpy(to + static_cast<size_t>(y) * toWidth + area.left,
                        reinterpret_cast<const uint32_t*>(from + static_cast<ptrdiff_t>(y) * pitch) + area.left,
                        static_cast<size_t>(w) * 4);
        }
    };
    DrawLocked(hwnd, k, cw, ch, copy, &area);
    return true;
}

void TakeBackScreen(HWND hwnd) {
    if (hwnd != nullptr) GetBackend().TakeBackFrame(hwnd);
}

void HoldScreen(HWND hwnd) {
    if (hwnd != nullptr) ++tHeld[hwnd].opens;
}

void ReleaseScreen(HWND hwnd) {
    auto it = tHeld.find(hwnd);
    if (it == tHeld.end()) return;
    if (--it->second.opens > 0) return;
    const Held h = it->second;
    tHeld.erase(it);
    if (h.top < h.bottom) PresentHeld(hwnd, h.top, h.bottom);
}

bool ReadScreen(HWND hwnd, ScreenFrame* out) {
    Screens& s = Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.frames.find(hwnd);
    if (it == s.frames.end()) return false;
    CatchUp(hwnd, it->second);
    if (out) *out = it->second.frame;
    return true;
}

void ForgetScreen(HWND hwnd) {
    Screens& s = Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.frames.erase(hwnd);
}

}  // namespace platform
