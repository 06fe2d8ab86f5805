#include "platform/gdi/Screen.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/backend/Backend.h"
#include "platform/win/WindowGeometry.h"

namespace platform {
namespace {

struct Screens {
    std::mutex mutex;
    std::map<HWND, ScreenFrame> frames;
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

void Resize(ScreenFrame& f, int width, int height) {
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
}

// Hands the frame to the backend, which copies it at once and shows it on its own thread; only
// rows [top, bottom) may differ from what it holds. Called with the screens' lock held.
void Present(HWND hwnd, const ScreenFrame& f, int top, int bottom) {
    FrameView view{f.pixels.data(), f.width, f.height, f.width * 4};
    view.firstChanged = top;
    view.changedRows = bottom - top;
    GetBackend().PresentFrame(hwnd, view);
}

void PresentHeld(HWND hwnd, int top, int bottom) {
    Screens& s = Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.frames.find(hwnd);
    if (it == s.frames.end() || !IsWindow(hwnd)) return;
    const ScreenFrame& f = it->second;
    Present(hwnd, f, std::min(top, f.height), std::min(bottom, f.height));
}

}  // namespace

bool DrawOnScreen(HWND hwnd, const std::function<void(uint32_t* pixels, int width, int height)>& draw,
                  const RECT* touched) {
    RECT client{};
    if (hwnd == nullptr || !GetClientRect(hwnd, &client)) return false;
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return false;
    Screens& s = Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Asked under the lock: ForgetScreen comes after the handle is gone, and must find any frame.
    if (!IsWindow(hwnd)) return false;
    ScreenFrame& f = s.frames[hwnd];
    Resize(f, width, height);
    draw(f.pixels.data(), width, height);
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
        return true;
    }
    Present(hwnd, f, top, bottom);
    return true;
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
    if (out) *out = it->second;
    return true;
}

void ForgetScreen(HWND hwnd) {
    Screens& s = Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.frames.erase(hwnd);
}

}  // namespace platform
