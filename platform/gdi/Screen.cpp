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
    // The backend copies the frame at once and shows it on its own thread; a picture handed over
    // in bands then compares only each band's rows with what it holds.
    FrameView view{f.pixels.data(), width, height, width * 4};
    if (touched) {
        view.firstChanged = std::clamp(static_cast<int>(touched->top), 0, height);
        view.changedRows = std::clamp(static_cast<int>(touched->bottom), view.firstChanged, height) - view.firstChanged;
    }
    GetBackend().PresentFrame(hwnd, view);
    return true;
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
